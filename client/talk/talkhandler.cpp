/*
 * Sends the requests that start, stop, pause and resume a talk or broadcast, and keeps track of
 * the one that is current. Starting only sends: the answer arrives in OnLogicResponse, which
 * reports a failure, passes the answer to the windows concerned and resets the state when the talk
 * is over. Events that end a talk from outside arrive in OnLogicNotify and lead to a stop request.
 * Sending, messages and receivers go through a set of replaceable services, and both entry points
 * for answers and events must run on the UI thread.
 */
#include "client/talk/talkhandler.h"

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/log/clogger.h"
#include "client/shell/answererror.h"
#include "client/shell/datastoreeventtext.h"
#include "client/shell/logicmodules.h"
#include "client/shell/mainwindowservices.h"
#include "client/shell/uidepfun.h"
#include "client/talk/audioformats.h"
#include "logic/core/logiccodes.h"
#include "logic/core/logicmdl.h"
#include "logic/core/records/devicerecords.h"
#include "logic/core/records/talkrecords.h"
#include "model/datastore/datacenter.h"
#include "platform/ui/uithreadcheck.h"
#include "ui/toolkit/messagedlg.h"

namespace {

// Holding the instance in a pointer lets ReleaseInstance destroy it at a chosen moment; a later
// GetInstance builds a new, idle one.
std::unique_ptr<CTalkHandler>& TalkHandlerInstance()
{
    static std::unique_ptr<CTalkHandler> instance;
    return instance;
}

}  // namespace

// The functions keep a reference to the context and the bare main window pointer, so both must
// outlive the handler that uses them. A null main window is allowed: texts and notices are then
// dropped, receivers are null and message boxes have no parent.
CTalkHandler::Services CTalkHandler::DefaultServices(const ClientContext& context, IMainWindowServices* main)
{
    Services s;
    s.send = [&context](LOGIC_COMMAND& command) {
        CUIDepFun* ui = context.Ui();
        return ui != nullptr ? ui->SendCommand(command) : -1;
    };
    s.addInfoText = [main](const std::string& text) {
        if (main != nullptr)
            main->AddInfoText(text);
    };
    s.showNotice = [main](const std::string& text) {
        if (main != nullptr)
            main->ShowNotice(text);
    };
    s.playErrorSound = [] { QApplication::beep(); };
    s.messageBox = [main](const std::string& text, const std::string& caption) {
        ShowMessageBoxEx(main != nullptr ? main->Window() : nullptr, text, caption, MB_ICONEXCLAMATION);
    };
    s.eventText = [&context](const LOGIC_COMMAND& answer) {
        CLogicMdl* logic = context.LogicModules().GetCurrentLogicMdl();
        // Without a current logic module or its data centre the text is empty, and ReportFailure
        // still goes on with its other steps.
        if (logic == nullptr || logic->GetDataCenter() == nullptr)
            return std::string();
        CDataStoreEventTextContext context(*logic->GetDataCenter(), nullptr);
        return FormatEventText(answer, context);
    };
    s.translate = context;
    s.firstBroadcastDevice = [&context](BroadcastDevice* out) {
        CLogicMdl* logic = context.LogicModules().GetCurrentLogicMdl();
        // False for a null out, for no data centre and for a group without devices; out is written
        // only once a device has been found.
        if (out == nullptr || logic == nullptr || logic->GetDataCenter() == nullptr)
            return false;
        AudioGroup group;
        logic->GetDataCenter()->GetBroadcastGroup(&group);
        AudioGroupDevice* device = group.GetFirstDevice();
        if (device == nullptr)
            return false;
        out->deviceId = device->id;
        out->wholeDevice = device->IsEnabled() != 0;
        AudioGroupChannel* channel = device->GetFirstChannel();
        // A device without channels gives -1, which makes StartBroadcast address the whole device.
        out->firstChannel = channel != nullptr ? channel->ChnlNum : -1;
        out->channelName = channel != nullptr ? channel->CameraId : std::string();
        return true;
    };
    s.receiver = [main](EventReceiver receiver) -> ILogicEventSink* {
        return main != nullptr ? main->Receiver(receiver) : nullptr;
    };
    return s;
}

CTalkHandler* CTalkHandler::GetInstance()
{
    if (!TalkHandlerInstance())
        TalkHandlerInstance() = std::make_unique<CTalkHandler>();
    return TalkHandlerInstance().get();
}

void CTalkHandler::ReleaseInstance()
{
    TalkHandlerInstance().reset();
}

CTalkHandler::CTalkHandler() : CTalkHandler(Services{}) {}

CTalkHandler::CTalkHandler(Services services) : services_(std::move(services)) {}

// Puts back the idle values but leaves the services in place. A channel of -1 matters to the stop
// requests, which take it to mean the whole device.
void CTalkHandler::Reset()
{
    state_ = kIdle;
    deviceId_.clear();
    deviceName_.clear();
    window_ = -1;
    stopRequested_ = 0;
    channelFlag_ = 0;
    channel_ = -1;
    open_ = 0;
}

ILogicEventSink* CTalkHandler::Receiver(EventReceiver receiver) const
{
    return services_.receiver ? services_.receiver(receiver) : nullptr;
}

LOGIC_COMMAND CTalkHandler::NewRequest(int32_t id, const auto& record)
{
    LOGIC_COMMAND command;
    // Cleared first, so whatever the record does not write is zero; the record is written last,
    // over the cleared command.
    std::memset(&command, 0, sizeof(command));
    command.id = id;
    command.kind = LK_REQUEST;
    record.Write(command);
    return command;
}

// The channel is ignored unless byChannel is set, and the record then keeps its own defaults.
records::TalkTarget CTalkHandler::Target(const std::string& deviceId, bool byChannel, int channel)
{
    records::TalkTarget target{.deviceId = deviceId};
    if (byChannel) {
        target.channel = channel;
        target.byChannel = 1;
    }
    return target;
}

void CTalkHandler::Send(LOGIC_COMMAND& command)
{
    if (services_.send)
        services_.send(command);
}

// RequestTalk and RequestTalkWithFormat remember only the channel, not the state or the device.
// Until this is called for such a talk, StopTalk finds the handler idle and sends nothing.
void CTalkHandler::TalkStarted(State origin, const std::string& deviceId, int window)
{
    state_ = origin;
    deviceId_ = deviceId;
    window_ = window;
}

// A talk on channel 3 matches a question about channel 3 but not one about the whole device, which
// matches only when the talk was requested without the channel flag.
bool CTalkHandler::IsTalkingWith(const std::string& deviceId, bool byChannel, int channel) const
{
    if (deviceId != deviceId_)
        return false;
    return byChannel ? channel == channel_ : channelFlag_ == 0;
}

bool CTalkHandler::RequestTalk(const std::string& deviceId, int channelFlag, int channel)
{
    // Kept for the stop request and for IsTalkingWith, which have no other source for the channel.
    channelFlag_ = channelFlag;
    channel_ = channel;
    const records::TalkTarget target = Target(deviceId, channelFlag != 0, channel);
    // The audio format is chosen by the device.
    LOGIC_COMMAND command = NewRequest(
        LOT_Talk_Start,
        records::TalkStart{
            .deviceFormat = 1, .channel = target.channel, .byChannel = target.byChannel, .deviceId = deviceId});
    Send(command);
    // True says that the request was handed to Send, not that the talk is open; that is known only
    // when the answer arrives.
    return true;
}

bool CTalkHandler::RequestTalkWithFormat(const std::string& deviceId, int encoding, int64_t sampleRate, int64_t bits,
                                         int channelFlag, int channel)
{
    channelFlag_ = channelFlag;
    channel_ = channel;
    const records::TalkTarget target = Target(deviceId, channelFlag != 0, channel);
    LOGIC_COMMAND command = NewRequest(LOT_Talk_Start, records::TalkStart{.deviceFormat = 0,
                                                                          .codec = encoding,
                                                                          .sampleRate = sampleRate,
                                                                          .bits = bits,
                                                                          .channel = target.channel,
                                                                          .byChannel = target.byChannel,
                                                                          .deviceId = deviceId});
    Send(command);
    return true;
}

bool CTalkHandler::StartBroadcast(int groupFlag, int encoding, int64_t sampleRate, int64_t bits)
{
    records::TalkBroadcast broadcast{.group = groupFlag, .codec = encoding, .sampleRate = sampleRate, .bits = bits};
    if (groupFlag != 0) {
        // The state is set before sending because the stop request and the handling of the answer
        // both depend on which kind of broadcast this is.
        state_ = kBroadcastGroup;
    } else {
        state_ = kBroadcastDevice;
        BroadcastDevice device;
        if (services_.firstBroadcastDevice && services_.firstBroadcastDevice(&device)) {
            broadcast.deviceId = device.deviceId;
            deviceId_ = device.deviceId;
            // A device that is enabled as a whole is addressed without a channel. Otherwise its
            // first channel is used: with wholeDevice false and firstChannel 2, the request and
            // the remembered target both name channel 2.
            if (!device.wholeDevice && device.firstChannel >= 0) {
                channel_ = device.firstChannel;
                channelFlag_ = 1;
                broadcast.channel = channel_;
                broadcast.byChannel = 1;
                deviceName_ = device.channelName;
            }
        }
    }
    LOGIC_COMMAND command = NewRequest(LOT_Talk_StartBroadcast, broadcast);
    Send(command);
    return true;
}

void CTalkHandler::SendStopTalk()
{
    // A channel_ of 3 stops the talk on channel 3; -1 stops the talk with the whole device.
    LOGIC_COMMAND command = NewRequest(LOT_Talk_Stop, Target(deviceId_, channel_ != -1, channel_));
    Send(command);
}

void CTalkHandler::SendStopBroadcast()
{
    LOGIC_COMMAND command =
        NewRequest(LOT_Talk_StopBroadcast,
                   state_ == kBroadcastDevice ? Target(deviceId_, channel_ != -1, channel_) : Target("", false, 0));
    Send(command);
}

// Only sends the request and marks it; the state stays until the answer to the stop resets it.
// Callers that want the handler idle at once call Reset afterwards. When idle this does nothing,
// so event handlers can call it without checking.
int CTalkHandler::StopTalk()
{
    if (state_ == kIdle)
        return 0;
    if (IsBroadcasting())
        SendStopBroadcast();
    else
        SendStopTalk();
    stopRequested_ = 1;
    return 0;
}

bool CTalkHandler::PauseTalk()
{
    LOGIC_COMMAND command = NewRequest(LOT_Talk_Pause, Target(deviceId_, false, 0));
    Send(command);
    return true;
}

bool CTalkHandler::ResumeTalk()
{
    LOGIC_COMMAND command = NewRequest(LOT_Talk_Resume, Target(deviceId_, false, 0));
    Send(command);
    return true;
}

void CTalkHandler::ReportFailure(const LOGIC_COMMAND& answer)
{
    std::string text = services_.eventText ? services_.eventText(answer) : std::string();
    // A device that speaks another format says which: the operator can choose it next time.
    TalkDeviceFormat device;
    // Only a refused talk start can carry the device's own format. For codec 2, 16 bits and rate
    // 8000 the untranslated text gains "The device speaks G711a 16bits 8K", after a space if there
    // is event text already.
    if (answer.id == LOT_Talk_Start && TalkRefusedFormat(answer, &device)) {
        char said[256];
        // The translated text is the format string, so a translation must keep its single %s. A
        // result longer than the buffer is cut at 255 characters.
        std::snprintf(said, sizeof said, services_.translate("The device speaks %s").c_str(),
                      qel::talk::AudioFormatText(device.codec, device.bits, device.rate, services_.translate).c_str());
        text += text.empty() ? said : std::string(" ") + said;
    }
    if (services_.addInfoText)
        services_.addInfoText(text);
    if (services_.showNotice)
        services_.showNotice(services_.translate(text));
    if (services_.playErrorSound)
        services_.playErrorSound();
}

void CTalkHandler::OnLogicResponse(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    QEL_ASSERT_UI_THREAD();
    const bool ok = answer.result == LR_OK;
    // A receiver that does not exist is passed over, so a closed window does not keep the answer
    // from the others.
    auto tell = [&](EventReceiver receiver) {
        if (ILogicEventSink* sink = Receiver(receiver))
            sink->OnLogicAnswer(request, answer);
    };
    auto tellBottom = [&] {
        if (services_.bottomTool != nullptr)
            services_.bottomTool->OnLogicAnswer(request, answer);
    };
    switch (answer.id) {
        case LOT_Talk_Start:
            if (ok) {
                open_ = 1;
            } else {
                ReportFailure(answer);
                // The stop request needs the state, device and channel that Reset clears, so it
                // has to be sent first. The windows are told below, when the handler is already
                // idle.
                StopTalk();
                Reset();
            }
            tell(EventReceiver::DeviceTree);
            tell(EventReceiver::AlarmVideo);
            tellBottom();
            break;
        case LOT_Talk_Stop:
            // A refused stop leaves the state untouched, so the talk remains current and can be
            // stopped again.
            if (!ok) {
                ReportFailure(answer);
                break;
            }
            // Here the windows are told before Reset, so while handling the answer they can still
            // ask the handler which talk it was.
            tell(EventReceiver::AlarmVideo);
            tell(EventReceiver::DeviceTree);
            tellBottom();
            Reset();
            break;
        case LOT_Talk_StartBroadcast: {
            if (!ok) {
                const bool group = records::TalkBroadcast::Read(request).group != 0;
                const std::string text =
                    records::TalkAnswer::Read(answer).mismatch <= 0 && group
                        ? services_.translate("Failed to open! Check the reason in information dialog.")
                        : FormatAnswerError(answer, services_.translate);
                if (services_.messageBox)
                    services_.messageBox(text, services_.translate("System Prompt"));
            }
            // Read before Reset, which sets the state to idle and would hide that this was a
            // single device.
            const bool single = state_ == kBroadcastDevice;
            if (!ok) {
                StopTalk();
                Reset();
            }
            tell(EventReceiver::TalkWindow);
            if (single) {
                tell(EventReceiver::DeviceTree);
                tellBottom();
            }
            break;
        }
        case LOT_Talk_StopBroadcast:
            // The device tree and the bottom tool are concerned only when one device was
            // addressed; the talk window is told in either case. Reset comes last because this
            // test needs the state.
            if (state_ == kBroadcastDevice) {
                tell(EventReceiver::DeviceTree);
                tellBottom();
            }
            tell(EventReceiver::TalkWindow);
            Reset();
            break;
        default:
            break;
    }
}

void CTalkHandler::OnLogicNotify(const LOGIC_COMMAND& event)
{
    QEL_ASSERT_UI_THREAD();
    auto tell = [&](EventReceiver receiver) {
        if (ILogicEventSink* sink = Receiver(receiver))
            sink->OnLogicNotify(event);
    };
    switch (event.id) {
        // The content of the event is not looked at; with no talk current, StopTalk returns
        // without sending.
        case LOT_Ui_ConnectionState:
            StopTalk();
            break;
        case LOT_Ui_DeviceStatus: {
            const auto status = records::DeviceStatus::Read(event);
            // Goes on only when status is not 1, fromDevice is 1 and the device is that of the
            // current talk. Reset leaves deviceId_ empty, so when idle an event that names a
            // device does not match.
            if (status.status == 1 || status.fromDevice != 1 || deviceId_ != status.deviceId)
                break;
            // The alarm video window gets the event as it came, while the tree gets a copy under
            // another id, since the event itself is const.
            if (state_ == kAlarmVideoTalk)
                tell(EventReceiver::AlarmVideo);
            if (ILogicEventSink* tree = Receiver(EventReceiver::DeviceTree)) {
                // The tree clears the mark of the talk it is told has ended.
                LOGIC_COMMAND ended = event;
                ended.id = LOT_Ui_TalkEnded;
                tree->OnLogicNotify(ended);
            }
            StopTalk();
            break;
        }
        case LOT_Ui_TalkEnded:
            // The state tells where the talk was started and so who has to hear of its end; an
            // alarm video talk concerns the tree as well.
            if (IsBroadcasting()) {
                tell(EventReceiver::TalkWindow);
            } else if (state_ == kAlarmVideoTalk) {
                tell(EventReceiver::AlarmVideo);
                tell(EventReceiver::DeviceTree);
            } else {
                tell(EventReceiver::DeviceTree);
            }
            // The stop is sent even though the talk has ended, because it is the answer to it that
            // brings the handler back to idle.
            StopTalk();
            break;
        default:
            break;
    }
}
