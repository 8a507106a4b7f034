#include "tools/simplatform/simcms.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>

#include "base/ov_api/ov_file.h"
#include "base/ov_api/ov_number.h"
#include "base/ov_api/ov_os.h"
#include "base/ov_api/ov_refcount.h"
#include "base/ov_api/ov_string.h"
#include "model/documents/monitortask.h"
#include "model/documents/tvwalltask.h"
#include "model/documents/xmlmonitorschemeparser.h"
#include "model/documents/xmltvwallschemeparser.h"
#include "protocol/clientops/grantops.h"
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
#include "tools/simplatform/simalarmlog.h"
#include "tools/simplatform/simcontrol.h"
#include "tools/simplatform/simdms.h"
#include "tools/simplatform/simemap.h"
#include "tools/simplatform/simplayback.h"
#include "tools/simplatform/simptzstore.h"
#include "tools/simplatform/simtalk.h"

namespace {

void PrintLine(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void PrintLine(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::vprintf(fmt, args);
    va_end(args);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The value of key in a form body "k=v&k=v..."; the last key's value runs to the end when
// toEnd is set (the document of an upload may hold "&").
std::string FormValue(const std::string& body, const std::string& key, bool toEnd)
{
    size_t at = 0;
    while (at <= body.size()) {
        const size_t end = body.find('&', at);
        const std::string pair = body.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (pair.compare(0, key.size() + 1, key + "=") == 0) {
            if (toEnd) {
                return body.substr(at + key.size() + 1);
            }
            return pair.substr(key.size() + 1);
        }
        if (end == std::string::npos) {
            break;
        }
        at = end + 1;
    }
    return "";
}

// One line per camera of a matrix request's task document: "window W camera C" (W from 1), or
// the reason nothing can be listed.
std::vector<std::string> MatrixTaskLines(const std::string& task)
{
    XMLMonitorSchemeParser scheme;
    if (task.empty())
        return {"no task"};
    if (scheme.ParseString(task.c_str()) != 0) {
        // A TV-wall task (the TV-wall editors' and the alarm links'): each camera with its task's
        // name, the task window and the sub-TV, both from 1.
        XMLTVWallSchemeParser wallScheme;
        if (wallScheme.ParseString(task.c_str()) != 0)
            return {"task unreadable"};
        std::vector<std::string> lines;
        for (TVWallTask* t = wallScheme.GetFirstTask(); t != nullptr; t = wallScheme.GetNextTask())
            for (int32_t w = 0; w < static_cast<int32_t>(t->GetSequenceLength()); ++w) {
                TVWallWindow* window = t->GetWindow(w);
                for (size_t s = 0; window != nullptr && s < window->GetSubTvCount(); ++s) {
                    TVWallSubTv* subTv = window->GetSubTv(static_cast<int32_t>(s));
                    for (TVWallTaskItem* item = subTv != nullptr ? subTv->GetFirstItem() : nullptr; item != nullptr;
                         item = subTv->GetNextItem())
                        lines.push_back(std::string("task ") + t->name + " window " + std::to_string(w + 1) +
                                        " subtv " + std::to_string(s + 1) + " camera " + item->channelId);
                }
            }
        if (lines.empty())
            lines.push_back("no camera");
        return lines;
    }
    std::vector<std::string> lines;
    for (MonitorTask* t = scheme.GetFirstTask(); t != nullptr; t = scheme.GetNextTask()) {
        for (int w = 0; w < t->windowCount; ++w) {
            MonitorTaskWindow* window = t->GetWindow(w);
            if (window == nullptr)
                continue;
            for (MonitorTaskItem* item = window->GetFirstItem(); item != nullptr; item = window->GetNextItem())
                lines.push_back("window " + std::to_string(window->index + 1) + " camera " + item->channelId);
        }
    }
    if (lines.empty())
        lines.push_back("no camera");
    return lines;
}

std::string ReadFile(const std::string& path, bool* found)
{
    std::string text;
    *found = OV_ReadFile(path, 64u << 20, &text) == 0;
    return text;
}

// Writes text to path through a file beside it, so that a reader never sees half of it.
bool KeepFile(const std::string& path, const std::string& text)
{
    const std::string next = path + ".new";
    {
        std::ofstream out(next, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!out.flush()) {
            return false;
        }
    }
    return std::rename(next.c_str(), path.c_str()) == 0;
}

// A name that stays inside the documents folder.
bool SafeName(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name != "." && name != "..";
}

}  // namespace

struct CSimCms::Connection : public ICmdListener, public SimConnectionBase {
    Connection(CSimCms* owner, int32_t id) : SimConnectionBase(this), owner(owner), id(id) {}
    int onMessage(int32_t, int32_t, RUDMessage* message) override
    {
        const HTTPCommon& http = message->Http();
        owner->OnRequest(id, message, http.getBody(), http.getBodyLength());
        return 0;
    }
    int onLargeMessage(int32_t, int32_t, RUDMessage* message, char* body) override
    {
        owner->OnRequest(id, message, body, message->Http().contentLength);
        return 0;
    }
    int onParseError(int32_t, int32_t, int32_t code) override
    {
        PrintLine("sim-cms: connection %d: unreadable bytes (%d)", id, code);
        return 0;
    }

    CSimCms* owner;
    int32_t id;
    std::string merged;  // merge mode: written at the end of a poll
};

CSimCms::CSimCms(const SimCmsConfig& config)
    : config_(config),
      alarmLog_(std::make_shared<CSimAlarmLog>()),
      tagTypes_{{1, "Important"}, {2, "Suspicious"}, {3, "Evidence"}}
{
    if (!config_.monitorSchemeFile.empty()) {
        bool found = false;
        std::string kept = ReadFile(config_.monitorSchemeFile, &found);
        if (found) {
            monitorScheme_ = std::move(kept);
        }
    }
}

void CSimCms::SetAlarmLog(std::shared_ptr<CSimAlarmLog> log)
{
    if (log != nullptr) {
        alarmLog_ = std::move(log);
    }
}

CSimCms::~CSimCms()
{
    if (server_ != nullptr) {
        server_->close();
    }
    server_.reset();
    connections_.All().clear();
}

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
    for (COvelaEcho* echo : {udp.get(), tcp.get()}) {
        echo->setSelectTimeout(0, 0);
    }
    server_ = std::move(server);
    udpEcho_ = std::move(udp);
    tcpEcho_ = std::move(tcp);
    port_ = port;
    return 0;
}

int32_t CSimCms::Start()
{
    if (config_.port != 0) {
        return Listen(config_.port);
    }
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<int32_t> pick(20000, 59990);
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (Listen(pick(random)) == 0) {
            return 0;
        }
    }
    return -1;
}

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
    server_->setSelectTimeout(waitMs / 1000, (waitMs % 1000) * 1000);
    server_->poll();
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
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    if (decoders_.ControlLine(line)) {
        return true;
    }
    if (verb == "close") {
        for (auto& entry : connections_.All()) {
            server_->closeConnection(entry.first);
        }
        PrintLine("sim-cms: closing %zu connection(s)", connections_.All().size());
        // The server drops their queued answers when it closes them at the next poll, before
        // anything more is written, so their buffers can go now.
        connections_.All().clear();
        return true;
    }
    if (verb == "cruise-doc") {
        std::string camera;
        words >> camera;
        std::string text;
        std::getline(words, text);
        if (camera.empty() || !ptzStore_) {
            return false;
        }
        const size_t start = text.find_first_not_of(' ');
        ptzStore_->SaveCruise(camera, start == std::string::npos ? std::string() : text.substr(start));
        PrintLine("sim-cms: cruise document of %s planted", camera.c_str());
        return true;
    }
    if (verb == "login-status" || verb == "status") {
        std::string op = "cuLogin";
        if (verb == "status") {
            words >> op;
        }
        Fault fault;
        words >> fault.status;
        if (!(words >> fault.count)) {
            fault.count = -1;
        }
        if (fault.status == 0) {
            faults_.erase(op);
        } else {
            faults_[op] = fault;
        }
        return true;
    }
    if (verb == "silent" || verb == "unsilent") {
        std::string op;
        words >> op;
        if (verb == "silent") {
            silent_.insert(op);
        } else {
            silent_.erase(op);
        }
        return true;
    }
    if (verb == "split") {
        words >> split_;
        return true;
    }
    if (StoreControl(verb, words)) {
        return true;
    }
    if (PushControl(verb, words)) {
        return true;
    }
    if (verb == "grant-dms") {
        return SetOrForgetControl(words, &grantDms_);
    }
    if (verb == "filesvr-url") {
        // The LAN address the file-server list answers with ("-": the usual one).
        words >> fileServerUrl_;
        if (fileServerUrl_ == "-") {
            fileServerUrl_.clear();
        }
        return true;
    }
    if (verb == "merge" || verb == "udp-echo") {
        std::string value;
        words >> value;
        if (verb == "merge") {
            merge_ = value == "on";
        } else {
            udpEchoOn_ = value == "on";
            if (udpEchoOn_) {
                StartUdpEcho();
            } else {
                udpEcho_.reset();
            }
        }
        return true;
    }
    return false;
}

int32_t CSimCms::onConnect(int32_t, int32_t connection, const char* address, int32_t port)
{
    PrintLine("sim-cms: connection %d from %s:%d", connection, address, port);
    connections_.All()[connection] = std::make_unique<Connection>(this, connection);
    return 0;
}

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
    connections_.Acked(connectionId, sendId, bytesSent);
    return 0;
}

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
    const size_t piece = split_ > 0 ? static_cast<size_t>(split_) : bytes.size();
    for (size_t at = 0; at < bytes.size(); at += piece) {
        connections_.Send(*server_, connection, std::make_unique<std::string>(bytes.substr(at, piece)));
    }
}

void CSimCms::Flush(int32_t connection)
{
    Connection* c = connections_.Find(connection);
    if (c == nullptr || c->merged.empty()) {
        return;
    }
    auto whole = std::make_unique<std::string>(std::move(c->merged));
    c->merged.clear();
    connections_.Send(*server_, connection, std::move(whole));
}

// The media server's path of a playback route: the recording file, or the time span, of the camera.
static std::string PlaybackPathOf(RUDMessage* request)
{
    if (request->header.operation == RUDOP_cuStartPlayBack) {
        auto* file = static_cast<CFLCUStartPlayBackRequest*>(request);
        return CSimRecordings::FilePath(file->cameraid, file->filename);
    }
    auto* time = static_cast<CFLCUTimePlayRequest*>(request);
    return CSimRecordings::TimePath(time->cameraid, time->begintime, time->endtime);
}

void CSimCms::Reply(int32_t connection, RUDMessageResponse* response, const std::string& rawBody)
{
    if (!rawBody.empty()) {
        response->contentType = kContentOctetStream;
        if (rawBody.size() < static_cast<size_t>(RUDMessage::kLargeBodySize)) {
            response->setBody(rawBody.data(), static_cast<int>(rawBody.size()));
        }
        response->contentLength = static_cast<int32_t>(rawBody.size());
    }
    if (response->Encode() < 0) {
        PrintLine("sim-cms: answer of operation %d could not be encoded", response->header.operation);
        return;
    }
    const int32_t textLength = response->getTextLength();
    if (!rawBody.empty() && rawBody.size() >= static_cast<size_t>(RUDMessage::kLargeBodySize)) {
        const int32_t head = textLength - static_cast<int32_t>(rawBody.size());
        Queue(connection, std::string(response->getText(), static_cast<size_t>(head)) + rawBody);
        return;
    }
    Queue(connection, std::string(response->getText(), static_cast<size_t>(textLength)));
}

bool CSimCms::TakeFault(const std::string& op, int32_t* status)
{
    auto it = faults_.find(op);
    if (it == faults_.end()) {
        return false;
    }
    *status = it->second.status;
    if (it->second.count > 0 && --it->second.count == 0) {
        faults_.erase(it);
    }
    return true;
}

std::string CSimCms::OrganisationOf(uint32_t group, bool* found)
{
    *found = group >= 1 && group <= static_cast<uint32_t>(config_.groups);
    if (!*found) {
        return "";
    }
    if (!config_.orgFile.empty()) {
        return ReadFile(config_.orgFile, found);
    }
    std::string& kept = organisations_[group];
    if (kept.empty()) {
        // The devices answer the CMS user's login (the simulated devices are started with it).
        OrgShape shape = config_.shape;
        shape.deviceUser = config_.user;
        shape.devicePassword = config_.password;
        kept = GenerateOrganisationXml(group, shape);
    }
    return kept;
}

namespace {

// The configuration documents the client loads at login, empty but well-formed for the client's
// readers; any other name gets a placeholder document.
std::string GeneratedDocument(const std::string& name)
{
    static const struct {
        const char* name;
        const char* body;
    } kDocuments[] = {
        {"MatrixMonitorScheme.xml", "<TVWallScheme/>"},
        {"MatrixAlarmLink.xml",
         "<AlarmLinkTvWall><AlarmLinkCfgs idCreator=\"0\"/><AlarmLinkPeriod idCreator=\"0\"/></AlarmLinkTvWall>"},
        {"alarmScheme.xml",
         "<AlarmScheme><AlarmPeriod><Period begintime=\"00:00\" endtime=\"00:00\" schemeId=\"0\"/></AlarmPeriod>"
         "<Schemes idCreator=\"0\"/></AlarmScheme>"},
        {"audio.xml", "<AudioConfig id=\"0\"/>"},
        {"alarmMatrix.xml", "<AlarmMatrixConfig enable=\"0\" wndCount=\"0\"/>"},
        {"favorite.xml", "<history/>"},
    };
    std::string body = "<Document name=\"" + name + "\"/>";
    for (const auto& d : kDocuments) {
        if (name == d.name)
            body = d.body;
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body + "\n";
}

}  // namespace

std::string CSimCms::MapDocument(uint32_t type, const std::string& name, bool* found)
{
    if (!config_.emapDir.empty()) {
        const std::string file = type == 3   ? "map.xml"
                                 : type == 5 ? name + ".xml"
                                 : type == 6 ? "doormap.xml"
                                             : "pemap.xml";
        if (!SafeName(file)) {
            *found = false;
            return "";
        }
        return ReadFile(config_.emapDir + "/" + file, found);
    }
    if (type == 3) {
        *found = true;
        return GenerateMapDocument(config_.shape, config_.address, picturePort_.load());
    }
    if (type == 5) {
        // The linked domain's map; any other name is a document as the others are.
        std::string body = GenerateDomainMapDocument(name, config_.address, picturePort_.load());
        if (!body.empty()) {
            *found = true;
            return body;
        }
    }
    return Document(name, found);
}

std::string CSimCms::Document(const std::string& name, bool* found)
{
    auto saved = saved_.find(name);
    if (saved != saved_.end()) {
        *found = true;
        return saved->second;
    }
    if (!config_.savedDocsDir.empty() && SafeName(name)) {
        std::string kept = ReadFile(config_.savedDocsDir + "/" + name, found);
        if (*found)
            return kept;
    }
    if (!config_.docsDir.empty()) {
        if (!SafeName(name)) {
            *found = false;
            return "";
        }
        return ReadFile(config_.docsDir + "/" + name, found);
    }
    *found = true;
    return GeneratedDocument(name);
}

std::vector<CSimCms::Received> CSimCms::ReceivedOf(const std::string& op) const
{
    std::lock_guard<std::mutex> guard(receivedLock_);
    auto found = received_.find(op);
    return found != received_.end() ? found->second : std::vector<Received>{};
}

void CSimCms::OnRequest(int32_t connection, RUDMessage* request, const char* body, int32_t length)
{
    char name[64];
    request->GetOperationName(name, sizeof(name));
    const std::string op = name;
    if (request->Kind() != 1) {
        PrintLine("sim-cms: recv answer %s seq=%u", name, request->header.sequence);
        std::lock_guard<std::mutex> guard(receivedLock_);
        received_["answer:" + op].push_back(
            Received{"", std::string(body != nullptr ? body : "", body != nullptr && length > 0 ? length : 0)});
        return;
    }
    const std::string text(body != nullptr ? body : "",
                           body != nullptr && length > 0 ? static_cast<size_t>(length) : 0);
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
    {
        std::lock_guard<std::mutex> guard(receivedLock_);
        received_[op].push_back(Received{request->Http().uri, text});
    }
    // The simulated decoders take the matrix requests unless a fault says otherwise.
    int32_t decoderStatus = 0;
    if (request->header.operation == RUDOP_cuStartMatrix || request->header.operation == RUDOP_cuControlMatrix ||
        request->header.operation == RUDOP_cuCloseMatrix) {
        const std::string decoder = FormValue(text, "matrixId", false);
        auto number = [&](const char* key) {
            return static_cast<int32_t>(OV_StrToUL(FormValue(text, key, false).c_str(), nullptr, 10));
        };
        const CSimDecoders::Fault fault = decoders_.FaultOf(decoder, &decoderStatus);
        if (fault == CSimDecoders::Fault::kSilent) {
            return;
        }
        if (fault == CSimDecoders::Fault::kNone) {
            decoderStatus = 0;
            if (request->header.operation == RUDOP_cuControlMatrix) {
                decoders_.Control(decoder, number("type"), number("tvIndex"), number("subTvIndex"), number("splitNum"),
                                  FormValue(text, "task", true));
            } else if (request->header.operation == RUDOP_cuStartMatrix) {
                decoders_.Start(decoder, static_cast<uint32_t>(number("output")), FormValue(text, "task", true));
            } else {
                decoders_.Close(decoder, static_cast<uint32_t>(number("output")));
            }
        }
    }
    if (silent_.count(op) != 0) {
        return;
    }
    const OV_Ref<RUDMessageResponse> held(CreateResponseForRequest(request));
    if (!held) {
        return;
    }
    RUDMessageResponse* response = held.get();
    std::string rawBody;
    int32_t status = HTTP_STATUS_OK;
    int32_t faultStatus = 0;
    const bool faulted = TakeFault(op, &faultStatus);

    switch (request->header.operation) {
        case RUDOP_cuLogin: {
            auto* in = static_cast<CFLCULoginRequest*>(request);
            auto* out = static_cast<CFLCULoginResponse*>(response);
            if (config_.user != in->username) {
                status = CMS_ERROR_USER_UNKNOWN;
            } else if (config_.password != in->password) {
                status = CMS_ERROR_WRONG_PASSWORD;
            }
            // The id names the user, as a CMS keeps it: the same on every login (the client keeps
            // its local tables by it).
            out->id = kUserId;
            OV_CopyString(out->sessionkey, "simsession");
            out->time = static_cast<int32_t>(std::time(nullptr));
            out->expires = config_.expires;
            OV_CopyString(out->addr, config_.address.c_str());
            OV_CopyString(out->alias, in->username);
            response->header.session = nextSession_++;
            break;
        }
        case RUDOP_cuHeartbeat: {
            auto* out = static_cast<CFLCUHeartBeatResponse*>(response);
            out->time = static_cast<uint32_t>(std::time(nullptr));
            out->expires = config_.expires;
            break;
        }
        case RUDOP_cuGetFile: {
            auto* in = static_cast<CFLCUGetFileRequest*>(request);
            bool found = true;
            switch (in->type) {
                case 1:
                    rawBody = OrganisationOf(OV_StrToUL(in->filename, nullptr, 10), &found);
                    break;
                case 4:
                    if (!monitorScheme_.empty()) {
                        rawBody = monitorScheme_;
                    } else {
                        // A documents folder without one serves the generated scheme.
                        bool fromDir = false;
                        if (!config_.docsDir.empty())
                            rawBody = Document("MonitorScheme.xml", &fromDir);
                        if (!fromDir)
                            rawBody = GenerateMonitorSchemeXml(config_.shape.numericChannelIds);
                    }
                    break;
                case 10: {
                    // The TV-wall organisation of a group.
                    const uint32_t group = OV_StrToUL(in->filename, nullptr, 10);
                    found = group >= 1 && group <= static_cast<uint32_t>(config_.groups);
                    bool fromDir = false;
                    if (found && !config_.docsDir.empty())
                        rawBody = Document("TVWallOrganization.xml", &fromDir);
                    if (!fromDir)
                        rawBody = GenerateTvWallOrganisationXml(group, config_.shape);
                    break;
                }
                case 3:
                case 5:
                case 6:
                case 7:
                    rawBody = MapDocument(in->type, in->filename, &found);
                    break;
                default:
                    rawBody = Document(in->filename, &found);
                    break;
            }
            if (!found) {
                status = CMS_ERROR_NOT_FOUND;
                rawBody.clear();
            } else {
                PrintLine("sim-cms: file type %u name %s body %zu bytes", in->type, in->filename, rawBody.size());
            }
            break;
        }
        case RUDOP_cuGetUserGroups: {
            auto* out = static_cast<CFLCUGetUsergroupResponse*>(response);
            out->groupCount = config_.groups < CFLCUGetUsergroupResponse::kMaxGroups
                                  ? config_.groups
                                  : CFLCUGetUsergroupResponse::kMaxGroups;
            for (int32_t i = 0; i < out->groupCount; ++i) {
                out->groupid[i] = static_cast<uint32_t>(i + 1);
            }
            break;
        }
        case RUDOP_cuLoadData: {
            auto* in = static_cast<CFLCULoadDataRequest*>(request);
            bool found = false;
            const std::string doc = Document(in->filename, &found);
            if (!found) {
                status = CMS_ERROR_NOT_FOUND;
            } else {
                rawBody = "size=" + std::to_string(doc.size()) + "&xml=" + doc;
            }
            break;
        }
        case RUDOP_cuSaveData: {
            const std::string file = FormValue(text, "filename", false);
            const uint32_t count = OV_StrToUL(FormValue(text, "count", false).c_str(), nullptr, 10);
            std::string data = FormValue(text, "data", true);
            if (data.size() > count) {
                data.resize(count);
            }
            if (SafeName(file)) {
                saved_[file] = data;
                PrintLine("sim-cms: saved %s (%zu bytes)", file.c_str(), data.size());
                if (!config_.savedDocsDir.empty() && !KeepFile(config_.savedDocsDir + "/" + file, data))
                    PrintLine("sim-cms: cannot write %s/%s", config_.savedDocsDir.c_str(), file.c_str());
            }
            break;
        }
        case RUDOP_cuUploadMonitorPlay:
            monitorScheme_ = FormValue(text, "xml", true);
            PrintLine("sim-cms: monitor scheme kept (%zu bytes)", monitorScheme_.size());
            if (!config_.monitorSchemeFile.empty() && !KeepFile(config_.monitorSchemeFile, monitorScheme_)) {
                PrintLine("sim-cms: cannot write %s", config_.monitorSchemeFile.c_str());
            }
            break;
        case RUDOP_cuChangePassword: {
            auto* in = static_cast<CFLCUChangePasswordRequest*>(request);
            if (config_.password != in->oldpassword) {
                status = CMS_ERROR_WRONG_PASSWORD;
            } else {
                config_.password = in->newpassword;
            }
            break;
        }
        case RUDOP_cuGetDeviceStatus:
            static_cast<CFLCUGetDeviceStatusResponse*>(response)->status =
                decoders_.Offline(static_cast<CFLCUGetDeviceStatusRequest*>(request)->id) ? 0 : 1;
            break;
        case RUDOP_cuQueryFile: {
            auto* out = static_cast<CFLCUQueryFileResponse*>(response);
            OV_FormatString(out->lanUrl, sizeof(out->lanUrl), "http://%s:%d;%s:%d/files", config_.address.c_str(),
                            port_ + 3, config_.address.c_str(), port_ + 4);
            if (!fileServerUrl_.empty()) {
                OV_CopyString(out->lanUrl, fileServerUrl_.c_str());
            }
            OV_FormatString(out->wanUrl, sizeof(out->wanUrl), "http://%s:%d/files", config_.address.c_str(), port_ + 3);
            break;
        }
        case RUDOP_cuRequestVideo: {
            auto* in = static_cast<CFLCUVideoRequest*>(request);
            auto* out = static_cast<CFLCUVideoResponse*>(response);
            OV_FormatString(out->url, sizeof(out->url), "rtsp://%s:%d/live/%s", config_.address.c_str(), MediaPort(),
                            in->cameraid);
            OV_CopyString(out->ip, config_.address.c_str());
            out->port = static_cast<uint16_t>(MediaPort());
            out->session = nextSession_++;
            out->token = 4242;
            break;
        }
        case RUDOP_cuStartTalk: {
            auto* in = static_cast<CFLCUStartTalkRequest*>(request);
            auto* out = static_cast<CFLCUStartTalkResponse*>(response);
            // The device's own format: G.711 A-law of 16-bit samples at 8 kHz.
            SimTalkRoute(out->url, sizeof(out->url), config_.address.c_str(), MediaPort(), in->cameraid,
                         in->type == 2 ? static_cast<int32_t>(in->channelno) : -1);
            out->autiotype = kSimTalkCodec;
            out->audiobit = kSimTalkBits;
            out->auSampleRate = kSimTalkRate;
            out->session = nextSession_++;
            out->token = 4343;
            PrintLine("sim-cms: talk of %s type %u channel %u", in->cameraid, in->type, in->channelno);
            break;
        }
        case RUDOP_cuStartPlayBack:
        case RUDOP_cuStartTimePlayback: {
            auto* out = static_cast<RUDPlayStartResponse*>(response);
            OV_FormatString(out->url, sizeof(out->url), "rtsp://%s:%d/playback", config_.address.c_str(), port_ + 5);
            if (recordings_ != nullptr) {
                OV_FormatString(out->url, sizeof(out->url), "rtsp://%s:%d%s", config_.address.c_str(), MediaPort(),
                                PlaybackPathOf(request).c_str());
            }
            out->session = nextSession_++;
            out->token = 4444;
            break;
        }
        case RUDOP_cuQueryRecord:
            if (recordings_ != nullptr) {
                auto* in = static_cast<CFLCUQueryRecordRequest*>(request);
                rawBody = recordings_->QueryBody(in->cameraid, in->begintime, in->endtime);
                break;
            }
            rawBody.assign(160 * 3, '\0');  // three record entries
            break;
        case RUDOP_cuRecQueryByAlarm: {
            auto* in = static_cast<CFLCUQueryRecordByAlarmRequest*>(request);
            const std::vector<SimRecordingFile> files = alarmLog_->RecordingsOf(in->planId);
            rawBody = CSimRecordings::EntriesBody(files);
            PrintLine("sim-cms: records of plan %u: %zu", in->planId, files.size());
            break;
        }
        case RUDOP_cuSaveVideoTag: {
            auto* in = static_cast<CFLCUSaveVideoTagRequest*>(request);
            auto* out = static_cast<CFLCUSaveVideoTagResponse*>(response);
            out->type = in->type;
            if (faulted) {
                break;  // refused: nothing kept
            }
            const CSimTagStore::Outcome outcome = tags_.Save(*in);
            out->result = outcome.result;
            out->id = outcome.id;
            PrintLine("sim-cms: tag save type %u id %u: result %u (%zu kept)", in->type, outcome.id, outcome.result,
                      tags_.Size());
            break;
        }
        case RUDOP_cuQueryVideoTag: {
            auto* in = static_cast<CFLCUQueryVideoTagRequest*>(request);
            SimTagQuery query;
            query.keywords = EntryText(in->keywords);
            query.department = EntryText(in->department);
            query.devid = EntryText(in->devid);
            query.cameraid = EntryText(in->cameraid);
            query.videoFrom = in->begintime;
            query.videoTo = in->endtime;
            query.createdFrom = in->begintime2;
            query.createdTo = in->endtime2;
            rawBody = tags_.QueryBody(query);
            PrintLine("sim-cms: tags found: %zu", rawBody.size() / sizeof(VIDEO_TAG_ENTRY));
            break;
        }
        case RUDOP_cuQueryAlarm: {
            auto* in = static_cast<CFLCUQueryAlarmRequest*>(request);
            SimAlarmQuery query;
            query.device = EntryText(in->devid);
            query.number = static_cast<int32_t>(in->channelno);
            query.from = in->startTime;
            query.to = in->endtime;
            query.type = static_cast<int32_t>(in->type);
            rawBody = alarmLog_->QueryBody(query);
            PrintLine("sim-cms: alarms found: %zu", rawBody.size() / sizeof(ALARM_RECORD_ENTRY));
            break;
        }
        case RUDOP_cuLoadCruise: {
            auto* in = static_cast<CFLCULoadCruiseRequest*>(request);
            auto* out = static_cast<CFLCULoadCruiseResponse*>(response);
            bool found = false;
            const std::string xml =
                ptzStore_ ? ptzStore_->LoadCruise(CSimPtzStore::Camera(in->devid, in->channelno), &found) : "";
            OV_CopyString(out->xml,
                          found ? xml.c_str() : "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<CruiseConfig/>\n");
            break;
        }
        case RUDOP_cuSaveCruise: {
            auto* in = static_cast<CFLCUSaveCruiseRequest*>(request);
            if (ptzStore_ && !faulted) {
                ptzStore_->SaveCruise(CSimPtzStore::Camera(in->devid, in->channelno), in->xml);
            }
            PrintLine("sim-cms: cruise document of %s$%u kept (%zu bytes)", in->devid, in->channelno,
                      std::strlen(in->xml));
            break;
        }
        case RUDOP_cuQueryPoint: {
            auto* in = static_cast<CFLCUQueryPointRequest*>(request);
            auto* out = static_cast<CFLCUQueryPointResponse*>(response);
            if (ptzStore_) {
                const std::vector<PRESET_POINT> points =
                    ptzStore_->Presets(CSimPtzStore::Camera(in->devid, in->channelno));
                for (const PRESET_POINT& point : points) {
                    if (out->pointCount >= CFLCUQueryPointResponse::kMaxPoints) {
                        break;
                    }
                    out->points[out->pointCount++] = point;
                }
            }
            PrintLine("sim-cms: presets of %s$%u: %u", in->devid, in->channelno, out->pointCount);
            break;
        }
        case RUDOP_cuDeviceGrant: {
            auto* in = static_cast<CFLCUDeviceGrantRequest*>(request);
            auto* out = static_cast<CFLCUDeviceGrantResponse*>(response);
            auto chosen = grantDms_.find(in->id);
            std::string list;
            if (chosen != grantDms_.end()) {
                list = chosen->second;
            } else if (!config_.dmsLists.empty()) {
                list = config_.dmsLists[SimDmsIndexOf(in->id, config_.dmsLists.size())];
            } else {
                status = CMS_ERROR_NOT_FOUND;
                break;
            }
            out->session = nextGrantSession_++;
            out->token = out->session * 7;
            OV_CopyStringN(out->ip, sizeof(out->ip), ("dms|" + list).c_str(), sizeof(out->ip) - 1);
            PrintLine("sim-cms: grant %s session %u on %s", in->id, out->session, list.c_str());
            break;
        }
        default:
            break;
    }
    if (faulted) {
        status = faultStatus;
    }
    if (decoderStatus != 0) {
        status = decoderStatus;
    }
    if (status != HTTP_STATUS_OK) {
        response->statusCode = status;
        OV_FormatString(response->reason, sizeof(response->reason), "Error %d", status);
        if (request->header.operation != RUDOP_cuLogin && request->header.operation != RUDOP_cuHeartbeat &&
            request->header.operation != RUDOP_cuGetUserGroups &&
            request->header.operation != RUDOP_cuGetDeviceStatus && request->header.operation != RUDOP_cuQueryFile &&
            request->header.operation != RUDOP_cuRequestVideo && request->header.operation != RUDOP_cuStartTalk &&
            request->header.operation != RUDOP_cuStartPlayBack &&
            request->header.operation != RUDOP_cuStartTimePlayback) {
            rawBody.clear();
        }
    }
    Reply(connection, response, rawBody);
    if (request->header.operation == RUDOP_cuLogin && status == HTTP_STATUS_OK) {
        PushTagTypes(connection);
    }
}

void CSimCms::PushToClients(RUDMessageRequest* request, const std::string& body)
{
    PushTo(-1, request, body);
}

void CSimCms::PushTagTypes(int32_t connection)
{
    std::string body;
    for (const auto& [id, name] : tagTypes_) {
        VIDEO_TAG_TYPE_ENTRY record{};
        record.id = id;
        OV_CopyStringN(record.name, sizeof(record.name), name.c_str(), sizeof(record.name) - 1);
        body.append(reinterpret_cast<const char*>(&record), sizeof(record));
    }
    const OV_Ref<CFLCUQueryVideoTagTypeRequest> types = OV_MakeRef<CFLCUQueryVideoTagTypeRequest>();
    PushTo(connection, types.get(), body);
}

bool CSimCms::StoreControl(const std::string& verb, std::istringstream& words)
{
    if (verb == "tag-fill") {
        int32_t count = 0;
        std::string camera;
        if (!(words >> count >> camera) || count < 0 || count > 100000) {
            return false;
        }
        bool wide = false;
        bool negative = false;
        std::string option;
        while (words >> option) {
            if (option == "wide") {
                wide = true;
            } else if (option == "negative") {
                negative = true;
            } else {
                return false;
            }
        }
        tags_.Fill(count, camera, static_cast<int64_t>(std::time(nullptr)), wide, negative);
        PrintLine("sim-cms: %d tag(s) of %s filled (%zu kept)", count, camera.c_str(), tags_.Size());
        return true;
    }
    if (verb == "alarm-fill") {
        int32_t count = 0;
        std::string device;
        int32_t type = 0;
        int32_t number = 0;
        std::string wide;
        if (!(words >> count >> device >> type >> number) || count < 0 || count > 100000) {
            return false;
        }
        words >> wide;
        alarmLog_->Fill(count, device, type, number, static_cast<int64_t>(std::time(nullptr)), wide == "wide");
        PrintLine("sim-cms: %d alarm(s) of %s filled (%zu logged)", count, device.c_str(), alarmLog_->Size());
        return true;
    }
    return false;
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
        request->header.sequence = pushSeq_++;
        if (request->Encode() < 0) {
            return;
        }
        Queue(entry.first, std::string(request->getText(), static_cast<size_t>(request->getTextLength())));
        Flush(entry.first);
        ++pushed;
    }
    PrintLine("sim-cms: pushed %s to %zu client(s)", name, pushed);
}

bool CSimCms::PushControl(const std::string& verb, std::istringstream& words)
{
    if (verb == "notify") {
        const OV_Ref<CFLCUMessageRequest> fun = OV_MakeRef<CFLCUMessageRequest>();
        int32_t code = 0;
        if (!(words >> code)) {
            return false;
        }
        fun->code = static_cast<int16_t>(code);
        std::string msg1;
        std::string msg2;
        words >> fun->param1 >> fun->param2 >> msg1 >> msg2;
        OV_CopyStringN(fun->msg1, sizeof(fun->msg1), msg1.c_str(), 255);
        OV_CopyStringN(fun->msg2, sizeof(fun->msg2), msg2.c_str(), 255);
        PushToClients(fun.get());
        return true;
    }
    if (verb == "system-alarm") {
        const OV_Ref<CFLCUSystemAlarmRequest> alarm = OV_MakeRef<CFLCUSystemAlarmRequest>();
        if (!(words >> alarm->id >> alarm->type >> alarm->subType >> alarm->alarmLevel >> alarm->alarmTime >>
              alarm->status)) {
            return false;
        }
        OV_CopyString(alarm->message, "system alarm");
        PushToClients(alarm.get());
        return true;
    }
    if (verb == "tag-types") {
        std::vector<std::pair<int32_t, std::string>> types;
        std::string item;
        while (words >> item) {
            const size_t colon = item.find(':');
            if (colon == std::string::npos) {
                return false;
            }
            types.emplace_back(static_cast<int32_t>(std::strtol(item.substr(0, colon).c_str(), nullptr, 10)),
                               item.substr(colon + 1));
        }
        tagTypes_ = std::move(types);
        PushTagTypes(-1);
        return true;
    }
    if (verb == "sync-time") {
        const OV_Ref<RUDSyncTimeRequest> sync = OV_MakeRef<RUDSyncTimeRequest>();
        if (!(words >> sync->step >> sync->time)) {
            return false;
        }
        OV_CopyString(sync->ip, config_.address.c_str());
        sync->level = 1;
        PushToClients(sync.get());
        return true;
    }
    return false;
}
