// CKorvaneView: what the map control shows and how: the picture (a map's or the placeholder) with
// its zoom, centre and origin in the view, the map state, and the navigation panel that drives
// them: the pan buttons, the zoom slider with its two step buttons, the history and toggle
// buttons' faces, the button tooltips and the node tooltip. It owns that state; the control's
// other parts read the geometry through it and change the zoom, the centre and the picture only
// through its operations.
//
// Threads: the control's (its host's UI) thread only.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "mapctrl/bitmapslider.h"
#include "platform/ui/controls.h"
#include "platform/ui/cwnd.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/skinbutton.h"

class CKorvaneView {
public:
    static constexpr int kIconSize = 32;
    static constexpr int kMarkSize = 16;
    // What the wheel did: moved only the slider (at an end of the zoom), or zoomed.
    enum class Wheel { kSliderOnly, kZoomed };

    // window: the control, the panel's parent.
    explicit CKorvaneView(CWnd& window);
    CKorvaneView(const CKorvaneView&) = delete;
    CKorvaneView& operator=(const CKorvaneView&) = delete;

    // --- the panel ---
    // The buttons, the slider and their faces, placed in the client rectangle rc (window creation).
    void CreatePanel(const RECT& rc);
    // The panel moved to its places for the client rectangle rc; the view rectangle and the fit
    // factor follow (a resize); the zoom is not changed.
    void Layout(const RECT& rc);
    // The panel's view commands (201-204 and 206 pan, 215 and 216 step the slider); false for
    // another id.
    bool OnPanelCommand(UINT id);
    // Message 10450 of the slider: the zoom for its position; 1.
    int OnZoomSliderChanged();
    // A toggle button's face: pressed while its window shows (271 the overview's, 273 the tree's).
    void ShowToggleChecked(UINT id, bool checked);
    CButton& ThumbnailButton() { return m_btnThumbnail; }
    RECT ThumbnailButtonHome() const { return m_rcThumbnailBtn; }
    // The button tooltips with text(key) for each (again after a change of language).
    void CreateButtonTips(const std::function<std::string(const std::string&)>& text);
    // The node tooltip over the whole control: made on first use, shown with a text, put away.
    void EnsureHoverTip();
    void ShowHoverTip(const std::string& text);
    void HideHoverTip();

    // --- the picture and the map state ---
    // A map's picture in place of the one shown: the fit factor for the view, zoomed to it, the
    // slider at 10, state 1. False when the bitmap is empty (nothing changes but the bitmap).
    bool ShowPicture(CBitmap& picture, int width, int height);
    // The placeholder in place of the picture, stretched over the view (the caller sets the map
    // state it stands for); 0, or -101 when it can't be made.
    int ShowPlaceholder();
    // The slider back at 10 (the fitted factor), the zoom left as it is.
    void ResetSlider() { m_ZoomSlider.SetPos(10); }
    // A new document: the view rectangle from the window, the centre at its middle.
    void ResetForDocument();
    // Nothing shown (the control cleared): no picture size, state 1, the slider at 10.
    void Clear();
    // The slider enabled only for state 1 (disabling ends a drag and lets the mouse go).
    void SetMapState(int state);
    CBitmap& Picture() { return m_bmpMap; }
    int PictureWidth() const { return m_nPicWidth; }
    int PictureHeight() const { return m_nPicHeight; }
    int MapState() const { return m_nMapState; }
    // Repaints the control and the slider (no erase).
    void RepaintView();

    // --- the zoom and the geometry ---
    double ScaleX() const { return m_dScaleX; }
    double ScaleY() const { return m_dScaleY; }
    double FitScale() const { return m_dFitScale; }
    POINT Center() const { return m_ptCenter; }
    POINT Origin() const { return m_ptOrigin; }
    RECT ViewRect() const { return m_rcView; }
    int SliderPos() const { return m_ZoomSlider.Pos(); }
    // Zoomed beyond the fitted factor (the whole picture is not in view).
    bool Zoomed() const { return m_dScaleX != m_dFitScale && m_dScaleY != m_dFitScale; }
    // The picture's top-left corner for bounds (the paint's); keeps the centre on the part shown.
    void ComputeViewOrigin(const RECT& bounds);
    // Where a node at picture position (x, y) has its icon's top-left corner.
    POINT NodeCorner(int x, int y) const;
    // The icon's hit rectangle there (left and top edges inside, right and bottom outside).
    RECT NodeRect(int x, int y) const;
    // The icon size and the alarm mark size at the slider's position.
    void GetIconSize(int* iconSize, int* markSize) const;
    int IconZoom() const { return m_bIconZoom; }
    void SetIconZoom(bool on) { m_bIconZoom = on ? 1 : 0; }
    // The zoomed picture's size, its origin and the client size (the overview's frame); 1.
    int GetViewGeometry(SIZE* zoomed, POINT* origin, SIZE* client) const;
    // Zoom back to the fitted factor; only the slider repaints.
    void FitToClient();
    // notches of the wheel (away from the user positive), only while a picture shows.
    Wheel OnWheel(int notches);
    // A drag of the picture by (dx, dy) while zoomed, when the picture has a hidden part that way.
    void DragBy(int dx, int dy);
    // Puts picture point (x, y), in zoomed pixels from the view's top-left corner, at the centre.
    void CenterViewOn(int x, int y);
    // The zoom factor, the slider and the centre as given (tests, the review host).
    void SetZoomState(double scale, int sliderPos, POINT centre);

private:
    // The panel's buttons with their face bitmaps, in the order of the panel's place table.
    struct PanelFace {
        CxSkinButton* button;
        CBitmap* bitmap;
    };
    std::array<PanelFace, 12> PanelFaces();
    void SetPanelPictures();
    void ZoomToSlider();
    void SliderTo(int position);
    void OnSliderStepUp();
    void OnSliderStepDown();
    void OnPanUp();
    void OnPanDown();
    void OnPanLeft();
    void OnPanRight();
    void OnPanCenter();

    CWnd& window_;
    CxSkinButton m_btnFormerMap, m_btnAfterMap, m_btnFirstMap, m_btnPanUp, m_btnPanDown, m_btnPanLeft, m_btnPanRight,
        m_btnPanCenter, m_btnZoomOut, m_btnZoomIn;
    CBitmap m_bmpFormerMap, m_bmpAfterMap, m_bmpFirstMap, m_bmpPanUp, m_bmpPanDown, m_bmpPanLeft, m_bmpPanRight,
        m_bmpPanCenter, m_bmpZoomOut, m_bmpZoomIn;
    CBitmapSlider m_ZoomSlider;
    RECT m_rcThumbnailBtn{0, 0, 0, 0};
    CBitmap m_bmpThumbnailBtn;
    CxSkinButton m_btnThumbnail;
    int m_bIconZoom = 0;
    CBitmap m_bmpDeviceTreeBtn;
    CxSkinButton m_btnDeviceTree;
    CBitmap m_bmpMap;
    int m_nPicHeight = 0;
    int m_nPicWidth = 0;
    double m_dScaleX = 1.0;
    double m_dScaleY = 1.0;
    double m_dMaxScale = 2.0;
    double m_dFitScale = 1.0;
    POINT m_ptCenter{1, 1};
    RECT m_rcView{0, 0, 0, 0};
    POINT m_ptOrigin{0, 0};
    int m_nMapState = 0;
    int m_nPanStep = 100;
    CToolTipCtrl m_ttHover;
    CToolTipCtrl m_ttButtons;
    bool hoverTipMade_ = false;
    bool buttonTipsMade_ = false;
};
