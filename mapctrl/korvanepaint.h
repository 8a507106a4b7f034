// CKorvanePainter: the map control's painting: the view geometry, the icons, alarm marks and
// labels of the nodes, the rubber band. The control keeps the state; this class holds the code.
// UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mapctrl/korvanectrl.h"

class CKorvanePainter {
public:
    explicit CKorvanePainter(CKorvaneCtrl& owner) : owner_(owner) {}

    static int GetIconKey(int type, int direction, std::string* key);
    static std::vector<std::string> LabelLines(const std::string& text, bool selected);
    void GetIconSize(int* iconSize, int* markSize) const;
    void ComputeViewOrigin(const RECT& bounds);
    void FillViewMargins(const RECT& bounds, CDC* dc);
    void DrawNodeLabel(const std::string& text, int labelOffset, int iconSize, bool selected, POINT origin, POINT node,
                       CDC* dc);
    int DrawTrackFrame(CDC* dc);
    void SetZoomState(double scale, int sliderPos, POINT centre);
    void SetTrackState(int trackMode, int trackDrawn, POINT down, POINT end);
    int SetNodeSelected(CKorvaneCtrl::NodeKind kind, size_t index, int selected);
    // The overview window repaints its frame of the view when it is shown; it joins here.
    void RefreshOverview();
    void PaintMarks(const MapNodeView& view, int x, int y, int markSize, CDC* dc);
    void PaintNodeList(LockedNodeList<MapNodeView>& list, int type, int iconSize, int markSize, CDC* dc);
    void OnDraw(CDC* dc, const RECT& bounds);

private:
    CKorvaneCtrl& owner_;
};
