/*
 * Serves the CMS socket. Bytes delivered to onData are fed to the connection's parser, whose
 * callback hands each message to OnRequest; there it is logged, kept for ReceivedOf, shown to the
 * decoders and answered through CSimCmsAnswers, and the encoded answer leaves by Queue. Faults,
 * silence and cuts act on that path by operation name, while split and merge act on whatever Queue
 * is given. Requests of the CMS's own go through PushTo, which shares Queue and Flush with the
 * answers. Start has to succeed first, and Poll has to be called again and again, since it drives
 * the sockets.
 */
#include "tools/simplatform/simcms.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <sstream>

#include "base/ov_api/ov_file.h"
#include "base/ov_api/ov_number.h"
#include "base/ov_api/ov_os.h"
#include "base/ov_api/ov_refcount.h"
#include "base/ov_api/ov_string.h"
#include "protocol/clientops2/alarmrecordops.h"
#include "protocol/clientops2/fileops.h"
#include "protocol/clientops2/liveops.h"
#include "protocol/clientops2/mediasessionmessages.h"
#include "protocol/clientops2/recordops.h"
#include "protocol/clientops2/tagops.h"
#include "protocol/rud/rudmessage.h"
#include "protocol/rud/rudoperationid.h"
#include "protocol/rud/rudstatus.h"
#include "protocol/session/sessionoperations.h"
#include "protocol/stream/ccmdstreamparser.h"
#include "tools/simplatform/simcmsanswers.h"
#include "tools/simplatform/simcmsconsole.h"
#include "tools/simplatform/simcmsparts.h"

using simcms::FormValue;
using simcms::MatrixTaskLines;
using simcms::PrintLine;

// Listens to the messages parsed from one client's bytes and passes them on under that client's
// id. The owner is a plain pointer: the CMS holds its connections and clears them in its
// destructor, so it outlives them.
struct CSimCms::Connection : public ICmdListener, public SimConnectionBase {
    Connection(CSimCms* owner, int32_t id) : SimConnectionBase(this), owner(owner), id(id) {}
    int onMessage(int32_t, int32_t, RUDMessage* message) override
    {
        const HTTPCommon& http = message->Http();
        owner->OnRequest(id, message, http.getBody(), http.getBodyLength());
        return 0;
    }
    // A large body comes in a buffer of its own, so its length is taken from the content length of
    // the header and not from the message's body length.
    int onLargeMessage(int32_t, int32_t, RUDMessage* message, char* body) override
    {
        owner->OnRequest(id, message, body, message->Http().contentLength);
        return 0;
    }
    // Only logs: the Connection stays in the table until onClose or CloseConnections removes it.
    int onParseError(int32_t, int32_t, int32_t code) override
    {
        PrintLine("sim-cms: connection %d: unreadable bytes (%d)", id, code);
        return 0;
    }

    CSimCms* owner;
    int32_t id;
    std::string merged;  // merge mode: written at the end of a poll
};

// The console keeps working on this object and on the answers, and the answers on the decoders, so
// these members have to stay declared in the order decoders, answers, console. The three tag types
// hold until SetTagTypes replaces them.
CSimCms::CSimCms(const SimCmsConfig& config)
    : config_(config),
      tagTypes_{{1, "Important"}, {2, "Suspicious"}, {3, "Evidence"}},
      answers_(config, decoders_),
      console_(*this, answers_)
{
}

// The server goes before the connections, because answers still queued in it may use the buffers
// the connections keep.
CSimCms::~CSimCms()
{
    if (server_ != nullptr) {
        server_->close();
    }
    server_.reset();
    connections_.All().clear();
}

// Takes all three ports or none: the sockets stay in locals until the last listen has succeeded,
// so a failed try leaves the members unchanged and drops what it had opened. Port 20000 gives the
// CMS 20000, the UDP reflector 20001 and the TCP reflector 20002.
int32_t CSimCms::Listen(int32_t port)
{
    auto server = std::make_unique<TPTCPServer>(0, this, nullptr);
    if (server->listen(config_.address.c_str(), port) < 0) {
        return -1;
    }
    auto udp = std::make_unique<COvelaEcho>(0, COvelaEcho::kServer, COvelaEcho::kUDP);
    if (udp->listen(config_.address.c_str(), port + 1) < 0) {
        return -1;
    }
    auto tcp = std::make_unique<COvelaEcho>(1, COvelaEcho::kServer, COvelaEcho::kTCP);
    if (tcp->listen(config_.address.c_str(), port + 2) < 0) {
        return -1;
    }
    // The reflectors must not wait in their own polls; the only waiting of a round is on the CMS
    // socket.
    for (COvelaEcho* echo : {udp.get(), tcp.get()}) {
        echo->setSelectTimeout(0, 0);
    }
    server_ = std::move(server);
    udpEcho_ = std::move(udp);
    tcpEcho_ = std::move(tcp);
    port_ = port;
    answers_.SetCmsPort(port);
    return 0;
}

// A configured port is tried once and its failure is final; without one, random ports are tried
// until all three sockets of Listen fit, at most 200 times.
int32_t CSimCms::Start()
{
    if (config_.port != 0) {
        return Listen(config_.port);
    }
    std::random_device seed;
    std::mt19937 random(seed());
    // The top of the range leaves room for the ports counted from the chosen one: 59990 still
    // gives 59992 for the TCP reflector, 59994 for the second file-server address and 59995 for
    // the usual media port.
    std::uniform_int_distribution<int32_t> pick(20000, 59990);
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (Listen(pick(random)) == 0) {
            return 0;
        }
    }
    return -1;
}

// Relies on port_, which Listen has set. The assignment destroys an earlier reflector before the
// new one listens on the same port.
void CSimCms::StartUdpEcho()
{
    udpEcho_ = std::make_unique<COvelaEcho>(0, COvelaEcho::kServer, COvelaEcho::kUDP);
    udpEcho_->listen(config_.address.c_str(), port_ + 1);
    udpEcho_->setSelectTimeout(0, 0);
}

void CSimCms::Poll(int32_t waitMs)
{
    if (server_ == nullptr) {
        return;
    }
    // Splits milliseconds into seconds and microseconds: 1500 becomes 1 s and 500000 us.
    server_->setSelectTimeout(waitMs / 1000, (waitMs % 1000) * 1000);
    server_->poll();
    // In merge mode the answers of this round have only been collected so far; here each
    // connection's share is written in one piece.
    for (auto& entry : connections_.All()) {
        Flush(entry.first);
    }
    if (udpEchoOn_ && udpEcho_ != nullptr) {
        udpEcho_->poll();
    }
    if (tcpEcho_ != nullptr) {
        tcpEcho_->poll();
    }
}

bool CSimCms::Control(const std::string& line)
{
    return console_.Control(line);
}

// Status 0 lifts the fault. Any other status replaces an earlier fault of the operation together
// with what was left of its count.
void CSimCms::SetFault(const std::string& op, int32_t status, int32_t count)
{
    if (status == 0) {
        faults_.erase(op);
    } else {
        faults_[op] = Fault{status, count};
    }
}

void CSimCms::SetSilent(const std::string& op, bool silent)
{
    if (silent) {
        silent_.insert(op);
    } else {
        silent_.erase(op);
    }
}

// Off destroys the reflector instead of merely not polling it; on builds a new one, even when one
// is running.
void CSimCms::SetUdpEcho(bool on)
{
    udpEchoOn_ = on;
    if (on) {
        StartUdpEcho();
    } else {
        udpEcho_.reset();
    }
}

// Every open connection gets the new list at once, logged in or not; later logins get it from
// OnRequest.
void CSimCms::SetTagTypes(std::vector<std::pair<int32_t, std::string>> types)
{
    tagTypes_ = std::move(types);
    PushTagTypes(-1);
}

// The entries are cleared here without waiting for onClose. From then on Queue finds no such
// connection and drops what is meant for it, and an onClose that follows has nothing left to
// erase.
void CSimCms::CloseConnections()
{
    for (auto& entry : connections_.All()) {
        server_->closeConnection(entry.first);
    }
    PrintLine("sim-cms: closing %zu connection(s)", connections_.All().size());
    // The server drops their queued answers when it closes them at the next poll, before
    // anything more is written, so their buffers can go now.
    connections_.All().clear();
}

int32_t CSimCms::onConnect(int32_t, int32_t connection, const char* address, int32_t port)
{
    PrintLine("sim-cms: connection %d from %s:%d", connection, address, port);
    connections_.All()[connection] = std::make_unique<Connection>(this, connection);
    return 0;
}

// Bytes still collected for merge mode are lost with the connection.
int32_t CSimCms::onClose(int32_t, int32_t connection)
{
    PrintLine("sim-cms: connection %d closed", connection);
    connections_.All().erase(connection);
    return 0;
}

int32_t CSimCms::onData(int32_t, int32_t connection, const char* data, int32_t length)
{
    connections_.Feed(connection, data, length);
    return 0;
}

int32_t CSimCms::onSendDataAck(int32_t, int32_t connectionId, int32_t sendId, int32_t bytesSent)
{
    connections_.Acked(*server_, connectionId, sendId, bytesSent);
    return 0;
}

// Bytes for a connection that has gone are dropped silently. Merge wins over split: merged bytes
// are later written whole by Flush.
void CSimCms::Queue(int32_t connection, std::string bytes)
{
    Connection* c = connections_.Find(connection);
    if (c == nullptr) {
        return;
    }
    if (merge_) {
        c->merged += bytes;
        return;
    }
    // With split 100, an answer of 250 bytes goes out as 100, 100 and 50. With split off the piece
    // is the whole answer; for empty bytes the step would be 0, but the loop is not entered then.
    const size_t piece = split_ > 0 ? static_cast<size_t>(split_) : bytes.size();
    for (size_t at = 0; at < bytes.size(); at += piece) {
        connections_.Send(*server_, connection, std::make_unique<std::string>(bytes.substr(at, piece)));
    }
}

// Looks at the collected bytes and not at merge_, so what was collected goes out even if merging
// has been switched off since.
void CSimCms::Flush(int32_t connection)
{
    Connection* c = connections_.Find(connection);
    if (c == nullptr || c->merged.empty()) {
        return;
    }
    auto whole = std::make_unique<std::string>(std::move(c->merged));
    // A moved-from string has no defined content, so it is emptied explicitly before new answers
    // are appended.
    c->merged.clear();
    connections_.Send(*server_, connection, std::move(whole));
}

// A body below kLargeBodySize is encoded inside the response. A larger one is only announced by
// its content length, and its bytes are appended to the encoded head afterwards.
std::string CSimCms::Encoded(RUDMessageResponse* response, const std::string& rawBody)
{
    if (!rawBody.empty()) {
        response->contentType = kContentOctetStream;
        if (rawBody.size() < static_cast<size_t>(RUDMessage::kLargeBodySize)) {
            response->setBody(rawBody.data(), static_cast<int>(rawBody.size()));
        }
        // Has to be set before Encode, for a large body too, as the length is part of the encoded
        // head.
        response->contentLength = static_cast<int32_t>(rawBody.size());
    }
    if (response->Encode() < 0) {
        PrintLine("sim-cms: answer of operation %d could not be encoded", response->header.operation);
        return {};
    }
    const int32_t textLength = response->getTextLength();
    if (!rawBody.empty() && rawBody.size() >= static_cast<size_t>(RUDMessage::kLargeBodySize)) {
        // For a large body the text length counts the announced body as well. A text length of
        // 1000300 with a body of 1000000 bytes leaves a head of 300, and only those bytes are
        // taken from the response.
        const int32_t head = textLength - static_cast<int32_t>(rawBody.size());
        return std::string(response->getText(), static_cast<size_t>(head)) + rawBody;
    }
    return std::string(response->getText(), static_cast<size_t>(textLength));
}

// An answer that could not be encoded is not sent at all; Encoded has already logged it.
void CSimCms::Reply(int32_t connection, RUDMessageResponse* response, const std::string& rawBody)
{
    std::string bytes = Encoded(response, rawBody);
    if (!bytes.empty()) {
        Queue(connection, std::move(bytes));
    }
}

bool CSimCms::TakeFault(const std::string& op, int32_t* status)
{
    auto it = faults_.find(op);
    if (it == faults_.end()) {
        return false;
    }
    *status = it->second.status;
    // A count of 2 refuses twice: it drops to 1, then to 0, which erases the entry, and the third
    // request passes. A count of -1 is not counted down and stays until SetFault lifts it. The
    // status is copied out first, as erasing destroys it.
    if (it->second.count > 0 && --it->second.count == 0) {
        faults_.erase(it);
    }
    return true;
}

// Returns a copy made under the lock, so the caller's list stays as it is while further requests
// arrive.
std::vector<CSimCms::Received> CSimCms::ReceivedOf(const std::string& op) const
{
    std::lock_guard<std::mutex> guard(receivedLock_);
    auto found = received_.find(op);
    return found != received_.end() ? found->second : std::vector<Received>{};
}

// One request can log several lines: the general one first, then those of a matrix request or an
// alarm update. A matrix request with three cameras in its task logs four.
void CSimCms::LogRequest(const char* name, RUDMessage* request, const std::string& text, int32_t length)
{
    if (auto* hb = dynamic_cast<CFLCUHeartBeatRequest*>(request)) {
        PrintLine("sim-cms: recv %s seq=%u expires=%u", name, request->header.sequence, hb->expires);
    } else if (auto* login = dynamic_cast<CFLCULoginRequest*>(request)) {
        PrintLine("sim-cms: recv %s seq=%u user=%s", name, request->header.sequence, login->username);
    } else {
        PrintLine("sim-cms: recv %s seq=%u length=%d", name, request->header.sequence, length);
    }
    if (request->header.operation == RUDOP_cuStartMatrix || request->header.operation == RUDOP_cuControlMatrix) {
        // The decoder, the request's own fields and each camera of its task, one line each.
        std::string fields = "decoder=" + FormValue(text, "matrixId", false);
        for (const char* key : {"output", "type", "tvIndex", "subTvIndex", "splitNum"}) {
            const std::string value = FormValue(text, key, false);
            if (!value.empty())
                fields += std::string(" ") + key + "=" + value;
        }
        for (const std::string& line : MatrixTaskLines(FormValue(text, "task", true)))
            PrintLine("sim-cms: recv %s %s %s", name, fields.c_str(), line.c_str());
    }
    if (auto* update = dynamic_cast<CFLCUAlarmUpdateRequest*>(request)) {
        // An operator's handling of an alarm, on one line (line ends written as \r and \n).
        std::string message;
        for (const char* c = update->message; *c != '\0' && c < update->message + sizeof(update->message); ++c)
            message += *c == '\r' ? std::string("\\r") : *c == '\n' ? std::string("\\n") : std::string(1, *c);
        PrintLine("sim-cms: recv %s device=%s status=%u channel=%u type=%u message=%s", name, update->devid,
                  update->status, update->channelno, update->type, message.c_str());
    }
}

// A silent fault returns false and the client hears nothing. Any other fault returns true with the
// decoder's status and leaves the request undone. Only a decoder without a fault carries it out.
bool CSimCms::DecodersTake(RUDMessage* request, const std::string& text, int32_t* status)
{
    *status = 0;
    const int32_t operation = request->header.operation;
    if (operation != RUDOP_cuStartMatrix && operation != RUDOP_cuControlMatrix && operation != RUDOP_cuCloseMatrix)
        return true;
    const std::string decoder = FormValue(text, "matrixId", false);
    auto number = [&](const char* key) {
        return static_cast<int32_t>(OV_StrToUL(FormValue(text, key, false).c_str(), nullptr, 10));
    };
    const CSimDecoders::Fault fault = decoders_.FaultOf(decoder, status);
    if (fault == CSimDecoders::Fault::kSilent) {
        return false;
    }
    if (fault == CSimDecoders::Fault::kNone) {
        *status = 0;
        if (operation == RUDOP_cuControlMatrix) {
            decoders_.Control(decoder, number("type"), number("tvIndex"), number("subTvIndex"), number("splitNum"),
                              FormValue(text, "task", true));
        } else if (operation == RUDOP_cuStartMatrix) {
            decoders_.Start(decoder, static_cast<uint32_t>(number("output")), FormValue(text, "task", true));
        } else {
            decoders_.Close(decoder, static_cast<uint32_t>(number("output")));
        }
    }
    return true;
}

// The order of the steps matters: a request is kept before faults and silence are looked at, so
// ReceivedOf also lists those that were refused or never answered.
void CSimCms::OnRequest(int32_t connection, RUDMessage* request, const char* body, int32_t length)
{
    char name[64];
    request->GetOperationName(name, sizeof(name));
    const std::string op = name;
    // A client's answer to a pushed request. It is kept under its own key, with no target as
    // answers have none, and must not be answered in turn.
    if (request->Kind() != RUDMessage::kRequest) {
        PrintLine("sim-cms: recv answer %s seq=%u", name, request->header.sequence);
        std::lock_guard<std::mutex> guard(receivedLock_);
        received_["answer:" + op].push_back(
            Received{"", std::string(body != nullptr ? body : "", body != nullptr && length > 0 ? length : 0)});
        return;
    }
    // A null body or a length of 0 or less becomes an empty text, so the code below needs no
    // further checks.
    const std::string text(body != nullptr ? body : "",
                           body != nullptr && length > 0 ? static_cast<size_t>(length) : 0);
    LogRequest(name, request, text, length);
    {
        std::lock_guard<std::mutex> guard(receivedLock_);
        received_[op].push_back(Received{request->Http().uri, text});
    }
    // The simulated decoders take the matrix requests unless a fault says otherwise.
    int32_t decoderStatus = 0;
    // The decoders come first, so a matrix operation silenced by name still reaches its decoder
    // and only the answer is withheld. Returning here also leaves a counted fault unused.
    if (!DecodersTake(request, text, &decoderStatus) || silent_.count(op) != 0) {
        return;
    }
    const OV_Ref<RUDMessageResponse> held(CreateResponseForRequest(request));
    if (!held) {
        return;
    }
    RUDMessageResponse* response = held.get();
    int32_t faultStatus = 0;
    const bool faulted = TakeFault(op, &faultStatus);
    // The answer is filled even under a fault, so a refusal still carries its fields. The handlers
    // learn of the fault through the exchange: SaveTag and SaveCruise then keep nothing.
    CSimCmsAnswers::Exchange exchange{request, response, text, faulted, {}, HTTP_STATUS_OK};
    answers_.Fill(exchange);
    std::string rawBody = std::move(exchange.body);
    int32_t status = exchange.status;
    if (faulted) {
        status = faultStatus;
    }
    // The decoder's refusal wins over an injected fault, and that over the handler's own status:
    // handler 404, fault 500 and decoder 0 give 500.
    if (decoderStatus != 0) {
        status = decoderStatus;
    }
    if (status != HTTP_STATUS_OK) {
        response->statusCode = status;
        OV_FormatString(response->reason, sizeof(response->reason), "Error %d", status);
        // The operations listed here answer in the fields of their response and have no raw body
        // from Fill. For the others the body made before the refusal, such as a file's content,
        // must not go out with it.
        if (request->header.operation != RUDOP_cuLogin && request->header.operation != RUDOP_cuHeartbeat &&
            request->header.operation != RUDOP_cuGetUserGroups &&
            request->header.operation != RUDOP_cuGetDeviceStatus && request->header.operation != RUDOP_cuQueryFile &&
            request->header.operation != RUDOP_cuRequestVideo && request->header.operation != RUDOP_cuStartTalk &&
            request->header.operation != RUDOP_cuStartPlayBack &&
            request->header.operation != RUDOP_cuStartTimePlayback) {
            rawBody.clear();
        }
    }
    // Erasing doubles as the test, so a cut works once. It shortens a refusal as well, and a cut
    // login is not followed by the tag types.
    if (cut_.erase(op) != 0) {
        const std::string bytes = Encoded(response, rawBody);
        PrintLine("sim-cms: answer of %s cut after %zu of %zu byte(s), connection %d closing", name, bytes.size() / 2,
                  bytes.size(), connection);
        connections_.SendCut(*server_, connection, bytes);
        return;
    }
    Reply(connection, response, rawBody);
    // Comes after Reply so that the client sees its login answered before the list arrives. In
    // merge mode both leave in one write, because PushTo flushes.
    if (request->header.operation == RUDOP_cuLogin && status == HTTP_STATUS_OK) {
        PushTagTypes(connection);
    }
}

// Packs the types as fixed-size records, one after the other. An empty list makes an empty body,
// and PushTo then sends the request without one.
void CSimCms::PushTagTypes(int32_t connection)
{
    std::string body;
    for (const auto& [id, name] : tagTypes_) {
        VIDEO_TAG_TYPE_ENTRY record{};
        record.id = id;
        // The last byte is left out of the copy and the record starts zeroed, so a name too long
        // for the field is cut and still ends in a zero.
        OV_CopyStringN(record.name, sizeof(record.name), name.c_str(), sizeof(record.name) - 1);
        body.append(reinterpret_cast<const char*>(&record), sizeof(record));
    }
    const OV_Ref<CFLCUQueryVideoTagTypeRequest> types = OV_MakeRef<CFLCUQueryVideoTagTypeRequest>();
    PushTo(connection, types.get(), body);
}

void CSimCms::PushTo(int32_t connection, RUDMessageRequest* request, const std::string& body)
{
    OV_CopyString(request->serverAddress, config_.address.c_str());
    request->serverPort = port_;
    if (!body.empty()) {
        request->contentType = kContentOctetStream;
        request->setBody(body.data(), static_cast<int>(body.size()));
        request->contentLength = static_cast<int32_t>(body.size());
    }
    char name[32];
    request->GetOperationName(name, sizeof(name));
    size_t pushed = 0;
    for (auto& entry : connections_.All()) {
        if (connection != -1 && entry.first != connection) {
            continue;
        }
        // The same request is encoded again for each client, with a sequence number of its own:
        // from 5, two clients get 5 and 6. The text is copied into a string before the next round
        // encodes over it.
        request->header.sequence = pushSeq_++;
        if (request->Encode() < 0) {
            return;
        }
        Queue(entry.first, std::string(request->getText(), static_cast<size_t>(request->getTextLength())));
        // Control lines push between polls; without this a push in merge mode would wait until the
        // end of the next poll.
        Flush(entry.first);
        ++pushed;
    }
    PrintLine("sim-cms: pushed %s to %zu client(s)", name, pushed);
}
