/*
 * Keeps a percentage slider in step with the playback in the selected window and turns a dropped
 * thumb into a move of that playback. UpdateForWindow decides from the window's record whether the
 * follow timer runs, and each tick then reads the record or the decode channel again to place the
 * thumb. A drop arrives through WindowProc: a local file is moved on its channel, while a network
 * file gets a new position in its record and a seek request. The record's seekAnswered flag links
 * the two paths, since a drop clears it and the timer leaves a network window's thumb alone until
 * it is set again.
 */
#include "client/playback/playbacksliderdlg.h"

#include "logic/core/logiccodes.h"
#include "logic/core/records/playbackrecords.h"
#include "logic/playback/decodechannel.h"
#include "platform/ui/cdc.h"
#include "platform/ui/dialogtemplates.h"
#include "ui/toolkit/skincommon.h"

namespace {

constexpr const char* kSkinFile = "play_slider.ini";
constexpr int32_t kBusyNetwork = 2;
constexpr int32_t kBusyLocalFile = 3;
constexpr int kLastWindow = 35;

}  // namespace

int64_t SliderPlayPosition(int32_t lengthKb, int percent)
{
    // In 64 bits: small files keep their place and large ones do not overflow.
    return static_cast<int64_t>(lengthKb) * percent / 100;
}

// Whole percent, rounded down: 250 KB of 1000 KB gives 25, and 999 KB still gives 99. The 64-bit
// parameters keep the multiplication by 100 from overflowing for large files.
int SliderPercent(int64_t positionKb, int64_t lengthKb)
{
    if (lengthKb == 0)
        return 0;
    return static_cast<int>(positionKb * 100 / lengthKb);
}

void CPlaybackSliderBmp::LoadControls()
{
    CreateSkinSlider("StepLength", "Slider", SkinFilePath(), &m_slider, IDC_PLAYBACK_SLIDER);
    // With this range a slider position is itself a percentage, so no scaling is needed elsewhere.
    m_slider.SetRange(0, 100, FALSE);
    m_slider.SetPos(0);
}

CPlaybackSliderDlg::CPlaybackSliderDlg(IPlaybackSliderHost* host, const ClientContext* context)
    : CDialog(IDD_PLAYBACK_SLIDER), host_(host), context_(context)
{
    RegisterTemplate();
}

void CPlaybackSliderDlg::RegisterTemplate()
{
    RegisterDialogTemplateOnce(IDD_PLAYBACK_SLIDER, 380, 12, WS_CHILD | DS_SETFONT, {});
}

BOOL CPlaybackSliderDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_PLAYBACK_SLIDER, parent);
}

BOOL CPlaybackSliderDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (context_ != nullptr)
        context_->TranslateDialog(this);
    const std::string folder = context_ != nullptr ? context_->InterfacePath() : std::string();
    skin_.Init(this, folder + "\\" + kSkinFile, folder, context_ != nullptr ? context_->RootPath() : std::string(), 0);
    if (CreateBitmapRegion(skin_.backNormal_.m_hObject, qel::toolkit::kKeyColor, &region_))
        SetWindowRgn(&region_, TRUE);
    return TRUE;
}

void CPlaybackSliderDlg::StartFollowing()
{
    // Repeated calls leave a running timer untouched, so updates in quick succession don't keep
    // postponing the next tick.
    if (following_ || GetSafeHwnd() == 0)
        return;
    SetTimer(kFollowTimer, kFollowMs);
    following_ = true;
}

void CPlaybackSliderDlg::StopFollowing()
{
    if (following_ && GetSafeHwnd() != 0)
        KillTimer(kFollowTimer);
    following_ = false;
}

void CPlaybackSliderDlg::SetPosition(int position)
{
    if (skin_.m_slider.GetSafeHwnd() != 0)
        skin_.m_slider.SetPos(position);
}

void CPlaybackSliderDlg::UpdateForWindow(int window)
{
    // A null host or an index outside 0..35 ends up as a null record, which stops the timer and
    // resets the thumb below.
    WND_VIDEO_INFO* record =
        host_ != nullptr && window >= 0 && window <= kLastWindow ? host_->GetPlaybackWindowInfo(window) : nullptr;
    if (record != nullptr && record->busy == kBusyNetwork && record->byTime == 0) {
        StartFollowing();
        SetPosition(SliderPercent(record->playPosition, record->playLength));
        return;
    }
    if (record != nullptr && record->busy == kBusyLocalFile) {
        StartFollowing();
        CDecodeChannel* channel = host_->GetDecodeChannel(window);
        SetPosition(channel != nullptr ? static_cast<int>(channel->GetPlayPos(0) * 100) : 0);
        return;
    }
    StopFollowing();
    SetPosition(0);
}

void CPlaybackSliderDlg::OnTimer(UINT_PTR id)
{
    if (id == kFollowTimer && host_ != nullptr) {
        // The selection is read afresh on each tick, so the thumb follows the window selected now,
        // not the one last passed to UpdateForWindow.
        const int window = host_->GetSelectedWindow();
        WND_VIDEO_INFO* record = window >= 0 && window <= kLastWindow ? host_->GetPlaybackWindowInfo(window) : nullptr;
        if (record != nullptr) {
            // While a seek is unanswered the thumb stays where the operator put it.
            if (record->busy == kBusyNetwork && record->seekAnswered != 0 &&
                (record->byTime == 0 || record->overFiles != 0)) {
                SetPosition(SliderPercent(record->playPosition, record->playLength));
            } else if (record->busy == kBusyLocalFile) {
                CDecodeChannel* channel = host_->GetDecodeChannel(window);
                if (channel != nullptr)
                    SetPosition(static_cast<int>(channel->GetPlayPos(0) * 100));
            }
        }
    }
    CDialog::OnTimer(id);
}

LRESULT CPlaybackSliderDlg::OnSliderMoved(WPARAM, LPARAM position)
{
    // A drag message carries 0x10000 on top of the percentage: 50 while dragging arrives as 65586
    // and stops here, a drop at 50 arrives as plain 50.
    if (position > 0xFFFF)
        return 0;  // the thumb is still moving
    const int window = host_ != nullptr ? host_->GetSelectedWindow() : -1;
    WND_VIDEO_INFO* record = window >= 0 && window <= kLastWindow ? host_->GetPlaybackWindowInfo(window) : nullptr;
    if (record == nullptr || record->busy == 0 || record->byTime != 0)
        return -1;
    const int percent = static_cast<int>(position);
    if (record->busy == kBusyLocalFile) {
        if (CDecodeChannel* channel = host_->GetDecodeChannel(window))
            channel->SetPlayPos(0, static_cast<float>(percent) / 100.0f);
        return 0;
    }
    // The record holds KB and the request bytes: a drop at 50 on a 20000 KB file stores 10000 and
    // asks for byte 10240000.
    record->playPosition = static_cast<int32_t>(SliderPlayPosition(record->playLength, percent));
    LOGIC_COMMAND c{};
    c.id = LOT_Play_Seek;
    c.kind = LK_REQUEST;
    records::PlaySeek{.playbackId = record->playNumber,
                      .mode = 0,  // by position
                      .target = static_cast<int64_t>(record->playPosition) * 1024,
                      .window = record->windowIndex}
        .Write(c);
    // Cleared before sending, so an answer handled during the call would not be overwritten.
    record->seekAnswered = 0;
    host_->SendCommand(c);
    return 0;
}

LRESULT CPlaybackSliderDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SKIN_SLIDER_POS)
        return OnSliderMoved(wParam, lParam);
    return CDialog::WindowProc(message, wParam, lParam);
}

void CPlaybackSliderDlg::OnPaint()
{
    // The paint DC must be constructed even if nothing is drawn, because it validates the window;
    // otherwise WM_PAINT would keep coming.
    CPaintDC dc(this);
    skin_.DrawBackground(&dc);
}
