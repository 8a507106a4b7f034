// CKorvaneView: the map control's view controls: zoom by the slider and its step buttons, the
// navigation panel's layout and faces, the two panel toggles (overview, device tree) and the
// tooltips. The control keeps the state; this class holds the code. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mapctrl/korvanectrl.h"

class CKorvaneView {
public:
    explicit CKorvaneView(CKorvaneCtrl& owner) : owner_(owner) {}

    // The zoom for the slider's position.
    void ZoomToSlider();
    int OnZoomSliderChanged(WPARAM, LPARAM);
    void OnSliderStepUp();
    void OnSliderStepDown();
    std::array<CKorvaneCtrl::PanelFace, 12> PanelFaces();
    // Faces of the panel buttons and the slider's bitmaps (OnCreate).
    void SetPanelPictures();
    void OnSize(UINT type, int cx, int cy);
    // A toggle button's face: pressed while its window shows.
    static void ShowToggleChecked(CxSkinButton* button, bool checked);
    void ToggleBreview(bool show);
    void ToggleNodeList(bool show);
    void OnThumbnailButton();
    void OnDeviceTreeButton();
    static POINT NodeListPopupPlace(const RECT& controlOnScreen, int clientWidth, int screenWidth, SIZE popup,
                                    int stepDownTop);
    // The panel's commands; false for another id.
    bool OnViewCommand(UINT id);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateButtonTips();
    void EnsureHoverTip();
    void ShowHoverTip(const std::string& text);
    BOOL PreTranslateMessage(MSG* msg);

private:
    CKorvaneCtrl& owner_;
};
