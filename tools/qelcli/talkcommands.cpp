#include "tools/qelcli/talkcommands.h"

#include <mutex>
#include <string>

#include "logic/core/logiccodes.h"
#include "logic/core/records/devicerecords.h"
#include "logic/core/records/talkrecords.h"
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

}  // namespace

// talk CAMERA [tone|FILE]: CAMERA is a device id, or a channel id for one channel of its device.
CliOutcome TalkStart(CliContext& context, const CliArgs& args)
{
    // The device's own format.
    records::TalkStart talk{.deviceFormat = 1};
    DEVICE_INFO device{};
    CHANNEL_INFO channel{};
    if (context.store->GetDeviceInfo(args[0].c_str(), &device) == 0) {
        talk.deviceId = device.deviceId;
    } else if (context.store->GetChannelInfo(args[0].c_str(), &channel) == 0) {
        talk.deviceId = channel.deviceId;
        talk.channel = channel.number;
        talk.byChannel = 1;
    } else {
        context.print("unknown camera \"" + args[0] + "\"");
        return CliOutcome::Failed;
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
        std::lock_guard<std::mutex> guard(State().lock);
        State().broadcast = false;
        State().device = talk.deviceId;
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
        std::lock_guard<std::mutex> guard(State().lock);
        State().broadcast = true;
        State().device.clear();
    }
    context.print("broadcast " + std::string(group->name) + (result == 0 ? ": running" : ": " + CliResultText(result)));
    return result == 0 ? CliOutcome::Done : CliOutcome::Failed;
}

// stoptalk: ends the talk or the broadcast that runs, here: the engine tells the servers without
// waiting for their answers.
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
        State().broadcast = false;
        State().device.clear();
    }
    const int32_t result = AskResult(context, command);
    if (result < 0) {
        return CliOutcome::Failed;
    }
    context.print(what + (result == 0 ? ": stopped" : ": stop refused with " + CliResultText(result)));
    return result == 0 ? CliOutcome::Done : CliOutcome::Failed;
}
