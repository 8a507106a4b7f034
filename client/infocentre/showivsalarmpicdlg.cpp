/*
 * Shows a saved alarm picture, scaled to its control, with the alarm's rule painted into the
 * pixels. ShowAlarm drives it: it creates the window if needed, notes which files exist, stores
 * the caption and loads picture and record. Loading only prepares the state; the overlay is
 * painted by the first OnDrawItem after a load, which then copies the bitmap to the screen.
 * pictureShown_, overlayDrawn_ and fileFlags_ carry the outcome of the load from one step to the
 * next.
 */
#include "client/infocentre/showivsalarmpicdlg.h"

#include <filesystem>
#include <system_error>

#include "client/shell/uihelpers.h"
#include "platform/ui/cdc.h"
#include "platform/ui/dialogtemplates.h"
#include "platform/win/filepath.h"

namespace {

// The error_code form of is_regular_file reports a file that cannot be examined as false instead
// of throwing. Folders count as missing too.
bool FileExists(const std::string& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(qel::ResolvePath(path), error);
}

}  // namespace

// The base class is initialised before the members, so translate("") runs while the parameter
// still holds the translator; the move into translate_ comes after it.
CShowIvsAlarmPicDlg::CShowIvsAlarmPicDlg(IvsFenceLabels labels, CWnd* parent, Translator translate)
    : CPopDlgFrame(translate(""), IDD_SHOW_IVS_ALARM_PIC, parent, kFrameCloseButton, true),
      labels_(std::move(labels)),
      translate_(std::move(translate))
{
    RegisterTemplate();
}

CShowIvsAlarmPicDlg::~CShowIvsAlarmPicDlg() = default;

void CShowIvsAlarmPicDlg::RegisterTemplate()
{
    // The picture area draws itself: the picture with its overlay, or black.
    RegisterDialogTemplate(
        IDD_SHOW_IVS_ALARM_PIC, 334, 294, WS_POPUP | DS_SETFONT,
        {
            {"Static", "", IDC_IVS_ALARM_PICTURE, 7, 17, 320, 240, WS_CHILD | WS_VISIBLE | SS_OWNERDRAW},
            {"Static", "", IDC_IVS_ALARM_TEXT, 14, 265, 306, 13, WS_CHILD | WS_VISIBLE | SS_CENTER},
        });
}

void CShowIvsAlarmPicDlg::DoDataExchange(CDataExchange* dx)
{
    CPopDlgFrame::DoDataExchange(dx);
    DDX_Control(dx, IDC_IVS_ALARM_PICTURE, picture_);
    DDX_Control(dx, IDC_IVS_ALARM_TEXT, text_);
}

void CShowIvsAlarmPicDlg::CheckAlarmFiles(const std::string& picturePath, const std::string& recordPath)
{
    // With both files present the value is 3, with the record alone 2. OnDrawItem only asks
    // whether it is 0.
    fileFlags_ = (FileExists(picturePath) ? 1 : 0) | (FileExists(recordPath) ? 2 : 0);
}

int CShowIvsAlarmPicDlg::LoadAlarmPicture(const std::string& picturePath, const std::string& recordPath)
{
    if (picturePath.empty() || recordPath.empty())
        return -1;
    // The picture is scaled to the control's client area, so the window should exist by now;
    // without it the size stays 0 x 0.
    RECT client{};
    if (picture_.GetSafeHwnd() != 0)
        picture_.GetClientRect(&client);
    CBitmap loaded;
    loaded.Attach(LoadImageFromFile(picturePath));
    if (loaded.m_hObject != 0 &&
        ScaleBitmap(&bitmap_, loaded, SIZE{client.right - client.left, client.bottom - client.top})) {
        // The new bitmap has no overlay yet. If overlayDrawn_ stayed true from the last alarm,
        // DrawOverlay would return early and the rule would be missing.
        pictureShown_ = true;
        overlayDrawn_ = false;
        if (text_.GetSafeHwnd() != 0)
            text_.SetWindowText(caption_);
        // A record that is missing or shorter than the format leaves no record: no overlay.
        ReadIvsRecordFile(recordPath, record_);
    } else {
        // Keeps OnDrawItem from copying a bitmap left from an earlier alarm, so the area stays
        // black.
        pictureShown_ = false;
        Invalidate(TRUE);
        if (text_.GetSafeHwnd() != 0)
            text_.SetWindowText(translate_("Picture is too big or maybe delete!"));
    }
    if (picture_.GetSafeHwnd() != 0)
        picture_.Invalidate(FALSE);
    return 0;
}

void CShowIvsAlarmPicDlg::ShowAlarm(const std::string& picturePath, const std::string& recordPath,
                                    const std::string& caption, CWnd* parent)
{
    // The window is centred only when it is created; later alarms reuse it where the user has left
    // it. Creation comes first because loading needs the control's size, and the caption is stored
    // before loading because a successful load writes it to the text control.
    if (GetSafeHwnd() == 0) {
        if (!Create(IDD_SHOW_IVS_ALARM_PIC, parent))
            return;
        CenterWindow(parent);
    }
    CheckAlarmFiles(picturePath, recordPath);
    SetAlarmText(caption);
    LoadAlarmPicture(picturePath, recordPath);
    Invalidate(FALSE);
    if (!IsWindowVisible())
        ShowWindow(SW_SHOW);
}

void CShowIvsAlarmPicDlg::DrawOverlay()
{
    if (overlayDrawn_ || bitmap_.m_hObject == 0)
        return;
    // Set before the checks below, so a picture without a record is not tried again at each
    // repaint. The next successful load clears it.
    overlayDrawn_ = true;
    std::shared_ptr<QImage> image = bitmap_.Image();
    if (image == nullptr || record_.empty())
        return;
    DrawIvsOverlay(*image, ReadIvsRecord(record_.data(), record_.size()), labels_);
}

void CShowIvsAlarmPicDlg::OnDrawItem(int controlId, LPDRAWITEMSTRUCT drawItem)
{
    CPopDlgFrame::OnDrawItem(controlId, drawItem);
    if (drawItem == nullptr || drawItem->hDC == nullptr)
        return;
    CDC* dc = drawItem->hDC;
    RECT area = drawItem->rcItem;
    // Black is the background for each case below, and all that is seen when neither file was
    // found.
    if (drawItem->CtlID == IDC_IVS_ALARM_PICTURE)
        dc->FillSolidRect(&area, RGB(0, 0, 0));
    if (fileFlags_ != 0) {
        if (bitmap_.m_hObject == 0) {
            dc->SetBkMode(TRANSPARENT);
            dc->SetTextColor(RGB(255, 0, 0));
            dc->DrawText(translate_("Open File Fail"), &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            return;
        }
        // The overlay goes into the picture itself, so it stays part of what is shown.
        DrawOverlay();
    }
    if (pictureShown_ && drawItem->CtlID == IDC_IVS_ALARM_PICTURE) {
        CDC memory;
        memory.CreateCompatibleDC(dc);
        CBitmap* old = memory.SelectObject(&bitmap_);
        // Copied one to one, since the bitmap already has the size of the control. The old bitmap
        // is selected back afterwards, because GDI does not allow a bitmap to be deleted while a
        // device context holds it.
        dc->BitBlt(area.left, area.top, area.right - area.left, area.bottom - area.top, &memory, 0, 0, SRCCOPY);
        memory.SelectObject(old);
    }
}

// Returns a QImage by value, so painting into the bitmap later does not change what the caller
// holds. The overlay is included once OnDrawItem has run for this load.
QImage CShowIvsAlarmPicDlg::PictureImage() const
{
    std::shared_ptr<QImage> image = bitmap_.Image();
    return image != nullptr && pictureShown_ ? *image : QImage();
}

// Reads the control and not caption_, so after a failed load it returns the error text, and
// without a window an empty string.
std::string CShowIvsAlarmPicDlg::CaptionText()
{
    std::string text;
    if (text_.GetSafeHwnd() != 0)
        text_.GetWindowText(text);
    return text;
}
