/*
 * Shows a camera's cruises in one list and the clicked cruise's points in another, and starts the
 * new, modify and delete actions. The cruise list is filled from the store's cruise document when
 * the dialog opens; later actions find their cruise by the number text of the marked row. Delete
 * changes a copy of the document, puts it into the store and calls SaveAndWait, which blocks the
 * UI thread until OnSaveAnswer hands over the answer through wait_. The editor saves through the
 * same SaveAndWait and reaches both lists through ICruiseList.
 */
#include "client/ptz/cruisesetdlg.h"

#include <cstdio>

#include "base/log/clogger.h"
#include "base/ov_api/ov_string.h"
#include "client/ptz/cruiserules.h"
#include "client/ptz/ptzdialogskin.h"
#include "client/shell/initlanguage.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/ptzrecords.h"
#include "model/datastore/datacenter.h"
#include "model/documents/xmlcruiseconfigparser.h"
#include "platform/ui/dialogtemplates.h"
#include "ui/toolkit/columnfit.h"

using ptzskin::Box;

namespace {

constexpr UINT IDC_CRUISE_GROUP = 1466;
constexpr UINT IDC_POINT_GROUP = 1467;

CDataCenter* StoreOf(const PtzDialogServices& services)
{
    return services.dataStore ? services.dataStore() : nullptr;
}

}  // namespace

// One editor object serves every modal run; it gets this dialog both as its ICruiseList and as its
// parent window. The services are kept by reference, so they must outlive the dialog.
CCruiseSetDlg::CCruiseSetDlg(const PtzDialogServices& services, CWnd* parent)
    : CPopDlgFrame(services.translate("Cruise Set"), IDD_CRUISE_SET, parent, kFrameCloseButton, true),
      services_(services),
      editor_(*this, this)
{
    RegisterTemplate();
}

CCruiseSetDlg::~CCruiseSetDlg() = default;

void CCruiseSetDlg::RegisterTemplate()
{
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    const DWORD list = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER;
    // The OK button is 1x1 and lacks WS_VISIBLE, yet it carries the default style, so none of the
    // visible buttons is the default push button.
    RegisterDialogTemplate(
        IDD_CRUISE_SET, 290, 196, WS_POPUP | DS_SETFONT,
        {
            {"Button", "Cruise", IDC_CRUISE_GROUP, 8, 24, 128, 142, WS_CHILD | WS_VISIBLE | BS_GROUPBOX},
            {"SysListView32", "", IDC_CRUISE_LIST, 14, 36, 116, 124, list},
            {"Button", "Point Information", IDC_POINT_GROUP, 142, 24, 140, 142, WS_CHILD | WS_VISIBLE | BS_GROUPBOX},
            {"SysListView32", "", IDC_CRUISE_POINT_LIST, 148, 36, 128, 124, list},
            {"Button", "New", IDC_CRUISE_NEW, 40, 174, 50, 14, button},
            {"Button", "Modify", IDC_CRUISE_MODIFY, 96, 174, 50, 14, button},
            {"Button", "Delete", IDC_CRUISE_DELETE, 152, 174, 50, 14, button},
            {"Button", "OK", IDOK, 0, 0, 1, 1, WS_CHILD | BS_DEFPUSHBUTTON},
            {"Button", "Exit", IDCANCEL, 208, 174, 50, 14, button},
        });
}

void CCruiseSetDlg::DoDataExchange(CDataExchange* dx)
{
    CPopDlgFrame::DoDataExchange(dx);
    DDX_Control(dx, IDC_CRUISE_LIST, cruiseList_);
    DDX_Control(dx, IDC_CRUISE_POINT_LIST, pointList_);
    DDX_Control(dx, IDC_CRUISE_NEW, newButton_);
    DDX_Control(dx, IDC_CRUISE_MODIFY, modifyButton_);
    DDX_Control(dx, IDC_CRUISE_DELETE, deleteButton_);
    DDX_Control(dx, IDCANCEL, exitButton_);
}

BOOL CCruiseSetDlg::OnInitDialog()
{
    CPopDlgFrame::OnInitDialog();
    services_.translate.Dialog(this);
    // Columns are added only while there are none, so initialising again does not double them. The
    // check on the cruise list stands for both lists.
    if (cruiseList_.GetColumnCount() == 0) {
        cruiseList_.InsertColumn(0, services_.translate("No."), LVCFMT_CENTER, 45);
        cruiseList_.InsertColumn(1, services_.translate("Name"), LVCFMT_LEFT, 131);
        pointList_.InsertColumn(0, services_.translate("No."), LVCFMT_CENTER, 43);
        pointList_.InsertColumn(1, services_.translate("Name"), LVCFMT_LEFT, 98);
        const std::string stay = services_.translate("StayTime");
        pointList_.InsertColumn(2, stay, LVCFMT_LEFT, qel::toolkit::ColumnWidthForHead(pointList_, stay, 64));
    }
    ptzskin::List(cruiseList_);
    ptzskin::List(pointList_);
    // No head is cut at the list's edge: the name columns give up what the lists lack.
    qel::toolkit::FitColumnsToList(cruiseList_);
    qel::toolkit::FitColumnsToList(pointList_);
    ptzskin::Button(newButton_, services_, "New");
    ptzskin::Button(modifyButton_, services_, "Modify");
    ptzskin::Button(deleteButton_, services_, "Delete");
    ptzskin::Button(exitButton_, services_, "Exit");
    FillCruiseList();
    return TRUE;
}

// Both lists are emptied before the checks, so without a camera, store or document they stay empty
// instead of showing another camera's cruises. Rows follow the document's order, and column 0
// holds the id that SelectedCruiseId reads back.
void CCruiseSetDlg::FillCruiseList()
{
    cruiseList_.DeleteAllItems();
    pointList_.DeleteAllItems();
    const WND_VIDEO_INFO* record = SelectedWindowRecord(services_);
    CDataCenter* store = StoreOf(services_);
    if (record == nullptr || store == nullptr)
        return;
    std::unique_ptr<XMLCruiseConfigParser> document = store->GetCruiseConfig(record->cameraId.c_str());
    if (!document)
        return;
    int row = 0;
    for (PtzCruise* cruise = document->GetFirstCruise(); cruise != nullptr; cruise = document->GetNextCruise()) {
        char id[16];
        std::snprintf(id, sizeof(id), "%d", cruise->id);
        cruiseList_.InsertItem(row, id);
        // The name is a fixed-size array; strnlen stops at its end, so a name that fills it
        // without a terminator is not read past.
        cruiseList_.SetItemText(row, 1, std::string(cruise->name, strnlen(cruise->name, sizeof(cruise->name))));
        ++row;
    }
    if (row > 0)
        cruiseList_.SetSelectionMark(0);
}

// Goes by the selection mark, not the selected state, and turns the text of column 0 back into a
// number: a row showing "12" gives 12. Without a marked row it gives -1.
int CCruiseSetDlg::SelectedCruiseId() const
{
    const int row = cruiseList_.GetSelectionMark();
    return row < 0 ? -1 : ptzrules::LeadingInt(cruiseList_.GetItemText(row, 0));
}

// Rebuilds the point list from a fresh copy of the document, so it shows what the store holds now.
// The old points go first; an early return leaves the list empty, not filled with another cruise's
// points.
void CCruiseSetDlg::OnClickCruiseList()
{
    pointList_.DeleteAllItems();
    const WND_VIDEO_INFO* record = SelectedWindowRecord(services_);
    CDataCenter* store = StoreOf(services_);
    if (record == nullptr || store == nullptr || cruiseList_.GetSelectionMark() < 0)
        return;
    const int id = SelectedCruiseId();
    std::unique_ptr<XMLCruiseConfigParser> document = store->GetCruiseConfig(record->cameraId.c_str());
    PtzCruise* cruise = document ? document->FindCruise(id) : nullptr;
    if (cruise == nullptr)
        return;
    const bool running = RunningCruiseOf(services_, record->cameraId) == id;
    // Without these callbacks the items are empty and loaded is false, so points of a cruise that
    // is not running are kept and shown with an empty name, not removed.
    const std::vector<std::string> items = services_.presetItems ? services_.presetItems() : std::vector<std::string>();
    const bool loaded = services_.presetsLoadedFor && services_.presetsLoadedFor(record->cameraId);
    std::vector<ptzrules::PointRow> rows;
    // A changed document goes back to the store only; no request is sent here. The cruise pointer
    // leads into the document and must not be used after the move, while the rows hold their own
    // strings.
    if (ptzrules::CruisePointRows(*cruise, items, running, loaded, &rows))
        store->SetCruiseConfig(record->cameraId.c_str(), std::move(document));
    for (size_t i = 0; i < rows.size(); ++i) {
        const int row = static_cast<int>(i);
        pointList_.InsertItem(row, rows[i].number);
        pointList_.SetItemText(row, 1, rows[i].name);
        pointList_.SetItemText(row, 2, rows[i].stay);
    }
}

void CCruiseSetDlg::OnDblClkCruiseList()
{
    // The mark can outlast the selection, for instance after a click on the empty part of the
    // list, so a row must also be selected. A row with an empty name is not opened by a double
    // click.
    const int row = cruiseList_.GetSelectionMark();
    if (row < 0 || cruiseList_.GetNextItem(-1, LVNI_SELECTED) < 0)
        return;
    if (cruiseList_.GetItemText(row, 0).empty() || cruiseList_.GetItemText(row, 1).empty())
        return;
    OnModifyCruise();
}

void CCruiseSetDlg::RunEditor(int mode)
{
    // The mode must be set before DoModal, because the editor picks its title and contents from it
    // while initialising.
    editor_.SetMode(mode);
    editor_.DoModal();
}

void CCruiseSetDlg::OnNewCruise()
{
    RunEditor(CCruiseSingleSetDlg::kModeNew);
}

void CCruiseSetDlg::OnModifyCruise()
{
    if (cruiseList_.GetSelectionMark() < 0) {
        Box(this, services_.translate, "Please select an item!");
        return;
    }
    const WND_VIDEO_INFO* record = SelectedWindowRecord(services_);
    if (record == nullptr)
        return;
    // The running cruise is refused before the editor opens, so its points are not replaced under
    // it.
    if (RunningCruiseOf(services_, record->cameraId) == SelectedCruiseId()) {
        Box(this, services_.translate, "This cruise is running now,can not be modified!");
        return;
    }
    RunEditor(CCruiseSingleSetDlg::kModeModify);
}

// Takes the cruise out of the store's document first and out of the list only after the server has
// confirmed. If the save does not succeed, the store gets its earlier document back and the dialog
// closes.
void CCruiseSetDlg::OnDeleteCruise()
{
    if (cruiseList_.GetSelectionMark() < 0) {
        Box(this, services_.translate, "Please select an item!");
        return;
    }
    const WND_VIDEO_INFO* record = SelectedWindowRecord(services_);
    CDataCenter* store = StoreOf(services_);
    if (record == nullptr || store == nullptr)
        return;
    const std::string camera = record->cameraId;
    const int id = SelectedCruiseId();
    if (RunningCruiseOf(services_, camera) == id) {
        Box(this, services_.translate, "This cruise is running now,can not be deleted!");
        return;
    }
    if (Box(this, services_.translate, "Do you really want to delete this cruise?", MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
        return;
    // Two separate copies: one loses the cruise, the other stays untouched for putting back.
    std::unique_ptr<XMLCruiseConfigParser> before = store->GetCruiseConfig(camera.c_str());
    std::unique_ptr<XMLCruiseConfigParser> document = store->GetCruiseConfig(camera.c_str());
    if (!document)
        return;
    document->DeleteCruise(id);
    // This must come before SaveAndWait: the request names only the camera, not the changed
    // cruises.
    store->SetCruiseConfig(camera.c_str(), std::move(document));
    const int row = cruiseList_.GetSelectionMark();
    if (SaveAndWait(*record, "Delete_Cruise_Set") != SaveOutcome::Saved) {
        // The server still holds the cruise: keep it here too, or the next save would drop it
        // there as well.
        store->SetCruiseConfig(camera.c_str(), std::move(before));
        EndDialog(IDOK);
        return;
    }
    cruiseList_.DeleteItem(row);
    pointList_.DeleteAllItems();
    // With no row marked, a second Delete asks for a selection instead of acting on the row that
    // moved up.
    cruiseList_.SetSelectionMark(-1);
    Box(this, services_.translate, "Save success!");
    RefreshPanelCruises(camera);
}

// Each kind of failure is shown to the operator here, so callers only have to undo and close. The
// UI thread is blocked meanwhile, so the answer must come in on another thread; one posted to this
// thread would not be handled before the time-out.
CCruiseSetDlg::SaveOutcome CCruiseSetDlg::SaveAndWait(const WND_VIDEO_INFO& camera, const std::string& timeOutKey)
{
    LOGIC_COMMAND command{};
    command.id = LOT_Ptz_SaveCruise;
    command.kind = LK_REQUEST;
    records::PtzQuery{.isDevice = camera.isDeviceId, .cameraId = camera.cameraId}.Write(command);
    // Begin empties the kept answers, so it must run before send: called later, it could throw
    // away a quick answer and let the wait run out.
    wait_.Begin();
    if (services_.send)
        services_.send(command);
    const int timeOut = services_.timeOut ? services_.timeOut(timeOutKey) : 10000;
    LOGIC_COMMAND answer{};
    // The sequence number is read after send, and only an answer carrying the same number ends the
    // wait.
    if (!wait_.Wait(command.seq, timeOut, &answer)) {
        QEL_LOG(LOG_WARNING, "cruise save of %s: no answer in %d ms", camera.cameraId.c_str(), timeOut);
        Box(this, services_.translate, "Timeout,please check the net work!");
        return SaveOutcome::TimedOut;
    }
    if (answer.result != LR_OK) {
        Box(this, services_.translate, ptzrules::SaveFailureText(answer.result));
        return SaveOutcome::Failed;
    }
    return SaveOutcome::Saved;
}

void CCruiseSetDlg::RefreshPanelCruises(const std::string& cameraId)
{
    // The panel's list is refilled first, then the running cruise is selected in it again. An id
    // of 0 means that none is running.
    if (services_.fillCruiseList)
        services_.fillCruiseList(cameraId);
    const int32_t running = RunningCruiseOf(services_, cameraId);
    if (running != 0 && services_.selectCruise)
        services_.selectCruise(running);
}

// Touches nothing but wait_, which has its own lock; controls must not be used from here.
int CCruiseSetDlg::OnSaveAnswer(const LOGIC_COMMAND& answer)
{
    return wait_.Deliver(answer);
}

int CCruiseSetDlg::CloseEditor()
{
    if (editor_.GetSafeHwnd() == 0)
        return 0;
    // EndDialog only asks the modal loop to stop; DoModal in RunEditor returns afterwards.
    editor_.EndDialog(IDCANCEL);
    return 1;
}

BOOL CCruiseSetDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case IDC_CRUISE_NEW:
                OnNewCruise();
                return TRUE;
            case IDC_CRUISE_MODIFY:
                OnModifyCruise();
                return TRUE;
            case IDC_CRUISE_DELETE:
                OnDeleteCruise();
                return TRUE;
            default:
                break;
        }
    }
    return CPopDlgFrame::OnCommand(wParam, lParam);
}

BOOL CCruiseSetDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header != nullptr && header->idFrom == IDC_CRUISE_LIST) {
        // A list view reports the first click of a double click as NM_CLICK, so the points are
        // already loaded when NM_DBLCLK opens the editor, which copies them.
        if (header->code == NM_CLICK) {
            OnClickCruiseList();
            if (result != nullptr)
                *result = 0;
            return TRUE;
        }
        if (header->code == NM_DBLCLK) {
            OnDblClkCruiseList();
            if (result != nullptr)
                *result = 0;
            return TRUE;
        }
    }
    return CPopDlgFrame::OnNotify(wParam, lParam, result);
}
