// CPlaybackSliderDlg: the position slider of the playback window (0..100, a percentage of the
// file). It follows the selected window's play by file or of a local file every 500 ms and moves
// the play to where the operator drops the thumb: a local file at once on its decode channel, a
// record file by a seek request (1205) with the byte offset. It reaches the playback window only
// through IPlaybackSliderHost. UI thread only.
#pragma once

#include <cstdint>

#include "client/shell/clientcontext.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/logicmessage.h"
#include "platform/ui/cdialog.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/loadbmp.h"
#include "ui/toolkit/skinslider.h"

class CDecodeChannel;

// What the slider asks of the playback window.
class IPlaybackSliderHost {
public:
    virtual ~IPlaybackSliderHost() = default;
    // The selected window of the playback grid (-1 for none).
    virtual int GetSelectedWindow() = 0;
    // The playback record of window 0..35; null for any other index.
    virtual WND_VIDEO_INFO* GetPlaybackWindowInfo(int window) = 0;
    // The window's entry of the decode-channel table; null when it has none.
    virtual CDecodeChannel* GetDecodeChannel(int window) = 0;
    // Hands a request to the logic module (the main window's SendCommand).
    virtual int SendCommand(LOGIC_COMMAND& command) = 0;
};

enum PlaybackSliderControl : UINT {
    IDD_PLAYBACK_SLIDER = 198,
    IDC_PLAYBACK_SLIDER = 10019,
};

// The slider's skin ("play_slider.ini" of the interface set).
class CPlaybackSliderBmp : public CLoadBmp {
public:
    CSkinSlider m_slider;

protected:
    void LoadControls() override;
};

// The byte offset and the kept position of a drop at `percent` of a file of `lengthKb`.
int64_t SliderPlayPosition(int32_t lengthKb, int percent);
// The slider's position for a played part of a file (0 for an empty file).
int SliderPercent(int64_t positionKb, int64_t lengthKb);

class CPlaybackSliderDlg : public CDialog {
public:
    QEL_DECLARE_RUNTIME_CLASS(CPlaybackSliderDlg)
    static constexpr UINT_PTR kFollowTimer = 1;
    static constexpr UINT kFollowMs = 500;

    // context: the language of its texts and its interface set (none: as they are, no skin).
    explicit CPlaybackSliderDlg(IPlaybackSliderHost* host, const ClientContext* context = nullptr);
    static void RegisterTemplate();
    BOOL Create(CWnd* parent);

    // The selected window or its playback changed.
    void UpdateForWindow(int window);
    // The slider's message: 0 when handled, -1 when the selected window has nothing to move.
    LRESULT OnSliderMoved(WPARAM slider, LPARAM position);

    bool IsFollowing() const { return following_; }
    CPlaybackSliderBmp& Skin() { return skin_; }

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

private:
    void StartFollowing();
    void StopFollowing();
    void SetPosition(int position);

    IPlaybackSliderHost* host_;
    const ClientContext* const context_;
    CPlaybackSliderBmp skin_;
    CRgn region_;
    bool following_ = false;
};
