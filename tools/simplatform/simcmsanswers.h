// CSimCmsAnswers: the simulated CMS's directory and its answers to the client's requests, one
// function an operation: the fields of the response, the body it carries and the status it is
// refused with. It owns what the answers read and change: the user's login (whose password can
// change, kept as a digest), the sessions it numbers, the documents (generated, from its folders, saved), the
// monitor scheme, the tags, the DMS lists of the grants and the file-server address; and it holds
// the stores it is handed (recordings, presets and cruises, the alarm log) and the decoders the
// CMS owns. The CMS logs the request, takes the decoders' part and sends the answer; its console
// changes the directory through the calls below. Runs on the CMS's thread, but the ports (any
// thread).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "protocol/rud/rudstatus.h"
#include "tools/simplatform/simcmsconfig.h"
#include "tools/simplatform/simpassword.h"
#include "tools/simplatform/simtags.h"

class CSimAlarmLog;
class CSimDecoders;
class CSimPtzStore;
class CSimRecordings;
class RUDMessage;
class RUDMessageResponse;

class CSimCmsAnswers {
public:
    // One request and what its answer is made of.
    struct Exchange {
        RUDMessage* request;
        RUDMessageResponse* response;
        const std::string& text;  // the request's body
        bool faulted;             // a fault refuses it: a store keeps nothing
        std::string body;         // the answer's body
        int32_t status = HTTP_STATUS_OK;
    };

    // decoders: the CMS's, which outlive the answers. A monitor scheme kept in the configuration's
    // file is read now.
    CSimCmsAnswers(const SimCmsConfig& config, CSimDecoders& decoders);
    ~CSimCmsAnswers();
    CSimCmsAnswers(const CSimCmsAnswers&) = delete;
    CSimCmsAnswers& operator=(const CSimCmsAnswers&) = delete;

    // The CMS's own port, once it listens (the file servers and the playback routes are named
    // after it).
    void SetCmsPort(int32_t port) { cmsPort_ = port; }
    // The media server's port the media routes name (0: the CMS port + 5), and the picture server's
    // port the generated map documents name. Any thread.
    void SetMediaPort(int32_t port) { mediaPort_.store(port); }
    int32_t MediaPort() const { return mediaPort_.load() != 0 ? mediaPort_.load() : cmsPort_ + 5; }
    void SetPicturePort(int32_t port) { picturePort_.store(port); }
    // The stores (see CSimCms); before the CMS starts. An alarm log replaces the answers' own.
    void SetRecordings(std::shared_ptr<CSimRecordings> recordings);
    void SetPtzStore(std::shared_ptr<CSimPtzStore> store);
    void SetAlarmLog(std::shared_ptr<CSimAlarmLog> log);

    // The answer of the request's operation (an operation it does not know: an empty answer).
    void Fill(Exchange& x);

    // What the console changes. A cruise document planted for a camera ("DEVICE$CHANNEL"): false
    // without a preset store.
    bool PlantCruise(const std::string& camera, const std::string& text);
    CSimTagStore& Tags() { return tags_; }
    CSimAlarmLog& AlarmLog() { return *alarmLog_; }
    // The DMS address list of a device's grants, by device (none: the usual one).
    std::map<std::string, std::string>& GrantDms() { return grantDms_; }
    // The LAN address the file-server list answers with (empty: the usual one).
    void SetFileServerUrl(std::string url) { fileServerUrl_ = std::move(url); }

private:
    void Login(Exchange& x);
    void Heartbeat(Exchange& x);
    void GetFile(Exchange& x);
    void UserGroups(Exchange& x);
    void LoadData(Exchange& x);
    void SaveData(Exchange& x);
    void UploadMonitorScheme(Exchange& x);
    void ChangePassword(Exchange& x);
    void DeviceStatus(Exchange& x);
    void FileServers(Exchange& x);
    void Video(Exchange& x);
    void Talk(Exchange& x);
    void Playback(Exchange& x);
    void Records(Exchange& x);
    void RecordsOfAlarm(Exchange& x);
    void SaveTag(Exchange& x);
    void Tags(Exchange& x);
    void Alarms(Exchange& x);
    void LoadCruise(Exchange& x);
    void SaveCruise(Exchange& x);
    void Presets(Exchange& x);
    void Grant(Exchange& x);

    std::string Document(const std::string& name, bool* found);
    // A map document of cuGetFile (kCmsFileMapDocument, kCmsFileByName, kCmsFileDoorMap, kCmsFilePeMap).
    std::string MapDocument(uint32_t type, const std::string& name, bool* found);
    std::string OrganisationOf(uint32_t group, bool* found);

    static constexpr uint32_t kUserId = 1000;

    // config_.password stays the one given: the devices' (the generated organisation names it).
    SimCmsConfig config_;
    // The user's password, changed by cuChangePassword and kept in the configuration's store.
    CSimPassword password_;
    CSimDecoders& decoders_;
    int32_t cmsPort_ = 0;
    std::atomic<int32_t> mediaPort_{0};
    std::atomic<int32_t> picturePort_{0};
    std::shared_ptr<CSimRecordings> recordings_;
    std::shared_ptr<CSimPtzStore> ptzStore_;
    std::shared_ptr<CSimAlarmLog> alarmLog_;
    CSimTagStore tags_;
    uint32_t nextSession_ = 5000;
    uint32_t nextGrantSession_ = 9000;
    std::map<std::string, std::string> saved_;  // cuSaveData documents by name
    std::string monitorScheme_;
    // Generated organisations by group, made at the first fetch (a site of tens of thousands of
    // devices takes seconds to write out).
    std::map<uint32_t, std::string> organisations_;
    std::map<std::string, std::string> grantDms_;  // device -> address list of its grants
    std::string fileServerUrl_;
};
