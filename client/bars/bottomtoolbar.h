// The bottom tool bar: the operator's way into most feature windows, the Monitor and Others menus
// (monitor projects, language, local settings, password, exit), the processor-load and network
// indicators, the scrolling information box and the three talk buttons. UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "client/bars/toolbarbase.h"
#include "logic/core/logicmessage.h"
#include "platform/ui/cmenu.h"
#include "ui/toolkit/loadbmp.h"
#include "ui/toolkit/skinbutton.h"

class CSystemInfoDlg;

inline constexpr UINT IDC_BOTTOM_MONITOR = 10006;
inline constexpr UINT IDC_BOTTOM_PLAYBACK = 10007;
inline constexpr UINT IDC_BOTTOM_ALARM = 10008;
inline constexpr UINT IDC_BOTTOM_TIMERECORD = 10009;
inline constexpr UINT IDC_BOTTOM_OTHERS = 10010;
inline constexpr UINT IDC_BOTTOM_DOOR = 10092;
inline constexpr UINT IDC_BOTTOM_ENVIRONMENT = 10093;
inline constexpr UINT IDC_BOTTOM_POWER = 10094;
inline constexpr UINT IDC_TALK_CONTINUE = 10095;
inline constexpr UINT IDC_TALK_PAUSE = 10096;
inline constexpr UINT IDC_TALK_STOP = 10097;
inline constexpr UINT ID_OTHERS_LOCALSET = 32783;
inline constexpr UINT ID_OTHERS_PASSWORD = 32784;
inline constexpr UINT ID_OTHERS_EXIT = 32785;
inline constexpr UINT ID_OTHERS_LANGUAGE = 32805;
inline constexpr UINT ID_OTHERS_SERIAL = 32824;
inline constexpr UINT ID_OTHERS_ALARMMATRIX = 32825;
inline constexpr UINT ID_MONITOR_CONFIG = 32786;
inline constexpr UINT ID_MONITOR_PAUSE = 32787;
inline constexpr UINT ID_MONITOR_PROJECT_FIRST = 34000;
inline constexpr UINT ID_MONITOR_PROJECT_LAST = 34100;
inline constexpr UINT ID_MONITOR_TASK_FIRST = 34200;
inline constexpr UINT ID_MONITOR_TASK_LAST = 34300;
inline constexpr UINT ID_LANGUAGE_FIRST = 34400;
inline constexpr UINT ID_LANGUAGE_LAST = 34404;
// The menu of further windows (tracked for its result).
inline constexpr UINT ID_FURTHER_PICTURE_QUERY = 34500;
inline constexpr UINT ID_FURTHER_AUDIO_TALK = 34501;
inline constexpr UINT ID_FURTHER_SARNITH = 34502;

// The indicators: processor-load colour level (below 30: 0, to 59: 1, else 2), the network value
// and colour level of a delay level (1..9 give 10..90; anything else 99 in level 2), the colour of
// a level (other levels, -1 before the first sample, as level 0).
int CpuColorLevel(int load);
void NetworkIndicator(int delayLevel, int* value, int* colorLevel);
COLORREF IndicatorColor(int colorLevel);

class CBottomToolBmp : public CLoadBmp {
public:
    CxSkinButton m_btnMonitor, m_btnAlarm, m_btnPlayback, m_btnTimeRecord, m_btnOthers, m_btnDoor, m_btnEnvironment,
        m_btnPower;
    void ShowButtons();
    void HideButtons();

protected:
    void LoadControls() override;

private:
    void ShowAll(bool show);
};

class CTalkControlBmp : public CLoadBmp {
public:
    CxSkinButton m_btnContinue, m_btnPause, m_btnStop;
    int m_nFullScreen = 0;
    RECT m_rcFull[3]{};
    RECT m_rcNormal[3]{};
    void SetFullScreen(int flag);
    void LoadSkinButton(const std::string& name, const char* section, const std::string& file, CxSkinButton* button,
                        UINT id);
    // The language of the buttons' texts and tips (the bar's), given before Init.
    Translator translate;

protected:
    void LoadControls() override;
};

class CBottomToolDlg : public CToolBarBase {
public:
    QEL_DECLARE_RUNTIME_CLASS(CBottomToolDlg)
    static constexpr UINT IDD = 130;
    using CpuSampler = std::function<int(int* load, int64_t* previousIdle, int64_t* previousSystem)>;

    CBottomToolDlg(IBarHost& host, const ClientContext& context);
    ~CBottomToolDlg() override;

    BOOL OnInitDialog() override;
    void SetFullScreenMode(int flag);
    int OnTalkAnswer(const LOGIC_COMMAND& command, const LOGIC_COMMAND& answer);
    void SaveLastStatus();
    void UpdateCommandUI() override;
    void BuildMonitorMenu();
    // Places the Power button and the information box (main window's layout).
    void PlaceForMainWindow(bool maximized, int mainClientWidth, int rightBarWidth);
    // One tick of timer 1: both indicators.
    void SampleIndicators();
    // The processor-load sample (GetCpuLoad unless a test installs another).
    void SetCpuSampler(CpuSampler sampler) { cpuSampler_ = std::move(sampler); }
    // Run instead of the local settings sheet and the password dialog when set (tests).
    std::function<void()> runLocalSettings;
    std::function<void()> runChangePassword;
    // The serial port settings (the serial keyboard's wiring sets it; unset, nothing opens).
    std::function<void()> runSerialSettings;

    CMenu& MonitorMenu() { return *m_menuMonitor.GetSubMenu(0); }
    CMenu& OthersMenu() { return *m_menuOthers.GetSubMenu(0); }
    CMenu& LanguageMenu() { return m_menuLanguage; }
    CSystemInfoDlg* InfoBox() { return infoBox_.get(); }

    CBottomToolBmp m_skinFull;    // "bottom_config.ini"
    CBottomToolBmp m_skinNormal;  // "bottom1_config.ini"
    CTalkControlBmp m_talk;       // "bottom_config.ini" [AudioControl]
    RECT m_rcPower{};
    POINT m_ptStretch{};
    int m_nCpuLevel = -1, m_nNetLevel = 0, m_nCpuLoad = 0, m_nNetValue = 0;
    struct ModeLayout {
        int infoX = 10, infoY = 10, infoW = 10, infoH = 10;
        int cpuX = 10, cpuY = 10, netX = 10, netY = 10;
        int iconLength = 7;
    };
    ModeLayout m_layout[2];  // normal, full screen

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;

private:
    void LoadMenus();
    void BuildOthersMenu();
    void ReadLayout(const std::string& file, const char* infoSection, const char* iconSection, ModeLayout* out);
    RECT IndicatorRect(int x, int y, int length, bool invalidation) const;
    void OnRunItem(UINT id, bool project);
    void OnPauseResume();
    void OnLanguage(UINT id);
    void OnFurtherWindows();
    // The talk bar's continue, pause and stop buttons.
    void OnTalkButton(UINT id);
    // "LocalSet": the local settings sheet (or the hook that runs it).
    void OnLocalSettings();
    void PopMenu(CMenu& menu);

    CMenu m_menuMonitor;
    CMenu m_menuOthers;
    CMenu m_menuLanguage;
    std::unique_ptr<CSystemInfoDlg> infoBox_;
    CpuSampler cpuSampler_;
    int64_t previousIdle_ = 0;
    int64_t previousSystem_ = 0;
};
