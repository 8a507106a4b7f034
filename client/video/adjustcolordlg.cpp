/*
 * Runs a small skinned dialog that edits four picture settings of the selected video window. The
 * array values_ sits in the middle: a slider message writes one entry, ApplyColor passes the set
 * on and stores it in the window's record, and LoadWindowColor goes the other way, from record to
 * values_ to sliders. Both look the selection up afresh, so the panel keeps no window index of its
 * own. Slider index, kSliderNames, control ids and values_ share one order, which must stay in
 * step. LoadWindowColor has no effect until the dialog is visible, so show it first.
 */
#include "client/video/adjustcolordlg.h"

#include "base/log/clogger.h"
#include "base/ov_api/ov_string.h"
#include "client/shell/clientconfig.h"
#include "client/shell/mainwindowservices.h"
#include "client/shell/uidepfun.h"
#include "client/video/drelmarctrl.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/liverecords.h"
#include "logic/playback/decodechannel.h"
#include "platform/ui/cdc.h"
#include "platform/ui/dialogtemplates.h"
#include "ui/toolkit/skincommon.h"

namespace {

constexpr const char* kSkinFile = "color_config.ini";
constexpr const char* kSliderNames[4] = {"Brightness", "Contrast", "Saturation", "Hue"};
// Window states of a record the panel acts on.
constexpr int32_t kStateLive = 1;
constexpr int32_t kStateDecodeChannel = 2;

}  // namespace

LOGIC_COMMAND MakeColourCommand(const WND_VIDEO_INFO& record, const int values[4])
{
    // Zero-initialised so that bytes Write does not set stay zero; the panel's test compares the
    // whole struct byte for byte.
    LOGIC_COMMAND c{};
    c.id = LOT_Live_SetColour;
    c.kind = LK_NOTIFY;
    records::LiveColour{.brightness = values[0],
                        .contrast = values[1],
                        .saturation = values[2],
                        .hue = values[3],
                        .streamType = record.streamType,
                        .cameraId = record.cameraId}
        .Write(c);
    return c;
}

void CAdjustColorBmp::LoadControls()
{
    const std::string& path = SkinFilePath();
    CreateSkinButton("DefaultValue", "MainButtons", path, &m_btnDefault, IDC_COLOR_DEFAULT);
    m_btnDefault.SetText(Translator(context)("DefaultValue"));
    m_btnDefault.SetTextColor(context != nullptr ? context->Config().Skin().m_FontColor : COLORREF{0});
    CreateSkinButton("Close", "MainButtons", path, &m_btnClose, IDC_COLOR_CLOSE);
    for (int i = 0; i < 4; ++i) {
        // The ids run on from 10022, so i = 2 creates Saturation with id 10024. Reordering the
        // enum or kSliderNames alone would break the pairing.
        CreateSkinSlider(kSliderNames[i], "Sliders", path, &m_sliders[i], IDC_COLOR_BRIGHTNESS + i);
        m_sliders[i].SetRange(kMin, kMax);
        m_sliders[i].SetPos(kNeutral);
    }
}

void CAdjustColorBmp::ResetSliders()
{
    for (CSkinSlider& slider : m_sliders)
        slider.SetPos(kNeutral);
}

// The three pointers may be null and are checked at use. The context is held by reference, and by
// address in skin_, so it must outlive the panel.
CAdjustColorDlg::CAdjustColorDlg(CDrelmarctrl1* control, CVideoWindowRecords* records, IMainWindowServices* main,
                                 const ClientContext& context)
    : CMyDialog(IDD_ADJUST_COLOR), control_(control), records_(records), main_(main), context_(context)
{
    skin_.context = &context;
    RegisterTemplate();
}

void CAdjustColorDlg::RegisterTemplate()
{
    RegisterDialogTemplateOnce(IDD_ADJUST_COLOR, 120, 100, WS_POPUP | DS_SETFONT, {}, "ColorAdjust");
}

BOOL CAdjustColorDlg::Create(CWnd* owner)
{
    return CDialog::Create(IDD_ADJUST_COLOR, owner);
}

BOOL CAdjustColorDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    context_.TranslateDialog(this);
    const std::string folder = context_.InterfacePath();
    skin_.Init(this, folder + "\\" + kSkinFile, folder, context_.RootPath(), 0);
    // The skin's magenta is outside the panel's shape.
    if (CreateBitmapRegion(skin_.backNormal_.m_hObject, qel::toolkit::kKeyColor, &region_))
        SetWindowRgn(&region_, TRUE);
    return TRUE;
}

void CAdjustColorDlg::SetValues(int value)
{
    for (int& v : values_)
        v = value;
}

void CAdjustColorDlg::EnableControls(BOOL enable)
{
    for (CSkinSlider& slider : skin_.m_sliders)
        if (slider.GetSafeHwnd() != 0)
            slider.EnableWindow(enable);
    if (skin_.m_btnDefault.GetSafeHwnd() != 0)
        skin_.m_btnDefault.EnableWindow(enable);
}

void CAdjustColorDlg::ShowValues()
{
    for (int i = 0; i < 4; ++i)
        if (skin_.m_sliders[i].GetSafeHwnd() != 0)
            skin_.m_sliders[i].SetPos(values_[i]);
}

void CAdjustColorDlg::LoadWindowColor(int window)
{
    if (GetSafeHwnd() == 0 || !IsWindowVisible())
        return;
    const int selected = control_ != nullptr ? control_->GetSelectedWindow() : -1;
    // With window 0 selected, a call for 5 ends here and leaves values and sliders as they are,
    // while -1 goes on with whichever window is selected.
    if (window != -1 && window != selected)
        return;
    const WND_VIDEO_INFO* record = records_ != nullptr ? records_->GetWindowInfo(selected) : nullptr;
    if (record != nullptr && record->busy != 0 && !record->cameraId.empty()) {
        values_[0] = record->brightness;
        values_[1] = record->contrast;
        values_[2] = record->saturation;
        values_[3] = record->hue;
        EnableControls(TRUE);
    } else {
        SetValues(CAdjustColorBmp::kNeutral);
        EnableControls(FALSE);
    }
    ShowValues();
}

void CAdjustColorDlg::ApplyColor()
{
    const int selected = control_ != nullptr ? control_->GetSelectedWindow() : -1;
    WND_VIDEO_INFO* record = records_ != nullptr ? records_->GetWindowInfo(selected) : nullptr;
    if (record == nullptr)
        return;
    if (record->busy == kStateLive) {
        LOGIC_COMMAND c = MakeColourCommand(*record, values_);
        if (main_ != nullptr)
            main_->SendCommand(c);
        else if (CUIDepFun* ui = context_.Ui())
            ui->SendCommand(c);
    } else if (record->busy == kStateDecodeChannel) {
        if (CDecodeChannel* channel = decodeChannels_ != nullptr ? decodeChannels_->GetChannel(selected) : nullptr)
            channel->SetColor(0, values_[0], values_[1], values_[2], values_[3]);
    } else {
        // Nothing is stored for an idle window: moving saturation to 100 there leaves its record
        // at 64.
        return;
    }
    record->brightness = values_[0];
    record->contrast = values_[1];
    record->saturation = values_[2];
    record->hue = values_[3];
}

void CAdjustColorDlg::OnSliderMoved(WPARAM slider, LPARAM position)
{
    // The low word is the position and the high word carries flags, so a plain 128 passes while 10
    // plus the mouse-leave flag is dropped.
    if (HIWORD(position) != 0)
        return;
    for (int i = 0; i < 4; ++i) {
        // The sender is recognised by the address of its slider object, not by control id, so 0 or
        // a foreign pointer matches nothing and changes nothing.
        if (reinterpret_cast<WPARAM>(&skin_.m_sliders[i]) == slider) {
            values_[i] = LOWORD(position);
            ApplyColor();
            return;
        }
    }
}

BOOL CAdjustColorDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
        case IDC_COLOR_CLOSE:
            ShowWindow(SW_HIDE);
            return TRUE;
        case IDC_COLOR_DEFAULT:
            // ApplyColor reads values_, not the sliders, so the values are set first; a single
            // call then applies 64 to all four settings.
            SetValues(CAdjustColorBmp::kNeutral);
            skin_.ResetSliders();
            ApplyColor();
            return TRUE;
        default:
            return CMyDialog::OnCommand(wParam, lParam);
    }
}

LRESULT CAdjustColorDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SKIN_SLIDER_POS) {
        OnSliderMoved(wParam, lParam);
        return 0;
    }
    return CMyDialog::WindowProc(message, wParam, lParam);
}

BOOL CAdjustColorDlg::PreTranslateMessage(MSG* msg)
{
    // TRUE marks the key as handled, so it is not dispatched; a dialog would otherwise take Enter
    // as its default button or IDOK.
    if (msg != nullptr && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
        return TRUE;
    return CMyDialog::PreTranslateMessage(msg);
}

void CAdjustColorDlg::OnPaint()
{
    // Constructing CPaintDC also validates the update region; without it WM_PAINT would keep
    // coming.
    CPaintDC dc(this);
    skin_.DrawBackground(&dc);
}

void CAdjustColorDlg::OnLButtonDown(UINT flags, POINT point)
{
    // The whole body moves the panel, as a caption would.
    POINT screen = point;
    // WM_NCLBUTTONDOWN expects screen coordinates. A copy is converted because the base handler
    // below still needs the client point.
    ClientToScreen(&screen);
    SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
    CMyDialog::OnLButtonDown(flags, point);
}
