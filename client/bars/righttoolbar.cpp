/*
 * Builds the button column in two skins, one for full screen and one for normal, and turns clicks
 * and menu choices into calls on the host. OnInitDialog creates the menus first, because
 * LayoutMenu() dereferences a submenu that must exist by then. A click reaches OnCommand, which
 * calls the host or pops the layout menu, whose choices come back through OnCommand as well. Both
 * skins use the same command ids, so the handlers need not know which one is showing. PlacePanel
 * and GrownPanelTop are plain arithmetic on a PanelPlacement and touch no tool bar state.
 */
#include "client/bars/righttoolbar.h"

#include <algorithm>
#include <string>

#include "client/bars/layoutmenurules.h"
#include "client/shell/clientconfig.h"
#include "client/shell/monitorrunstate.h"
#include "client/skin/barskin.h"
#include "platform/ui/cdc.h"
#include "platform/ui/sysinfo.h"
#include "ui/toolkit/windowcodes.h"

namespace {

// The table's order is the menu's order. The ids appear again in BuildLayoutMenu's limits, so a
// layout of several windows needs an entry in both.
struct LayoutItem {
    UINT id;
    const char* text;
    int windows;
};
constexpr LayoutItem kLayouts[] = {
    {32771, "OneScreen", 1},        {32772, "FourScreen", 4},    {32773, "SixScreen", 6},
    {32774, "EightScreen", 8},      {32775, "NineScreen", 9},    {32776, "ThirteenScreen", 13},
    {32777, "SixteenScreen", 16},   {32778, "TwentyScreen", 20}, {32779, "TwentyFiveScreen", 25},
    {32780, "ThirtySixScreen", 36},
};

}  // namespace

int WindowsOfLayoutItem(UINT command)
{
    for (const LayoutItem& item : kLayouts)
        if (item.id == command)
            return item.windows;
    return 0;
}

namespace {

// The panel stays above the bottom tool bar: below it would cover the bar's information box.
int FloorOf(const PanelPlacement& p)
{
    // A limit beyond the screen is cut to its edge: 1100 on a screen ending at 1080 gives 1080.
    return p.bottomLimit > 0 ? std::min(p.screenHeight, p.bottomLimit) : p.screenHeight;
}

int CeilingOf(const PanelPlacement& p)
{
    // Without a top limit the screen's own top remains: max(1080, 0) is 1080 on a screen that
    // begins at 1080.
    return std::max(p.screenTop, p.topLimit);
}

// The one rule of every panel beside the bar, placed or grown: one raised above the ceiling (the
// main window's title bar: its lock, minimise and close buttons stay uncovered) comes down to it,
// its height kept, even when it then passes the floor; the screen's bottom edge is kept over both.
int UnderTheCeiling(int top, int height, const PanelPlacement& p)
{
    top = std::max(top, CeilingOf(p));
    // With a ceiling of 30, a screen from 0 to 1080 and a height of 1060, top 30 would end at
    // 1090, so the panel moves up to 20 and overlaps the title bar by 10. A panel taller than the
    // screen starts at the screen's top.
    if (top + height > p.screenHeight)
        top = std::max(p.screenTop, p.screenHeight - height);
    return top;
}

}  // namespace

RECT PlacePanel(const PanelPlacement& p, bool variantA)
{
    // Used only without barLeft. A main window of 1600 on a screen of 1920 leaves 160 on each
    // side, so its right edge is at 1760. A wider main window keeps the whole negative difference,
    // and screenWidth - d is then simply mainWidth.
    int d = p.screenWidth - p.mainWidth;
    if (d > 0)
        d /= 2;
    const int floor = FloorOf(p);
    const int ceiling = CeilingOf(p);
    RECT r{};
    r.left = p.barLeft ? *p.barLeft - p.panelWidth : p.screenWidth - d - p.barWidth - p.panelWidth;
    r.right = r.left + p.panelWidth;
    r.top = p.buttonTop;
    r.bottom = r.top + p.panelHeight;
    // A panel that ends above the floor keeps the button's top and its own height; the rest is for
    // one that would pass it.
    if (r.bottom > floor) {
        if (variantA) {
            // The panel becomes 40 taller unless the screen's top cuts it: floor 1040 and height
            // 300 give top 690 and bottom 1030.
            r.top = std::max(p.screenTop, floor - p.panelHeight - 50);
            r.bottom = floor - 10;
        } else {
            // Centred up and down in the room between the title bar and the bottom tool bar.
            r.top = std::max(ceiling, ceiling + (floor - ceiling - p.panelHeight) / 2);
            // Ceiling 30, floor 1030 and height 600 give a top of 30 + 400 / 2 = 230. A panel
            // taller than that room makes the half negative, and the max holds it at the ceiling.
            r.bottom = r.top + p.panelHeight;
        }
        // Measured from the rectangle, because variant A may have changed it from panelHeight.
        const int height = r.bottom - r.top;
        r.top = UnderTheCeiling(r.top, height, p);
        r.bottom = r.top + height;
    }
    return r;
}

int GrownPanelTop(const PanelPlacement& p)
{
    // The panel moves only as far as needed: top 500 with height 700 and floor 1040 goes to 340,
    // while height 400 stays at 500.
    int top = p.buttonTop;
    if (top + p.panelHeight > FloorOf(p))
        top = FloorOf(p) - p.panelHeight;
    return UnderTheCeiling(top, p.panelHeight, p);
}

void CRightToolBmp::LoadControls()
{
    const std::string& path = SkinFilePath();
    CreateSkinButton("TreeList", "MainButtons", path, &m_btnTreeList, IDC_RIGHT_TREELIST);
    CreateSkinButton("PTZControl", "MainButtons", path, &m_btnPtz, IDC_RIGHT_PTZ);
    CreateSkinButton("ScreenDV", "MainButtons", path, &m_btnScreenDv, IDC_RIGHT_SCREENDV);
    CreateSkinButton("ElecMap", "MainButtons", path, &m_btnElecMap, IDC_RIGHT_ELECMAP);
    CreateSkinButton("ColorAdjust", "MainButtons", path, &m_btnColor, IDC_RIGHT_COLOR);
    CreateSkinButton("FullScreen", "MainButtons", path, &m_btnFullScreen, IDC_RIGHT_FULLSCREEN);
    CreateSkinButton("MatrixProjConfig", "MainButtons", path, &m_btnMatrixProj, IDC_RIGHT_MATRIXPROJ);
}

CxSkinButton* CRightToolBmp::Buttons(int index)
{
    // ShowButtons walks this table by index and dereferences the result, so its loop bound and the
    // 7 below must match the number of entries.
    CxSkinButton* all[] = {&m_btnTreeList, &m_btnPtz,        &m_btnScreenDv,  &m_btnElecMap,
                           &m_btnColor,    &m_btnFullScreen, &m_btnMatrixProj};
    return index >= 0 && index < 7 ? all[index] : nullptr;
}

void CRightToolBmp::ShowButtons(bool show)
{
    for (int i = 0; i < 7; ++i)
        if (Buttons(i)->GetSafeHwnd())
            Buttons(i)->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

CRightToolDlg::CRightToolDlg(IBarHost& host, const ClientContext& context) : CToolBarBase(IDD, 40, 200, host, context)
{
}

void CRightToolDlg::LoadLayoutMenu()
{
    // The menu is built once; a second call would append every item again.
    if (m_menuLayout.GetSafeHmenu() != 0)
        return;
    m_menuLayout.CreateMenu();
    CMenu popup;
    popup.CreatePopupMenu();
    for (const LayoutItem& item : kLayouts)
        popup.AppendMenu(MF_STRING, item.id, item.text);
    popup.AppendMenu(MF_STRING, ID_SCREEN_FULL, "FullScreen");
    popup.AppendMenu(MF_SEPARATOR);
    // A placeholder that BuildLayoutMenu turns into the scale popup. It must stay the last item,
    // since WindowProc greys everything before the last position.
    popup.AppendMenu(MF_STRING, ID_WINDOW_SCALE, "Window Scale");
    // Detach hands the handle to the parent menu; otherwise the local CMenu would destroy the
    // popup on leaving this function.
    m_menuLayout.AppendMenu(MF_POPUP, popup.Detach(), "ScreenDivision");
}

void CRightToolDlg::BuildLayoutMenu()
{
    CMenu& popup = LayoutMenu();
    qel::bars::TranslateMenuItems(popup, context_);
    const int m = context_.Config().MaxWindows();
    const struct {
        int below;
        UINT id;
    } limits[] = {{36, 32780}, {25, 32779}, {20, 32778}, {16, 32777}, {13, 32776},
                  {9, 32775},  {8, 32774},  {6, 32773},  {4, 32772}};
    // Removes the layouts with more windows than the client allows: a maximum of 16 drops 36, 25
    // and 20 and keeps 16. The single-window layout is not in the table, so it remains for any
    // maximum.
    for (const auto& limit : limits)
        if (m < limit.below)
            popup.RemoveMenu(limit.id, MF_BYCOMMAND);
    m_menuScale.CreatePopupMenu();
    m_menuScale.AppendMenu(MF_STRING, ID_SCALE_FILL, "100%");
    m_menuScale.AppendMenu(MF_STRING, ID_SCALE_4_3, "4:3");
    m_menuScale.AppendMenu(MF_STRING, ID_SCALE_16_9, "16:9");
    // The item keeps its place but becomes a submenu. m_menuScale still refers to that submenu,
    // which is how the check marks are set later.
    popup.ModifyMenu(ID_WINDOW_SCALE, MF_BYCOMMAND | MF_POPUP, m_menuScale.GetSafeHmenu(),
                     context_.Tr("Window Scale").c_str());
}

BOOL CRightToolDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    LoadLayoutMenu();
    BuildLayoutMenu();
    const std::string folder = context_.InterfacePath();
    m_skinFull.Init(this, folder + "\\right_config.ini", folder, context_.RootPath(), 0);
    m_skinNormal.Init(this, folder + "\\right1_config.ini", folder, context_.RootPath(), 0);
    m_nFullScreen = 0;
    ApplyModeShape(m_skinNormal, false);
    MoveWindow(0, 0, m_nWidth, m_nHeight);
    const std::string path = m_skinNormal.SkinFilePath();
    m_rcFullScreen = qel::bars::ReadSkinRect(path, "MainButtons", "FullScreen_Position");
    m_ptStretch = qel::bars::ReadSkinPoint(path, "ExpandPoint", "ExpandPoint_Pos");
    m_skinNormal.SetStretchCorner(m_ptStretch.x, m_ptStretch.y);
    // Both skins have their buttons on this one dialog, and the bar starts in normal mode, so the
    // full-screen set has to be hidden.
    m_skinFull.ShowButtons(false);
    UpdateCommandUI();
    return TRUE;
}

void CRightToolDlg::SetFullScreenMode(int flag)
{
    if (flag == m_nFullScreen)
        return;
    m_nFullScreen = flag;
    ApplyModeShape(flag == 1 ? m_skinFull : m_skinNormal, flag == 1);
    RECT r{};
    GetWindowRect(&r);
    // GetWindowRect gives screen coordinates, but MoveWindow on a child expects the parent's
    // client coordinates. The top left corner stays put and only the size changes.
    if (CWnd* parent = GetParent())
        parent->ScreenToClient(&r);
    MoveWindow(r.left, r.top, m_nWidth, m_nHeight);
    m_skinFull.ShowButtons(flag == 1);
    m_skinNormal.ShowButtons(flag != 1);
    Invalidate();
}

void CRightToolDlg::SetFullScreenState(int flag)
{
    // Updates the check and the tips without switching skins, which is SetFullScreenMode's work.
    // Both skins get the tip so that it is right whichever is shown.
    LayoutMenu().CheckMenuItem(ID_SCREEN_FULL, MF_BYCOMMAND | (flag ? MF_CHECKED : MF_UNCHECKED));
    const std::string tip = context_.Tr(flag ? "ExitFullScreen" : "FullScreen");
    m_skinFull.m_btnFullScreen.SetToolTipText(tip);
    m_skinNormal.m_btnFullScreen.SetToolTipText(tip);
}

void CRightToolDlg::CheckLayoutItem(UINT command)
{
    LayoutMenu().CheckMenuRadioItem(ID_LAYOUT_1, ID_LAYOUT_36, command, MF_BYCOMMAND);
}

void CRightToolDlg::UpdateCommandUI()
{
    const BOOL online = host_.IsOnline() ? TRUE : FALSE;
    // The layout and full-screen buttons are left out, so they stay usable offline. EnableWindow
    // is called only on a difference, which spares needless changes when this runs repeatedly.
    for (CRightToolBmp* skin : {&m_skinFull, &m_skinNormal}) {
        for (CxSkinButton* b :
             {&skin->m_btnTreeList, &skin->m_btnPtz, &skin->m_btnElecMap, &skin->m_btnColor, &skin->m_btnMatrixProj})
            if (b->GetSafeHwnd() && b->IsWindowEnabled() != online)
                b->EnableWindow(online);
    }
}

void CRightToolDlg::PlaceFullScreenButton(bool maximized, int mainClientHeight, int titleBarHeight)
{
    CxSkinButton& b = m_skinNormal.m_btnFullScreen;
    if (b.GetSafeHwnd() == 0)
        return;
    const RECT& r = m_rcFullScreen;
    int y = r.top;
    // Moves the button down by the height the bar lacks: skin top 500, client height 1000, bar 800
    // and title bar 30 give 670. A negative difference leaves it at the skin's position.
    if (maximized)
        y = std::max<int>(r.top, r.top + mainClientHeight - m_nHeight - titleBarHeight);
    b.MoveWindow(r.left, y, r.right - r.left, r.bottom - r.top);
}

bool CRightToolDlg::ProjectRunsOnline()
{
    return layoutmenurules::ProjectRunsOnline(host_.IsOnline(), context_.MonitorRun().RunningItem().state);
}

void CRightToolDlg::OnLayoutChoice(UINT command)
{
    const std::string refusal =
        layoutmenurules::CheckLayoutChoice(host_.IsOnline(), context_.MonitorRun().RunningItem().state);
    if (!refusal.empty()) {
        // The text is only stored here, for RefusalText(). Returning now leaves both the grid and
        // the menu's check on the former layout.
        refusal_ = context_.Tr(refusal);
        return;
    }
    host_.SetSplit(WindowsOfLayoutItem(command));
    CheckLayoutItem(command);
}

void CRightToolDlg::OnScaleChoice(UINT command)
{
    for (UINT id : {ID_SCALE_FILL, ID_SCALE_4_3, ID_SCALE_16_9})
        m_menuScale.CheckMenuItem(id, MF_BYCOMMAND | (id == command ? MF_CHECKED : MF_UNCHECKED));
    m_menuScale.CheckMenuItem(command, MF_BYCOMMAND | MF_CHECKED);
    // The host is given the command id, not a ratio; PopLayoutMenu later reads the resulting scale
    // back through WindowScale().
    host_.SetWindowScale(command);
}

void CRightToolDlg::PopLayoutMenu()
{
    UINT check = 0;
    switch (layoutmenurules::CheckedScale(host_.WindowScale())) {
        case layoutmenurules::Scale::Fill:
            check = ID_SCALE_FILL;
            break;
        case layoutmenurules::Scale::FourThree:
            check = ID_SCALE_4_3;
            break;
        case layoutmenurules::Scale::SixteenNine:
            check = ID_SCALE_16_9;
            break;
        case layoutmenurules::Scale::None:
            break;
    }
    // A scale that matches no item leaves check at 0, and the marks are then not touched.
    if (check != 0)
        for (UINT id : {ID_SCALE_FILL, ID_SCALE_4_3, ID_SCALE_16_9})
            m_menuScale.CheckMenuItem(id, MF_BYCOMMAND | (id == check ? MF_CHECKED : MF_UNCHECKED));
    POINT cursor{};
    GetCursorPos(&cursor);
    // This window owns the menu, so it receives WM_INITMENUPOPUP before the menu shows and the
    // choice as WM_COMMAND.
    LayoutMenu().TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, this);
}

BOOL CRightToolDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // The id ranges are handled before the switch, so a layout or scale id needs no case of its
    // own.
    if (id >= ID_LAYOUT_1 && id <= ID_LAYOUT_36) {
        OnLayoutChoice(id);
        return TRUE;
    }
    if (id >= 34700 && id <= 34710) {
        OnScaleChoice(id);
        return TRUE;
    }
    switch (id) {
        case IDC_RIGHT_SCREENDV:
            PopLayoutMenu();
            return TRUE;
        case IDC_RIGHT_FULLSCREEN:
        case ID_SCREEN_FULL:
            host_.ToggleFullScreen();
            return TRUE;
        case IDC_RIGHT_TREELIST:
            m_nDeviceTreeFirst = 0;
            host_.OpenFeatureWindow(id);
            return TRUE;
        case IDC_RIGHT_PTZ:
            m_nPtzFirst = 0;
            host_.OpenFeatureWindow(id);
            return TRUE;
        case IDC_RIGHT_ELECMAP:
        case IDC_RIGHT_COLOR:
        case IDC_RIGHT_MATRIXPROJ:
            host_.OpenFeatureWindow(id);
            return TRUE;
        default:
            return CToolBarBase::OnCommand(wParam, lParam);
    }
}

LRESULT CRightToolDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITMENUPOPUP && static_cast<HMENU>(wParam) == LayoutMenu().GetSafeHmenu()) {
        CMenu& popup = LayoutMenu();
        const UINT state = ProjectRunsOnline() ? MF_GRAYED : MF_ENABLED;
        // Greys by position up to the item before last, so the scale submenu stays available while
        // a project runs online. The enabled state is written too, which undoes the greying at a
        // later opening.
        for (int i = 0; i + 1 < popup.GetMenuItemCount(); ++i)
            popup.EnableMenuItem(static_cast<UINT>(i), MF_BYPOSITION | state);
        return 0;
    }
    if (message == WM_RIGHT_TOOL_TREE_POPUP) {
        // The message number itself serves as the feature id, unlike the buttons, which pass their
        // command id.
        host_.OpenFeatureWindow(WM_RIGHT_TOOL_TREE_POPUP);
        return 0;
    }
    return CToolBarBase::WindowProc(message, wParam, lParam);
}

void CRightToolDlg::OnPaint()
{
    // Constructing the CPaintDC validates the update region; without it Windows would keep sending
    // WM_PAINT.
    CPaintDC dc(this);
    (m_nFullScreen == 1 ? m_skinFull : m_skinNormal).DrawBackground(&dc);
}
