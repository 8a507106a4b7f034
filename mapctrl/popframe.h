// CPopFrame: the skinned frame of the map control's popups. A dialog with a bitmap border around
// its client area, rounded corners, an empty caption and a close button (and, when asked for, a
// maximise button) in its top right corner; a left-button press anywhere in its client area drags
// it. One skin (frame bitmap, button images, background colour) is shared by every frame of the
// library and rebuilt by InitSkin when the control is made and when its host changes the skin.
//
// Threads: the control's window thread only (the shared skin included).
#pragma once

#include "platform/ui/cdialog.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/skinbutton.h"
#include "ui/toolkit/staticex.h"

class CPopFrame : public CDialog {
public:
    QEL_DECLARE_RUNTIME_CLASS(CPopFrame)

    static constexpr UINT kTemplateId = 208;  // the device tree's template
    static constexpr UINT kCaptionId = 11024;
    static constexpr UINT kCloseId = 11025;
    static constexpr UINT kMaximiseId = 11026;
    // The border's widths and the caption buttons' sizes.
    static constexpr int kBorderLeft = 12;
    static constexpr int kBorderTop = 30;
    static constexpr int kBorderRight = 12;
    static constexpr int kBorderBottom = 25;
    static constexpr int kCornerRound = 6;
    static constexpr int kCloseWidth = 31;
    static constexpr int kMaximiseWidth = 30;
    static constexpr int kButtonHeight = 18;
    static constexpr int kButtonRightGap = 10;
    // The buttons bits: 1 the close button, 2 the maximise button.
    static constexpr int kCloseButton = 1;
    static constexpr int kMaximiseButton = 2;

    CPopFrame();
    ~CPopFrame() override;

    // Builds the shared skin: style 0 or 1 loads that style's frame bitmap and cuts its four
    // button-state bitmaps into the close and maximise images; any other style keeps the pictures
    // of the style before. background is the frames' brush colour. Returns 1.
    static int InitSkin(int style, COLORREF background);
    // The shared skin as built (tests, the device tree's background).
    static int SkinStyle();
    static COLORREF SkinBackground();
    static HBITMAP SkinFrameBitmap();
    // The close (true) or maximise images: 0 normal, 1 hover, 2 pressed, 3 disabled.
    static HBITMAP SkinButtonImage(bool close, int state);

    // The close button: with close-ends-dialog set the dialog is cancelled, else only hidden.
    void OnClose() override;

    CStaticEx& Caption() { return m_stCaption; }
    CxSkinButton& CloseButton() { return m_btnClose; }
    CxSkinButton& MaximiseButton() { return m_btnMax; }
    bool IsDragging() const { return dragging_; }

protected:
    // For frames of another template (a subclass's own).
    explicit CPopFrame(UINT templateId);

    BOOL OnInitDialog() override;
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnMouseMove(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnLButtonDblClk(UINT flags, POINT point) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    std::string m_strCaption;  // the caption's text (empty)
    int m_bMovable = 1;
    int m_nButtons = kCloseButton;
    int m_bCloseEndsDialog = 1;

private:
    // What the window's creation makes: the brush, the caption and the caption buttons.
    void CreateFrameControls();
    void PlaceFrameControls(int cx);

    CStaticEx m_stCaption;
    CxSkinButton m_btnClose;
    CxSkinButton m_btnMax;
    CBrush m_brFrame;
    CFont m_fontCaption;
    bool created_ = false;
    bool dragging_ = false;
    POINT dragFrom_{0, 0};        // screen point of the press
    RECT dragStart_{0, 0, 0, 0};  // window rectangle at the press, screen coordinates
};
