/*
 * Lets a user pick an alarm source or a camera from two device trees stacked on the same spot.
 * Both trees read the view returned by View(): the live organisation when the services supply one,
 * else a private snapshot that LoadAlarmSourceTree() refreshes, so the alarm tree has to load
 * before the video tree. A double-click runs from OnNotify() through Choose() and Choosable() to a
 * message posted to the owner. Logic notifications clear the trees when the connection drops and
 * rebuild them after a successful relogin.
 */
#include "client/tvwall/matrixalarmlinkdevtreedlg.h"

#include "client/monitor/monitorpageservices.h"
#include "client/shell/clientcontext.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/devicerecords.h"
#include "model/datastore/datacenter.h"
#include "platform/ui/dialogitems.h"
#include "platform/ui/dialogtemplates.h"

namespace {

constexpr unsigned kAlarmSourceFlags = kTreeDepartments | kTreeDevices | kTreeChannels | kTreeAlarmInputs;
constexpr unsigned kVideoSourceFlags = kTreeDepartments | kTreeDevices | kTreeChannels;

}  // namespace

// Keeps a reference to the services, so they must outlive the dialog. The owner may be null; a
// choice then only hides the picker.
CMatrixAlarmLinkDevTreeDlg::CMatrixAlarmLinkDevTreeDlg(const MatrixAlarmLinkServices& services, CWnd* owner)
    : CDialog(IDD_MATRIX_ALARMLINK_PICKER, owner),
      monitorpages::Texts(services.context),
      services_(services),
      owner_(owner)
{
    RegisterTemplate();
}

CMatrixAlarmLinkDevTreeDlg::~CMatrixAlarmLinkDevTreeDlg()
{
    // The window goes while the member controls still exist, since members are destroyed only
    // after this body.
    if (m_hWnd != 0)
        DestroyWindow();
}

void CMatrixAlarmLinkDevTreeDlg::RegisterTemplate()
{
    const DWORD tree = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES;
    RegisterDialogTemplateOnce(
        IDD_MATRIX_ALARMLINK_PICKER, 160, 200, WS_POPUP | WS_SYSMENU | DS_SETFONT,
        {
            {"Button", "AlarmSrc", IDC_ALPICK_FRAME, 2, 2, 154, 194, WS_CHILD | WS_VISIBLE | BS_GROUPBOX},
            {"SysTreeView32", "", IDC_ALPICK_ALARM_TREE, 8, 14, 142, 176, tree},
            {"SysTreeView32", "", IDC_ALPICK_VIDEO_TREE, 8, 14, 142, 176, tree},
        });
}

void CMatrixAlarmLinkDevTreeDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Controls(dx, {
                         {IDC_ALPICK_FRAME, frame_},
                         {IDC_ALPICK_ALARM_TREE, alarmTree_},
                         {IDC_ALPICK_VIDEO_TREE, videoTree_},
                     });
}

const IOrganizationView* CMatrixAlarmLinkDevTreeDlg::View() const
{
    // Asked afresh on each call, so the answer can switch between the live view and the snapshot.
    // The result is never null, which Choose() relies on when it dereferences it.
    if (services_.organization)
        if (const IOrganizationView* view = services_.organization())
            return view;
    return &snapshot_;
}

BOOL CMatrixAlarmLinkDevTreeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (services_.context != nullptr)
        services_.context->TranslateDialog(this);
    RECT rect{};
    GetWindowRect(&rect);
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    // Template sizes give way to pixels here. For a 300 pixel wide window the frame ends at 296
    // and the trees at 288, and the trees start at 18 to clear the frame's caption.
    frame_.MoveWindow(2, 2, w - 6, h - 6);
    alarmTree_.MoveWindow(8, 18, w - 20, h - 30);
    videoTree_.MoveWindow(8, 18, w - 20, h - 30);
    frame_.SetFont("MS Shell Dlg", 8);
    // Both trees are created visible on one rectangle, so one must be hidden; the picker starts on
    // alarm sources.
    videoTree_.ShowWindow(SW_HIDE);
    LoadAlarmSourceTree();
    LoadVideoSourceTree();
    return TRUE;
}

void CMatrixAlarmLinkDevTreeDlg::LoadAlarmSourceTree()
{
    // The snapshot is rebuilt only when there is no live view. The video tree uses the same
    // snapshot without refreshing it.
    if (!services_.organization || services_.organization() == nullptr) {
        snapshot_.SetStore(services_.dataStore ? services_.dataStore() : nullptr);
        snapshot_.Reload();
    }
    alarmTree_.Clear();
    alarmTree_.SetView(View());
    alarmTree_.LoadTree(kAlarmSourceFlags, false, false);
    if (HTREEITEM first = alarmTree_.GetRootItem())
        alarmTree_.Expand(first, TVE_EXPAND);
}

void CMatrixAlarmLinkDevTreeDlg::LoadVideoSourceTree()
{
    videoTree_.SetView(View());
    videoTree_.LoadTree(kVideoSourceFlags, false, false);
    if (HTREEITEM first = videoTree_.GetRootItem())
        videoTree_.Expand(first, TVE_EXPAND);
}

void CMatrixAlarmLinkDevTreeDlg::ReloadTrees()
{
    LoadAlarmSourceTree();
    LoadVideoSourceTree();
}

void CMatrixAlarmLinkDevTreeDlg::ClearTrees()
{
    alarmTree_.Clear();
    videoTree_.Clear();
}

void CMatrixAlarmLinkDevTreeDlg::ShowAlarmSources()
{
    frame_.SetWindowText(Translate()("AlarmSrc"));
    // The dialog is shown before the trees are tested, because a child of a hidden window reports
    // itself invisible and the other tree would then not be hidden.
    if (!IsWindowVisible())
        ShowWindow(SW_SHOW);
    if (videoTree_.IsWindowVisible())
        videoTree_.ShowWindow(SW_HIDE);
    if (!alarmTree_.IsWindowVisible())
        alarmTree_.ShowWindow(SW_SHOW);
}

void CMatrixAlarmLinkDevTreeDlg::ShowVideoSources()
{
    frame_.SetWindowText(Translate()("VideoSrc"));
    if (!IsWindowVisible())
        ShowWindow(SW_SHOW);
    if (alarmTree_.IsWindowVisible())
        alarmTree_.ShowWindow(SW_HIDE);
    if (!videoTree_.IsWindowVisible())
        videoTree_.ShowWindow(SW_SHOW);
}

bool CMatrixAlarmLinkDevTreeDlg::Choosable(const IOrganizationView& view, IOrganizationView::Node node,
                                           bool alarmSources)
{
    if (node == nullptr)
        return false;
    switch (view.Type(node)) {
        case IOrganizationView::kDevice:
            // A recorder is refused as a whole; its channels are chosen instead.
            return view.TypeText(node) == "IPC";
        case IOrganizationView::kChannel:
            return true;
        case IOrganizationView::kAlarmIn:
            return alarmSources;
        default:
            return false;
    }
}

void CMatrixAlarmLinkDevTreeDlg::Choose(CMyTreeCtrl& tree, bool alarmSources)
{
    HTREEITEM item = tree.GetSelectedItem();
    if (item == nullptr)
        return;
    auto node = reinterpret_cast<IOrganizationView::Node>(tree.GetItemData(item));
    // A refused node leaves the picker open.
    if (!Choosable(*View(), node, alarmSources))
        return;
    // Posted, not sent, so the owner handles it after this returns and the node must still exist
    // then.
    if (owner_ != nullptr)
        owner_->PostMessage(alarmSources ? WM_ALARMLINK_ALARM_SOURCE : WM_ALARMLINK_VIDEO_SOURCE,
                            reinterpret_cast<WPARAM>(node), 0);
    ShowWindow(SW_HIDE);
}

void CMatrixAlarmLinkDevTreeDlg::OnAlarmSourceDblClk()
{
    Choose(alarmTree_, true);
}

void CMatrixAlarmLinkDevTreeDlg::OnVideoSourceDblClk()
{
    Choose(videoTree_, false);
}

int CMatrixAlarmLinkDevTreeDlg::OnLogicNotify(const LOGIC_COMMAND& notification)
{
    if (GetSafeHwnd() == 0)
        return -1;
    // The code is tested before the record is read, so parameters are only decoded for their own
    // notification.
    if (notification.id == LOT_Ui_ConnectionState && records::ConnectionState::Read(notification).state == 0)
        ClearTrees();
    else if (notification.id == LOT_Ui_ReloginResult && records::ReloginResult::Read(notification).failed == 0)
        ReloadTrees();
    return 0;
}

BOOL CMatrixAlarmLinkDevTreeDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header != nullptr && header->code == NM_DBLCLK &&
        (header->idFrom == IDC_ALPICK_ALARM_TREE || header->idFrom == IDC_ALPICK_VIDEO_TREE)) {
        if (result != nullptr)
            *result = 0;
        if (header->idFrom == IDC_ALPICK_ALARM_TREE)
            OnAlarmSourceDblClk();
        else
            OnVideoSourceDblClk();
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, result);
}

BOOL CMatrixAlarmLinkDevTreeDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        ShowWindow(SW_HIDE);  // Enter and Esc hide the picker, never end it
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}
