/*
 * Shows captured pictures with their details and files a record of the first one, with the reason
 * and remark the operator gives. The pictures come from items_, which has to be filled before the
 * window opens, because OnInitDialog shows the first at once. ShowItem also writes the picture's
 * measured size into a box, and OnSave reads that box back for the record. The record leaves
 * through services_.saveRecord, whose result decides whether an error message appears before the
 * dialog ends.
 */
#include "client/pictures/picturemanagerdlg.h"

#include "client/services/keyboardcontext.h"
#include "client/shell/uihelpers.h"
#include "client/video/monitorhandler.h"
#include "platform/ui/dialogitems.h"
#include "platform/ui/dialogtemplates.h"
#include "ui/toolkit/messagedlg.h"

namespace {

constexpr DWORD kReadOnlyEdit = WS_CHILD | WS_VISIBLE | ES_READONLY | ES_AUTOHSCROLL;
constexpr DWORD kLabel = WS_CHILD | WS_VISIBLE;
// The capture reasons, in the combo box's order.
const char* const kCaptureReasons[] = {"daily maintain", "outer alarm", "detect alarm", "unknown alarm"};
// InsertLocalFile's failures.
constexpr int kInsertFailed = -2;
// Also used when there is no monitor handler or no saveRecord function, so those cases bring up
// the database message in OnSave.
constexpr int kDatabaseFailed = -1;

}  // namespace

CPictureManagerDlg::Services CPictureManagerDlg::DefaultServices(const ClientContext& context)
{
    Services s;
    // The handler is asked for at each save, not when the services are made, so one that is set up
    // later is still found. The context is held by reference and must outlive the dialog.
    s.saveRecord = [&context](const LOCAL_FILE_INFO& record) {
        CMonitorHandler* handler = context.MonitorHandler();
        return handler != nullptr ? handler->SaveLocalFileRecord(record) : kDatabaseFailed;
    };
    s.translate = context;
    s.context = &context;
    return s;
}

// The title is translated before services is moved into services_, because the base class is
// initialised ahead of the members.
CPictureManagerDlg::CPictureManagerDlg(CWnd* parent, Services services)
    : CPopDlgFrame(services.translate("PictureManager"), IDD_PICTURE_MANAGER, parent, kFrameCloseButton, true),
      services_(std::move(services))
{
    RegisterTemplate();
}

CPictureManagerDlg::~CPictureManagerDlg()
{
    // The window goes while its controls are still here to hear its last messages.
    if (GetSafeHwnd() != 0)
        DestroyWindow();
}

void CPictureManagerDlg::RegisterTemplate()
{
    // The list is not an item here: OnInitDialog puts it at 14,190 to 406,220, inside the
    // "PictureList" group, which spans 8,180 to 412,224. Move the two together. The combo box's
    // height of 80 includes its dropped-down list.
    RegisterDialogTemplate(
        IDD_PICTURE_MANAGER, 420, 252, WS_POPUP | DS_SETFONT,
        {
            {"Static", "", IDC_PICMGR_PICTURE, 8, 24, 200, 150, WS_CHILD | WS_VISIBLE},
            {"Static", "DeviceName", 0xFFFF, 216, 26, 64, 9, kLabel},
            {"Edit", "", IDC_PICMGR_DEVICE, 282, 24, 130, 13, kReadOnlyEdit},
            {"Static", "ChannelName", 0xFFFF, 216, 44, 64, 9, kLabel},
            {"Edit", "", IDC_PICMGR_CHANNEL, 282, 42, 130, 13, kReadOnlyEdit},
            {"Static", "CaptureDate", 0xFFFF, 216, 62, 64, 9, kLabel},
            {"Edit", "", IDC_PICMGR_DATE, 282, 60, 130, 13, kReadOnlyEdit},
            {"Static", "CaptureTime", 0xFFFF, 216, 80, 64, 9, kLabel},
            {"Edit", "", IDC_PICMGR_TIME, 282, 78, 130, 13, kReadOnlyEdit},
            {"Static", "Operator", 0xFFFF, 216, 98, 64, 9, kLabel},
            {"Edit", "", IDC_PICMGR_OPERATOR, 282, 96, 130, 13, kReadOnlyEdit},
            {"Static", "PictureSize", 0xFFFF, 216, 116, 64, 9, kLabel},
            {"Edit", "", IDC_PICMGR_SIZE, 282, 114, 130, 13, kReadOnlyEdit},
            {"Static", "CaptureReason", 0xFFFF, 216, 134, 64, 9, kLabel},
            {"ComboBox", "", IDC_PICMGR_REASON, 282, 132, 130, 80, dlgitem::kTabStop | CBS_DROPDOWNLIST},
            {"Static", "Remark", 0xFFFF, 216, 154, 64, 9, kLabel},
            {"Edit", "", IDC_PICMGR_REMARK, 282, 152, 130, 13, dlgitem::kTabStop | ES_AUTOHSCROLL},
            {"Button", "PictureList", IDC_PICMGR_LIST_GROUP, 8, 180, 404, 44, WS_CHILD | WS_VISIBLE | BS_GROUPBOX},
            {"Button", "OK", IDC_PICMGR_OK, 226, 230, 56, 15, dlgitem::kTabStop},
            {"Button", "Cancel", IDC_PICMGR_CANCEL, 290, 230, 56, 15, dlgitem::kTabStop},
            {"Button", "Delete", IDC_PICMGR_DELETE, 354, 230, 56, 15, dlgitem::kTabStop},
        },
        "PictureManager");
}

void CPictureManagerDlg::DoDataExchange(CDataExchange* dx)
{
    CPopDlgFrame::DoDataExchange(dx);
    // list_ is not bound here, since it gets its window from its own Create call in OnInitDialog.
    DDX_Controls(dx, {
                         {IDC_PICMGR_PICTURE, picture_},
                         {IDC_PICMGR_DEVICE, device_},
                         {IDC_PICMGR_CHANNEL, channel_},
                         {IDC_PICMGR_DATE, date_},
                         {IDC_PICMGR_OPERATOR, operator_},
                         {IDC_PICMGR_SIZE, size_},
                         {IDC_PICMGR_TIME, time_},
                         {IDC_PICMGR_REASON, reason_},
                         {IDC_PICMGR_REMARK, remark_},
                         {IDC_PICMGR_OK, ok_},
                         {IDC_PICMGR_CANCEL, cancel_},
                         {IDC_PICMGR_DELETE, delete_},
                         {IDC_PICMGR_LIST_GROUP, listGroup_},
                     });
}

BOOL CPictureManagerDlg::OnInitDialog()
{
    CPopDlgFrame::OnInitDialog();
    if (services_.context != nullptr)
        services_.context->TranslateDialog(this);
    // The list is made here, as its own class from the start.
    RECT listRect{14, 190, 406, 220};
    // Dialog units become pixels here, as Create needs them.
    MapDialogRect(&listRect);
    list_.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT, listRect, this, IDC_PICMGR_LIST);

    skin_.Load(services_.context);
    for (CEditEx* e : {&device_, &channel_, &date_, &operator_, &size_, &time_, &remark_})
        skin_.Apply(*e);
    for (CWinXPButtonST* b : {&ok_, &cancel_, &delete_})
        skin_.Apply(*b);
    skin_.Apply(reason_);
    skin_.ApplyGroup(listGroup_);
    picture_.SetColors(skin_.DialogColor(), skin_.FontColor());

    // The reasons are added already translated, and OnSave reads the selected text back, so the
    // record holds the words of the current language and not the keys above.
    for (const char* reason : kCaptureReasons)
        reason_.AddString(services_.translate(reason));
    // The first reason is preselected, so a record has one even when the operator picks nothing.
    reason_.SetCurSel(0);
    remark_.LimitText(kMaxRemarkChars);

    // Comes after the skin and the colours, which the picture is drawn with. With no items, index
    // 0 is out of range and the boxes stay as they are.
    ShowItem(0);
    // The two fields passed are the ones the operator can change; the other boxes are read-only.
    SetKeyboardContext(kKeyboardContextPictureLibrary, this, &ok_, &cancel_, {&reason_, &remark_});
    return TRUE;
}

std::string CPictureManagerDlg::BoxText(UINT id) const
{
    CWnd* box = GetDlgItem(static_cast<int>(id));
    return box != nullptr ? box->GetWindowText() : std::string();
}

// Index -1 empties the window, while any other index outside items_ changes nothing.
void CPictureManagerDlg::ShowItem(int index)
{
    CEditEx* boxes[] = {&device_, &channel_, &date_, &time_, &operator_, &remark_};
    if (index == -1) {
        picture_.Clear();
        for (CEditEx* box : boxes)
            box->SetWindowText("");
        size_.SetWindowText("");
        return;
    }
    if (index < 0 || index >= static_cast<int>(items_.size()))
        return;
    const PICTURE_ITEM& item = items_[static_cast<size_t>(index)];
    CBitmap loaded;
    if (loaded.Attach(LoadImageFromFile(item.strFilePath)) && loaded.m_hObject != 0) {
        BITMAP info{};
        loaded.GetBitmap(&info);
        // A bitmap 640 wide and 480 high gives "640*480", the form in which OnSave files it as
        // strLength.
        size_.SetWindowText(std::to_string(info.bmWidth) + "*" + std::to_string(info.bmHeight));
        picture_.ShowPicture(loaded.m_hObject);
    } else {
        picture_.ShowText(services_.translate("Picture too big!"));
    }
    // The loop pairs texts and boxes by position, so both arrays need the same order. A new field
    // has to go into both, and the count of 6 has to grow with them.
    const std::string* texts[] = {&item.strDeviceName,  &item.strChannelName, &item.strCaptureDate,
                                  &item.strCaptureTime, &item.strOperator,    &item.strRemark};
    for (size_t i = 0; i < 6; ++i)
        boxes[i]->SetWindowText(*texts[i]);
}

void CPictureManagerDlg::OnSave()
{
    // With nothing to file the dialog stays open.
    if (items_.empty())
        return;
    const PICTURE_ITEM& item = items_.front();
    LOCAL_FILE_INFO record;
    record.nType = 1;
    record.strDepartMentID = item.strDepartmentId;
    record.strDevID = item.strDeviceId;
    record.strChnID = item.strChannelId;
    record.strEquipmentName = item.strDeviceName;
    record.strChannelName = item.strChannelName;
    // The two texts are joined with nothing put between them.
    record.strStartTime = item.strCaptureDate + item.strCaptureTime;
    record.strLength = size_.GetWindowText();
    // GetCurSel gives -1 when nothing is selected; strCatchReason then keeps its initial value.
    const int reason = reason_.GetCurSel();
    if (reason >= 0)
        reason_.GetLBText(reason, record.strCatchReason);
    // Taken from the box and not from the item, because the operator may have edited it.
    record.strRemark = remark_.GetWindowText();
    record.strFilePath = item.strFilePath;
    record.nFileIndex = 0;
    // Only the two failure codes lead to a message; any other result passes silently.
    const int result = services_.saveRecord ? services_.saveRecord(record) : kDatabaseFailed;
    if (result == kInsertFailed)
        ShowMessageBoxEx(this, services_.translate("Insert Data Err!"), services_.translate("System Prompt"),
                         MB_ICONEXCLAMATION);
    else if (result == kDatabaseFailed)
        ShowMessageBoxEx(this, services_.translate("DataBase Check Err!"), services_.translate("System Prompt"),
                         MB_ICONEXCLAMATION);
    // Reached after a failure message too, so IDOK means that the operator confirmed, not that the
    // record was filed.
    EndDialog(IDOK);
}

BOOL CPictureManagerDlg::PreTranslateMessage(MSG* msg)
{
    // Enter is caught before the focused control sees it, so it saves even while another button or
    // the remark box has the focus.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        OnSave();
        return TRUE;
    }
    // The click is not used up here: it goes on to the base class, so the control still receives
    // it.
    if (msg->message == WM_LBUTTONDOWN)
        SelectKeyboardField(msg->hwnd);
    return CPopDlgFrame::PreTranslateMessage(msg);
}

BOOL CPictureManagerDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
        // The button and the Enter key both end in OnSave.
        case IDC_PICMGR_OK:
            OnSave();
            return TRUE;
        case IDC_PICMGR_CANCEL:
            OnCancel();
            return TRUE;
        case IDC_PICMGR_DELETE:
        case IDC_PICMGR_PICTURE:
            return TRUE;
        default:
            return CPopDlgFrame::OnCommand(wParam, lParam);
    }
}

BOOL CPictureManagerDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header != nullptr && header->idFrom == IDC_PICMGR_LIST && header->code == NM_CLICK) {
        const int row = reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem;
        // A click beside the rows gives -1, which ShowItem would take as the order to empty the
        // window.
        if (row >= 0)
            ShowItem(row);
        return TRUE;
    }
    return CPopDlgFrame::OnNotify(wParam, lParam, result);
}
