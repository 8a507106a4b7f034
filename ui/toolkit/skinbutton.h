// The skinned buttons: CxSkinButton (four state images, transparency key, forced state, caption,
// tooltip, cursor) and CXButton (a rounded button drawn as a nine-piece frame from the normal and
// hover quarters of one image, with its window text centred). UI thread only.
#pragma once

#include <mutex>
#include <string>

#include "platform/ui/cdc.h"
#include "platform/ui/controls.h"

class CxSkinButton : public CButton {
public:
    QEL_DECLARE_RUNTIME_CLASS(CxSkinButton)

    enum DrawMode { kCopy = 0, kStretch = 1, kTile = 2 };

    // Replaces every image (each may be 0). The disabled image falls back to the normal one. A
    // nonzero cursor id shows the hand cursor over the button. Mask resources are not used by this
    // program's skins (maskId is ignored).
    void SetSkin(HBITMAP normal, HBITMAP pressed, HBITMAP hover, HBITMAP disabled, UINT maskId, int drawMode,
                 int border, UINT cursorId, int focusMargin = 0);
    // The text drawn over the images; while it is empty the window text is drawn. A push button
    // the skin takes over (a dialog template's) becomes owner-drawn.
    void SetText(const std::string& text);
    COLORREF SetTextColor(COLORREF color);
    void SetToolTipText(const std::string& text);
    // Pixels of the key colour in images given to later SetSkin calls show what lies behind.
    void SetTransparentColor(COLORREF key);
    // 0 none, 1 pressed image, 2 hover image, other: disabled image. No repaint.
    void SetFixedState(int state) { fixedState_ = state; }
    int GetFixedState() const { return fixedState_; }
    void ToggleFixedState();

    const std::string& GetText() const { return text_; }
    COLORREF GetTextColor() const { return textColor_; }
    const std::string& GetToolTipText() const { return toolTip_; }
    int GetToolTipDelay() const { return toolTipDelay_; }
    int GetDrawMode() const { return drawMode_; }
    // The image the button shows for an item state (ODS_ flags) and the hover flag; 0 for a fill.
    HBITMAP ImageForState(UINT itemState, bool hover) const;

    void DrawItem(LPDRAWITEMSTRUCT drawItem) override;

protected:
    void OnMouseMove(UINT flags, POINT point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnKillFocus(CWnd* newWnd) override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnWidgetAttached() override;

private:
    void DrawImage(CDC* dc, HBITMAP image, const RECT& rect);

    std::mutex mutex_;  // held while the images are replaced
    std::string text_;
    std::string toolTip_;
    int toolTipDelay_ = 0;
    int fixedState_ = 0;
    bool transparent_ = false;
    COLORREF transparentKey_ = CLR_INVALID;
    bool hover_ = false;
    bool pressed_ = false;
    CBitmap normal_, pressedImage_, disabled_, hoverImage_;
    int focusMargin_ = 0;
    COLORREF textColor_ = RGB(0, 0, 0);
    int border_ = 0;
    int drawMode_ = kStretch;
    bool handCursor_ = false;
};

class CXButton : public CButton {
public:
    QEL_DECLARE_RUNTIME_CLASS(CXButton)

    // The look of every CXButton: normal look in the first quarter of the width, hover look in
    // the second (the toolkit loads it from the interface set; none: plain grey fills).
    static void SetLookImage(HBITMAP image);
    static HBITMAP GetLookImage();

    void SetCaptionColor(COLORREF color) { captionColor_ = color; }
    void DrawItem(LPDRAWITEMSTRUCT drawItem) override;

protected:
    void OnWidgetAttached() override;
    void OnMouseMove(UINT flags, POINT point) override;
    void OnMouseLeave() override;

private:
    bool hover_ = false;
    bool drawCaption_ = true;
    COLORREF captionColor_ = RGB(0, 0, 0);
};

// Draws the part src of image as a frame: the corner pieces (corner x corner) copied, the edges
// and the centre stretched from the pieces next to the corners.
void DrawNinePiece(CDC* dc, HBITMAP image, const RECT& src, const RECT& dst, int corner);
