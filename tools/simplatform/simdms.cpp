/*
 * Plays the server side of a client protocol for tests: it listens on TCP, answers the clients'
 * requests and pushes alarms and notices to them. Poll drives everything that arrives: onData
 * feeds the bytes to the connection's parser, which calls back into OnRequest, and the answer
 * leaves through Encoded and Send. Control turns a text line either into a message for Push or
 * into stored state, such as locks, faults and silenced operations, that OnRequest consults when
 * it builds later answers. Start must succeed before Poll does anything. receivedLock_ covers the
 * recorded requests and the output states; locks, faults and connections are used without it, so
 * Control and Poll must not run at the same time.
 */
#include "tools/simplatform/simdms.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <sstream>

#include "base/ov_api/ov_refcount.h"
#include "base/ov_api/ov_string.h"
#include "platform/devsdk/cfgrules.h"
#include "protocol/clientops/dmsops.h"
#include "protocol/clientops/ivsops.h"
#include "protocol/clientops/notifyops.h"
#include "protocol/clientops/ptzops.h"
#include "protocol/rud/rudcatalogue.h"
#include "protocol/rud/rudmessage.h"
#include "protocol/rud/rudoperationid.h"
#include "protocol/rud/rudstatus.h"
#include "protocol/session/sessionoperations.h"
#include "protocol/stream/ccmdstreamparser.h"
#include "tools/simplatform/simalarmlog.h"
#include "tools/simplatform/simivs.h"
#include "tools/simplatform/simptzstore.h"

namespace {

constexpr int32_t kPtzLockedStatus = 524;  // another user steers the camera
constexpr int32_t kLockTakenStatus = 531;  // another user holds the camera's lock

// At most limit bytes of a UTF-8 name, cut before the character that would not fit whole.
std::string FitHolderName(const std::string& name, size_t limit)
{
    if (name.size() <= limit)
        return name;
    // The name is longer than limit here, so name[limit] exists and is the first byte left out.
    // With limit 4 and "abcé" (5 bytes) that byte is the second half of "é"; the loop steps back
    // to 3 and "abc" is returned.
    size_t end = limit;
    // Step back over continuation bytes (10xxxxxx) to the start of the cut character.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return name.substr(0, end);
}
// Level reported for a lock whose command gives none, and for each ptz-notify message.
constexpr uint8_t kHolderLevel = 5;

void PrintLine(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void PrintLine(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::vprintf(fmt, args);
    va_end(args);
    std::fputc('\n', stdout);
    // Flushed per line, since stdout is block buffered when it goes to a pipe or file and a test
    // waiting for a line would otherwise not see it in time.
    std::fflush(stdout);
}

// The fields of the requests the tests look at, as "k=v" words.
std::string Describe(RUDMessage* m)
{
    std::ostringstream out;
    // The first matching type wins, and a request of a type not listed gives an empty string. The
    // int() casts are there because a stream writes a byte-sized integer as a character, not as a
    // number.
    if (auto* r = dynamic_cast<CFLCUPtzRequest*>(m)) {
        out << "id=" << r->id << " channelno=" << r->channelno << " direct=" << int(r->direct)
            << " stepX=" << int(r->stepX) << " stop=" << r->stop << " clientid=" << r->clientid;
    } else if (auto* r = dynamic_cast<CFLCUPointRequest*>(m)) {
        out << "devid=" << r->devid << " channelno=" << r->channelno << " type=" << int(r->type)
            << " point=" << int(r->point) << " filename=" << r->filename;
    } else if (auto* r = dynamic_cast<CFLCUControlOutRequest*>(m)) {
        out << "id=" << r->id << " channelno=" << r->channelno << " command=" << r->command;
    } else if (auto* r = dynamic_cast<CFLCUConnectToDMSRequest*>(m)) {
        out << "clientid=" << r->clientid << " token=" << r->token;
    } else if (auto* r = dynamic_cast<CFLCUPtzArrangeRequest*>(m)) {
        out << "id=" << r->id << " channelno=" << r->channelno << " command=" << r->command;
    } else if (auto* r = dynamic_cast<CFLCUHeartBeatRequest*>(m)) {
        out << "id=" << r->id << " expires=" << r->expires;
    } else if (auto* r = dynamic_cast<CFLCUCameraOperationRequest*>(m)) {
        out << "id=" << r->id << " cameraid=" << r->cameraid << " operation=" << int(r->operation)
            << " channelno=" << r->channelno << " type=" << int(r->type) << " step=" << int(r->step)
            << " stop=" << r->stop;
    } else if (auto* r = dynamic_cast<CFLCUSitRequest*>(m)) {
        out << "devid=" << r->devid << " channelno=" << int(r->channelno) << " pointX=" << r->pointX
            << " pointY=" << r->pointY << " pointZ=" << r->pointZ;
    }
    return out.str();
}

}  // namespace

// Puts countByte in front of two fixed rule records. The byte is not derived from the records, so
// a test can announce 0 or 200 rules while the same two follow. In each coordinate list the second
// number is the count of x/y pairs after it: 2 for the line, 4 for the region.
std::string SimIvsRuleBlob(uint8_t countByte)
{
    // Both figures, their direction marks and their names lie in the band between the camera's name
    // and the clock of every picture size the cameras send (a quarter CIF picture's clock starts at
    // 44 % of its height): "fence" a cross line from left to right through the left half, "door" a
    // region in the upper right.
    return std::string(1, static_cast<char>(countByte)) +
           CfgRuleRecord(2, true, "fence", 4776, {{552, CfgInts({0, 2, 700, 2300, 3900, 2300})}}) +
           CfgRuleRecord(3, true, "door", 4784,
                         {{552, CfgInts({0, 4, 4600, 1500, 7500, 1500, 7500, 3000, 4600, 3000})}});
}

// Maps a device id to an index below count through the number after its last underscore: "cam_12"
// with count 5 gives 12 % 5 = 2. An id without an underscore is read as a number whole. A
// character that is not a digit, or nothing after the underscore, gives 0, and so does a count of
// 0, which could not be divided by.
size_t SimDmsIndexOf(const std::string& deviceId, size_t count)
{
    if (count == 0) {
        return 0;
    }
    const size_t underscore = deviceId.rfind('_');
    const std::string digits = underscore == std::string::npos ? deviceId : deviceId.substr(underscore + 1);
    size_t number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return 0;
        }
        number = number * 10 + static_cast<size_t>(c - '0');
    }
    return number % count;
}

// One client's parser together with its login state. It hands itself to SimConnectionBase as the
// listener for parsed messages; ICmdListener comes first in the base list, so that part is already
// constructed when the pointer is passed on.
struct CSimDms::Connection : public ICmdListener, public SimConnectionBase {
    Connection(CSimDms* owner, int32_t id) : SimConnectionBase(this), owner(owner), id(id) {}
    int onMessage(int32_t, int32_t, RUDMessage* message) override
    {
        owner->OnRequest(id, message);
        return 0;
    }
    // The separate body pointer of a large message is ignored; the request is recorded and
    // answered from its parsed fields like a small one.
    int onLargeMessage(int32_t, int32_t, RUDMessage* message, char*) override
    {
        owner->OnRequest(id, message);
        return 0;
    }
    // Unreadable bytes are logged and nothing more: no answer is sent from here and the
    // registration stays as it is.
    int onParseError(int32_t, int32_t, int32_t code) override
    {
        PrintLine("sim-dms: connection %d: unreadable bytes (%d)", id, code);
        return 0;
    }

    // Not owned. The owner keeps this object in its connection table, so it outlives it.
    CSimDms* owner;
    int32_t id;
    // Set by a cuConnectToDMS request. Push skips connections without it, and registered_ counts
    // the connections that have it.
    bool registered = false;
    // Number given out at login and written into the header of each message pushed to this client;
    // 0 until then.
    uint32_t session = 0;
};

CSimDms::CSimDms(std::string name, std::string address) : name_(std::move(name)), address_(std::move(address)) {}

CSimDms::~CSimDms()
{
    // The server has this object as its listener, so it is closed and destroyed while the
    // connection table still exists; a callback made during closing then still finds valid
    // entries.
    if (server_ != nullptr) {
        server_->close();
    }
    server_.reset();
    connections_.All().clear();
}

int32_t CSimDms::Start(int32_t port)
{
    // Kept in a local until listening succeeds. After a failure server_ is unchanged, so on a
    // first start Poll still sees null and returns at once.
    auto server = std::make_unique<TPTCPServer>(0, this, nullptr);
    if (port != 0) {
        if (server->listen(address_.c_str(), port) < 0) {
            return -1;
        }
        port_ = port;
    } else {
        // Port 0 means "pick one": up to 200 random ports from 20000 to 59990 are tried until one
        // can be bound, which lets several simulators run side by side. port_ then holds the port
        // found, and Push writes it into its messages.
        std::random_device seed;
        std::mt19937 random(seed());
        std::uniform_int_distribution<int32_t> pick(20000, 59990);
        int attempt = 0;
        for (; attempt < 200; ++attempt) {
            const int32_t candidate = pick(random);
            if (server->listen(address_.c_str(), candidate) >= 0) {
                port_ = candidate;
                break;
            }
        }
        if (attempt == 200) {
            return -1;
        }
    }
    server_ = std::move(server);
    return 0;
}

void CSimDms::Poll(int32_t waitMs)
{
    if (server_ == nullptr) {
        return;
    }
    // The timeout is split into seconds and microseconds: 1500 ms becomes 1 and 500000.
    server_->setSelectTimeout(waitMs / 1000, (waitMs % 1000) * 1000);
    server_->poll();
}

size_t CSimDms::RegisteredCount() const
{
    // The counter is atomic, so it can be read while another thread polls. It rises at a
    // connection's first login and falls in onClose or onSendDataAck, whichever sees the
    // connection go.
    return registered_.load();
}

std::vector<std::string> CSimDms::ReceivedOf(const std::string& op) const
{
    // The list is copied while the lock is held, so the caller's copy is unaffected by requests
    // that arrive later. An operation not received yet gives an empty list.
    std::lock_guard<std::mutex> guard(receivedLock_);
    auto it = received_.find(op);
    return it != received_.end() ? it->second : std::vector<std::string>{};
}

int32_t CSimDms::OutputState(const std::string& output) const
{
    std::lock_guard<std::mutex> guard(receivedLock_);
    auto it = outputs_.find(output);
    // -1 means that no on or off command has been accepted for this output, which is named
    // "device$channel" as OnRequest builds it.
    return it == outputs_.end() ? -1 : (it->second ? 1 : 0);
}

const CSimDms::LockHolderEntry* CSimDms::LockHolder(const std::string& device, uint32_t channel) const
{
    // A lock on one channel is looked up before one on the whole device: after "ptz-lock cam_1$2
    // bob" channel 2 is held, after "ptz-lock cam_1 bob" each channel without an entry of its own.
    // The pointer returned refers into locks_ and is invalid once that entry is erased.
    auto it = locks_.find(device + "$" + std::to_string(channel));
    if (it == locks_.end()) {
        it = locks_.find(device);
    }
    return it != locks_.end() ? &it->second : nullptr;
}

// Carries out one command line. False means that the verb is unknown or its words do not fit; the
// words are checked before anything is sent or stored, so a refused line changes nothing.
bool CSimDms::Control(const std::string& line)
{
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    if (verb == "alarm") {
        std::string device;
        uint32_t type = 0;
        uint32_t channel = 0;
        uint32_t level = 1;
        int32_t state = 1;  // 1 the alarm begins, any other value (a byte) ends it
        if (!(words >> device >> type >> channel)) {
            return false;
        }
        // Level and state are optional. When the line ends early the extraction fails, the
        // defaults of 1 stay and the range check is skipped; a given state must fit the byte it is
        // stored in, so 256 is refused.
        if (words >> level && words >> state && (state < 0 || state > 255)) {
            return false;
        }
        const OV_Ref<CFLCUAlarmRequest> alarm = OV_MakeRef<CFLCUAlarmRequest>();
        OV_CopyStringN(alarm->id, sizeof(alarm->id), device.c_str(), 31);
        alarm->type = type;
        alarm->channelno = channel;
        alarm->status = static_cast<uint8_t>(state);
        alarm->alarmLevel = level;
        alarm->alarmTime = static_cast<uint32_t>(std::time(nullptr));
        alarm->devtype = 1;
        OV_CopyString(alarm->message, type == 8 ? "device message" : "alarm");
        Push(alarm.get());
        // Type 8 is pushed as a device message but kept out of the alarm log.
        if (alarmLog_ && type != 8) {
            SimAlarmEntry entry;
            // Id and time are taken from the message, so the log entry agrees with what the
            // clients received, even where the id was shortened for its field.
            entry.device = alarm->id;
            entry.number = static_cast<int32_t>(channel);
            entry.type = static_cast<int32_t>(type);
            entry.time = alarm->alarmTime;
            entry.description = "alarm of " + entry.device;
            alarmLog_->Add(entry);
        }
        return true;
    }
    if (verb == "status") {
        std::string device;
        int32_t online = 0;
        // Another command shares this verb. A first word that names a protocol operation is
        // refused here, which leaves such a line to its other reader.
        if (!(words >> device >> online) || (online != 0 && online != 1) ||
            RUDFindOperation(device.c_str(), device.size()) != nullptr) {
            return false;  // "status OP CODE" is the CMS's
        }
        const OV_Ref<CFLCUDeviceStatusRequest> status = OV_MakeRef<CFLCUDeviceStatusRequest>();
        OV_CopyStringN(status->id, sizeof(status->id), device.c_str(), 31);
        status->status = static_cast<uint8_t>(online);
        Push(status.get());
        return true;
    }
    if (verb == "ptz-lock") {
        std::string camera;
        LockHolderEntry holder;
        // A name may be longer here than the field in the answers; it is stored whole and
        // shortened when an answer is built.
        if (!(words >> camera >> holder.user) || holder.user.size() > 255) {
            return false;
        }
        uint32_t level = kHolderLevel;
        if (words >> level && level > 255) {
            return false;
        }
        holder.level = static_cast<uint8_t>(level);
        // "-" in place of a user releases the lock. It removes exactly the key given, so releasing
        // "cam_1" leaves an entry "cam_1$2" in force.
        if (holder.user == "-") {
            locks_.erase(camera);
        } else {
            locks_[camera] = holder;
        }
        return true;
    }
    if (verb == "ptz-notify") {
        std::string device;
        uint32_t channel = 0;
        std::string user;
        if (!(words >> device >> channel >> user)) {
            return false;
        }
        const OV_Ref<CFLCUPtzNotifyRequest> notify = OV_MakeRef<CFLCUPtzNotifyRequest>();
        OV_CopyStringN(notify->id, sizeof(notify->id), device.c_str(), 31);
        notify->channelno = channel;
        notify->msgtype = 1;
        notify->level = kHolderLevel;
        // One byte of the field is left for the terminating zero.
        OV_CopyString(notify->clientname, FitHolderName(user, kPtzClientNameSize - 1).c_str());
        Push(notify.get());
        return true;
    }
    if (verb == "ivs-alarm") {
        std::string device;
        uint32_t event = 0;
        uint32_t channel = 0;
        uint32_t seq = 0;
        if (!(words >> device >> event >> channel >> seq)) {
            return false;
        }
        // The event names the "fence" rule of the rule answers.
        const std::vector<uint8_t> data = SimIvsEventData(static_cast<int32_t>(event), "fence", 7);
        // The type sent is the event number plus 100, so event 279 goes out as 379. count is the
        // size of the raw event data, not of the longer Base64 text in data.
        const std::string body = "url=ivs/" + std::to_string(seq) + ".jpg&id=" + device +
                                 "&type=" + std::to_string(100 + event) +
                                 "&status=1&channelno=" + std::to_string(channel) +
                                 "&alarmLevel=2&devtype=1&alarmTime=" + std::to_string(std::time(nullptr)) +
                                 "&alarmSeq=" + std::to_string(seq) + "&count=" + std::to_string(data.size()) +
                                 "&data=" + SimBase64(data.data(), data.size());
        const OV_Ref<RUDIvsAlarmRequest> alarm = OV_MakeRef<RUDIvsAlarmRequest>();
        Push(alarm.get(), body);
        return true;
    }
    if (verb == "ivs-picture") {
        std::string device;
        uint32_t seq = 0;
        if (!(words >> device >> seq)) {
            return false;
        }
        const std::vector<uint8_t> body = SimIvsPictureMessage(name_, seq, device);
        const OV_Ref<RUDIvsAlarmPicRequest> picture = OV_MakeRef<RUDIvsAlarmPicRequest>();
        Push(picture.get(), std::string(body.begin(), body.end()));
        return true;
    }
    if (verb == "ivs-face") {
        std::string device;
        uint32_t channel = 0;
        uint32_t seq = 0;
        int32_t candidates = 0;
        if (!(words >> device >> channel >> seq >> candidates) || candidates < 0 || candidates > 5) {
            return false;
        }
        // The face alarm (type 379: rule type 279) and then its picture message.
        const SimFaceEvent event = SimFaceEventMessages(name_, seq, device, candidates);
        const std::string body = "url=ivs/" + std::to_string(seq) + ".jpg&id=" + device +
                                 "&type=379&status=1&channelno=" + std::to_string(channel) +
                                 "&alarmLevel=2&devtype=1&alarmTime=" + std::to_string(std::time(nullptr)) +
                                 "&alarmSeq=" + std::to_string(seq) +
                                 "&count=" + std::to_string(event.eventData.size()) +
                                 "&data=" + SimBase64(event.eventData.data(), event.eventData.size());
        const OV_Ref<RUDIvsAlarmRequest> alarm = OV_MakeRef<RUDIvsAlarmRequest>();
        Push(alarm.get(), body);
        const OV_Ref<RUDIvsAlarmPicRequest> picture = OV_MakeRef<RUDIvsAlarmPicRequest>();
        Push(picture.get(), std::string(event.pictureMessage.begin(), event.pictureMessage.end()));
        return true;
    }
    if (verb == "ivs-rules") {
        int32_t count = 0;
        if (!(words >> count) || count < 0 || count > 255) {
            return false;
        }
        // Changes just the count byte of later rule answers; the records behind it stay the same
        // two.
        ruleCountByte_ = count;
        return true;
    }
    if (verb == "dms-close") {
        // The ids are collected first because closing a connection can lead to onClose, which
        // erases from the map and would invalidate an iterator still walking it.
        std::vector<int32_t> ids;
        for (const auto& entry : connections_.All()) {
            ids.push_back(entry.first);
        }
        for (int32_t id : ids) {
            server_->closeConnection(id);
        }
        return true;
    }
    if (verb == "dms-cut" || verb == "dms-silent" || verb == "dms-unsilent") {
        std::string op;
        if (!(words >> op)) {
            return false;
        }
        // A cut is used up by the next answer of the operation, whereas silence lasts until
        // dms-unsilent.
        if (verb == "dms-cut") {
            cut_.insert(op);
        } else if (verb == "dms-silent") {
            silent_.insert(op);
        } else {
            silent_.erase(op);
        }
        return true;
    }
    if (verb == "dms-status") {
        std::string op;
        int32_t code = 0;
        if (!(words >> op >> code)) {
            return false;
        }
        // Code 0 lifts the fault. Another code stays in force for each later answer of the
        // operation until it is replaced or lifted.
        if (code == 0) {
            statusFaults_.erase(op);
        } else {
            statusFaults_[op] = code;
        }
        return true;
    }
    return false;
}

int32_t CSimDms::onConnect(int32_t, int32_t connection, const char* address, int32_t port)
{
    PrintLine("sim-dms %s: connection %d from %s:%d", name_.c_str(), connection, address, port);
    connections_.All()[connection] = std::make_unique<Connection>(this, connection);
    return 0;
}

int32_t CSimDms::onClose(int32_t, int32_t connection)
{
    PrintLine("sim-dms %s: connection %d closed", name_.c_str(), connection);
    // The flag lives in the entry, so it is read before the entry is erased. If onSendDataAck has
    // already dropped the connection, Find gives null and the count is not lowered twice.
    if (const Connection* client = connections_.Find(connection); client != nullptr && client->registered) {
        registered_.fetch_sub(1);
    }
    connections_.All().erase(connection);
    return 0;
}

int32_t CSimDms::onData(int32_t, int32_t connection, const char* data, int32_t length)
{
    connections_.Feed(connection, data, length);
    return 0;
}

int32_t CSimDms::onSendDataAck(int32_t, int32_t connectionId, int32_t sendId, int32_t bytesSent)
{
    // A connection closed once its cut answer is written is registered no more.
    const Connection* client = connections_.Find(connectionId);
    // Copied before Acked, which may remove the entry and leave client dangling; afterwards the
    // connection is looked up again by id.
    const bool registered = client != nullptr && client->registered;
    connections_.Acked(*server_, connectionId, sendId, bytesSent);
    if (registered && connections_.Find(connectionId) == nullptr) {
        registered_.fetch_sub(1);
    }
    return 0;
}

// Returns the bytes to put on the wire, or an empty string when encoding fails, in which case Send
// writes nothing.
std::string CSimDms::Encoded(RUDMessage* message, const std::string* largeBody)
{
    if (message->Encode() < 0) {
        return {};
    }
    const HTTPCommon& http = message->Http();
    if (largeBody != nullptr) {
        // A body of 8192 bytes or more follows the header block, which alone is in the text.
        const size_t header = static_cast<size_t>(http.getTextLength()) - largeBody->size();
        return std::string(http.getText(), header) + *largeBody;
    }
    return std::string(http.getText(), static_cast<size_t>(http.getTextLength()));
}

void CSimDms::Send(int32_t connection, RUDMessage* message, const std::string* largeBody)
{
    if (connections_.Find(connection) == nullptr) {
        return;
    }
    std::string bytes = Encoded(message, largeBody);
    if (!bytes.empty()) {
        connections_.Send(*server_, connection, std::make_unique<std::string>(std::move(bytes)));
    }
}

// Sends one request to each registered client. With nobody registered nothing is sent, and that is
// not an error.
void CSimDms::Push(RUDMessageRequest* request, const std::string& body)
{
    // A body below kBodySize is copied into the message. From that size on it stays outside and is
    // passed along to Encoded; contentLength is set in both cases, since the header must announce
    // it either way.
    const bool large = body.size() >= static_cast<size_t>(HTTPCommon::kBodySize);
    if (!body.empty()) {
        request->contentType = kContentOctetStream;
        if (!large) {
            request->setBody(body.data(), static_cast<int>(body.size()));
        }
        request->contentLength = static_cast<int32_t>(body.size());
    }
    char name[32];
    request->GetOperationName(name, sizeof(name));
    OV_CopyString(request->serverAddress, address_.c_str());
    request->serverPort = port_;
    size_t sent = 0;
    for (const auto& entry : connections_.All()) {
        if (!entry.second->registered) {
            continue;
        }
        // The same request object serves all recipients, so sequence number and session are
        // rewritten and the message is encoded again for each of them.
        request->header.sequence = pushSeq_++;
        request->header.session = entry.second->session;
        request->header.unit = 0;
        Send(entry.first, request, large ? &body : nullptr);
        ++sent;
    }
    PrintLine("sim-dms %s: pushed %s to %zu client(s)", name_.c_str(), name, sent);
}

// Records and answers one request. The order matters: locks and then faults settle the status
// before outputs and presets are touched, so a refused command leaves no trace in them.
void CSimDms::OnRequest(int32_t connection, RUDMessage* message)
{
    char name[64];
    message->GetOperationName(name, sizeof(name));
    const std::string op = name;
    // Clients also answer the requests that Push sent. Those are logged and end here, as an answer
    // gets no answer.
    if (message->Kind() != RUDMessage::kRequest) {
        PrintLine("sim-dms %s: recv answer %s seq=%u status=%d", name_.c_str(), name, message->header.sequence,
                  static_cast<RUDMessageResponse*>(message)->statusCode);
        return;
    }
    const std::string fields = Describe(message);
    // Heartbeats and rule queries are printed in verbose mode only, but they are still recorded
    // for ReceivedOf.
    const bool routine =
        message->header.operation == RUDOP_cuHeartbeat || message->header.operation == RUDOP_cuGetIVSRule;
    if (verbose_ || !routine) {
        PrintLine("sim-dms %s: recv %s seq=%u %s", name_.c_str(), name, message->header.sequence, fields.c_str());
    }
    {
        // Recorded before the silence check, so a test can see that a request arrived even though
        // it gets no answer.
        std::lock_guard<std::mutex> guard(receivedLock_);
        received_[op].push_back(fields);
    }
    if (silent_.count(op) != 0) {
        return;
    }
    const OV_Ref<RUDMessageResponse> response(CreateResponseForRequest(message));
    if (!response) {
        return;
    }
    auto& client = *connections_.Find(connection);
    std::string device;
    uint32_t channel = 0;
    switch (message->header.operation) {
        case RUDOP_cuConnectToDMS: {
            // A second login on the same connection gets a new session number but must not be
            // counted again, because the connection's end lowers the count just once.
            if (!client.registered) {
                registered_.fetch_add(1);
            }
            client.registered = true;
            client.session = nextSession_++;
            if (auto* out = dynamic_cast<CFLCUConnectToDMSResponse*>(response.get())) {
                out->session = client.session;
            }
            response->header.session = client.session;
            break;
        }
        // The camera operations note their device and channel for the lock check below; for the
        // others device stays empty and the check is skipped.
        case RUDOP_cuPtz: {
            auto* in = static_cast<CFLCUPtzRequest*>(message);
            device = in->id;
            channel = in->channelno;
            break;
        }
        case RUDOP_cuCameraOperation: {
            auto* in = static_cast<CFLCUCameraOperationRequest*>(message);
            device = in->id;
            channel = in->channelno;
            break;
        }
        case RUDOP_cuPrePoint: {
            auto* in = static_cast<CFLCUPointRequest*>(message);
            device = in->devid;
            channel = in->channelno;
            break;
        }
        case RUDOP_cuSit: {
            auto* in = static_cast<CFLCUSitRequest*>(message);
            device = in->devid;
            channel = in->channelno;
            break;
        }
        case RUDOP_cuPtzArrange: {
            auto* in = static_cast<CFLCUPtzArrangeRequest*>(message);
            device = in->id;
            channel = in->channelno;
            break;
        }
        default:
            break;
    }
    if (message->header.operation == RUDOP_cuGetIVSAlarmPic) {
        // The picture, the analytics data, then the picture's length in 8 decimal characters.
        const std::string picture = "\xFF\xD8simulated picture\xFF\xD9";
        char length[16];
        std::snprintf(length, sizeof(length), "%08zu", picture.size());
        const std::string body = picture + "IVSDATA" + length;
        response->contentType = kContentOctetStream;
        response->setBody(body.data(), static_cast<int>(body.size()));
        response->contentLength = static_cast<int32_t>(body.size());
    }
    if (message->header.operation == RUDOP_cuGetIVSRule) {
        const std::string blob = SimIvsRuleBlob(static_cast<uint8_t>(ruleCountByte_));
        response->contentType = kContentOctetStream;
        response->setBody(blob.data(), static_cast<int>(blob.size()));
        response->contentLength = static_cast<int32_t>(blob.size());
    }
    if (!device.empty()) {
        // While an entry exists the request is refused whoever sent it; the holder is not compared
        // with the requester.
        if (const LockHolderEntry* holder = LockHolder(device, channel)) {
            response->statusCode =
                message->header.operation == RUDOP_cuPtzArrange ? kLockTakenStatus : kPtzLockedStatus;
            OV_CopyString(response->reason, "Forbidden");
            // The PTZ answers and the lock answer name the holder in fields of their own. A name
            // longer than the field is cut before a character, never inside one: half a character
            // ends the answer's XML there and the client could read neither name nor grade.
            const std::string user = FitHolderName(holder->user, kPtzClientNameSize - 1);
            if (auto* ptz = dynamic_cast<RUDPtzAnswer*>(response.get())) {
                OV_CopyString(ptz->clientname, user.c_str());
                ptz->level = holder->level;
            } else if (auto* lock = dynamic_cast<CFLCUPtzArrangeResponse*>(response.get())) {
                OV_CopyString(lock->clientname, user.c_str());
                lock->level = holder->level;
            }
        }
    }
    // Applied after the lock check, so a status set with dms-status replaces the one for a held
    // camera.
    auto fault = statusFaults_.find(op);
    if (fault != statusFaults_.end()) {
        response->statusCode = fault->second;
        OV_CopyString(response->reason, "Refused");
    }
    if (message->header.operation == RUDOP_cuControlOut && response->statusCode == HTTP_STATUS_OK) {
        // The output keeps the state the command left it in: 1 opens (on), 2 closes (off).
        auto* in = static_cast<CFLCUControlOutRequest*>(message);
        const std::string output = std::string(in->id) + "$" + std::to_string(in->channelno);
        const bool on = in->command == 1;
        // Other command values are acknowledged and logged as "unchanged", and the stored state is
        // left alone.
        if (in->command == 1 || in->command == 2) {
            std::lock_guard<std::mutex> guard(receivedLock_);
            outputs_[output] = on;
        }
        PrintLine("sim-dms %s: alarm output %s %s", name_.c_str(), output.c_str(),
                  in->command == 1 ? "on" : (in->command == 2 ? "off" : "unchanged"));
    }
    // The preset store is optional. Type 2 saves the point under the name in filename and type 3
    // deletes it; other types leave the store as it is.
    if (message->header.operation == RUDOP_cuPrePoint && ptzStore_ && response->statusCode == HTTP_STATUS_OK) {
        auto* in = static_cast<CFLCUPointRequest*>(message);
        const std::string camera = CSimPtzStore::Camera(in->devid, in->channelno);
        if (in->type == 2) {
            ptzStore_->StorePreset(camera, in->point, in->filename);
        } else if (in->type == 3) {
            ptzStore_->DeletePreset(camera, in->point);
        }
    }
    // erase returns 1 if a cut was pending and removes it in the same step, so the next answer
    // goes out whole. The effects above have already happened: a cut login still counts as
    // registered until the connection goes.
    if (cut_.erase(op) != 0) {
        const std::string bytes = Encoded(response.get(), nullptr);
        PrintLine("sim-dms %s: answer of %s cut after %zu of %zu byte(s), connection %d closing", name_.c_str(), name,
                  bytes.size() / 2, bytes.size(), connection);
        connections_.SendCut(*server_, connection, bytes);
        return;
    }
    Send(connection, response.get());
}
