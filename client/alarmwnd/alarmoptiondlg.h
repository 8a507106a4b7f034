// The two small panels of the alarm display: the button and status panel inside the alarm video
// window (talk, Next, the split menu, Exit, and the queue texts the window writes), and the main
// window's panel that stops a looping alarm sound (a small window of its own that the main window
// places over its right tool bar). UI thread only.
#pragma once

#include <functional>
#include <string>

#include "client/shell/clientcontext.h"
#include "client/skin/xpbutton.h"
#include "platform/ui/cdialog.h"
#include "platform/ui/gdi.h"

enum AlarmOptionControl : UINT {
    IDD_ALARM_OPTION = 232,
    IDC_ALARM_TALK = 1,
    IDC_ALARM_EXIT = 2,
    IDC_ALARM_NEXT = 1050,
    IDC_ALARM_SPLIT = 1118,
    IDC_ALARM_PENDING = 1294,
    IDC_ALARM_NEXT_VIDEO = 1012,
    IDC_ALARM_NEXT_SOURCE = 1013,
    IDD_SOUND_CTRL_PANEL = 190,
    IDC_SOUND_CLOSE = 1,
};

// What the option panel's buttons ask of the window that holds it (the alarm video window, which
// outlives its panel).
class IAlarmOptionOwner {
public:
    virtual ~IAlarmOptionOwner() = default;
    virtual std::string Translate(const std::string& text) const = 0;
    // Talk: the talk of the selected window starts or stops (none selected: nothing).
    virtual void ToggleSelectedTalk() = 0;
    virtual void NextAlarm() = 0;
    virtual void SplitMenu() = 0;
    virtual void ConfirmExit() = 0;
};

class CAlarmOptionDlg : public CDialog {
public:
    CAlarmOptionDlg(CWnd* parent, IAlarmOptionOwner& owner);

    BOOL Create(CWnd* parent);
    // Places the buttons under the output panel's Open and Close buttons (screen rectangles).
    void PlaceButtons(const RECT& openScreen, const RECT& closeScreen);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    static void RegisterTemplate();

    IAlarmOptionOwner& owner_;
    // Talk, ScreenDivision, Next, Exit: in the skin's dialog colours.
    CWinXPButtonST buttons_[4];
    SIZE button_{0, 0};
    int firstRowTop_ = 0;
    int secondRowTop_ = 0;
};

class CSoundCtrlDlg : public CDialog {
public:
    // stopSound stops what the process plays; stopped clears the main window's looping flag.
    CSoundCtrlDlg(CWnd* parent, std::function<void()> stopSound, std::function<void()> stopped,
                  Translator translate = {});

    // The button: stop the sound, hide the panel, clear the flag.
    void CloseSound();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The skin's dialog colours.
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

private:
    CWinXPButtonST close_;
    CBrush dialogBrush_;
    CBrush editBrush_;
    std::function<void()> stopSound_;
    std::function<void()> stopped_;
    Translator translate_;
};
