/*
 * Builds the main window's bar panels and joins them to the one bar host of the process. The make
 * functions come first and give null where the skin file is missing; InstallBars then fills the
 * host and the main window's hooks with closures that look the bars up again at each call. Feature
 * windows reach the bars through a map of openers, which the host is told about only while it
 * holds an entry. The functions near the end measure the bars as they stand on screen, and the two
 * panel functions hand those measures to PlacePanel or GrownPanelTop.
 */
#include "client/mainwnd/mainwndbars.h"

#include <filesystem>
#include <map>

#include "client/bars/bottomtoolbar.h"
#include "client/bars/lockdlg.h"
#include "client/bars/righttoolbar.h"
#include "client/bars/titlebar.h"
#include "client/config/confighandler.h"
#include "client/infobox/systeminfodlg.h"
#include "client/services/mainwndsinks.h"
#include "client/shell/inforecords.h"
#include "client/shell/uihelpers.h"
#include "client/skin/barskin.h"
#include "platform/ui/sysinfo.h"
#include "platform/ui/uithreadcheck.h"
#include "platform/win/filepath.h"
#include "ui/toolkit/windowcodes.h"

namespace {

// The information box as a receiver of the main window's information lines: alarm records
// scroll as alarm lines, system texts (type 100) as information lines; each line keeps its
// record's id.
class CInfoBoxSink : public IInfoLineSink {
public:
    void SetBox(CSystemInfoDlg* box) { box_ = box; }
    void AddInfoRecord(INFO_RECORD* record, const std::string& text) override
    {
        // Lines that arrive before SetBox has been called are dropped, not kept for later.
        if (box_ == nullptr || record == nullptr)
            return;
        if (record->type != 100)
            box_->AddAlarmText(record->id, text);
        else
            box_->AddInfoText(record->id, text);
    }

private:
    CSystemInfoDlg* box_ = nullptr;
};

// A function-local static, so the pointer InstallBars hands to setInfoBox stays valid for the rest
// of the process.
CInfoBoxSink& InfoBoxSink()
{
    static CInfoBoxSink sink;
    return sink;
}

// Null in three cases: no panel, a panel of another type (the empty frame used where a set has no
// such bar), and a bar whose window does not exist. Callers need no further check before they use
// the result.
template <typename Bar>
Bar* BarOf(CDialog* panel)
{
    auto* bar = dynamic_cast<Bar*>(panel);
    return bar != nullptr && bar->GetSafeHwnd() != 0 ? bar : nullptr;
}

}  // namespace

CClientBarHost& ClientBarHost()
{
    static CClientBarHost host;
    return host;
}

namespace {

// An empty interface path answers false before a file path is built from it, so no bar is made
// while no interface set is chosen.
bool HasSkin(const ClientContext& context, const char* fileName)
{
    return !context.InterfacePath().empty() &&
           std::filesystem::exists(qel::ResolvePath(qel::bars::SkinFilePath(context, fileName)));
}

}  // namespace

std::unique_ptr<CDialog> MakeTitleBar(const ClientContext& context)
{
    if (!HasSkin(context, "TitleBar_config.ini"))
        return nullptr;
    return std::make_unique<CTitleBarDlg>(ClientBarHost(), context);
}

std::unique_ptr<CDialog> MakeLeftBar(const ClientContext& context)
{
    if (!HasSkin(context, "LeftBar_config.ini"))
        return nullptr;
    return std::make_unique<CLeftBarDlg>(context);
}

std::unique_ptr<CDialog> MakeRightToolBar(const ClientContext& context)
{
    if (!HasSkin(context, "right1_config.ini"))
        return nullptr;
    return std::make_unique<CRightToolDlg>(ClientBarHost(), context);
}

std::unique_ptr<CDialog> MakeBottomToolBar(const ClientContext& context)
{
    if (!HasSkin(context, "bottom1_config.ini"))
        return nullptr;
    return std::make_unique<CBottomToolDlg>(ClientBarHost(), context);
}

// The context, password and hooks pointers are dereferenced unchecked and must be set. The
// MainWindowBars struct itself may go once this returns: the closures copy the pointers they need,
// but the context and the panels behind them must live as long as the hooks.
void InstallBars(const MainWindowBars& main)
{
    CClientBarHost& host = ClientBarHost();
    const ClientContext& context = *main.context;
    CWnd* window = main.window;
    host.SetMainWindow(window);
    // An empty password leaves the host's digest as it was. Otherwise the host must take the text
    // before WipeText clears the caller's string.
    if (!main.password->empty()) {
        host.SetLoginPassword(*main.password);
        WipeText(*main.password);
    }
    host.toggleFullScreen = main.toggleFullScreen;
    // Answers 0 when the context has no configuration handler; otherwise the handler's own result
    // is passed through.
    host.changePassword = [&context](const std::string& oldPassword, const std::string& newPassword) {
        CConfigHandler* handler = context.ConfigHandler();
        return handler != nullptr ? handler->ChangePassword(oldPassword, newPassword) : 0;
    };
    MainWindowHooks& hooks = *main.hooks;
    hooks.keyboardLockRequest = [] { return ClientBarHost().KeyboardLock().lockRequest; };
    // The digest is fetched from the host when the lock screen opens, not when the hook is set, so
    // a password set in the meantime counts. DoModal returns only when the dialog has ended.
    hooks.runLockScreen = [&context, window](const std::string& title) {
        CLockDlg dlg(ClientBarHost(), ClientBarHost().LoginPassword(), Translator(context), window);
        dlg.SetFrameTitle(title);
        dlg.DoModal();
    };
    hooks.setBarsFullScreen = [rightTool = main.rightTool, bottomTool = main.bottomTool](bool fullScreen) {
        if (auto* right = BarOf<CRightToolDlg>(rightTool)) {
            right->SetFullScreenMode(fullScreen ? 1 : 0);
            right->SetFullScreenState(fullScreen ? 1 : 0);
        }
        if (auto* bottom = BarOf<CBottomToolDlg>(bottomTool))
            bottom->SetFullScreenMode(fullScreen ? 1 : 0);
    };
    // The order matters for the sizes passed along: the right bar needs the title bar's height and
    // the bottom bar the right bar's width. A missing bar counts as 0, so the others are still
    // placed.
    hooks.placeBarControls = [titleBar = main.titleBar, rightTool = main.rightTool, bottomTool = main.bottomTool](
                                 bool maximised, int clientWidth, int clientHeight) {
        auto* title = BarOf<CTitleBarDlg>(titleBar);
        auto* right = BarOf<CRightToolDlg>(rightTool);
        auto* bottom = BarOf<CBottomToolDlg>(bottomTool);
        if (title)
            title->PlaceButtons(maximised, clientWidth);
        if (right)
            right->PlaceFullScreenButton(maximised, clientHeight, title ? title->m_nHeight : 0);
        if (bottom)
            bottom->PlaceForMainWindow(maximised, clientWidth, right ? right->m_nWidth : 0);
    };
    if (auto* bottom = BarOf<CBottomToolDlg>(main.bottomTool)) {
        if (CSystemInfoDlg* box = bottom->InfoBox()) {
            // The box asks by record id at the time of the query, so the answer follows the
            // records as they are then.
            box->SetRecordQuery([&context](int id) { return context.InfoRecords().Find(id) != nullptr; });
            InfoBoxSink().SetBox(box);
            // Called only when the bottom bar has an information box; setInfoBox must hold a
            // function in that case.
            main.setInfoBox(&InfoBoxSink());
        }
    }
}

namespace {

// The feature windows the bars open, by command: each window registers its opener when it is
// made (the device tree's column, the picture query, the PTZ panel, ...).
std::map<UINT, std::function<void()>>& FeatureWindows()
{
    static std::map<UINT, std::function<void()>> openers;
    return openers;
}

void OpenFeatureWindow(UINT command)
{
    QEL_ASSERT_UI_THREAD();
    auto& openers = FeatureWindows();
    const auto it = openers.find(command);
    if (it == openers.end() || !it->second)
        return;
    // A copy: the opener may register or forget openers while it runs.
    const std::function<void()> opener = it->second;
    opener();
}

}  // namespace

// Registering a command again replaces its opener. Once the last one is erased the host's callback
// becomes empty too, so the host can tell that there is nothing to open.
void RegisterFeatureWindow(UINT command, std::function<void()> opener)
{
    auto& openers = FeatureWindows();
    if (opener)
        openers[command] = std::move(opener);
    else
        openers.erase(command);
    ClientBarHost().openFeatureWindow = openers.empty() ? nullptr : std::function<void(UINT)>(OpenFeatureWindow);
}

void SetDeviceTreeToggle(std::function<void()> toggle)
{
    // The main window's request to make the tree finds it made (WM_RIGHT_TOOL_TREE_POPUP has no
    // opener): only the button toggles it.
    RegisterFeatureWindow(IDC_RIGHT_TREELIST, std::move(toggle));
}

void CheckLayoutMenuItem(CDialog* rightTool, UINT item)
{
    if (auto* right = BarOf<CRightToolDlg>(rightTool))
        right->CheckLayoutItem(item);
}

// Matches by control id, so the button's position on the bar does not matter; positions without a
// button or without a window are skipped. On false the rectangle is left untouched, which
// PanelBesideRightToolBar relies on.
bool RightToolButtonRect(CDialog* rightTool, UINT command, RECT* screenRect)
{
    auto* right = BarOf<CRightToolDlg>(rightTool);
    if (right == nullptr)
        return false;
    for (int i = 0; i < 7; ++i) {
        CxSkinButton* button = right->m_skinNormal.Buttons(i);
        if (button != nullptr && button->GetSafeHwnd() != 0 && static_cast<UINT>(button->GetDlgCtrlID()) == command) {
            button->GetWindowRect(screenRect);
            return true;
        }
    }
    return false;
}

int BottomToolBarTop(CDialog* bottomTool)
{
    if (bottomTool == nullptr || bottomTool->GetSafeHwnd() == 0 || !bottomTool->IsWindowVisible())
        return 0;
    RECT bar{};
    bottomTool->GetWindowRect(&bar);
    // A bar from y 676 to 740 gives 676; one with no height gives 0, the same answer as a hidden
    // bar.
    return bar.bottom > bar.top ? bar.top : 0;
}

int TitleBarBottom(CDialog* titleBar)
{
    if (titleBar == nullptr || titleBar->GetSafeHwnd() == 0 || !titleBar->IsWindowVisible())
        return 0;
    RECT bar{};
    titleBar->GetWindowRect(&bar);
    return bar.bottom > bar.top ? bar.bottom : 0;
}

namespace {

// The screen and the bars' limits of the panels beside the right tool bar, the main window as it
// stands now.
PanelPlacement PanelRoomOf(CWnd& main, CDialog* titleBar, CDialog* bottomTool)
{
    // Starts as the primary screen, so the rectangle holds usable values even if the monitor query
    // does not fill it.
    RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    GetWindowMonitorRect(main.GetSafeHwnd(), &screen);
    PanelPlacement p;
    // These are edges in screen coordinates, not extents: a monitor spanning x 1920 to 3840 gives
    // 3840 here, on the same scale as the bar's left edge.
    p.screenWidth = screen.right;
    p.screenHeight = screen.bottom;
    p.screenTop = screen.top;
    p.bottomLimit = BottomToolBarTop(bottomTool);
    p.topLimit = TitleBarBottom(titleBar);
    return p;
}

}  // namespace

bool PanelBesideRightToolBar(CWnd& main, CDialog* titleBar, CDialog* rightTool, CDialog* bottomTool, UINT command,
                             SIZE panel, bool variantA, RECT* screenRect)
{
    if (rightTool == nullptr || rightTool->GetSafeHwnd() == 0 || screenRect == nullptr)
        return false;
    RECT bar{};
    RECT frame{};
    rightTool->GetWindowRect(&bar);
    main.GetWindowRect(&frame);
    // Begins as the whole bar, and the result of the lookup is ignored on purpose: with no button
    // for the command the panel lines up with the bar's top.
    RECT button = bar;
    RightToolButtonRect(rightTool, command, &button);
    PanelPlacement p = PanelRoomOf(main, titleBar, bottomTool);
    p.mainWidth = frame.right - frame.left;
    p.barWidth = bar.right - bar.left;
    p.barLeft = bar.left;
    p.panelWidth = panel.cx;
    p.panelHeight = panel.cy;
    p.buttonTop = button.top;
    *screenRect = PlacePanel(p, variantA);
    return true;
}

// Reuses the placement with the panel's present top in place of a button's top. The bar and panel
// widths stay at their defaults, as only the vertical position is asked for.
int GrownPanelTopBesideRightToolBar(CWnd& main, CDialog* titleBar, CDialog* bottomTool, int top, int height)
{
    PanelPlacement p = PanelRoomOf(main, titleBar, bottomTool);
    p.buttonTop = top;
    p.panelHeight = height;
    return GrownPanelTop(p);
}

bool DeviceTreeButtonRect(CDialog* rightTool, RECT* screenRect)
{
    auto* right = BarOf<CRightToolDlg>(rightTool);
    // The Tree button is reached as a member, so unlike RightToolButtonRect no command id is
    // needed.
    if (right == nullptr || right->m_skinNormal.m_btnTreeList.GetSafeHwnd() == 0)
        return false;
    right->m_skinNormal.m_btnTreeList.GetWindowRect(screenRect);
    return true;
}
