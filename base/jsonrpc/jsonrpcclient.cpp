/*
 * Sends one method call as an HTTP POST and hands back the JSON answer, driving a non-blocking
 * socket through a small state machine. execute() connects if needed, builds the request text and
 * runs the client's own dispatcher, which calls handleEvent() as the socket becomes ready; the
 * state moves from WRITE_REQUEST through READ_HEADER and READ_RESPONSE to IDLE. IDLE after the
 * dispatcher returns is the sign of a complete answer, which parseResponse() then turns into the
 * result. The socket stays open between calls, so the state and eof_ left by one call decide
 * whether the next one reconnects.
 */
#include "base/jsonrpc/jsonrpcclient.h"

#include <strings.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <exception>

#include "base/jsonrpc/jsonrpcsocket.h"
#include "base/ov_api/ov_number.h"
#include "base/ov_api/ov_string.h"

namespace JsonRpc {

namespace {

const char kRequestPath[] = "/RPC2";
const char kRequestBegin[] = "POST ";
// The pieces carry their own line ends: kRequestHost starts with the one that closes the
// User-Agent line, and generateHeader() adds the one after the port.
const char kRequestBegin2[] = " HTTP/1.1\r\nUser-Agent: ";
const char kUserAgent[] = "JSONRPC++ 0.7";
const char kRequestHost[] = "\r\nHost: ";
const char kRequestTypeLength[] = "Content-Type: text/json\r\nContent-length: ";
// Exactly 16 characters with the trailing space; readHeader() compares and skips that many, so
// text and number must change together.
const char kContentLengthTag[] = "Content-length: ";

// Holds a flag true for the length of a scope, so every return path of execute() clears it.
class ExecutingFlag {
public:
    explicit ExecutingFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~ExecutingFlag() { flag_ = false; }

private:
    bool& flag_;
};

}  // namespace

JsonRpcClient::JsonRpcClient(const char* host, int port, const char* uri)
    : host_(host != nullptr ? host : ""), uri_(uri != nullptr ? uri : kRequestPath), port_(port)
{
    JsonRpcUtil::log(1, "JsonRpcClient new client: host %s, port %d.", host_.c_str(), port);
    setKeepOpen(true);
}

JsonRpcClient::~JsonRpcClient()
{
    // The connection goes with the client (a socket left open would leak with every client).
    if (getfd() >= 0)
        close();
}

// State, dispatcher entry and socket are given up together. exit() also ends a work() loop that is
// still running, which is why the retry in readHeader() does not come through here.
void JsonRpcClient::close()
{
    JsonRpcUtil::log(4, "JsonRpcClient::close: fd %d.", getfd());
    connectionState_ = NO_CONNECTION;
    disp_.exit();
    disp_.removeSource(this);
    JsonRpcSource::close();
}

bool JsonRpcClient::execute(const char* method, const Json::Value& params, Json::Value& result)
{
    if (method == nullptr)
        method = "";
    JsonRpcUtil::log(1, "JsonRpcClient::execute: method %s (_connectionState %d).", method, connectionState_);
    if (executing_)
        return false;
    // Set only after the check above: a rejected inner call must not build this object, because
    // its destructor would clear the flag of the outer call.
    ExecutingFlag executing(executing_);
    sendAttempts_ = 0;
    // Cleared per call, so a call that fails does not show the fault of an earlier one.
    isFault_ = false;

    if (!setupConnection())
        return false;
    if (!generateRequest(method, params))
        return false;

    disp_.work(timeout_);

    if (connectionState_ != IDLE) {
        // When a handler gives up, work() takes the client off its list. A client still listed
        // here was therefore still waiting when work() stopped. Other failures leave the socket
        // and the state as they were, and the next setupConnection() closes them.
        if (timeout_ >= 0 && connectionState_ != NO_CONNECTION && !disp_.empty()) {
            JsonRpcUtil::error("Error in JsonRpcClient::execute: no answer to method %s within %.1f s.", method,
                               timeout_);
            close();
        }
        return false;
    }
    if (!parseResponse(result))
        return false;
    JsonRpcUtil::log(1, "JsonRpcClient::execute: method %s completed.", method);
    response_.clear();
    return true;
}

// Readies the socket and the dispatcher entry for writing from the first byte. Runs at the start
// of each call and again for the retry inside readHeader(), where request_ is kept and sent once
// more.
bool JsonRpcClient::setupConnection()
{
    // A half-done call or a connection the peer ended is never reused.
    if ((connectionState_ != NO_CONNECTION && connectionState_ != IDLE) || eof_)
        close();
    eof_ = false;
    if (connectionState_ == NO_CONNECTION && !doConnect())
        return false;
    connectionState_ = WRITE_REQUEST;
    bytesWritten_ = 0;
    // addSource() does not look for duplicates, so an older entry has to go first.
    disp_.removeSource(this);
    disp_.addSource(this, JsonRpcDispatch::WritableEvent | JsonRpcDispatch::Exception);
    return true;
}

bool JsonRpcClient::doConnect()
{
    const int fd = JsonRpcSocket::socket();
    if (fd < 0) {
        JsonRpcUtil::error("Error in JsonRpcClient::doConnect: Could not create socket (%s).",
                           JsonRpcSocket::getErrorMsg().c_str());
        return false;
    }
    JsonRpcUtil::log(3, "JsonRpcClient::doConnect: fd %d.", fd);
    // Stored before the steps that can fail, so that close() finds the descriptor on the error
    // paths.
    setfd(fd);
    if (!JsonRpcSocket::setNonBlocking(fd)) {
        // Fetched before close(), whose own system calls could replace the error to be reported.
        const std::string message = JsonRpcSocket::getErrorMsg();
        close();
        JsonRpcUtil::error("Error in JsonRpcClient::doConnect: Could not set socket to non-blocking IO mode (%s).",
                           message.c_str());
        return false;
    }
    // The socket is already non-blocking, so the handshake does not hold up the caller here;
    // work() waits for the socket to become writable.
    if (!JsonRpcSocket::connect(fd, host_, port_)) {
        const std::string message = JsonRpcSocket::getErrorMsg();
        close();
        JsonRpcUtil::error("Error in JsonRpcClient::doConnect: Could not connect to server (%s).", message.c_str());
        return false;
    }
    return true;
}

// "params" always goes out as an array: null becomes [], an array stays as it is, and a single
// value such as 5 or an object is wrapped, giving [5].
bool JsonRpcClient::generateRequest(const char* method, const Json::Value& params)
{
    Json::Value message(Json::objectValue);
    message["version"] = "1.1";
    message["method"] = method;
    if (params.isNull()) {
        message["params"] = Json::Value(Json::arrayValue);
    } else if (params.isArray()) {
        message["params"] = params;
    } else {
        Json::Value wrapped(Json::arrayValue);
        wrapped.append(params);
        message["params"] = wrapped;
    }
    Json::StyledWriter writer;
    const std::string body = writer.write(message);
    // The header needs the finished body, because Content-length counts its bytes, the writer's
    // final newline included.
    const std::string header = generateHeader(body);
    JsonRpcUtil::log(4, "JsonRpcClient::generateRequest: header is %d bytes, content-length is %d.",
                     static_cast<int>(header.length()), static_cast<int>(body.length()));
    request_ = header + body;
    return true;
}

std::string JsonRpcClient::generateHeader(const std::string& body)
{
    std::string header = kRequestBegin;
    header += uri_;
    header += kRequestBegin2;
    header += kUserAgent;
    header += kRequestHost;
    header += host_;
    char buffer[64];
    OV_FormatString(buffer, sizeof(buffer), ":%d\r\n", port_);
    header += buffer;
    header += kRequestTypeLength;
    OV_FormatString(buffer, sizeof(buffer), "%d\r\n\r\n", static_cast<int>(body.length()));
    header += buffer;
    return header;
}

// Runs the steps in order within one event, so a step that completes leads straight into the next.
// The return value tells the dispatcher what to wait for; 0 takes the client off its list, after
// success as well as failure.
unsigned JsonRpcClient::handleEvent(unsigned eventType)
{
    if (eventType == JsonRpcDispatch::Exception) {
        // The pending error of the socket says why (a refused connect, a reset).
        int pending = 0;
        socklen_t len = sizeof(pending);
        // SO_ERROR is cleared by reading it, so the value is kept in errno for the messages below.
        if (::getsockopt(getfd(), SOL_SOCKET, SO_ERROR, &pending, &len) == 0 && pending != 0)
            errno = pending;
        if (connectionState_ == WRITE_REQUEST && bytesWritten_ == 0)
            JsonRpcUtil::error("Error in JsonRpcClient::handleEvent: could not connect to server (%s).",
                               JsonRpcSocket::getErrorMsg().c_str());
        else
            JsonRpcUtil::error("Error in JsonRpcClient::handleEvent (state %d): %s.", connectionState_,
                               JsonRpcSocket::getErrorMsg().c_str());
        return 0;
    }
    if (connectionState_ == WRITE_REQUEST && !writeRequest())
        return 0;
    if (connectionState_ == READ_HEADER && !readHeader())
        return 0;
    // Must follow readHeader() in the same event: when the whole body came with the head, the
    // socket may never become readable again.
    if (connectionState_ == READ_RESPONSE && !readResponse())
        return 0;
    return connectionState_ == WRITE_REQUEST ? JsonRpcDispatch::WritableEvent : JsonRpcDispatch::ReadableEvent;
}

bool JsonRpcClient::writeRequest()
{
    if (bytesWritten_ == 0)
        JsonRpcUtil::log(5, "JsonRpcClient::writeRequest (attempt %d):\n%s\n", sendAttempts_ + 1, request_.c_str());
    if (!JsonRpcSocket::nbWrite(getfd(), request_, &bytesWritten_)) {
        JsonRpcUtil::error("Error in JsonRpcClient::writeRequest: write error (%s).",
                           JsonRpcSocket::getErrorMsg().c_str());
        return false;
    }
    JsonRpcUtil::log(3, "JsonRpcClient::writeRequest: wrote %d of %d bytes.", bytesWritten_,
                     static_cast<int>(request_.length()));
    // After a partial write the state stays WRITE_REQUEST, and the next writable event goes on
    // from bytesWritten_.
    if (bytesWritten_ == static_cast<int>(request_.length())) {
        header_.clear();
        response_.clear();
        connectionState_ = READ_HEADER;
    }
    return true;
}

bool JsonRpcClient::readHeader()
{
    if (!JsonRpcSocket::nbRead(getfd(), header_, &eof_) || (eof_ && header_.empty())) {
        // A server that closed the kept-open connection while it was idle: try once more on a
        // new connection (the request is written again).
        if (getKeepOpen() && header_.empty() && sendAttempts_++ == 0) {
            JsonRpcUtil::log(4, "JsonRpcClient::readHeader: re-trying connection");
            // The base close is called directly because JsonRpcClient::close() would call exit()
            // and end the work() loop that is to carry the retry. sendAttempts_ is now 1, so a
            // second failure in the same call is reported.
            JsonRpcSource::close();
            connectionState_ = NO_CONNECTION;
            // Must be false before setupConnection(), which would otherwise take the path through
            // close().
            eof_ = false;
            return setupConnection();
        }
        JsonRpcUtil::error("Error in JsonRpcClient::readHeader: error while reading header (%s) on fd %d.",
                           JsonRpcSocket::getErrorMsg().c_str(), getfd());
        return false;
    }
    JsonRpcUtil::log(4, "JsonRpcClient::readHeader: client has read %d bytes", static_cast<int>(header_.length()));

    const char* hp = header_.c_str();
    const char* ep = hp + header_.length();
    const char* bp = nullptr;
    const char* lp = nullptr;
    // The scan starts at the front of header_ every time, so a tag or blank line split between two
    // reads is still found. With "Content-length: 13\r\n\r\n{\"resu", lp ends up at "13" and bp at
    // the brace.
    for (const char* cp = hp; bp == nullptr && cp < ep; ++cp) {
        // A head may end exactly where the data read so far ends (a reply without a body).
        if (ep - cp >= 16 && strncasecmp(cp, kContentLengthTag, 16) == 0)
            lp = cp + 16;
        else if (ep - cp >= 4 && std::strncmp(cp, "\r\n\r\n", 4) == 0)
            bp = cp + 4;
        else if (ep - cp >= 2 && std::strncmp(cp, "\n\n", 2) == 0)
            bp = cp + 2;
    }
    if (bp == nullptr) {
        if (eof_) {
            JsonRpcUtil::error("Error in JsonRpcClient::readHeader: EOF while reading header");
            return false;
        }
        return true;
    }
    if (lp == nullptr) {
        JsonRpcUtil::error("Error JsonRpcClient::readHeader: No Content-length specified");
        return false;
    }
    contentLength_ = OV_Atoi(lp);
    if (contentLength_ <= 0) {
        JsonRpcUtil::error("Error in JsonRpcClient::readHeader: Invalid Content-length specified (%d).",
                           contentLength_);
        return false;
    }
    JsonRpcUtil::log(4, "client read content length: %d", contentLength_);
    // Body bytes that came with the head are carried over. If 6 of 13 are here, readResponse()
    // waits for the other 7.
    response_ = bp;
    header_.clear();
    connectionState_ = READ_RESPONSE;
    return true;
}

// True means more is needed; false ends the watch. Complete and failed both return false, and
// execute() tells them apart by the IDLE state.
bool JsonRpcClient::readResponse()
{
    if (static_cast<int>(response_.length()) < contentLength_) {
        if (!JsonRpcSocket::nbRead(getfd(), response_, &eof_)) {
            JsonRpcUtil::error("Error in JsonRpcClient::readResponse: read error (%s).",
                               JsonRpcSocket::getErrorMsg().c_str());
            return false;
        }
        // An end of connection matters only while bytes are missing. With a full body the call
        // succeeds, and eof_ makes the next call reconnect.
        if (static_cast<int>(response_.length()) < contentLength_) {
            if (eof_) {
                JsonRpcUtil::error("Error in JsonRpcClient::readResponse: EOF while reading response");
                return false;
            }
            return true;
        }
    }
    JsonRpcUtil::log(3, "JsonRpcClient::readResponse (read %d bytes)", static_cast<int>(response_.length()));
    JsonRpcUtil::log(5, "response:\n%s", response_.c_str());
    connectionState_ = IDLE;
    // The dispatcher stops watching the client; being keep-open, it is not closed.
    return false;
}

namespace {

// The reader recurses once per nesting level (and costs memory with every level); no answer of a
// JSON-RPC peer nests anywhere near this deep.
constexpr int kMaxJsonNesting = 100;

// True when arrays and objects in the text (outside strings) nest deeper than `limit`.
bool NestsDeeperThan(const std::string& text, int limit)
{
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Depth stops at zero, so stray closing brackets cannot offset later opening ones and
            // hide real nesting.
            --depth;
        }
    }
    return false;
}

}  // namespace

// Leaves result unchanged when the text is too deep or does not parse. An "error" member that is
// null counts as absent.
bool JsonRpcClient::parseResponse(Json::Value& result)
{
    Json::Value answer;
    bool parsed = false;
    if (!NestsDeeperThan(response_, kMaxJsonNesting)) {
        // An exception from the JSON library is treated as a failed parse, so it does not leave
        // execute().
        try {
            Json::Reader reader;
            parsed = reader.parse(response_, answer, false);
        } catch (const std::exception&) {
            parsed = false;
        }
    }
    if (parsed) {
        if (answer.isObject() && answer.isMember("error") && !answer["error"].isNull()) {
            isFault_ = true;
            result = answer["error"];
        } else if (answer.isObject()) {
            // A missing "result" reads as null, and the call still succeeds.
            result = answer["result"];
        } else {
            result = Json::Value();
        }
    }
    response_.clear();
    return parsed;
}

}  // namespace JsonRpc
