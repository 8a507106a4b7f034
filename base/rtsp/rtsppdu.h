// RTSP messages as reference-counted PDUs: each PDU holds one reference on its text message
// (Part of the HTTP-style message model) and marks it as RTSP. A PDU lives while the caller, the
// transport's pending sends or a listener holds a reference; its message lives as long as it.
#pragma once

#include "base/net/httpcommon.h"
#include "base/net/httprequest.h"
#include "base/net/httpresponse.h"
#include "base/ov_api/ov_refcount.h"

class CRTSPPdu : public OV_IAddRefAble {
public:
    ~CRTSPPdu() override;
    HTTPCommon* getMessage() const { return message_.get(); }

protected:
    // Takes one reference on the message and sets its protocol to RTSP.
    explicit CRTSPPdu(HTTPCommon* message);

private:
    OV_Ref<HTTPCommon> message_;  // one reference held
};

class CRTSPRequestPdu : public CRTSPPdu {
public:
    // Holds the request, or a new one when null.
    explicit CRTSPRequestPdu(HTTPRequest* request = nullptr);
    HTTPRequest* getRequest() const { return static_cast<HTTPRequest*>(getMessage()); }
};

class CRTSPResponsePdu : public CRTSPPdu {
public:
    // Holds the response, or a new one when null.
    explicit CRTSPResponsePdu(HTTPResponse* response = nullptr);
    HTTPResponse* getResponse() const { return static_cast<HTTPResponse*>(getMessage()); }
};
