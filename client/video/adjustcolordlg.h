// The colour panel: brightness, contrast, saturation and hue of the picture in the selected video
// window, four sliders (1..128, 64 neutral) with "DefaultValue" and Close. A move is applied at
// once: a live window's stream gets command 1015 through the main window, a window playing from a
// decode channel gets the colour on that channel; the values stay in the window's record and come
// back when the window is selected again. The right tool bar's ColorAdjust button shows it; the
// grid's selection and the live-video handler's opens and closes reload it. UI thread only.
#pragma once

#include "client/shell/clientcontext.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/logicmessage.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/devicetree.h"
#include "ui/toolkit/loadbmp.h"
#include "ui/toolkit/skinbutton.h"
#include "ui/toolkit/skinslider.h"

class CDrelmarctrl1;
class CDecodeChannelTable;
class IMainWindowServices;

enum AdjustColorControl : UINT {
    IDD_ADJUST_COLOR = 141,
    IDC_COLOR_CLOSE = 10020,
    IDC_COLOR_DEFAULT = 10021,
    IDC_COLOR_BRIGHTNESS = 10022,
    IDC_COLOR_CONTRAST = 10023,
    IDC_COLOR_SATURATION = 10024,
    IDC_COLOR_HUE = 10025,
};

// The panel's skin ("color_config.ini" of the interface set).
class CAdjustColorBmp : public CLoadBmp {
public:
    static constexpr int kMin = 1;
    static constexpr int kMax = 128;
    static constexpr int kNeutral = 64;

    void ResetSliders();

    CxSkinButton m_btnDefault;
    CxSkinButton m_btnClose;
    CSkinSlider m_sliders[4];  // brightness, contrast, saturation, hue
    // The language and text colour of the buttons (none: as they are, black).
    const ClientContext* context = nullptr;

protected:
    void LoadControls() override;
};

class CAdjustColorDlg : public CMyDialog {
public:
    QEL_DECLARE_RUNTIME_CLASS(CAdjustColorDlg)

    // What the panel acts on: the grid's control (the selected window), the live records and the
    // main window that submits the commands; context: its language and interface set, and the
    // program's commands when no main window is given.
    CAdjustColorDlg(CDrelmarctrl1* control, CVideoWindowRecords* records, IMainWindowServices* main,
                    const ClientContext& context);
    static void RegisterTemplate();
    BOOL Create(CWnd* owner);
    // The decode channels the windows of a decoder play in (none: their colour is not changed).
    void SetDecodeChannels(CDecodeChannelTable* channels) { decodeChannels_ = channels; }

    // Shows the selected window's values: for -1 or the selected window; nothing when the panel is
    // hidden. A window without video shows 64 on disabled sliders.
    void LoadWindowColor(int window);
    // Sends the values to the selected window and keeps them in its record.
    void ApplyColor();
    // Swallows Enter.
    BOOL PreTranslateMessage(struct MSG* msg) override;

    int Brightness() const { return values_[0]; }
    int Contrast() const { return values_[1]; }
    int Saturation() const { return values_[2]; }
    int Hue() const { return values_[3]; }
    CAdjustColorBmp& Skin() { return skin_; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    void OnLButtonDown(UINT flags, POINT point) override;

private:
    void SetValues(int value);
    void EnableControls(BOOL enable);
    void ShowValues();
    void OnSliderMoved(WPARAM slider, LPARAM position);

    int values_[4] = {CAdjustColorBmp::kNeutral, CAdjustColorBmp::kNeutral, CAdjustColorBmp::kNeutral,
                      CAdjustColorBmp::kNeutral};
    CAdjustColorBmp skin_;
    CRgn region_;
    CDrelmarctrl1* control_;
    CVideoWindowRecords* records_;
    IMainWindowServices* main_;
    const ClientContext& context_;
    CDecodeChannelTable* decodeChannels_ = nullptr;
};

// The colour command of a live window's stream (kind 2: no answer is kept or expected).
LOGIC_COMMAND MakeColourCommand(const WND_VIDEO_INFO& record, const int values[4]);
