/*
 * Turns clicks on a small button dialog into numeric PTZ operations through one table. OnCommand
 * takes a click, closes the dialog for the cancel button and otherwise lets Press look the id up
 * in kRows and hand its code to the panel's callback. The same table drives the attaching and
 * skinning of the buttons, so a row's index is also its button's index.
 */
#include "client/ptz/menucontroldlg.h"

#include "client/ptz/ptzdialogskin.h"
#include "client/shell/initlanguage.h"
#include "platform/ui/dialogtemplates.h"

// The codes have a gap (56 is followed by 58), so they cannot be worked out from the row index.
const CMenuControlDlg::Row CMenuControlDlg::kRows[7] = {
    {IDC_MENU_OPEN, "MENU_OPEN", 54},   {IDC_MENU_CLOSE, "MENU_CLOSE", 55}, {IDC_MENU_ENTER, "MENU_ENTER", 56},
    {IDC_MENU_UP, "MENU_UP", 58},       {IDC_MENU_DOWN, "MENU_DOWN", 59},   {IDC_MENU_LEFT, "MENU_LEFT", 60},
    {IDC_MENU_RIGHT, "MENU_RIGHT", 61},
};

CMenuControlDlg::CMenuControlDlg(const PtzDialogServices& services, CWnd* parent)
    : CPopDlgFrame(services.translate("Menu Control"), IDD_MENU_CONTROL, parent, kFrameCloseButton, true),
      services_(services)
{
    // The template must be registered before a window can be created from its id.
    RegisterTemplate();
}

void CMenuControlDlg::RegisterTemplate()
{
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    // A cross of directions around the confirm button, open and close beside it.
    RegisterDialogTemplate(IDD_MENU_CONTROL, 188, 128, WS_POPUP | DS_SETFONT,
                           {
                               {"Button", "MENU_UP", IDC_MENU_UP, 66, 26, 56, 16, button},
                               {"Button", "MENU_LEFT", IDC_MENU_LEFT, 6, 46, 56, 16, button},
                               {"Button", "MENU_ENTER", IDC_MENU_ENTER, 66, 46, 56, 16, button},
                               {"Button", "MENU_RIGHT", IDC_MENU_RIGHT, 126, 46, 56, 16, button},
                               {"Button", "MENU_DOWN", IDC_MENU_DOWN, 66, 66, 56, 16, button},
                               {"Button", "MENU_OPEN", IDC_MENU_OPEN, 6, 96, 56, 16, button},
                               {"Button", "MENU_CLOSE", IDC_MENU_CLOSE, 66, 96, 56, 16, button},
                               {"Button", "MENU_CANCEL", IDC_MENU_CANCEL, 126, 96, 56, 16, button},
                           });
}

void CMenuControlDlg::DoDataExchange(CDataExchange* dx)
{
    CPopDlgFrame::DoDataExchange(dx);
    for (int i = 0; i < 7; ++i)
        DDX_Control(dx, static_cast<int>(kRows[i].id), buttons_[i]);
    // Slot 7 follows the seven table rows. Adding a row means enlarging buttons_, both loops and
    // this index together.
    DDX_Control(dx, IDC_MENU_CANCEL, buttons_[7]);
}

BOOL CMenuControlDlg::OnInitDialog()
{
    CPopDlgFrame::OnInitDialog();
    services_.translate.Dialog(this);
    for (int i = 0; i < 7; ++i)
        ptzskin::Button(buttons_[i], services_, kRows[i].text);
    ptzskin::Button(buttons_[7], services_, "MENU_CANCEL");
    return TRUE;
}

// For IDC_MENU_UP this sends 58 with -1 as the second argument. True means the id is in the table,
// not that something was sent: it is also returned when no callback is set.
bool CMenuControlDlg::Press(UINT id)
{
    for (const Row& row : kRows) {
        if (row.id == id) {
            // The panel decides whether it can be sent (selected live window, rights, no project).
            if (services_.sendPtzCode)
                services_.sendPtzCode(row.code, -1);
            return true;
        }
    }
    return false;
}

BOOL CMenuControlDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        const UINT id = LOWORD(wParam);
        // Cancel has no row in kRows, so it is handled before the lookup.
        if (id == IDC_MENU_CANCEL) {
            EndDialog(IDCANCEL);
            return TRUE;
        }
        if (Press(id))
            return TRUE;
    }
    return CPopDlgFrame::OnCommand(wParam, lParam);
}
