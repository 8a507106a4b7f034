// The simulated CMS's answers to the client's requests, one function an operation.
#include "tools/simplatform/simcmsanswers.h"

#include <cstring>
#include <ctime>

#include "base/ov_api/ov_number.h"
#include "base/ov_api/ov_string.h"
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
#include "tools/simplatform/simalarmlog.h"
#include "tools/simplatform/simcmsparts.h"
#include "tools/simplatform/simdecoders.h"
#include "tools/simplatform/simdms.h"
#include "tools/simplatform/simemap.h"
#include "tools/simplatform/simplayback.h"
#include "tools/simplatform/simptzstore.h"
#include "tools/simplatform/simtalk.h"

using simcms::FormValue;
using simcms::KeepFile;
using simcms::PrintLine;
using simcms::ReadFile;
using simcms::SafeName;

namespace {

// The media server's path of a playback route: the recording file, or the time span, of the camera.
std::string PlaybackPathOf(RUDMessage* request)
{
    // The operation decides which type the request is cast to. Fill sends only the two playback
    // operations here, so whatever is not a file playback is a time playback.
    if (request->header.operation == RUDOP_cuStartPlayBack) {
        auto* file = static_cast<CFLCUStartPlayBackRequest*>(request);
        return CSimRecordings::FilePath(file->cameraid, file->filename);
    }
    auto* time = static_cast<CFLCUTimePlayRequest*>(request);
    return CSimRecordings::TimePath(time->cameraid, time->begintime, time->endtime);
}

}  // namespace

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
    // The placeholder comes first and a matching row replaces it: "favorite.xml" gives the history
    // element, while "other.xml" keeps a Document element with its name. Names are compared
    // exactly, including case.
    std::string body = "<Document name=\"" + name + "\"/>";
    for (const auto& d : kDocuments) {
        if (name == d.name)
            body = d.body;
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body + "\n";
}

}  // namespace

// The alarm log made here, together with SetAlarmLog ignoring null, keeps alarmLog_ from being
// null; Alarms and RecordsOfAlarm use it without a check.
CSimCmsAnswers::CSimCmsAnswers(const SimCmsConfig& config, CSimDecoders& decoders)
    : config_(config),
      password_(config.password, config.passwordStore),
      decoders_(decoders),
      alarmLog_(std::make_shared<CSimAlarmLog>())
{
    if (std::string error; !password_.Load(&error)) {
        PrintLine("sim-cms: %s; the password given at the start holds", error.c_str());
    }
    // A scheme kept from an earlier run is taken up again. If the file is missing, monitorScheme_
    // is left alone, and while that is empty GetFile looks for another source.
    if (!config_.monitorSchemeFile.empty()) {
        bool found = false;
        std::string kept = ReadFile(config_.monitorSchemeFile, &found);
        if (found) {
            monitorScheme_ = std::move(kept);
        }
    }
}

CSimCmsAnswers::~CSimCmsAnswers() = default;

// Null is allowed: Records then lists nothing and Playback names a route without a recording.
void CSimCmsAnswers::SetRecordings(std::shared_ptr<CSimRecordings> recordings)
{
    recordings_ = std::move(recordings);
}

// Null is allowed here too: cruises and presets are then answered as empty, and PlantCruise
// returns false.
void CSimCmsAnswers::SetPtzStore(std::shared_ptr<CSimPtzStore> store)
{
    ptzStore_ = std::move(store);
}

void CSimCmsAnswers::SetAlarmLog(std::shared_ptr<CSimAlarmLog> log)
{
    if (log != nullptr) {
        alarmLog_ = std::move(log);
    }
}

// The camera has to be written as CSimPtzStore::Camera writes it, since LoadCruise looks the
// document up by that key. False means there is no store to put it in.
bool CSimCmsAnswers::PlantCruise(const std::string& camera, const std::string& text)
{
    if (!ptzStore_) {
        return false;
    }
    ptzStore_->SaveCruise(camera, text);
    return true;
}

// Groups run from 1 to config_.groups, the same ids UserGroups hands out: with 2 groups, 1 and 2
// are found, 0 and 3 are not.
std::string CSimCmsAnswers::OrganisationOf(uint32_t group, bool* found)
{
    *found = group >= 1 && group <= static_cast<uint32_t>(config_.groups);
    if (!*found) {
        return "";
    }
    // A configured file serves every valid group alike and is read again on each request, so a
    // change to it shows at the next download.
    if (!config_.orgFile.empty()) {
        return ReadFile(config_.orgFile, found);
    }
    // The lookup adds an empty entry for a group asked for the first time; the document is
    // generated into it once, and later requests get the same text.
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

// With a map folder, every map type is answered from a file of that folder and nothing is
// generated in place of a missing one. Without it, the map document and the linked domains' maps
// are generated.
std::string CSimCmsAnswers::MapDocument(uint32_t type, const std::string& name, bool* found)
{
    if (!config_.emapDir.empty()) {
        const std::string file = type == kCmsFileMapDocument ? "map.xml"
                                 : type == kCmsFileByName    ? name + ".xml"
                                 : type == kCmsFileDoorMap   ? "doormap.xml"
                                                             : "pemap.xml";
        // A map asked for by name puts the client's text into the path, so the name is checked
        // before anything is read. A refused name counts as not found.
        if (!SafeName(file)) {
            *found = false;
            return "";
        }
        return ReadFile(config_.emapDir + "/" + file, found);
    }
    if (type == kCmsFileMapDocument) {
        *found = true;
        return GenerateMapDocument(config_.shape, config_.address, picturePort_.load());
    }
    if (type == kCmsFileByName) {
        // The linked domain's map; any other name is a document as the others are.
        std::string body = GenerateDomainMapDocument(name, config_.address, picturePort_.load());
        if (!body.empty()) {
            *found = true;
            return body;
        }
    }
    // Door and PE maps without a map folder end up here, as do names that belong to no linked
    // domain.
    return Document(name, found);
}

// Tries the sources in a fixed order: what a client saved in this run, the folder of saved
// documents, the documents folder, and last the generated text. A saved document therefore hides a
// supplied one of the same name.
std::string CSimCmsAnswers::Document(const std::string& name, bool* found)
{
    auto saved = saved_.find(name);
    if (saved != saved_.end()) {
        *found = true;
        return saved->second;
    }
    // A document missing here is no failure yet; the search goes on with the next source.
    if (!config_.savedDocsDir.empty() && SafeName(name)) {
        std::string kept = ReadFile(config_.savedDocsDir + "/" + name, found);
        if (*found)
            return kept;
    }
    // Once a documents folder is set its answer is final: a missing file is reported as not found,
    // and the generated documents are out of reach.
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

// The exchange comes in with status OK and a handler changes that only to refuse. The handlers
// cast request and response by the operation alone, so each case has to stay with the handler of
// its message types. An operation without a case is answered OK with its response as created.
void CSimCmsAnswers::Fill(Exchange& x)
{
    switch (x.request->header.operation) {
        case RUDOP_cuLogin:
            Login(x);
            break;
        case RUDOP_cuHeartbeat:
            Heartbeat(x);
            break;
        case RUDOP_cuGetFile:
            GetFile(x);
            break;
        case RUDOP_cuGetUserGroups:
            UserGroups(x);
            break;
        case RUDOP_cuLoadData:
            LoadData(x);
            break;
        case RUDOP_cuSaveData:
            SaveData(x);
            break;
        case RUDOP_cuUploadMonitorPlay:
            UploadMonitorScheme(x);
            break;
        case RUDOP_cuChangePassword:
            ChangePassword(x);
            break;
        case RUDOP_cuGetDeviceStatus:
            DeviceStatus(x);
            break;
        case RUDOP_cuQueryFile:
            FileServers(x);
            break;
        case RUDOP_cuRequestVideo:
            Video(x);
            break;
        case RUDOP_cuStartTalk:
            Talk(x);
            break;
        case RUDOP_cuStartPlayBack:
        case RUDOP_cuStartTimePlayback:
            Playback(x);
            break;
        case RUDOP_cuQueryRecord:
            Records(x);
            break;
        case RUDOP_cuRecQueryByAlarm:
            RecordsOfAlarm(x);
            break;
        case RUDOP_cuSaveVideoTag:
            SaveTag(x);
            break;
        case RUDOP_cuQueryVideoTag:
            Tags(x);
            break;
        case RUDOP_cuQueryAlarm:
            Alarms(x);
            break;
        case RUDOP_cuLoadCruise:
            LoadCruise(x);
            break;
        case RUDOP_cuSaveCruise:
            SaveCruise(x);
            break;
        case RUDOP_cuQueryPoint:
            Presets(x);
            break;
        case RUDOP_cuDeviceGrant:
            Grant(x);
            break;
        default:
            break;
    }
}

// The user is checked first, so an unknown user gets that status whatever the password. The fields
// below are filled for a refused login as well; only the status tells the client that it failed.
void CSimCmsAnswers::Login(Exchange& x)
{
    auto* in = static_cast<CFLCULoginRequest*>(x.request);
    auto* out = static_cast<CFLCULoginResponse*>(x.response);
    if (config_.user != in->username) {
        x.status = CMS_ERROR_USER_UNKNOWN;
    } else if (!password_.Matches(in->password)) {
        x.status = CMS_ERROR_WRONG_PASSWORD;
    }
    // The id names the user, as a CMS keeps it: the same on every login (the client keeps
    // its local tables by it).
    out->id = kUserId;
    OV_CopyString(out->sessionkey, "simsession");
    out->time = static_cast<int32_t>(std::time(nullptr));
    out->expires = config_.expires;
    OV_CopyString(out->addr, config_.address.c_str());
    OV_CopyString(out->alias, in->username);
    // The counter is shared with Video, Talk and Playback, so a login and a media route do not get
    // the same number. A refused login uses one up too.
    x.response->header.session = nextSession_++;
}

void CSimCmsAnswers::Heartbeat(Exchange& x)
{
    auto* out = static_cast<CFLCUHeartBeatResponse*>(x.response);
    out->time = static_cast<uint32_t>(std::time(nullptr));
    out->expires = config_.expires;
}

void CSimCmsAnswers::GetFile(Exchange& x)
{
    auto* in = static_cast<CFLCUGetFileRequest*>(x.request);
    bool found = true;
    switch (in->type) {
        case kCmsFileOrganization:
            // For an organisation the file name is the group number as text: "2" asks for group 2.
            x.body = OrganisationOf(OV_StrToUL(in->filename, nullptr, 10), &found);
            break;
        case kCmsFileMonitorScheme:
            // A kept or uploaded scheme wins over the other sources. The folder's result goes to
            // fromDir and not to found, so a missing file leads to the generated scheme instead of
            // a refusal.
            if (!monitorScheme_.empty()) {
                x.body = monitorScheme_;
            } else {
                // A documents folder without one serves the generated scheme.
                bool fromDir = false;
                if (!config_.docsDir.empty())
                    x.body = Document("MonitorScheme.xml", &fromDir);
                if (!fromDir)
                    x.body = GenerateMonitorSchemeXml(config_.shape.numericChannelIds);
            }
            break;
        case kCmsFileTvWallOrganization: {
            // The TV-wall organisation of a group.
            const uint32_t group = OV_StrToUL(in->filename, nullptr, 10);
            // The group is checked against the same range as in OrganisationOf. For one out of
            // range a document is still generated below, as fromDir stays false, and the not-found
            // branch at the end clears it.
            found = group >= 1 && group <= static_cast<uint32_t>(config_.groups);
            bool fromDir = false;
            if (found && !config_.docsDir.empty())
                x.body = Document("TVWallOrganization.xml", &fromDir);
            if (!fromDir)
                x.body = GenerateTvWallOrganisationXml(group, config_.shape);
            break;
        }
        case kCmsFileMapDocument:
        case kCmsFileByName:
        case kCmsFileDoorMap:
        case kCmsFilePeMap:
            x.body = MapDocument(in->type, in->filename, &found);
            break;
        default:
            // Other types are looked up by name alone.
            x.body = Document(in->filename, &found);
            break;
    }
    if (!found) {
        x.status = CMS_ERROR_NOT_FOUND;
        x.body.clear();
    } else {
        PrintLine("sim-cms: file type %u name %s body %zu bytes", in->type, in->filename, x.body.size());
    }
}

// The count is held to the size of the response's id array; configured groups beyond it are not
// listed, though GetFile still serves them.
void CSimCmsAnswers::UserGroups(Exchange& x)
{
    auto* out = static_cast<CFLCUGetUsergroupResponse*>(x.response);
    out->groupCount =
        config_.groups < CFLCUGetUsergroupResponse::kMaxGroups ? config_.groups : CFLCUGetUsergroupResponse::kMaxGroups;
    for (int32_t i = 0; i < out->groupCount; ++i) {
        out->groupid[i] = static_cast<uint32_t>(i + 1);
    }
}

void CSimCmsAnswers::LoadData(Exchange& x)
{
    auto* in = static_cast<CFLCULoadDataRequest*>(x.request);
    bool found = false;
    const std::string doc = Document(in->filename, &found);
    if (!found) {
        x.status = CMS_ERROR_NOT_FOUND;
    } else {
        // The size counts the document's bytes alone, and the document follows last and unescaped:
        // "<a/>" becomes "size=4&xml=<a/>".
        x.body = "size=" + std::to_string(doc.size()) + "&xml=" + doc;
    }
}

void CSimCmsAnswers::SaveData(Exchange& x)
{
    const std::string file = FormValue(x.text, "filename", false);
    const uint32_t count = OV_StrToUL(FormValue(x.text, "count", false).c_str(), nullptr, 10);
    std::string data = FormValue(x.text, "data", true);
    // The count is the upper limit for the data: 12 bytes with a count of 10 lose the last two,
    // while shorter data stay as they are. A count of 0 keeps an empty document.
    if (data.size() > count) {
        data.resize(count);
    }
    if (SafeName(file)) {
        // The copy in memory is set first and is what Document looks at first, so the new text is
        // served at once even if writing it to the folder fails.
        saved_[file] = data;
        PrintLine("sim-cms: saved %s (%zu bytes)", file.c_str(), data.size());
        if (!config_.savedDocsDir.empty() && !KeepFile(config_.savedDocsDir + "/" + file, data))
            PrintLine("sim-cms: cannot write %s/%s", config_.savedDocsDir.c_str(), file.c_str());
    }
}

// GetFile serves the new scheme from now on. An upload with an empty scheme has the opposite
// effect: GetFile goes back to the documents folder or the generated one. A file that cannot be
// written is only logged.
void CSimCmsAnswers::UploadMonitorScheme(Exchange& x)
{
    monitorScheme_ = FormValue(x.text, "xml", true);
    PrintLine("sim-cms: monitor scheme kept (%zu bytes)", monitorScheme_.size());
    if (!config_.monitorSchemeFile.empty() && !KeepFile(config_.monitorSchemeFile, monitorScheme_)) {
        PrintLine("sim-cms: cannot write %s", config_.monitorSchemeFile.c_str());
    }
}

// A wrong old password is the only refusal. When Change returns false the answer stays OK, and the
// log says that the store could not take the new password. Without a store a successful change
// logs nothing.
void CSimCmsAnswers::ChangePassword(Exchange& x)
{
    auto* in = static_cast<CFLCUChangePasswordRequest*>(x.request);
    if (!password_.Matches(in->oldpassword)) {
        x.status = CMS_ERROR_WRONG_PASSWORD;
    } else if (!password_.Change(in->newpassword)) {
        PrintLine("sim-cms: password changed; cannot keep it in %s", password_.Store().c_str());
    } else if (!password_.Store().empty()) {
        PrintLine("sim-cms: password changed, kept in %s", password_.Store().c_str());
    }
}

// The status is 0 for a device the decoders report as offline, as "decoder-fault ID offline" makes
// one, and 1 otherwise.
void CSimCmsAnswers::DeviceStatus(Exchange& x)
{
    static_cast<CFLCUGetDeviceStatusResponse*>(x.response)->status =
        decoders_.Offline(static_cast<CFLCUGetDeviceStatusRequest*>(x.request)->id) ? 0 : 1;
}

void CSimCmsAnswers::FileServers(Exchange& x)
{
    auto* out = static_cast<CFLCUQueryFileResponse*>(x.response);
    OV_FormatString(out->lanUrl, sizeof(out->lanUrl), "http://%s:%d;%s:%d/files", config_.address.c_str(), cmsPort_ + 3,
                    config_.address.c_str(), cmsPort_ + 4);
    // A URL set by control line replaces the whole LAN list; the WAN address stays the usual one.
    if (!fileServerUrl_.empty()) {
        OV_CopyString(out->lanUrl, fileServerUrl_.c_str());
    }
    OV_FormatString(out->wanUrl, sizeof(out->wanUrl), "http://%s:%d/files", config_.address.c_str(), cmsPort_ + 3);
}

void CSimCmsAnswers::Video(Exchange& x)
{
    auto* in = static_cast<CFLCUVideoRequest*>(x.request);
    auto* out = static_cast<CFLCUVideoResponse*>(x.response);
    OV_FormatString(out->url, sizeof(out->url), "rtsp://%s:%d/live/%s", config_.address.c_str(), MediaPort(),
                    in->cameraid);
    OV_CopyString(out->ip, config_.address.c_str());
    out->port = static_cast<uint16_t>(MediaPort());
    out->session = nextSession_++;
    out->token = 4242;
}

// Only type 2 talks to a channel, whose number goes into the route; for other types -1 stands for
// no channel. The sound format is the same constants for every device.
void CSimCmsAnswers::Talk(Exchange& x)
{
    auto* in = static_cast<CFLCUStartTalkRequest*>(x.request);
    auto* out = static_cast<CFLCUStartTalkResponse*>(x.response);
    // The device's own format: G.711 A-law of 16-bit samples at 8 kHz.
    SimTalkRoute(out->url, sizeof(out->url), config_.address.c_str(), MediaPort(), in->cameraid,
                 in->type == 2 ? static_cast<int32_t>(in->channelno) : -1);
    out->autiotype = kSimTalkCodec;
    out->audiobit = kSimTalkBits;
    out->auSampleRate = kSimTalkRate;
    out->session = nextSession_++;
    out->token = 4343;
    PrintLine("sim-cms: talk of %s type %u channel %u", in->cameraid, in->type, in->channelno);
}

// Both playback operations share the base type of their responses, so one function serves them.
// The plain route is written first and replaced when there are recordings, whose path names the
// file or the time span.
void CSimCmsAnswers::Playback(Exchange& x)
{
    auto* out = static_cast<RUDPlayStartResponse*>(x.response);
    OV_FormatString(out->url, sizeof(out->url), "rtsp://%s:%d/playback", config_.address.c_str(), MediaPort());
    if (recordings_ != nullptr) {
        OV_FormatString(out->url, sizeof(out->url), "rtsp://%s:%d%s", config_.address.c_str(), MediaPort(),
                        PlaybackPathOf(x.request).c_str());
    }
    out->session = nextSession_++;
    out->token = 4444;
}

void CSimCmsAnswers::Records(Exchange& x)
{
    // Without recordings the answer lists none.
    if (recordings_ != nullptr) {
        auto* in = static_cast<CFLCUQueryRecordRequest*>(x.request);
        x.body = recordings_->QueryBody(in->cameraid, in->begintime, in->endtime);
    }
}

// An unknown plan is not refused: it gets an empty list with status OK, just as plan 0 does.
void CSimCmsAnswers::RecordsOfAlarm(Exchange& x)
{
    auto* in = static_cast<CFLCUQueryRecordByAlarmRequest*>(x.request);
    const std::vector<SimRecordingFile> files = alarmLog_->RecordingsOf(in->planId);
    x.body = CSimRecordings::EntriesBody(files);
    PrintLine("sim-cms: records of plan %u: %zu", in->planId, files.size());
}

void CSimCmsAnswers::SaveTag(Exchange& x)
{
    auto* in = static_cast<CFLCUSaveVideoTagRequest*>(x.request);
    auto* out = static_cast<CFLCUSaveVideoTagResponse*>(x.response);
    // Set before the fault is looked at, so a refused answer still names the type it belongs to.
    out->type = in->type;
    if (x.faulted) {
        return;  // refused: nothing kept
    }
    // What the store decided travels in the result field, apart from the status: a tag the store
    // turns down still goes out with status OK.
    const CSimTagStore::Outcome outcome = tags_.Save(*in);
    out->result = outcome.result;
    out->id = outcome.id;
    PrintLine("sim-cms: tag save type %u id %u: result %u (%zu kept)", in->type, outcome.id, outcome.result,
              tags_.Size());
}

void CSimCmsAnswers::Tags(Exchange& x)
{
    auto* in = static_cast<CFLCUQueryVideoTagRequest*>(x.request);
    SimTagQuery query;
    query.keywords = EntryText(in->keywords);
    query.department = EntryText(in->department);
    query.devid = EntryText(in->devid);
    query.cameraid = EntryText(in->cameraid);
    // The two time spans are separate conditions: the first bounds the time in the video, the
    // second the time the tag was created.
    query.videoFrom = in->begintime;
    query.videoTo = in->endtime;
    query.createdFrom = in->begintime2;
    query.createdTo = in->endtime2;
    x.body = tags_.QueryBody(query);
    // The body is nothing but whole records of one size, so dividing by that size gives the number
    // found.
    PrintLine("sim-cms: tags found: %zu", x.body.size() / sizeof(VIDEO_TAG_ENTRY));
}

void CSimCmsAnswers::Alarms(Exchange& x)
{
    auto* in = static_cast<CFLCUQueryAlarmRequest*>(x.request);
    SimAlarmQuery query;
    query.device = EntryText(in->devid);
    query.number = static_cast<int32_t>(in->channelno);
    query.from = in->startTime;
    query.to = in->endtime;
    query.type = static_cast<int32_t>(in->type);
    // The log filters and orders the entries itself. An empty body means that nothing matched and
    // is still answered OK.
    x.body = alarmLog_->QueryBody(query);
    PrintLine("sim-cms: alarms found: %zu", x.body.size() / sizeof(ALARM_RECORD_ENTRY));
}

// A missing store or document is no error: the client gets an empty but well-formed cruise
// document. found has to start as false, because without a store nothing sets it.
void CSimCmsAnswers::LoadCruise(Exchange& x)
{
    auto* in = static_cast<CFLCULoadCruiseRequest*>(x.request);
    auto* out = static_cast<CFLCULoadCruiseResponse*>(x.response);
    bool found = false;
    const std::string xml =
        ptzStore_ ? ptzStore_->LoadCruise(CSimPtzStore::Camera(in->devid, in->channelno), &found) : "";
    OV_CopyString(out->xml, found ? xml.c_str() : "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<CruiseConfig/>\n");
}

void CSimCmsAnswers::SaveCruise(Exchange& x)
{
    auto* in = static_cast<CFLCUSaveCruiseRequest*>(x.request);
    // A refused save must leave the store alone, so that LoadCruise goes on serving the former
    // document.
    if (ptzStore_ && !x.faulted) {
        ptzStore_->SaveCruise(CSimPtzStore::Camera(in->devid, in->channelno), in->xml);
    }
    PrintLine("sim-cms: cruise document of %s$%u kept (%zu bytes)", in->devid, in->channelno, std::strlen(in->xml));
}

void CSimCmsAnswers::Presets(Exchange& x)
{
    auto* in = static_cast<CFLCUQueryPointRequest*>(x.request);
    auto* out = static_cast<CFLCUQueryPointResponse*>(x.response);
    if (ptzStore_) {
        const std::vector<PRESET_POINT> points = ptzStore_->Presets(CSimPtzStore::Camera(in->devid, in->channelno));
        for (const PRESET_POINT& point : points) {
            // The response holds a fixed array; presets beyond kMaxPoints are left out. pointCount
            // is both the next free index and the number sent.
            if (out->pointCount >= CFLCUQueryPointResponse::kMaxPoints) {
                break;
            }
            out->points[out->pointCount++] = point;
        }
    }
    PrintLine("sim-cms: presets of %s$%u: %u", in->devid, in->channelno, out->pointCount);
}

// A list set for the device by control line wins over the configured ones. With neither, the grant
// is refused before a session number is used up.
void CSimCmsAnswers::Grant(Exchange& x)
{
    auto* in = static_cast<CFLCUDeviceGrantRequest*>(x.request);
    auto* out = static_cast<CFLCUDeviceGrantResponse*>(x.response);
    auto chosen = grantDms_.find(in->id);
    std::string list;
    if (chosen != grantDms_.end()) {
        list = chosen->second;
    } else if (!config_.dmsLists.empty()) {
        // The list is picked from the device id and the number of lists, so the choice can change
        // when a list is added or removed.
        list = config_.dmsLists[SimDmsIndexOf(in->id, config_.dmsLists.size())];
    } else {
        x.status = CMS_ERROR_NOT_FOUND;
        return;
    }
    out->session = nextGrantSession_++;
    // The token follows from the session alone: session 3 has token 21.
    out->token = out->session * 7;
    // The address list goes into the ip field behind the prefix "dms|". A list too long for the
    // field is cut, with the last byte left for the ending zero.
    OV_CopyStringN(out->ip, sizeof(out->ip), ("dms|" + list).c_str(), sizeof(out->ip) - 1);
    PrintLine("sim-cms: grant %s session %u on %s", in->id, out->session, list.c_str());
}
