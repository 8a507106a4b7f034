#include "tools/qelcli/talkcommands.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "logic/core/logiccodes.h"
#include "logic/core/records/devicerecords.h"
#include "logic/core/records/talkrecords.h"
#include "logic/talk/devtalkprocessor.h"
#include "logic/talk/talkframe.h"
#include "model/datastore/datacenter.h"
#include "platform/playsdk/audiocapture.h"
#include "tools/qelcli/cliargs.h"

namespace {

constexpr double kToneHz = 1000.0;
constexpr int kToneAmplitude = 8000;

// What runs: the device of a talk, or a broadcast ("" when nothing runs).
struct TalkState {
    std::mutex lock;
    bool broadcast = false;
    std::string device;
    std::function<void(const std::string&)> print;  // for what the engine tells of a running talk
};

TalkState& State()
{
    static TalkState state;
    return state;
}

// The microphone of the next talk: "tone" or a file that must be readable.
bool ChooseSource(CliContext& context, const CliArgs& args, size_t index)
{
    if (args.size() <= index || args[index] == "tone") {
        SetAudioCaptureSourceFactory([] { return MakeToneCaptureSource(kToneHz, kToneAmplitude); });
        return true;
    }
    const std::string path = args[index];
    if (MakeFileCaptureSource(path) == nullptr) {
        context.print("cannot read the sound file \"" + path + "\"");
        return false;
    }
    SetAudioCaptureSourceFactory([path] { return MakeFileCaptureSource(path); });
    return true;
}

// Asks the CMS for the device's status when it is not known to be online (a broadcast leaves
// devices of unknown status out).
void AskStatus(CliContext& context, const char* deviceId)
{
    if (context.store->GetDeviceStatus(deviceId) == 1) {
        return;
    }
    LOGIC_COMMAND status = MakeCliCommand(LOT_Cms_DeviceStatus);
    records::CmsDeviceStatus{.table = 1, .deviceId = deviceId}.Write(status);
    AskCli(context, status);
}

// Sends and waits; the answer's result, or -1 (printed) when none came.
int32_t AskResult(CliContext& context, const LOGIC_COMMAND& command)
{
    LOGIC_MESSAGE answer;
    return AskCliAnswer(context, command, &answer) ? answer.result : -1;
}

// Keeps what runs now (a talk with device, or a broadcast), and where its end is to be said.
void Running(CliContext& context, bool broadcast, const std::string& device)
{
    std::lock_guard<std::mutex> guard(State().lock);
    State().broadcast = broadcast;
    State().device = device;
    State().print = context.print;
}

// Why the engine ended a talk or a broadcast member, in words.
std::string EndReasonText(int32_t reason)
{
    switch (reason) {
        case TALK_END_SERVER_GONE:
            return "the media server is gone";
        case TALK_END_REMOVED:
            return "the device was removed or may no longer be talked to";
        case TALK_END_BY_SERVER:
            return "ended by the server";
        case TALK_END_NO_MEMBER:
            return "no member left";
        default:
            return "reason " + std::to_string(reason);
    }
}

}  // namespace

// talk CAMERA [tone|FILE]: CAMERA is a device id, or a channel id for one channel of its device.
CliOutcome TalkStart(CliContext& context, const CliArgs& args)
{
    // The device's own format.
    records::TalkStart talk{.deviceFormat = 1};
    int32_t channel = 0;
    const std::unique_ptr<DEVICE_INFO> device = ResolveCliCamera(context, args[0], &channel);
    if (!device) {
        return CliOutcome::Failed;
    }
    talk.deviceId = device->deviceId;
    if (args[0] != talk.deviceId) {
        talk.channel = channel;
        talk.byChannel = 1;
    }
    if (!ChooseSource(context, args, 1)) {
        return CliOutcome::Usage;
    }
    LOGIC_COMMAND command = MakeCliCommand(LOT_Talk_Start);
    talk.Write(command);
    const int32_t result = AskResult(context, command);
    if (result < 0) {
        return CliOutcome::Failed;
    }
    if (result == 0) {
        Running(context, false, talk.deviceId);
    }
    context.print("talk " + talk.deviceId + (result == 0 ? ": running" : ": " + CliResultText(result)));
    return result == 0 ? CliOutcome::Done : CliOutcome::Failed;
}

// broadcast GROUP: GROUP is the id or the name of one of the user's audio groups.
CliOutcome TalkBroadcast(CliContext& context, const CliArgs& args)
{
    int32_t id = 0;
    AudioGroup* group = nullptr;
    if (ParseNumber(args[0].c_str(), 1, 0x7FFFFFFF, &id)) {
        group = context.store->m_audioConfig.FindGroup(static_cast<uint32_t>(id));
    }
    if (group == nullptr) {
        group = context.store->m_audioConfig.FindGroupByName(args[0].c_str());
    }
    if (group == nullptr) {
        context.print("unknown audio group \"" + args[0] + "\"");
        return CliOutcome::Failed;
    }
    for (AudioGroupDevice* member = group->GetFirstDevice(); member != nullptr; member = group->GetNextDevice()) {
        AskStatus(context, member->id);
    }
    context.store->SetBroadcastGroup(*group);
    if (!ChooseSource(context, args, 1)) {
        return CliOutcome::Usage;
    }
    LOGIC_COMMAND command = MakeCliCommand(LOT_Talk_StartBroadcast);
    records::TalkBroadcast{.group = 1, .codec = TALK_CODEC_G711A, .sampleRate = 8000, .bits = 16}.Write(command);
    const int32_t result = AskResult(context, command);
    if (result < 0) {
        return CliOutcome::Failed;
    }
    if (result == 0) {
        Running(context, true, "");
    }
    context.print("broadcast " + std::string(group->name) + (result == 0 ? ": running" : ": " + CliResultText(result)));
    return result == 0 ? CliOutcome::Done : CliOutcome::Failed;
}

// stoptalk: ends the talk or the broadcast that runs, here: the engine tells the servers without
// waiting for their answers. What runs is kept until the engine has stopped it: a refused or
// unanswered stop leaves it as it was.
CliOutcome TalkStop(CliContext& context, const CliArgs&)
{
    LOGIC_COMMAND command = MakeCliCommand(LOT_Talk_StopBroadcast);
    std::string what = "broadcast";
    {
        std::lock_guard<std::mutex> guard(State().lock);
        if (!State().broadcast && State().device.empty()) {
            context.print("no talk or broadcast runs");
            return CliOutcome::Failed;
        }
        if (!State().broadcast) {
            command.id = LOT_Talk_Stop;
            records::TalkTarget{.deviceId = State().device}.Write(command);
            what = "talk " + State().device;
        }
    }
    const int32_t result = AskResult(context, command);
    if (result < 0) {
        return CliOutcome::Failed;
    }
    if (result == 0) {
        std::lock_guard<std::mutex> guard(State().lock);
        State().broadcast = false;
        State().device.clear();
    }
    context.print(what + (result == 0 ? ": stopped" : ": stop refused with " + CliResultText(result)));
    return result == 0 ? CliOutcome::Done : CliOutcome::Failed;
}

void ObserveTalk(const LOGIC_MESSAGE& msg)
{
    if (msg.kind != LK_NOTIFY || msg.id != LOT_Ui_TalkEnded) {
        return;
    }
    const records::TalkEvent ended = records::TalkEvent::Read(msg);
    std::string line;
    std::function<void(const std::string&)> print;
    {
        std::lock_guard<std::mutex> guard(State().lock);
        TalkState& s = State();
        if (s.broadcast) {
            // A member's end, or the whole broadcast's (no device named).
            line = (ended.deviceId.empty() ? std::string("broadcast") : "broadcast member " + ended.deviceId) +
                   ": ended (" + EndReasonText(ended.detail) + ")";
            s.broadcast = !ended.deviceId.empty();
        } else if (!s.device.empty() && s.device == ended.deviceId) {
            line = "talk " + s.device + ": ended (" + EndReasonText(ended.detail) + ")";
            s.device.clear();
        } else {
            return;  // nothing of ours runs
        }
        print = s.print;
    }
    if (print) {
        print(line);
    }
}
