// The alarm video window: the pop-up that shows the live video linked to an alarm. An alarm video
// event hands it the alarm's record; each camera of the alarm's linkage goes into one of up to
// nine windows of its own video-window control (or waits in a window's queue), the automatic
// outputs are switched (and switched back by the output panel), each video closes when its stay
// has run out and the window's next queued video opens. It offers Next, talk, a 1/4/9 split,
// an enlarged window and full screen, and hands its shown videos to a decoder when alarm video
// goes to a matrix. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "client/alarmwnd/alarmctrloutdlg.h"
#include "client/alarmwnd/alarmoptiondlg.h"
#include "client/alarmwnd/alarmvideolookups.h"
#include "client/alarmwnd/alarmwndservices.h"
#include "client/services/mainwndsinks.h"
#include "client/shell/alarmvideorecords.h"
#include "client/video/drelmarctrl.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/logicmessage.h"
#include "model/documents/xmlalarmlinkparser.h"
#include "platform/component/component.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/windowcodes.h"

namespace qel::videownd {
class CVideoWndCtrl;
}

enum AlarmVideoControl : UINT {
    IDD_ALARM_VIDEO_WINDOW = 188,
    IDC_ALARM_VIDEO_CONTROL = 1000,
    ID_ALARM_FULL_SCREEN = 1,
    ID_ALARM_ONE_SCREEN = 1,
    ID_ALARM_FOUR_SCREEN = 2,
    ID_ALARM_NINE_SCREEN = 3,
};

inline constexpr UINT_PTR kAlarmCheckTimer = 10002;
inline constexpr int kAlarmWindows = 9;

extern const char* const kTextConfirmAlarmExit;  // "All pending alarms will be ignored. Are you sure to exit?"

// One queued video: the alarm's key and the policy it came from.
struct PENDING_ALARM_VIDEO {
    int32_t key = 0;
    AlarmLinkPolicy policy;
};

class CAlarmVideoDlg : public CPopDlgFrame,
                       public ILogicEventSink,
                       public qel::component::IEventSink,
                       private IAlarmOptionOwner {
public:
    CAlarmVideoDlg(CWnd* parent, AlarmWindowServices services);
    ~CAlarmVideoDlg() override;
    CAlarmVideoDlg(const CAlarmVideoDlg&) = delete;
    CAlarmVideoDlg& operator=(const CAlarmVideoDlg&) = delete;

    // Made hidden, registered as the receiver of the alarm video events until it goes.
    BOOL Create(CWnd* parent);

    // ILogicEventSink: notifications 2, 4, 5, 10 and 14; answers 1002, 2102 and 2103.
    void OnLogicNotify(const LOGIC_COMMAND& record) override;
    void OnLogicAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer) override;
    // The control's events: click, double click, window menu.
    void OnEvent(qel::component::DISPID event, const std::vector<qel::component::Variant>& args) override;

    // -1 no link entry, -2 nothing placed and no output found, 0 otherwise.
    int ShowAlarmVideo(ALARM_VIDEO_INFO& record);
    int OnStreamState(const LOGIC_COMMAND& record);
    int OnCameraClosed(const std::string& cameraId, const std::string& text);
    void ResetAll();
    void ApplyMatrixSettings(bool splitEnabled, int count);
    int FindWindowByHandle(int32_t handle);

    // The option panel's buttons.
    void ToggleTalk(int window);
    void ToggleSelectedTalk() override
    {
        if (const int window = control_.GetSelectedWindow(); window != -1)
            ToggleTalk(window);
    }
    void NextAlarm() override;
    void SplitMenu() override;
    void ApplySplit();
    void ConfirmExit() override;
    void CloseFrame() override;

    // Esc (key-down) leaves full screen and never reaches the dialog's Esc handling.
    BOOL PreTranslateMessage(MSG* msg) override;
    // The stay check (timer 10002; tests drive it).
    void CheckTimeouts();
    void SetFullScreen(bool on);
    bool IsFullScreen() const { return fullScreen_; }
    int WindowCount() const { return windowCount_; }
    void SetWindowCount(int count) { windowCount_ = count; }
    bool CheckTimerRunning() const { return checkTimer_; }

    // What the window holds (tests, screenshots).
    CDrelmarctrl1& Control() { return control_; }
    qel::videownd::CVideoWndCtrl* ControlWindow() const { return ctrl_.get(); }
    CAlarmOptionDlg& OptionPanel() { return option_; }
    CAlarmCtrlOutDlg& OutputPanel() { return output_; }
    const WND_VIDEO_INFO& Record(int window) const { return *records_[static_cast<size_t>(window)]; }
    int CurrentKey(int window) const { return current_[static_cast<size_t>(window)]; }
    const std::deque<PENDING_ALARM_VIDEO>& Queue(int window) const { return queues_[static_cast<size_t>(window)]; }
    size_t PendingAlarmCount() const { return pending_.size(); }
    int VideoCount(int key) const;
    int MaxWindows() const { return services_.maxWindows; }
    std::string Translate(const std::string& text) const override { return services_.translate(text); }

protected:
    BOOL OnInitDialog() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    struct PendingAlarm {
        ALARM_VIDEO_INFO info;
        int videos = 0;
    };

    static void RegisterTemplate();
    int64_t Now() const;
    CDataCenter* Store() const;
    bool Valid(int window) const { return window >= 0 && window < kAlarmWindows; }
    int UsableWindows() const;
    bool CameraOnline(const char* cameraId) const;
    int ChooseWindow(const AlarmLinkPolicy& policy, bool autoSelect, bool cover);
    void PlaceVideo(int key, const AlarmLinkPolicy& policy, int window, bool cover);
    void OpenAlarmVideo(int key, const AlarmLinkPolicy& policy, int window);
    int CloseAlarmVideo(int window);
    int ShowNextPending(int window);
    void ReleaseVideo(int key);
    void RefreshPanel();
    void UpdatePendingCount(int window);
    void UpdateNextTexts(int window);
    void UpdateOutputList(int window);
    void UpdateTalkButton(int window);
    void DropAll();
    bool TalkTarget(int window, std::string* deviceId, bool* byChannel, int* channel) const;
    bool MatrixEnabled() const;
    // The shown videos as a monitor task for the first decoder of the alarm-to-matrix settings.
    void HandVideosToMatrix();
    void Layout(int cx, int cy);

    AlarmWindowServices services_;
    AlarmVideoLookups lookups_;
    std::unique_ptr<qel::videownd::CVideoWndCtrl> ctrl_;
    CDrelmarctrl1 control_;
    CAlarmOptionDlg option_;
    CAlarmCtrlOutDlg output_;
    std::array<std::unique_ptr<WND_VIDEO_INFO>, kAlarmWindows> records_;
    std::array<int, kAlarmWindows> current_{};
    std::array<std::deque<PENDING_ALARM_VIDEO>, kAlarmWindows> queues_;
    std::array<uint32_t, kAlarmWindows> start_{};
    std::array<int, kAlarmWindows> stay_{};
    std::map<int, PendingAlarm> pending_;
    int windowCount_ = 1;
    bool enlarged_ = false;
    bool fullScreen_ = false;
    RECT savedRect_{};
    int outputWidth_ = 0;  // the output panel's width as made
    bool checkTimer_ = false;
    int talkWindow_ = -1;  // the window a talk started here is bound to
    bool registered_ = false;
};
