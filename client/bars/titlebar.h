// The main window's title bar (the window has no system caption) and its decorative left bar.
// The title bar shows the client's version, carries Close, Minimize, Maximize and Lock, drags
// the main window and maximises or restores it on a double click. UI thread only.
#pragma once

#include "client/bars/childbar.h"
#include "client/services/barhost.h"
#include "client/shell/clientcontext.h"
#include "ui/toolkit/loadbmp.h"
#include "ui/toolkit/skinbutton.h"
#include "ui/toolkit/staticex.h"

inline constexpr UINT IDC_TITLE_CLOSE = 1424;
inline constexpr UINT IDC_TITLE_MINIMIZE = 10028;
inline constexpr UINT IDC_TITLE_MAXIMIZE = 10090;
inline constexpr UINT IDC_TITLE_LOCK = 10091;

class CTitleBarDlgBmp : public CLoadBmp {
public:
    CxSkinButton m_btnClose, m_btnMinimize, m_btnMaximize, m_btnLock;
    CStaticEx m_exeName, m_exeInfo;

protected:
    void LoadControls() override;
};

class CTitleBarDlg : public CChildBar {
public:
    QEL_DECLARE_RUNTIME_CLASS(CTitleBarDlg)
    static constexpr UINT IDD = 182;
    // The context gives the language and the version text; it outlives the bar.
    CTitleBarDlg(IBarHost& host, const ClientContext& context);

    BOOL OnInitDialog() override;

    int m_nWidth = 0;
    int m_nHeight = 0;
    CTitleBarDlgBmp m_skin;
    RECT m_rcClose{}, m_rcMaximize{}, m_rcLock{}, m_rcMinimize{};
    POINT m_ptStretch{};

    // Places the four buttons: at their skin rectangles, or, while the main window is maximised,
    // at the same distance from the main window's right edge (mainClientWidth).
    void PlaceButtons(bool maximized, int mainClientWidth);
    // The lock button's action: lock request 1, ask the main window for the lock screen, ignore
    // the serial keyboard while locked.
    void Lock();

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonDblClk(UINT flags, POINT point) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    IBarHost& host_;
    const ClientContext& context_;
};

class CLeftBarDlgBmp : public CLoadBmp {
protected:
    void LoadControls() override {}
};

class CLeftBarDlg : public CChildBar {
public:
    QEL_DECLARE_RUNTIME_CLASS(CLeftBarDlg)
    static constexpr UINT IDD = 183;
    // The context's language and interface set; it outlives the bar.
    explicit CLeftBarDlg(const ClientContext& context);
    BOOL OnInitDialog() override;

    int m_nWidth = 0;
    int m_nHeight = 0;
    CLeftBarDlgBmp m_skin;

protected:
    void OnPaint() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    const ClientContext& context_;
};
