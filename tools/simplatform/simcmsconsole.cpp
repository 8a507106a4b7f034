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
#include "tools/simplatform/simcmsanswers.h"
#include "tools/simplatform/simcmsparts.h"
#include "tools/simplatform/simcontrol.h"
#include "tools/simplatform/simdecoders.h"

using simcms::PrintLine;

// Runs one control line and returns false for an unknown verb or refused arguments. The verb is
// read off the stream first, so the branches and the two helpers go on reading at the first
// argument. A helper must therefore leave the stream alone unless the verb is its own.
bool CSimCmsConsole::Control(const std::string& line)
{
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    // The decoders are offered the whole line before any verb is compared, so a line they accept
    // never reaches the branches below.
    if (wire_.Decoders().ControlLine(line)) {
        return true;
    }
    if (verb == "close") {
        wire_.CloseConnections();
        return true;
    }
    if (verb == "cruise-doc") {
        std::string camera;
        words >> camera;
        std::string text;
        std::getline(words, text);
        // getline keeps the blanks between the camera and the text, so they are cut here, while
        // blanks inside the text survive. "cruise-doc D$1  a b" plants "a b" for D$1, and a line
        // that ends after the camera plants an empty text.
        const size_t start = text.find_first_not_of(' ');
        if (camera.empty() ||
            !directory_.PlantCruise(camera, start == std::string::npos ? std::string() : text.substr(start))) {
            return false;
        }
        PrintLine("sim-cms: cruise document of %s planted", camera.c_str());
        return true;
    }
    if (verb == "login-status" || verb == "status") {
        // Both verbs share one path: "login-status 403 2" does the same as "status cuLogin 403 2".
        std::string op = "cuLogin";
        if (verb == "status") {
            words >> op;
        }
        int32_t status = 0;
        int32_t count = 0;
        words >> status;
        // A failed read would leave 0 in count, so a missing count is turned into -1 to stay
        // distinct from a 0 that was typed.
        if (!(words >> count)) {
            count = -1;
        }
        wire_.SetFault(op, status, count);
        return true;
    }
    if (verb == "silent" || verb == "unsilent") {
        std::string op;
        words >> op;
        wire_.SetSilent(op, verb == "silent");
        return true;
    }
    if (verb == "cut") {
        std::string op;
        if (!(words >> op)) {
            return false;
        }
        wire_.SetCut(op);
        return true;
    }
    if (verb == "split") {
        int32_t split = 0;
        words >> split;
        wire_.SetSplit(split);
        return true;
    }
    // Both helpers also return false for their own verb with bad arguments. Such a line falls
    // through to the final return, since no later branch knows the verb.
    if (StoreControl(verb, words)) {
        return true;
    }
    if (PushControl(verb, words)) {
        return true;
    }
    if (verb == "grant-dms") {
        return SetOrForgetControl(words, &directory_.GrantDms());
    }
    if (verb == "filesvr-url") {
        // The LAN address the file-server list answers with ("-": the usual one).
        std::string url;
        words >> url;
        // A missing argument leaves url empty, which has the same effect as "-".
        directory_.SetFileServerUrl(url == "-" ? std::string() : url);
        return true;
    }
    if (verb == "merge" || verb == "udp-echo") {
        std::string value;
        words >> value;
        if (verb == "merge") {
            // Only the exact word "on" switches on; any other word, or none, switches off.
            wire_.SetMerge(value == "on");
        } else {
            wire_.SetUdpEcho(value == "on");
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
        // A count of 0 to 100000 is accepted, both ends included.
        if (!(words >> count >> camera) || count < 0 || count > 100000) {
            return false;
        }
        bool wide = false;
        bool negative = false;
        std::string option;
        // Options may come in any order, and an unknown one refuses the line before any tag is
        // filled.
        while (words >> option) {
            if (option == "wide") {
                wide = true;
            } else if (option == "negative") {
                negative = true;
            } else {
                return false;
            }
        }
        directory_.Tags().Fill(count, camera, static_cast<int64_t>(std::time(nullptr)), wide, negative);
        PrintLine("sim-cms: %d tag(s) of %s filled (%zu kept)", count, camera.c_str(), directory_.Tags().Size());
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
        // The last word is optional, and one other than "wide" counts as absent instead of
        // refusing the line as tag-fill does.
        words >> wide;
        CSimAlarmLog& log = directory_.AlarmLog();
        log.Fill(count, device, type, number, static_cast<int64_t>(std::time(nullptr)), wide == "wide");
        PrintLine("sim-cms: %d alarm(s) of %s filled (%zu logged)", count, device.c_str(), log.Size());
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
        // The code is narrowed to 16 bits, so only -32768 to 32767 arrive unchanged.
        fun->code = static_cast<int16_t>(code);
        std::string msg1;
        std::string msg2;
        // Everything after the code is optional. Reading stops at the first word that fails,
        // leaving the later texts empty, and each text is a single word.
        words >> fun->param1 >> fun->param2 >> msg1 >> msg2;
        OV_CopyStringN(fun->msg1, sizeof(fun->msg1), msg1.c_str(), 255);
        OV_CopyStringN(fun->msg2, sizeof(fun->msg2), msg2.c_str(), 255);
        wire_.PushToClients(fun.get());
        return true;
    }
    if (verb == "system-alarm") {
        const OV_Ref<CFLCUSystemAlarmRequest> alarm = OV_MakeRef<CFLCUSystemAlarmRequest>();
        // All six numbers are required; if one is missing, nothing is sent.
        if (!(words >> alarm->id >> alarm->type >> alarm->subType >> alarm->alarmLevel >> alarm->alarmTime >>
              alarm->status)) {
            return false;
        }
        OV_CopyString(alarm->message, "system alarm");
        wire_.PushToClients(alarm.get());
        return true;
    }
    if (verb == "tag-types") {
        std::vector<std::pair<int32_t, std::string>> types;
        std::string item;
        while (words >> item) {
            // The first colon splits the item, so "3:a:b" becomes 3 with the name "a:b". One item
            // without a colon refuses the whole line and leaves the current types untouched, while
            // a line with no items sets an empty list.
            const size_t colon = item.find(':');
            if (colon == std::string::npos) {
                return false;
            }
            types.emplace_back(static_cast<int32_t>(std::strtol(item.substr(0, colon).c_str(), nullptr, 10)),
                               item.substr(colon + 1));
        }
        wire_.SetTagTypes(std::move(types));
        return true;
    }
    if (verb == "sync-time") {
        const OV_Ref<RUDSyncTimeRequest> sync = OV_MakeRef<RUDSyncTimeRequest>();
        if (!(words >> sync->step >> sync->time)) {
            return false;
        }
        OV_CopyString(sync->ip, wire_.Address().c_str());
        sync->level = 1;
        wire_.PushToClients(sync.get());
        return true;
    }
    return false;
}
