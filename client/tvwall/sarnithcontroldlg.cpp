/*
 * Lays out a controller tree beside a browser view and drives both from the tree's selection.
 * Loading reads an organisation into view_, and tree items carry its nodes as item data, so
 * navigation, menus and switching go from item to node to the node's "ip" text. Tree notifications
 * enter through OnNotify and end in a navigation or a popup menu. PowerAllScreens takes its target
 * from the selection, so a right click selects before it offers the menu. OnInitDialog sets
 * browser_ and view_ before it selects, because the selection handler needs both.
 */
#include "client/tvwall/sarnithcontroldlg.h"

#include "base/log/clogger.h"
#include "client/monitor/monitorpageservices.h"
#include "client/shell/clientconfig.h"
#include "client/shell/logicmodules.h"
#include "client/tvwall/snscreencontroller.h"
#include "logic/core/logicmdl.h"
#include "platform/ui/cmenu.h"
#include "platform/ui/dialogtemplates.h"
#include "platform/ui/hosts.h"
#include "platform/ui/sysinfo.h"
#include "platform/ui/treecolors.h"
#include "platform/win/programfolder.h"
#include "ui/toolkit/skincommon.h"

namespace {

constexpr unsigned kControllerTreeFlags = 0x100005;  // departments, devices of type "7", channels
constexpr int kControllerImage = 19;
constexpr int kDeviceImage = 1;

}  // namespace

CSarnithControlDlg::CSarnithControlDlg(CWnd* parent, Services services)
    : CPopDlgFrame(Translator(services.context)("Sarnith Controller"), IDD_SARNITH_CONTROL, parent, kFrameCloseButton,
                   false),
      monitorpages::Texts(services.context),
      services_(std::move(services))
{
    RegisterTemplate();
    if (services_.blankPage.empty())
        services_.blankPage = qel::ProgramFolder() + "Black.htm";
    // Both defaults are filled only when the caller left them unset, so PowerAllScreens can call
    // switchScreens without checking for an empty function.
    if (!services_.switchScreens)
        services_.switchScreens = [](const std::string& ip, int on) { return SwitchAllScreens(ip, on); };
}

CSarnithControlDlg::~CSarnithControlDlg()
{
    // The window goes while tree_, snapshot_ and the browser view still exist; left to the base
    // destructor, it would go after the members its messages use.
    if (m_hWnd != 0)
        DestroyWindow();
}

void CSarnithControlDlg::RegisterTemplate()
{
    RegisterDialogTemplateOnce(IDD_SARNITH_CONTROL, 500, 320, WS_POPUP | DS_SETFONT,
                               {
                                   // Wide enough for a controller's whole name under its department.
                                   {"SysTreeView32", "", IDC_SARNITH_TREE, 6, 20, 150, 290,
                                    WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASLINES | TVS_LINESATROOT |
                                        TVS_HASBUTTONS | TVS_SHOWSELALWAYS},
                               });
}

void CSarnithControlDlg::DoDataExchange(CDataExchange* dx)
{
    CPopDlgFrame::DoDataExchange(dx);
    DDX_Control(dx, IDC_SARNITH_TREE, tree_);
}

BOOL CSarnithControlDlg::OnInitDialog()
{
    CPopDlgFrame::OnInitDialog();
    if (services_.context != nullptr)
        services_.context->TranslateDialog(this);
    // Over the work area of the nearest monitor: the tree at the left, the page beside it.
    RECT work{0, 0, 1024, 768};
    std::vector<qel::ui::MonitorInfo> monitors = qel::ui::Hosts::Screens().Monitors();
    const int nearest = qel::ui::Hosts::Screens().NearestMonitor(GetSafeHwnd());
    if (nearest >= 0 && nearest < static_cast<int>(monitors.size()))
        work = monitors[static_cast<size_t>(nearest)].work;
    const int width = work.right - work.left;
    const int height = work.bottom - work.top;
    RECT treeRect{};
    tree_.GetWindowRect(&treeRect);
    const int treeWidth = treeRect.right - treeRect.left;
    tree_.MoveWindow(RECT{10, 30, 10 + treeWidth, 30 + height - 50});
    // The tree width cancels out of the right edge, which stays 12 short of the window's width. In
    // a 1024 x 768 area with a tree 240 wide, the tree spans x 10 to 250 and the page 258 to 1012,
    // and both run from y 30 to 748.
    const RECT browserRect{treeWidth + 18, 30, treeWidth + 18 + width - treeWidth - 30, 30 + height - 50};
    // A browser passed in stays the caller's and must outlive the window; ownBrowser_ then stays
    // null, which also turns off the right-click filter in PreTranslateMessage.
    if (services_.browser != nullptr) {
        browser_ = services_.browser;
    } else {
        ownBrowser_ = std::make_unique<CBrowserView>();
        ownBrowser_->Create(WS_VISIBLE, browserRect, this, IDC_SARNITH_BROWSER);
        browser_ = ownBrowser_.get();
    }
    MoveWindow(work);
    if (services_.context != nullptr) {
        const CClientSkin& skin = services_.context->Config().Skin();
        SetTreeTextColor(tree_, skin.m_FontColor);
        SetTreeBkColor(tree_, skin.m_DialogCtrlBkColor);
    }
    scrollFrame_.Wrap(&tree_, qel::toolkit::SharedScrollbarImage());
    LoadControllerTree();
    // The blank page goes first so that the selection below can replace it; the other way round it
    // would cover the first controller's page.
    ShowBlankPage();
    // The first controller in depth-first order from the root's first child is selected; without
    // one nothing is.
    tree_.SelectItem(nullptr);
    std::vector<HTREEITEM> pending;
    if (HTREEITEM root = tree_.GetRootItem())
        if (HTREEITEM first = tree_.GetChildItem(root))
            pending.push_back(first);
    // pending is a stack: the sibling is pushed before the child, so an item's children are
    // visited before its next sibling. The root's own siblings are not searched.
    while (!pending.empty()) {
        HTREEITEM item = pending.back();
        pending.pop_back();
        if (HTREEITEM next = tree_.GetNextSiblingItem(item))
            pending.push_back(next);
        if (IsController(NodeOf(item))) {
            tree_.SelectItem(item);
            tree_.EnsureVisible(item);
            tree_.SelectItem(item);
            break;
        }
        if (HTREEITEM child = tree_.GetChildItem(item))
            pending.push_back(child);
    }
    return TRUE;
}

const IOrganizationView* CSarnithControlDlg::View()
{
    if (services_.organization)
        return services_.organization();
    // The store is looked up at each load, so the next load picks up a change of the current logic
    // module; without a context or module the snapshot gets a null store.
    CLogicMdl* logic = services_.context != nullptr ? services_.context->LogicModules().GetCurrentLogicMdl() : nullptr;
    snapshot_.SetStore(logic != nullptr ? logic->GetDataCenter() : nullptr);
    snapshot_.Reload();
    return &snapshot_;
}

IOrganizationView::Node CSarnithControlDlg::NodeOf(HTREEITEM item)
{
    return item != nullptr ? reinterpret_cast<IOrganizationView::Node>(tree_.GetItemData(item)) : nullptr;
}

bool CSarnithControlDlg::IsController(IOrganizationView::Node node)
{
    // A device counts whatever its type text, because kControllerTreeFlags has already kept other
    // devices out of the tree.
    return node != nullptr && view_ != nullptr && view_->Type(node) == IOrganizationView::kDevice;
}

void CSarnithControlDlg::ClearTree()
{
    tree_.Clear();
}

void CSarnithControlDlg::LoadControllerTree()
{
    // Items hold node pointers of the previous view, so they go before View() reloads the snapshot
    // behind them.
    tree_.Clear();
    view_ = View();
    tree_.SetView(view_);
    tree_.m_sink = this;
    tree_.LoadTree(kControllerTreeFlags, false, false);
    if (HTREEITEM root = tree_.GetRootItem())
        tree_.Expand(root, TVE_EXPAND);
}

void CSarnithControlDlg::ShowBlankPage()
{
    if (browser_ != nullptr)
        browser_->Navigate(services_.blankPage);
}

void CSarnithControlDlg::OnTreeSelChanged()
{
    HTREEITEM item = tree_.GetSelectedItem();
    if (item == nullptr || item == tree_.GetRootItem() || browser_ == nullptr)
        return;
    IOrganizationView::Node node = NodeOf(item);
    if (!IsController(node))
        return;
    ScreenControllerAddress address;
    if (ParseScreenControllerAddress(view_->Ip(node), &address))
        browser_->Navigate(address.url);
}

std::vector<std::pair<UINT, std::string>> CSarnithControlDlg::MenuFor(HTREEITEM item)
{
    if (item == nullptr || item == tree_.GetRootItem() || !IsController(NodeOf(item)))
        return {};
    return {{ID_SARNITH_OPEN_SCREENS, Translate()("Open the screen")},
            {ID_SARNITH_CLOSE_SCREENS, Translate()("Close the screen")}};
}

void CSarnithControlDlg::OnTreeRClick(POINT clientPoint)
{
    UINT flags = 0;
    HTREEITEM item = tree_.HitTest(clientPoint, &flags);
    // Only a hit on the icon or the text counts; the expand button, the indentation and the empty
    // area clear the selection, so MenuFor gives nothing to track.
    if (item != nullptr && (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL)) != 0)
        tree_.SelectItem(item);
    else {
        item = nullptr;
        tree_.SelectItem(nullptr);
    }
    const auto entries = MenuFor(item);
    if (entries.empty())
        return;
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    for (const auto& [command, text] : entries)
        menu.AppendMenu(MF_STRING, command, text.c_str());
    POINT at = clientPoint;
    tree_.ClientToScreen(&at);
    // TPM_RETURNCMD hands the choice back instead of sending WM_COMMAND, so a choice switches here
    // and not in OnCommand as well. A dismissed menu gives 0, which matches neither command.
    const UINT chosen = static_cast<UINT>(menu.TrackPopupMenu(TPM_RIGHTBUTTON | TPM_RETURNCMD, at.x, at.y, this));
    if (chosen == ID_SARNITH_OPEN_SCREENS)
        PowerAllScreens(1);
    else if (chosen == ID_SARNITH_CLOSE_SCREENS)
        PowerAllScreens(0);
}

void CSarnithControlDlg::PowerAllScreens(int on)
{
    if (!scrollFrame_.IsWindowVisible())
        return;
    HTREEITEM item = tree_.GetSelectedItem();
    IOrganizationView::Node node = NodeOf(item);
    if (node == nullptr || view_ == nullptr)
        return;
    // The raw "ip" text is passed on; the default switch parses it itself and returns false for a
    // text it refuses. A false answer shows no box.
    if (services_.switchScreens(view_->Ip(node), on))
        Box(this, on == 1 ? "Open all screen sucess!" : "Close all screen sucess!", MB_ICONQUESTION);
}

int CSarnithControlDlg::ItemImage(IOrganizationView::Node node, CMyTreeCtrl*, int)
{
    if (node == nullptr || view_ == nullptr)
        return -1;
    // Type "7" gets image 19; other devices and matrices get 1, and departments get -1.
    const int type = view_->Type(node);
    if (type == IOrganizationView::kDevice)
        return view_->TypeText(node) == "7" ? kControllerImage : kDeviceImage;
    if (type == IOrganizationView::kMatrix)
        return kDeviceImage;
    return -1;
}

BOOL CSarnithControlDlg::PreTranslateMessage(MSG* msg)
{
    // The page shows no context menu of its own.
    if (msg != nullptr && (msg->message == WM_RBUTTONDOWN || msg->message == WM_RBUTTONDBLCLK) &&
        ownBrowser_ != nullptr && ownBrowser_->GetSafeHwnd() != 0) {
        RECT r{};
        // The cursor and this rectangle are both in screen coordinates, so they compare directly.
        // The right and bottom edges lie outside the view, and TRUE swallows the click before it
        // is dispatched.
        ownBrowser_->GetWindowRect(&r);
        POINT p{};
        GetCursorPos(&p);
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
            return TRUE;
    }
    return CPopDlgFrame::PreTranslateMessage(msg);
}

BOOL CSarnithControlDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
        case ID_SARNITH_OPEN_SCREENS:
            PowerAllScreens(1);
            return TRUE;
        case ID_SARNITH_CLOSE_SCREENS:
            PowerAllScreens(0);
            return TRUE;
        // Enter arrives as IDOK; it is consumed so that it does not reach the base class, while
        // IDCANCEL closes the frame.
        case IDOK:
            return TRUE;
        case IDCANCEL:
            CloseFrame();
            return TRUE;
        default:
            break;
    }
    return CPopDlgFrame::OnCommand(wParam, lParam);
}

BOOL CSarnithControlDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header != nullptr && header->idFrom == IDC_SARNITH_TREE) {
        if (header->code == TVN_SELCHANGED) {
            OnTreeSelChanged();
            if (result != nullptr)
                *result = 0;
            return TRUE;
        }
        if (header->code == NM_RCLICK) {
            // NM_RCLICK carries no position, so the cursor's is read and turned into the tree's
            // client coordinates, which OnTreeRClick hit-tests.
            POINT p{};
            GetCursorPos(&p);
            tree_.ScreenToClient(&p);
            OnTreeRClick(p);
            return TRUE;
        }
    }
    return CPopDlgFrame::OnNotify(wParam, lParam, result);
}
