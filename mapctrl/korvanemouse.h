// CKorvaneMouse: the map control's mouse: clicks, hover, the wheel, drag panning, the pan
// buttons, the right button, rubber-band mode and the selection lists. The control keeps the
// state; this class holds the code. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mapctrl/korvanectrl.h"

class CKorvaneMouse {
public:
    explicit CKorvaneMouse(CKorvaneCtrl& owner) : owner_(owner) {}

    // A record's hit rectangle at the current zoom, origin and icon size.
    RECT NodeHitRect(int x, int y) const;
    // Repaints the view after a selection change (the painter draws selected records blended).
    void RepaintSelection();
    // The control's cursor: 0 the arrow, else the cursor resource shown (made once per change).
    void ShowCursor(int id);
    // After a left-button selection: the mouse captured and the node cursor.
    void CaptureForNode();
    void ClearSelection();
    int SelectInTrackFrame();
    void BuildSelectedNodeList(std::string* text);
    void OnLButtonDown(UINT flags, POINT point);
    void OnLButtonUp(UINT, POINT point);
    void OnLButtonDblClk(UINT flags, POINT point);
    void OnMouseMove(UINT flags, POINT point);
    BOOL OnMouseWheel(UINT flags, short delta, POINT point);
    // The pan commands; false for another id.
    bool OnPanCommand(UINT id);
    void OnPanUp();
    void OnPanDown();
    void OnPanLeft();
    void OnPanRight();
    void OnPanCenter();
    void OnRButtonDown(UINT flags, POINT point);
    void OnMButtonDown(UINT, POINT);

private:
    CKorvaneCtrl& owner_;
};
