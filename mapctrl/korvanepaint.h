// CKorvanePainter: the map control's painting: the picture at its zoom with the grey bands beside
// it, every node of the shown map as its icon with its alarm mark and label, and the rubber band
// of a running selection. It owns the pictures it draws the nodes with (the icon of every node-type
// key, the alarm marks, the door images), made when the control's window is made; the view, the
// nodes and what the paint is handed say the rest.
//
// Threads: the control's thread only; each node list is painted under its own lock, one at a time.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mapctrl/korvanenodes.h"
#include "mapctrl/korvaneview.h"
#include "platform/ui/cdc.h"
#include "platform/ui/imagelist.h"

class CKorvanePainter {
public:
    // How an image-list picture is drawn: through its mask, as it is (the lists have no background
    // colour, so this also leaves the masked pixels alone), or blended half with the highlight
    // colour (a selected node).
    enum ImageStyle { kImageTransparent, kImageNormal, kImageBlend50 };
    static constexpr int kLabelWidth = 250;
    static constexpr int kLabelLineHeight = 16;
    static constexpr int kLabelLineChars = 10;
    // From this length on, the label of a node that is not selected is shortened to its first
    // kShortenedLabelChars characters and "...".
    static constexpr size_t kLongLabelChars = 30;
    static constexpr size_t kShortenedLabelChars = 17;
    static constexpr COLORREF kBandColour = 0x00999999;

    // What one paint shows beyond the picture and the nodes.
    struct Scene {
        bool mapShown = false;  // without a map only the background is painted
        int flashPhase = 0;     // the blink marks show while it is 1
        // The rubber band: the mode is on and a band was drawn (the grey bands are left out
        // meanwhile), from the press to its end (no end: x below 0).
        bool banding = false;
        POINT bandFrom{-1, -1};
        POINT bandTo{-1, -1};
        // The label of a sub-map link: its map's name in the shown document.
        std::function<std::string(XMLMapItem*)> mapName;
    };

    CKorvanePainter(CKorvaneView& view, CMapNodes& nodes) : view_(view), nodes_(nodes) {}
    CKorvanePainter(const CKorvanePainter&) = delete;
    CKorvanePainter& operator=(const CKorvanePainter&) = delete;

    // The icon of every node-type key, the alarm marks and the door images, from the built-in
    // pictures (a picture that can't be loaded leaves its list empty).
    void CreateIcons();
    // The icon table key of a node type (and a camera's direction): 0, or -102 with the key emptied.
    static int GetIconKey(int type, int direction, std::string* key);
    // The lines of a node's label: up to ten characters a line, broken between words (a longer
    // word whole on its own line); characters, not bytes, are counted.
    static std::vector<std::string> LabelLines(const std::string& text, bool selected);
    void OnDraw(CDC* dc, const RECT& bounds, const Scene& scene);

private:
    struct TypeImage {
        std::string key;
        CImageList images;
    };

    // The grey bands beside a picture smaller than the view.
    void FillViewMargins(const RECT& bounds, const Scene& scene, CDC* dc);
    void DrawNodeLabel(const std::string& text, int labelOffset, int iconSize, bool selected, POINT origin, POINT node,
                       CDC* dc);
    // The rubber band of a running selection: 0, or -1 when there is none to draw.
    int DrawTrackFrame(const Scene& scene, CDC* dc);
    void PaintMarks(const MapNodeView& view, int x, int y, int markSize, int flashPhase, CDC* dc);
    void PaintNodeList(CMapNodes::Kind kind, int type, int iconSize, int markSize, int flashPhase, CDC* dc);

    CKorvaneView& view_;
    CMapNodes& nodes_;
    CImageList m_ilMarks;
    std::map<std::string, std::unique_ptr<TypeImage>> m_mapTypeImage;
    CImageList m_ilDoorMarks;
};
