/*
 * Loads the skins of the title bar and the left bar from the interface folder and turns clicks on
 * the title bar into messages to the main window. Each OnInitDialog translates the dialog,
 * initialises the skin and takes the window size from it; the title bar also keeps the skin's
 * button rectangles, from which PlaceButtons later works out positions. The main window is asked
 * of the host at each use and may be null, in which case no message goes out. The left bar only
 * paints its background.
 */
#include "client/bars/titlebar.h"

#include <utility>

#include "client/shell/clientconfig.h"
#include "client/skin/barskin.h"
#include "platform/ui/cdc.h"
#include "ui/toolkit/windowcodes.h"

using qel::bars::ReadSkinPoint;
using qel::bars::ReadSkinRect;

namespace {

}  // namespace

// The ids given here are the ones CTitleBarDlg::OnCommand switches on. The button names match the
// keys OnInitDialog reads with "_Position" added, so a button renamed here needs its rectangle key
// changed too.
void CTitleBarDlgBmp::LoadControls()
{
    const std::string& path = SkinFilePath();
    CreateSkinButton("Close", "MainButtons", path, &m_btnClose, IDC_TITLE_CLOSE);
    CreateSkinButton("Minimize", "MainButtons", path, &m_btnMinimize, IDC_TITLE_MINIMIZE);
    CreateSkinButton("Maximize", "MainButtons", path, &m_btnMaximize, IDC_TITLE_MAXIMIZE);
    CreateSkinButton("Lock", "MainButtons", path, &m_btnLock, IDC_TITLE_LOCK);
    CreateSkinStatic("ExeName", "InfoBox", path, &m_exeName);
    CreateSkinStatic("ExeInfo", "InfoBox", path, &m_exeInfo);
}

CTitleBarDlg::CTitleBarDlg(IBarHost& host, const ClientContext& context)
    : CChildBar(IDD, 100, 20), host_(host), context_(context)
{
}

BOOL CTitleBarDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    context_.TranslateDialog(this);
    const std::string file = "TitleBar_config.ini";
    const std::string folder = context_.InterfacePath();
    // Init comes before everything below: the title control, the window size and the skin file
    // path are all taken from the initialised skin.
    m_skin.Init(this, folder + "\\" + file, folder, context_.RootPath(), 0);
    // The client's title, as the main window's: its name and the version text of the settings.
    m_skin.m_exeName.SetText(context_.Tr("QelClient") + " " + context_.Config().Version());
    m_skin.GetWindowSize(&m_nWidth, &m_nHeight);
    const std::string path = m_skin.SkinFilePath();
    m_rcClose = ReadSkinRect(path, "MainButtons", "Close_Position");
    m_rcMinimize = ReadSkinRect(path, "MainButtons", "Minimize_Position");
    m_rcLock = ReadSkinRect(path, "MainButtons", "Lock_Position");
    m_rcMaximize = ReadSkinRect(path, "MainButtons", "Maximize_Position");
    m_ptStretch = ReadSkinPoint(path, "ExpandPoint", "ExpandPoint_Pos");
    m_skin.SetStretchCorner(m_ptStretch.x, m_ptStretch.y);
    return TRUE;
}

// Positions are worked out from the stored skin rectangles, not from where the buttons are now, so
// repeated calls do not add up. With a skin width of 1000, a button at left 960 and a client width
// of 1600, x is 1600 - 1000 + 960 = 1560: 40 from the right edge, as in the skin.
void CTitleBarDlg::PlaceButtons(bool maximized, int mainClientWidth)
{
    struct Item {
        CxSkinButton* button;
        const RECT* rect;
    } items[] = {{&m_skin.m_btnClose, &m_rcClose},
                 {&m_skin.m_btnMinimize, &m_rcMinimize},
                 {&m_skin.m_btnMaximize, &m_rcMaximize},
                 {&m_skin.m_btnLock, &m_rcLock}};
    for (const Item& item : items) {
        // A button without a window is passed over.
        if (item.button->GetSafeHwnd() == 0)
            continue;
        const RECT& r = *item.rect;
        const int x = maximized ? mainClientWidth - m_nWidth + r.left : r.left;
        item.button->MoveWindow(x, r.top, r.right - r.left, r.bottom - r.top);
        item.button->ShowWindow(SW_SHOW);
    }
}

// The message is posted, so it is handled only after control is back in the message loop; by then
// both lockRequest and keyState are set.
void CTitleBarDlg::Lock()
{
    KeyboardLockState& lock = host_.KeyboardLock();
    lock.lockRequest = 1;
    if (CWnd* main = host_.MainWindow())
        main->PostMessage(WM_SHOW_LOCK);
    lock.keyState = KeyboardLockState::kLockedKeys;
}

// The four title commands count as handled even when there is no main window.
BOOL CTitleBarDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    CWnd* main = host_.MainWindow();
    switch (LOWORD(wParam)) {
        case IDC_TITLE_CLOSE:
            if (main)
                main->SendMessage(WM_CLOSE);
            return TRUE;
        case IDC_TITLE_MINIMIZE:
            if (main)
                main->SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
            return TRUE;
        case IDC_TITLE_MAXIMIZE:
            // Posted rather than sent, so the size change, which may move this very button, starts
            // after the click has been dealt with.
            if (main)
                main->PostMessage(WM_TOGGLE_MAXIMISED);
            return TRUE;
        case IDC_TITLE_LOCK:
            Lock();
            return TRUE;
        default:
            return CDialog::OnCommand(wParam, lParam);
    }
}

void CTitleBarDlg::OnPaint()
{
    CPaintDC dc(this);
    m_skin.DrawBackground(&dc);
}

// Tells the main window that its caption was pressed, which starts a window drag. WM_NCLBUTTONDOWN
// carries screen coordinates, hence the conversion.
void CTitleBarDlg::OnLButtonDown(UINT flags, POINT point)
{
    if (CWnd* main = host_.MainWindow()) {
        ClientToScreen(&point);
        main->SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
    }
    CDialog::OnLButtonDown(flags, point);
}

void CTitleBarDlg::OnLButtonDblClk(UINT flags, POINT point)
{
    if (CWnd* main = host_.MainWindow())
        main->PostMessage(WM_TOGGLE_MAXIMISED);
    CDialog::OnLButtonDblClk(flags, point);
}

CLeftBarDlg::CLeftBarDlg(const ClientContext& context) : CChildBar(IDD, 100, 20), context_(context) {}

BOOL CLeftBarDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    context_.TranslateDialog(this);
    const std::string folder = context_.InterfacePath();
    m_skin.Init(this, folder + "\\LeftBar_config.ini", folder, context_.RootPath(), 0);
    m_skin.GetWindowSize(&m_nWidth, &m_nHeight);
    return TRUE;
}

void CLeftBarDlg::OnPaint()
{
    CPaintDC dc(this);
    m_skin.DrawBackground(&dc);
}
