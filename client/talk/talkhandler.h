// The UI's one record of the audio connection the client may have at a time: a two-way talk with
// a device (or one of its channels) or a broadcast to one device or a group. It sends the talk
// requests to the logic module, takes their answers and the notifications that end a talk, and
// tells the windows that show talk state. Starting is decided by those windows: they call the
// senders (through the audio settings) and then tell the handler where the talk was started
// (TalkStarted); only the handler changes its state. UI thread only.
#pragma once

#include <functional>
#include <string>

#include "client/services/mainwndsinks.h"
#include "client/shell/clientcontext.h"
#include "logic/core/logicmessage.h"
#include "logic/core/records/talkrecords.h"

class IMainWindowServices;

class CTalkHandler {
public:
    enum State : int {
        kIdle = 0,
        kTreeTalk = 1,        // started from the device tree
        kGridTalk = 2,        // started from a window of the live grid
        kAlarmVideoTalk = 3,  // started from the alarm video window
        kBroadcastDevice = 4,
        kBroadcastGroup = 5,
    };

    // The first device of the data store's broadcast group.
    struct BroadcastDevice {
        std::string deviceId;
        bool wholeDevice = true;  // enabled as a whole: no channel slots
        int firstChannel = -1;    // its first channel's number, -1 none
        std::string channelName;  // the group's name of that channel
    };

    // What the handler reaches; DefaultServices() wires the context and the main window it is
    // handed (none: texts are dropped and boxes have no parent), which client/app does when the
    // main window starts. Made without services, the handler sends and shows nothing.
    struct Services {
        std::function<int(LOGIC_COMMAND& command)> send;
        std::function<void(const std::string& text)> addInfoText;
        std::function<void(const std::string& text)> showNotice;
        std::function<void()> playErrorSound;
        std::function<void(const std::string& text, const std::string& caption)> messageBox;
        // The event text of an answer (untranslated) and a translation.
        std::function<std::string(const LOGIC_COMMAND& answer)> eventText;
        Translator translate;
        std::function<bool(BroadcastDevice* out)> firstBroadcastDevice;
        // The windows told of talk state (none when they do not exist).
        std::function<ILogicEventSink*(EventReceiver receiver)> receiver;
        ILogicEventSink* bottomTool = nullptr;
    };
    // The context's commands, data store and language, and the main window's texts and boxes.
    static Services DefaultServices(const ClientContext& context, IMainWindowServices* main);

    static CTalkHandler* GetInstance();
    static void ReleaseInstance();

    CTalkHandler();
    explicit CTalkHandler(Services services);
    CTalkHandler(const CTalkHandler&) = delete;
    CTalkHandler& operator=(const CTalkHandler&) = delete;
    void SetServices(Services services) { services_ = std::move(services); }

    int GetState() const { return state_; }
    bool IsBroadcasting() const { return state_ == kBroadcastDevice || state_ == kBroadcastGroup; }
    bool IsStopRequested() const { return stopRequested_ != 0; }
    bool IsTalkOpen() const { return open_ != 0; }
    const std::string& GetDeviceId() const { return deviceId_; }
    const std::string& GetDeviceName() const { return deviceName_; }
    int GetWindowIndex() const { return window_; }
    int GetChannelFlag() const { return channelFlag_; }
    int GetChannel() const { return channel_; }

    // A talk a window has just asked for: where it was started (kTreeTalk, kGridTalk or
    // kAlarmVideoTalk), the device and, from a video window, that window's index (-1 otherwise).
    void TalkStarted(State origin, const std::string& deviceId, int window = -1);
    bool IsTalkingWith(const std::string& deviceId, bool byChannel, int channel) const;
    bool RequestTalk(const std::string& deviceId, int channelFlag, int channel);
    bool RequestTalkWithFormat(const std::string& deviceId, int encoding, int64_t sampleRate, int64_t bits,
                               int channelFlag, int channel);
    bool StartBroadcast(int groupFlag, int encoding, int64_t sampleRate, int64_t bits);
    int StopTalk();
    bool PauseTalk();
    bool ResumeTalk();
    void OnLogicResponse(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);
    void OnLogicNotify(const LOGIC_COMMAND& event);

private:
    // Idle again: no device, channel or window.
    void Reset();
    // A request with the fields of record.
    static LOGIC_COMMAND NewRequest(int32_t id, const auto& record);
    // The device a request is for, and its channel when byChannel.
    static records::TalkTarget Target(const std::string& deviceId, bool byChannel, int channel);
    void Send(LOGIC_COMMAND& command);
    ILogicEventSink* Receiver(EventReceiver receiver) const;
    void ReportFailure(const LOGIC_COMMAND& answer);
    void SendStopTalk();
    void SendStopBroadcast();

    Services services_;
    int state_ = kIdle;
    std::string deviceId_;
    std::string deviceName_;
    int window_ = -1;
    int stopRequested_ = 0;
    int channelFlag_ = 0;
    int channel_ = -1;
    int open_ = 0;
};
