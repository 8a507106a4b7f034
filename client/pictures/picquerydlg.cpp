/*
 * Looks up filed pictures in the local database and shows them one at a time with their details.
 * OnQuery turns the selected tree node and the time range into records in results_; the list rows
 * then carry pointers to those records as item data, and shown_ points at one of them too. Code
 * that takes records out of results_ therefore has to drop or reset these pointers first. Display
 * is the way to a picture, after a query as well as on a click: it removes rows whose file is gone
 * and hands a surviving record to ShowRecord. Create chooses the organisation view before it makes
 * the window, because OnInitDialog passes that view to the tree.
 */
#include "client/pictures/picquerydlg.h"

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "base/ov_api/ov_path.h"
#include "client/pictures/mydlgexportfile.h"
#include "client/pictures/picturequery.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientcontext.h"
#include "client/shell/logicmodules.h"
#include "client/shell/mainwindowservices.h"
#include "client/shell/uihelpers.h"
#include "client/shell/userdatabase.h"
#include "client/skin/checkskin.h"
#include "logic/core/logicmdl.h"
#include "platform/ui/dialogitems.h"
#include "platform/ui/dialogtemplates.h"
#include "platform/ui/sysinfo.h"
#include "ui/toolkit/messagedlg.h"

namespace {

constexpr UINT kReadOnlyEdit = WS_CHILD | WS_VISIBLE | ES_READONLY | ES_AUTOHSCROLL;
constexpr UINT kLabel = WS_CHILD | WS_VISIBLE;

// A stored name is kept as its writer gave it (with "\" between folder and name); the file is
// looked for under the name this system gives it.
bool FileExists(const std::string& stored)
{
    // With an error_code, exists() answers false instead of throwing when the path can't be
    // examined. An empty name counts as missing without a look at the disk.
    std::error_code error;
    return !stored.empty() && std::filesystem::exists(OV_NativePath(stored), error);
}

}  // namespace

CPicQueryDlg::Services CPicQueryDlg::DefaultServices(const ClientContext& context, IMainWindowServices* main)
{
    // The lambdas below capture this pointer by value, so they go on working after the function
    // returns, for as long as the context's configuration lives. The context and main are held by
    // address in the same way and must outlive the services.
    CClientConfig* config = &context.Config();
    Services s;
    s.context = &context;
    s.database = &context.UserDataBase().DataBase();
    // Without a main window notice stays empty; Display tests for that before it calls it.
    if (main != nullptr)
        s.notice = [main](const std::string& text) { main->ShowNotice(text); };
    s.translate = [&context](const std::string& text) { return context.Tr(text); };
    s.picturePath = [config] { return config->PicturePath(); };
    s.setPicturePath = [config](std::string folder) { config->SetPicturePath(std::move(folder)); };
    s.programFolder = context.RootPath();
    // The name is appended as it is, so RootPath() has to end in a separator for the file to be
    // looked for inside that folder.
    s.configFile = s.programFolder + "Qel_Config.ini";
    return s;
}

// The base class is initialised before services_, so the title is translated while the parameter
// still holds its functions; the move comes after that.
CPicQueryDlg::CPicQueryDlg(CWnd* parent, Services services)
    : CPopDlgFrame(services.translate("PictureQuery"), IDD_PICTURE_QUERY, parent, kFrameCloseButton, false),
      services_(std::move(services))
{
    // Create refers to the template by its id, so it is registered before anyone can call Create.
    RegisterTemplate();
}

CPicQueryDlg::~CPicQueryDlg()
{
    // The window goes while its controls are still here to hear its last messages.
    if (GetSafeHwnd() != 0)
        DestroyWindow();
}

void CPicQueryDlg::RegisterTemplate()
{
    const DWORD picker = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    // The tree and the list are not among these items. OnInitDialog places the tree below the
    // condition group and the list inside the "PictureList" group, so its rectangles have to
    // follow when these groups move.
    std::vector<DialogItemTemplate> items{
        {"Button", "QueryCondition", IDC_PICQUERY_CONDITION_GROUP, 6, 22, 160, 100,
         WS_CHILD | WS_VISIBLE | BS_GROUPBOX},
        {"Static", "StartTime", 0xFFFF, 12, 34, 140, 9, kLabel},
        {"SysDateTimePick32", "", IDC_PICQUERY_START_DATE, 12, 44, 72, 13, picker},
        {"SysDateTimePick32", "", IDC_PICQUERY_START_TIME, 88, 44, 72, 13, picker | DTS_TIMEFORMAT | DTS_UPDOWN},
        {"Static", "EndTime", 0xFFFF, 12, 62, 140, 9, kLabel},
        {"SysDateTimePick32", "", IDC_PICQUERY_END_DATE, 12, 72, 72, 13, picker},
        {"SysDateTimePick32", "", IDC_PICQUERY_END_TIME, 88, 72, 72, 13, picker | DTS_TIMEFORMAT | DTS_UPDOWN},
        {"Button", "", IDC_PICQUERY_LIMIT, 12, 100, 10, 10, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX},
        {"Static", "Limit equipment", 0xFFFF, 24, 101, 70, 9, kLabel},
        {"Button", "Query", IDC_PICQUERY_QUERY, 104, 98, 56, 15, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
        {"Button", "PictureList", IDC_PICQUERY_LIST_GROUP, 172, 22, 158, 294, WS_CHILD | WS_VISIBLE | BS_GROUPBOX},
        {"Button", "PictureInfo", IDC_PICQUERY_INFO_GROUP, 336, 22, 164, 294, WS_CHILD | WS_VISIBLE | BS_GROUPBOX},
        {"Static", "", IDC_PICQUERY_PICTURE, 342, 34, 152, 114, WS_CHILD | WS_VISIBLE},
    };
    // The picture's facts below it: a label and a read-only box a row, 18 units apart; the boxes
    // leave the longest label ("CaptureReason") room before them.
    static constexpr struct {
        const char* label;
        UINT id;
    } kInfoRows[] = {{"DeviceName", IDC_PICQUERY_DEVICE},         {"ChannelName", IDC_PICQUERY_CHANNEL},
                     {"CaptureTime", IDC_PICQUERY_TIME},          {"CaptureReason", IDC_PICQUERY_REASON},
                     {"PictureSize", IDC_PICQUERY_SIZE},          {"Remark", IDC_PICQUERY_REMARK},
                     {"OperatorTime", IDC_PICQUERY_OPERATOR_TIME}};
    // The picture ends at 34 + 114 = 148, and the rows start 8 units below it. Seven rows at 156,
    // 174 and so on put the last at 264, ending at 277, well inside the group's bottom edge at 22
    // + 294 = 316.
    int y = 156;
    for (const auto& row : kInfoRows) {
        // Two units down centres the 9-unit label on its 13-unit box. It ends at 342 + 60 = 402,
        // just before the box at 404.
        items.push_back({"Static", row.label, 0xFFFF, 342, y + 2, 60, 9, kLabel});
        items.push_back({"Edit", "", row.id, 404, y, 90, 13, kReadOnlyEdit});
        y += 18;
    }
    RegisterDialogTemplate(IDD_PICTURE_QUERY, 506, 322, WS_POPUP | DS_SETFONT, std::move(items), "PictureQuery");
}

void CPicQueryDlg::Warn(const std::string& text)
{
    ShowMessageBoxEx(this, services_.translate(text), services_.translate("System Prompt"), MB_ICONEXCLAMATION);
}

BOOL CPicQueryDlg::Create(CWnd* parent, const IOrganizationView* view)
{
    if (view == nullptr) {
        // The store is kept once found. Without a logic module it stays null, and the next Create
        // looks for it again.
        if (snapshot_.Store() == nullptr) {
            CLogicMdl* logic =
                services_.context != nullptr ? services_.context->LogicModules().GetCurrentLogicMdl() : nullptr;
            snapshot_.SetStore(logic != nullptr ? logic->GetDataCenter() : nullptr);
        }
        view_ = &snapshot_;
    } else {
        // Only the pointer is kept, so a given view has to live as long as the window uses it.
        view_ = view;
    }
    return CDialog::Create(IDD_PICTURE_QUERY, parent);
}

void CPicQueryDlg::DoDataExchange(CDataExchange* dx)
{
    CPopDlgFrame::DoDataExchange(dx);
    // Each member is tied to the template control with its id. A new template control that is used
    // through a member needs an entry here; tree_ and list_ have none because they are created
    // with their own windows.
    DDX_Controls(dx, {
                         {IDC_PICQUERY_START_DATE, startDate_},
                         {IDC_PICQUERY_START_TIME, startTime_},
                         {IDC_PICQUERY_END_DATE, endDate_},
                         {IDC_PICQUERY_END_TIME, endTime_},
                         {IDC_PICQUERY_LIMIT, limit_},
                         {IDC_PICQUERY_QUERY, query_},
                         {IDC_PICQUERY_PICTURE, picture_},
                         {IDC_PICQUERY_DEVICE, device_},
                         {IDC_PICQUERY_CHANNEL, channel_},
                         {IDC_PICQUERY_TIME, time_},
                         {IDC_PICQUERY_REASON, reason_},
                         {IDC_PICQUERY_SIZE, size_},
                         {IDC_PICQUERY_REMARK, remark_},
                         {IDC_PICQUERY_OPERATOR_TIME, operatorTime_},
                         {IDC_PICQUERY_INFO_GROUP, infoGroup_},
                         {IDC_PICQUERY_CONDITION_GROUP, conditionGroup_},
                         {IDC_PICQUERY_LIST_GROUP, listGroup_},
                     });
}

BOOL CPicQueryDlg::OnInitDialog()
{
    // The base class goes first, since the steps below work on control members that must already
    // be bound to their windows.
    CPopDlgFrame::OnInitDialog();
    if (services_.context != nullptr)
        services_.context->TranslateDialog(this);
    // The tree and the list are made here, as their own classes from the start.
    RECT treeRect{6, 128, 166, 316}, listRect{178, 34, 324, 310};
    // The rectangles are written in the template's dialog units; MapDialogRect turns them into the
    // pixels that Create expects.
    MapDialogRect(&treeRect);
    MapDialogRect(&listRect);
    tree_.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, treeRect, this, IDC_PICQUERY_TREE);
    list_.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT, listRect, this, IDC_PICQUERY_LIST);

    skin_.Load(services_.context);
    skin_.Apply(query_);
    for (CEditEx* e : {&device_, &channel_, &time_, &reason_, &size_, &remark_, &operatorTime_})
        skin_.Apply(*e);
    for (CButton* g : {&infoGroup_, &conditionGroup_, &listGroup_})
        skin_.ApplyGroup(*g);
    for (CDateTimeCtrl* picker : {&startDate_, &startTime_, &endDate_, &endTime_})
        skin_.Apply(*picker);
    // "Limit equipment" reads on the dark ground.
    qel::bars::SkinCheckBoxes(limit_);
    picture_.SetColors(skin_.DialogColor(), skin_.FontColor());
    // OnCtlColor returns this brush for the picture control, so its ground matches the colour just
    // given to SetColors.
    pictureBrush_.CreateSolidBrush(skin_.DialogColor());

    // The call sets the whole group of extended styles, so the present ones are read and kept.
    list_.SetExtendedStyle(list_.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    list_.InsertColumn(0, services_.translate("SerialNum"), LVCFMT_LEFT, 50);
    list_.InsertColumn(1, services_.translate("Name"), LVCFMT_LEFT, 175);
    // The header takes its skin once its columns are there.
    skin_.Apply(list_, header_);

    // The view has to be in place before ReloadTree has the tree load from it.
    tree_.SetView(view_);
    ReloadTree();

    // Today, from its first second to its last.
    const time_t now = std::time(nullptr);
    SYSTEMTIME day{};
    // Setting the picker and reading it back gives today's date as a SYSTEMTIME, from which both
    // ends of the range are made. Opened at 14:30, the window gets 00:00:00 and 23:59:59 of the
    // same day.
    startDate_.SetTime(now);
    startDate_.GetTime(&day);
    SYSTEMTIME first = day, last = day;
    first.wHour = first.wMinute = first.wSecond = first.wMilliseconds = 0;
    last.wHour = 23;
    last.wMinute = last.wSecond = 59;
    last.wMilliseconds = 0;
    startTime_.SetTime(&first);
    endDate_.SetTime(&day);
    endTime_.SetTime(&last);

    menu_.CreatePopupMenu();
    // The pick comes back through OnCommand under this id.
    menu_.AppendMenu(MF_STRING, ID_PICQUERY_SAVE_AS, services_.translate("Save As").c_str());
    return TRUE;
}

void CPicQueryDlg::ClearTree()
{
    if (tree_.GetSafeHwnd() != 0)
        tree_.Clear();
}

// Does nothing until the tree has its window, so a change of the organisation may be reported
// before that; OnInitDialog calls this once the tree exists.
void CPicQueryDlg::ReloadTree()
{
    if (tree_.GetSafeHwnd() == 0)
        return;
    // Only the window's own snapshot is refreshed here; a view passed to Create is read as it
    // stands.
    if (view_ == &snapshot_)
        snapshot_.Reload();
    tree_.LoadTree(kTreeDepartments | kTreeDevices | kTreeChannels, false, false);
    // Selecting the root gives OnQuery an item to work with before the operator picks one. An
    // empty tree has no root and stays without a selection.
    if (HTREEITEM root = tree_.GetRootItem()) {
        tree_.Expand(root, TVE_EXPAND);
        tree_.SelectItem(root);
    }
}

HBRUSH CPicQueryDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    // The base class still handles the message for the picture control; only the brush it returns
    // is replaced.
    HBRUSH brush = CPopDlgFrame::OnCtlColor(dc, wnd, ctlColor);
    if (wnd != nullptr && wnd->GetDlgCtrlID() == IDC_PICQUERY_PICTURE)
        return &pictureBrush_;
    return brush;
}

std::string CPicQueryDlg::BoxText(UINT id) const
{
    // An id without a control reads like an empty box.
    CWnd* box = GetDlgItem(static_cast<int>(id));
    return box != nullptr ? box->GetWindowText() : std::string();
}

// Empties the picture and the six boxes that ShowRecord fills. shown_ and currentRow_ are left to
// the caller, which has to reset them as well.
void CPicQueryDlg::ClearDetails()
{
    picture_.Clear();
    for (CEditEx* e : {&device_, &channel_, &time_, &reason_, &size_, &remark_})
        e->SetWindowText("");
}

// A missing selection is caught before anything is cleared, so the earlier results stay up. The
// range is checked only after the clearing, so a bad range leaves the window empty.
void CPicQueryDlg::OnQuery()
{
    HTREEITEM item = tree_.GetSelectedItem();
    // Each tree item's data is read as its organisation node; an item with 0 there is treated like
    // no selection.
    auto node = item != nullptr ? reinterpret_cast<IOrganizationView::Node>(tree_.GetItemData(item)) : nullptr;
    if (node == nullptr) {
        Warn("Please select a node!");
        return;
    }
    ClearDetails();
    // shown_ and the rows point into results_, so they are cleared before the records they point
    // at.
    shown_ = nullptr;
    currentRow_ = -1;
    list_.DeleteAllItems();
    results_.clear();

    if (services_.picturePath && services_.setPicturePath && services_.picturePath().empty())
        services_.setPicturePath(CClientConfig::ReadPicturePath(services_.configFile, services_.programFolder));

    SYSTEMTIME startDate{}, startTime{}, endDate{}, endTime{};
    startDate_.GetTime(&startDate);
    startTime_.GetTime(&startTime);
    endDate_.GetTime(&endDate);
    endTime_.GetTime(&endTime);
    time_t from = 0, to = 0;
    // from and to are used only when the check says kValid.
    const PictureRangeCheck check = PictureQueryRange(startDate, startTime, endDate, endTime, &from, &to);
    if (check != PictureRangeCheck::kValid) {
        Warn(PictureRangeText(check));
        return;
    }
    if (services_.database != nullptr) {
        for (const PictureQueryStep& step : PictureQuerySteps(*view_, node, limitEquipment_)) {
            // A step has one id, and its mode decides which of the three id arguments gets it; the
            // other two stay empty. A step with mode 1 and id "7" passes "", "7", "" and 1. The
            // steps share one results_ list.
            services_.database->QueryPictures(results_, from, to, step.mode == 0 ? step.id : std::string(),
                                              step.mode == 1 ? step.id : std::string(),
                                              step.mode == 2 ? step.id : std::string(), step.mode);
        }
    }
    FillList();
    // Opens the first row whose file still exists and removes the gone ones before it. Rows behind
    // it are not checked until they are clicked.
    if (list_.GetItemCount() > 0)
        Display(0, true);
}

void CPicQueryDlg::FillList()
{
    int row = 0;
    for (const LOCAL_FILE_INFO& record : results_) {
        list_.InsertItem(row, std::to_string(row + 1));
        list_.SetItemText(row, 1, PictureFileName(record.strFilePath));
        // The row keeps the record's address. A std::list leaves the addresses of its other
        // elements alone when one is erased, which RemoveMissing depends on; a vector would not.
        list_.SetItemData(row, reinterpret_cast<uintptr_t>(&record));
        ++row;
    }
}

void CPicQueryDlg::NumberRows()
{
    for (int row = 0; row < list_.GetItemCount(); ++row)
        list_.SetItemText(row, 0, std::to_string(row + 1));
}

bool CPicQueryDlg::RemoveMissing(int index, bool* failed)
{
    *failed = false;
    const auto* record = reinterpret_cast<const LOCAL_FILE_INFO*>(list_.GetItemData(index));
    // False with *failed unset means that the row can stay, either because its file is there or
    // because it has no record to check. Display deals with rows without a record before it calls
    // this.
    if (record == nullptr || FileExists(record->strFilePath))
        return false;
    // A copy, because the record that holds the path is erased below while the path is still being
    // compared.
    const std::string path = record->strFilePath;
    // The database comes first: when it refuses, the list and results_ are still unchanged and
    // agree with it.
    if (services_.database == nullptr || services_.database->DeleteLocalFile(path, "", true) != 0) {
        *failed = true;
        return false;
    }
    // Other rows of the same file stay in the list until their own turn; their records go now,
    // so no row points at a record that is gone.
    for (int row = list_.GetItemCount() - 1; row >= 0; --row) {
        const auto* other = reinterpret_cast<const LOCAL_FILE_INFO*>(list_.GetItemData(row));
        if (row != index && other != nullptr && other->strFilePath == path)
            list_.SetItemData(row, 0);
    }
    // Column 0 still shows the old number, because Display renumbers only after its loop. When
    // rows 2 and 3 go one after the other, 2 and 3 are noted here, although both were deleted at
    // the same index.
    removed_.push_back(std::atoi(list_.GetItemText(index, 0).c_str()));
    list_.DeleteItem(index);
    // This reads the record behind shown_, so it has to come before remove_if erases it.
    if (shown_ != nullptr && shown_->strFilePath == path)
        shown_ = nullptr;
    results_.remove_if([&path](const LOCAL_FILE_INFO& r) { return r.strFilePath == path; });
    return true;
}

// The index stays put while rows are deleted, since the next row moves up into it. With rows 1 and
// 2 missing and row 3 present, Display(0, true) deletes index 0 twice, notes 1 and 2, renumbers
// the third row as 1 and shows it.
void CPicQueryDlg::Display(int index, bool goOn)
{
    removed_.clear();
    bool failed = false;
    bool missing = false;
    while (index >= 0 && index < list_.GetItemCount()) {
        // A row whose record went with an earlier row of the same file is missing too.
        if (list_.GetItemData(index) == 0) {
            removed_.push_back(std::atoi(list_.GetItemText(index, 0).c_str()));
            list_.DeleteItem(index);
            missing = true;
        } else if (RemoveMissing(index, &failed)) {
            missing = true;
        } else {
            // The loop stops at a row that is there, but also at one the database refused to
            // delete; failed tells the two apart below.
            missing = false;
            break;
        }
        // A click concerns one row only. If that row was removed, missing stays true, and the row
        // that moved up into its place is not shown instead.
        if (!goOn)
            break;
    }
    // The rows left are counted from 1 again; the notice names the numbers the removed rows showed.
    if (!removed_.empty())
        NumberRows();
    // After a refused delete no notice is given, and whatever was on show before stays.
    if (failed)
        return;
    if (!removed_.empty() && services_.notice) {
        // The numbers go in where the (translated) text has its "%s".
        std::string text =
            services_.translate("the number about %s of the Pic List is not Exsiting,automatism delete it");
        // Only the first "%s" is filled in; a translation without one is shown unchanged.
        const size_t at = text.find("%s");
        if (at != std::string::npos)
            text.replace(at, 2, PictureRowNumbersText(removed_));
        services_.notice(text);
    }
    // If missing is still set, the last row looked at is gone and index now names another row or
    // none. The details and both markers are reset together, so that nothing refers to a removed
    // picture.
    if (missing || index < 0 || index >= list_.GetItemCount()) {
        ClearDetails();
        shown_ = nullptr;
        currentRow_ = -1;
        return;
    }
    ShowRecord(index, *reinterpret_cast<const LOCAL_FILE_INFO*>(list_.GetItemData(index)));
}

void CPicQueryDlg::ShowRecord(int index, const LOCAL_FILE_INFO& record)
{
    // A load that gives no bitmap puts a text in the picture's place; the details below are filled
    // in either way.
    HBITMAP loaded = LoadImageFromFile(OV_NativePath(record.strFilePath));
    if (loaded != 0) {
        CBitmap picture;
        // Attaching hands the bitmap to picture, which deletes it at the end of this block, after
        // ShowPicture has run.
        picture.Attach(loaded);
        picture_.ShowPicture(loaded);
    } else {
        picture_.ShowText(services_.translate("Picture too big!"));
    }
    device_.SetWindowText(record.strEquipmentName);
    channel_.SetWindowText(record.strChannelName);
    time_.SetWindowText(PictureCaptureTimeText(record.strStartTime));
    // The reason is filed in the words the library showed; a row filed before its key had words
    // holds the key, which the language set gives words for.
    reason_.SetWindowText(services_.translate(record.strCatchReason));
    size_.SetWindowText(record.strLength);
    remark_.SetWindowText(record.strRemark);
    shown_ = &record;
    currentRow_ = index;
}

void CPicQueryDlg::OnListClick(int row)
{
    // A click beside the rows arrives as -1. The row already on show is skipped, so its file is
    // not checked again; after a removal currentRow_ is -1 and any row gets through.
    if (row < 0 || row == currentRow_)
        return;
    Display(row, false);
}

void CPicQueryDlg::OnListRightClick(int row)
{
    // The row is shown first, so that "Save As" acts on the picture the operator sees. If its file
    // turned out to be missing, currentRow_ is now -1 and no menu opens.
    OnListClick(row);
    if (currentRow_ < 0 || shown_ == nullptr || list_.GetNextItem(-1, LVNI_SELECTED) < 0)
        return;
    POINT cursor{};
    // TrackPopupMenu wants screen coordinates, which is what GetCursorPos gives.
    GetCursorPos(&cursor);
    menu_.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, this);
}

void CPicQueryDlg::OnSaveAs()
{
    if (shown_ == nullptr)
        return;
    // The path is copied because messages are still handled while the dialog is open, and shown_
    // may have changed by the time it returns. If it is null by then, the save is dropped.
    const std::string source = shown_->strFilePath;
    CmydlgExportFile dialog(services_.translate("Save(&S)"), services_.translate("Cancel"),
                            services_.translate("Save Type(&T):"), services_.translate("Filename(&N):"),
                            services_.translate("Save AT(&I):"), false, "jpg", PictureFileName(source),
                            OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, "JPG Files (*.jpg) | *.jpg|",
                            this);
    dialog.SetTitle(services_.translate("Save"));
    if (dialog.DoModal() != IDOK || dialog.GetPathName().empty() || shown_ == nullptr)
        return;
    // A failed copy shows nothing.
    std::error_code error;
    // The dialog has already asked about replacing a file; without overwrite_existing the copy
    // would refuse an existing target. The error_code keeps a failure from throwing.
    std::filesystem::copy_file(OV_NativePath(source), dialog.GetPathName(),
                               std::filesystem::copy_options::overwrite_existing, error);
}

// Empties the list and the details but leaves the tree, the time range and the limit box alone.
// The records stay in results_ until the next query clears them.
void CPicQueryDlg::CloseFrame()
{
    picture_.Clear();
    list_.DeleteAllItems();
    for (CEditEx* e : {&device_, &channel_, &time_, &reason_, &size_, &remark_, &operatorTime_})
        e->SetWindowText("");
    CPopDlgFrame::CloseFrame();
}

BOOL CPicQueryDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
        case IDC_PICQUERY_QUERY:
            OnQuery();
            return TRUE;
        case ID_PICQUERY_SAVE_AS:
            OnSaveAs();
            return TRUE;
        case IDC_PICQUERY_LIMIT:
            // The check box flips itself on each click and the flag follows, both starting unset.
            // The list on show does not change; the next OnQuery reads the flag.
            limitEquipment_ = !limitEquipment_;
            return TRUE;
        default:
            return CPopDlgFrame::OnCommand(wParam, lParam);
    }
}

BOOL CPicQueryDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // The id is checked before lParam is read as NMITEMACTIVATE, because other controls send other
    // structures. iItem may be -1 here; OnListClick sorts that out.
    if (header != nullptr && header->idFrom == IDC_PICQUERY_LIST) {
        const auto* click = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
        if (header->code == NM_CLICK) {
            OnListClick(click->iItem);
            return TRUE;
        }
        if (header->code == NM_RCLICK) {
            OnListRightClick(click->iItem);
            return TRUE;
        }
    }
    return CPopDlgFrame::OnNotify(wParam, lParam, result);
}
