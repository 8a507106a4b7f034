// The simulated CMS's control lines: faults, modes, stores and the requests it sends the clients.
#include "tools/simplatform/simcmsconsole.h"

#include <cstdlib>
#include <ctime>

#include "base/ov_api/ov_refcount.h"
#include "base/ov_api/ov_string.h"
#include "protocol/clientops2/alarmrecordops.h"
#include "protocol/clientops2/liveops.h"
#include "protocol/clientops2/tagops.h"
#include "protocol/session/sessionoperations.h"
#include "tools/simplatform/simalarmlog.h"
#include "tools/simplatform/simcms.h"
#include "tools/simplatform/simcmsparts.h"
#include "tools/simplatform/simcontrol.h"
#include "tools/simplatform/simptzstore.h"

using simcms::PrintLine;

bool CSimCmsConsole::Control(const std::string& line)
{
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    if (cms_.decoders_.ControlLine(line)) {
        return true;
    }
    if (verb == "close") {
        cms_.CloseConnections();
        return true;
    }
    if (verb == "cruise-doc") {
        std::string camera;
        words >> camera;
        std::string text;
        std::getline(words, text);
        if (camera.empty() || !cms_.ptzStore_) {
            return false;
        }
        const size_t start = text.find_first_not_of(' ');
        cms_.ptzStore_->SaveCruise(camera, start == std::string::npos ? std::string() : text.substr(start));
        PrintLine("sim-cms: cruise document of %s planted", camera.c_str());
        return true;
    }
    if (verb == "login-status" || verb == "status") {
        std::string op = "cuLogin";
        if (verb == "status") {
            words >> op;
        }
        CSimCms::Fault fault;
        words >> fault.status;
        if (!(words >> fault.count)) {
            fault.count = -1;
        }
        if (fault.status == 0) {
            cms_.faults_.erase(op);
        } else {
            cms_.faults_[op] = fault;
        }
        return true;
    }
    if (verb == "silent" || verb == "unsilent") {
        std::string op;
        words >> op;
        if (verb == "silent") {
            cms_.silent_.insert(op);
        } else {
            cms_.silent_.erase(op);
        }
        return true;
    }
    if (verb == "split") {
        words >> cms_.split_;
        return true;
    }
    if (StoreControl(verb, words)) {
        return true;
    }
    if (PushControl(verb, words)) {
        return true;
    }
    if (verb == "grant-dms") {
        return SetOrForgetControl(words, &cms_.grantDms_);
    }
    if (verb == "filesvr-url") {
        // The LAN address the file-server list answers with ("-": the usual one).
        words >> cms_.fileServerUrl_;
        if (cms_.fileServerUrl_ == "-") {
            cms_.fileServerUrl_.clear();
        }
        return true;
    }
    if (verb == "merge" || verb == "udp-echo") {
        std::string value;
        words >> value;
        if (verb == "merge") {
            cms_.merge_ = value == "on";
        } else {
            cms_.udpEchoOn_ = value == "on";
            if (cms_.udpEchoOn_) {
                cms_.StartUdpEcho();
            } else {
                cms_.udpEcho_.reset();
            }
        }
        return true;
    }
    return false;
}

bool CSimCmsConsole::StoreControl(const std::string& verb, std::istringstream& words)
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
        cms_.tags_.Fill(count, camera, static_cast<int64_t>(std::time(nullptr)), wide, negative);
        PrintLine("sim-cms: %d tag(s) of %s filled (%zu kept)", count, camera.c_str(), cms_.tags_.Size());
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
        cms_.alarmLog_->Fill(count, device, type, number, static_cast<int64_t>(std::time(nullptr)), wide == "wide");
        PrintLine("sim-cms: %d alarm(s) of %s filled (%zu logged)", count, device.c_str(), cms_.alarmLog_->Size());
        return true;
    }
    return false;
}

bool CSimCmsConsole::PushControl(const std::string& verb, std::istringstream& words)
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
        cms_.PushToClients(fun.get());
        return true;
    }
    if (verb == "system-alarm") {
        const OV_Ref<CFLCUSystemAlarmRequest> alarm = OV_MakeRef<CFLCUSystemAlarmRequest>();
        if (!(words >> alarm->id >> alarm->type >> alarm->subType >> alarm->alarmLevel >> alarm->alarmTime >>
              alarm->status)) {
            return false;
        }
        OV_CopyString(alarm->message, "system alarm");
        cms_.PushToClients(alarm.get());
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
        cms_.tagTypes_ = std::move(types);
        cms_.PushTagTypes(-1);
        return true;
    }
    if (verb == "sync-time") {
        const OV_Ref<RUDSyncTimeRequest> sync = OV_MakeRef<RUDSyncTimeRequest>();
        if (!(words >> sync->step >> sync->time)) {
            return false;
        }
        OV_CopyString(sync->ip, cms_.config_.address.c_str());
        sync->level = 1;
        cms_.PushToClients(sync.get());
        return true;
    }
    return false;
}
