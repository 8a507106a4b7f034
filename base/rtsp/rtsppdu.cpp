/*
 * Ensures each request or response PDU has a message, since the base constructor dereferences it
 * to set the protocol.
 */
#include "base/rtsp/rtsppdu.h"

CRTSPPdu::CRTSPPdu(HTTPCommon* message) : message_(message)
{
    message_->setProtocol(kProtocolRtsp);
}

CRTSPPdu::~CRTSPPdu() = default;

CRTSPRequestPdu::CRTSPRequestPdu(HTTPRequest* request) : CRTSPPdu(request != nullptr ? request : new HTTPRequest()) {}

CRTSPResponsePdu::CRTSPResponsePdu(HTTPResponse* response)
    : CRTSPPdu(response != nullptr ? response : new HTTPResponse())
{
}
