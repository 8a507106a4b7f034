// CKorvaneMouse: the map control's mouse. It owns what a press leaves behind: where the left
// button went down, whether it is held, the rubber-band mode with its band, and the cursor shown.
// It hit-tests the shown map's nodes, selects them by click and by band, fires the click events,
// shows the node tooltip, zooms by the wheel and pans by a drag (both through the view), and
// enters sub-maps and domains by double click (through the maps).
//
// Threads: the control's thread only. A host may call the control from an event handler and so
// rebuild the node lists: a hit is found again by its model element after each event, never kept
// as a position, and once a handler showed another map the click handles no more hits.
#pragma once

#include <string>
#include <vector>

#include "mapctrl/korvanemaps.h"
#include "mapctrl/korvanenodes.h"
#include "mapctrl/korvaneview.h"
#include "platform/ui/cwnd.h"

class CKorvaneMouse {
public:
    // window: the control (capture, cursor, repaints).
    CKorvaneMouse(CWnd& window, CMapNodes& nodes, CKorvaneView& view, CKorvaneMaps& maps, KorvaneFire fire)
        : window_(window), nodes_(nodes), view_(view), maps_(maps), fire_(std::move(fire))
    {
    }
    CKorvaneMouse(const CKorvaneMouse&) = delete;
    CKorvaneMouse& operator=(const CKorvaneMouse&) = delete;

    // The handlers; those that return a bool say whether the window's default handling follows.
    void OnLButtonDown(UINT flags, POINT point);
    void OnLButtonUp(UINT flags, POINT point);
    void OnLButtonDblClk(UINT flags, POINT point);
    bool OnMouseMove(UINT flags, POINT point);
    bool OnMouseWheel(UINT flags, short delta, POINT point);
    void OnRButtonDown(UINT flags, POINT point);
    void OnMButtonDown(UINT flags, POINT point);

    // Every selected record drawn plain again, every selection list emptied.
    void ClearSelection();
    // The records whose icon's top-left corner lies in the rubber band join the selection (sub-map
    // and domain links never do); 0, or -1 without a current map.
    int SelectInTrackFrame();

    // The rubber band as the painter draws it.
    bool Banding() const { return m_bTrackMode != 0 && m_bTrackDrawn != 0; }
    POINT BandFrom() const { return m_ptDown; }
    POINT BandTo() const { return m_ptTrackEnd; }
    int TrackMode() const { return m_bTrackMode; }
    RECT TrackRect() const { return m_rcTrack; }
    // The band's state as given (tests, the review host).
    void SetTrackState(int trackMode, int trackDrawn, POINT down, POINT end);

private:
    // Repaints the view after a selection change (the painter draws selected records blended).
    void RepaintSelection();
    // The control's cursor: 0 the arrow, else the cursor resource shown (made once per change).
    void ShowCursor(int id);
    // After a left-button selection: the mouse captured and the node cursor.
    void CaptureForNode();
    bool Hit(int x, int y, POINT point) const;
    // Every record of items under point is selected (the selection cleared first for each, unless
    // keep) and handed to fire; each is found again by its element, since a handler may rebuild
    // the list, and none after the shown map changed. True when a record was under the point.
    template <class T, class Fire>
    bool SelectHits(CMapNodes::Kind kind, std::vector<T>& items, POINT point, bool keep, XMLMapItem* shownMap,
                    Fire fire);

    CWnd& window_;
    CMapNodes& nodes_;
    CKorvaneView& view_;
    CKorvaneMaps& maps_;
    KorvaneFire fire_;
    POINT m_ptDown{0, 0};
    int m_bTrackMode = 0;
    int m_bLButtonDown = 0;
    int m_bTrackDrawn = 0;
    POINT m_ptTrackEnd{-1, -1};
    RECT m_rcTrack{0, 0, 0, 0};
    int cursorShown_ = 0;
};
