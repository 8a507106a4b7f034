// A small synchronous JSON-RPC 1.1 client over HTTP/1.1 on one kept-open TCP connection: execute()
// writes one POST request, waits for the answer and returns its "result" (or "error") member.
// A server that closed the idle connection costs one silent reconnect.
//
// Threads: one client belongs to one thread; execute() blocks it until the answer is in, the call
// fails or the time-out (10 s unless changed) has passed. Failures are reported through the error
// sink (jsonrpcutil.h); the client never throws.
#pragma once

#include <json/json.h>

#include <string>

#include "base/jsonrpc/jsonrpcdispatch.h"
#include "base/jsonrpc/jsonrpcutil.h"

namespace JsonRpc {

class JsonRpcClient : public JsonRpcSource {
public:
    enum ClientConnectionState { NO_CONNECTION, CONNECTING, WRITE_REQUEST, READ_HEADER, READ_RESPONSE, IDLE };
    static constexpr double kDefaultTimeoutSeconds = 10.0;

    // No connection is made yet; the path defaults to "/RPC2".
    JsonRpcClient(const char* host, int port, const char* uri = nullptr);
    // Closes the connection.
    ~JsonRpcClient() override;

    // True when a complete answer was received and parsed; result then holds its "error" member
    // when present and not null (isFault() is then true), else its "result" member. False on any
    // failure, and at once when a call is already in progress on this client.
    bool execute(const char* method, const Json::Value& params, Json::Value& result);
    bool isFault() const { return isFault_; }
    // How long execute() waits for the answer, in seconds (a negative value waits forever).
    void setTimeout(double seconds) { timeout_ = seconds; }
    int getState() const { return connectionState_; }

    void close() override;
    unsigned handleEvent(unsigned eventType) override;

protected:
    virtual bool doConnect();
    virtual bool setupConnection();
    virtual bool generateRequest(const char* method, const Json::Value& params);
    virtual std::string generateHeader(const std::string& body);
    virtual bool writeRequest();
    virtual bool readHeader();
    virtual bool readResponse();
    virtual bool parseResponse(Json::Value& result);

private:
    int connectionState_ = NO_CONNECTION;
    std::string host_;
    std::string uri_;
    int port_;
    std::string request_;
    std::string header_;
    std::string response_;
    int sendAttempts_ = 0;
    int bytesWritten_ = 0;
    bool executing_ = false;
    bool eof_ = false;
    bool isFault_ = false;
    int contentLength_ = 0;
    double timeout_ = kDefaultTimeoutSeconds;
    JsonRpcDispatch disp_;
};

}  // namespace JsonRpc
