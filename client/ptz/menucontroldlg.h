// CMenuControlDlg: the camera's on-screen setup menu (dialog 279, "Menu Control"), opened
// modally from the PTZ panel: open, close, confirm, up, down, left and right, each one PTZ
// operation sent through the panel's SendPtzCode. It keeps no state. UI thread only.
#pragma once

#include "client/ptz/ptzdialogservices.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/skinbutton.h"

inline constexpr UINT IDD_MENU_CONTROL = 279;
inline constexpr UINT IDC_MENU_OPEN = 1564;
inline constexpr UINT IDC_MENU_CLOSE = 1566;
inline constexpr UINT IDC_MENU_ENTER = 1560;
inline constexpr UINT IDC_MENU_UP = 1555;
inline constexpr UINT IDC_MENU_DOWN = 1562;
inline constexpr UINT IDC_MENU_LEFT = 1556;
inline constexpr UINT IDC_MENU_RIGHT = 1558;
inline constexpr UINT IDC_MENU_CANCEL = 1570;

class CMenuControlDlg : public CPopDlgFrame {
public:
    QEL_DECLARE_RUNTIME_CLASS(CMenuControlDlg)

    // A button and the operation it sends.
    struct Row {
        UINT id;
        const char* text;
        int code;
    };
    static const Row kRows[7];

    CMenuControlDlg(const PtzDialogServices& services, CWnd* parent = nullptr);
    static void RegisterTemplate();

    BOOL OnInitDialog() override;
    // The operation of a button id; false when the id sends nothing.
    bool Press(UINT id);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    const PtzDialogServices& services_;
    CxSkinButton buttons_[8];
};
