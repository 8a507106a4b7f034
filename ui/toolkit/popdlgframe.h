// CPopDlgFrame: the base of the skinned popup dialogs. A frame image with fixed borders painted
// around the dialog, rounded corners, a title label (11024), a close button (11025) and
// optionally a maximise button (11026), dragging by any free point, maximise to the monitor's
// work area, and the shared colours of dialog controls. The frame skin is loaded once for all
// frames. UI thread only.
#pragma once

#include <string>

#include "platform/ui/cdialog.h"
#include "ui/toolkit/skinbutton.h"
#include "ui/toolkit/staticex.h"

inline constexpr UINT IDC_FRAME_TITLE = 11024;
inline constexpr UINT IDC_FRAME_CLOSE = 11025;
inline constexpr UINT IDC_FRAME_MAXIMIZE = 11026;
inline constexpr BYTE kFrameCloseButton = 0x1;
inline constexpr BYTE kFrameMaximizeButton = 0x2;

// The frame skin shared by every frame (and the message box's close button).
struct FrameSkin {
    CBitmap frame;
    RECT border{};  // left, top, right, bottom widths
    SIZE round{};
    RECT title{};
    POINT closeDistance{};
    SIZE closeSize{};
    SIZE maxSize{};
    CBitmap close[4];  // normal, pressed, hover, disabled
    CBitmap max[4];
};

class CPopDlgFrame : public CDialog {
public:
    QEL_DECLARE_RUNTIME_CLASS(CPopDlgFrame)

    CPopDlgFrame(const std::string& title, UINT templateId, CWnd* parent, BYTE captionButtons, bool endOnClose);

    // Loads the shared frame skin from root + setFolder + "\" + fileName; always 1.
    static int LoadFrameSkin(const std::string& root, const std::string& setFolder, const std::string& fileName);
    static FrameSkin& Skin();

    BOOL OnInitDialog() override;
    virtual void CloseFrame();

    bool IsMaximized() const { return maximized_; }
    void SetDragEnabled(bool drag) { drag_ = drag; }
    CStaticEx& TitleLabel() { return titleLabel_; }
    CxSkinButton& CloseButton() { return closeButton_; }
    void ToggleMaximize();

protected:
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonDblClk(UINT flags, POINT point) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The frame's children (what WM_CREATE makes on the system).
    void CreateFrameControls();

    std::string title_;
    CxSkinButton closeButton_;
    CxSkinButton maxButton_;
    CStaticEx titleLabel_;
    bool drag_ = true;
    BYTE captionButtons_ = 0;
    bool maximized_ = false;
    bool endOnClose_ = true;
    RECT restoreRect_{};
    RECT initialClient_{};

private:
    CFont titleFont_;
    CBrush dialogBrush_;
    CBrush editBrush_;
};

// The frame's control colours for a control kind (WM_CTLCOLOR), shared by other skinned dialogs.
HBRUSH FrameCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor, CBrush* dialogBrush, CBrush* editBrush);
