// The PTZ panel's auxiliary dialogs. COtherOneDlg (dialog 281, "AUX Control") opens and closes a
// numbered auxiliary output of the selected window's camera; COtherTwoDlg (dialog 280, "AUX
// Control") sets the auto-scan limits, starts and stops the auto-scan, and records, clears, runs
// and stops patterns 1..5. Every operation goes through the panel's SendPtzCode (request 1407).
// Whether a scan or a pattern runs is kept in each window's record, so switching windows shows
// each window's state. UI thread only.
#pragma once

#include "client/ptz/ptzdialogservices.h"
#include "platform/ui/cmenu.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/skinbutton.h"
#include "ui/toolkit/skincombo.h"
#include "ui/toolkit/skinedit.h"

inline constexpr UINT IDD_OTHER_ONE = 281;
inline constexpr UINT IDC_AUX_NUMBER = 1577;
inline constexpr UINT IDC_AUX_OPEN = 1578;
inline constexpr UINT IDC_AUX_CLOSE = 1579;
inline constexpr UINT IDC_AUX_CANCEL = 1583;

inline constexpr UINT IDD_OTHER_TWO = 280;
inline constexpr UINT IDC_SCAN_LEFT = 1563;
inline constexpr UINT IDC_SCAN_RIGHT = 1565;
inline constexpr UINT IDC_SCAN_START = 1567;
inline constexpr UINT IDC_PATTERN_LIST = 1655;
inline constexpr UINT IDC_PATTERN_SET = 1566;
inline constexpr UINT IDC_PATTERN_RUN = 1568;
inline constexpr UINT IDM_PATTERN_MENU = 322;
inline constexpr UINT ID_PATTERN_START_RECORD = 32838;
inline constexpr UINT ID_PATTERN_STOP_RECORD = 32839;
inline constexpr UINT ID_PATTERN_CLEAR = 32840;

// The PTZ operation codes of the auxiliary functions.
namespace auxcode {
inline constexpr int kScanLeft = 41;
inline constexpr int kScanRight = 42;
inline constexpr int kScanStart = 43;
inline constexpr int kScanStop = 44;
inline constexpr int kPatternStartRecord = 45;
inline constexpr int kPatternStopRecord = 46;
inline constexpr int kPatternRun = 47;
inline constexpr int kPatternStop = 48;
inline constexpr int kPatternClear = 49;
inline constexpr int kAuxOpen = 52;
inline constexpr int kAuxClose = 53;
}  // namespace auxcode

class COtherOneDlg : public CPopDlgFrame {
public:
    QEL_DECLARE_RUNTIME_CLASS(COtherOneDlg)

    COtherOneDlg(const PtzDialogServices& services, CWnd* parent = nullptr);
    static void RegisterTemplate();
    // Creates the modeless window (hidden).
    BOOL Create(CWnd* parent);

    BOOL OnInitDialog() override;
    void EnableControls(bool enable);
    void OnOpenAux();
    void OnCloseAux();

    CEditEx& NumberEdit() { return numberEdit_; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnCancel() override;

private:
    int AuxNumber();

    const PtzDialogServices& services_;
    CEditEx numberEdit_;
    CxSkinButton openButton_, closeButton_, cancelButton_;
};

class COtherTwoDlg : public CPopDlgFrame {
public:
    QEL_DECLARE_RUNTIME_CLASS(COtherTwoDlg)

    COtherTwoDlg(const PtzDialogServices& services, CWnd* parent = nullptr);
    static void RegisterTemplate();
    // Creates the modeless window (hidden).
    BOOL Create(CWnd* parent);

    BOOL OnInitDialog() override;
    void EnableControls(bool enable);
    // The selected window's scan and pattern state on the buttons (when visible and busy).
    void RefreshForWindow(int window);

    void OnScanLeft();
    void OnScanRight();
    void OnScanStartStop();
    void OnPatternRun();
    void OnPatternSelChange();
    // Shows the pattern menu at the cursor; the chosen item's operation is sent.
    void OnPatternSet();
    // One pattern-menu item (32838-32840) with the selected pattern.
    void OnPatternMenu(UINT command);

    CxSkinButton& StartButton() { return startButton_; }
    CxSkinButton& RunButton() { return runButton_; }
    CSkinCbx& PatternList() { return patternList_; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    int SelectedPattern() const;

    const PtzDialogServices& services_;
    CxSkinButton leftButton_, rightButton_, startButton_, setButton_, runButton_;
    CSkinCbx patternList_;
};
