// The map control's mouse: hit tests of the nodes, selection by click and by rubber band, the
// events each click fires to the host, the hover tooltip, zoom by the wheel, panning by a drag,
// the right button and the middle button's rubber-band mode.
//
// Every node list is walked under its own lock, one at a time, and a kind's events fire while its
// lock is held.
#include "mapctrl/korvanemouse.h"

#include <QCursor>
#include <QWidget>
#include <algorithm>
#include <type_traits>
#include <vector>

#include "mapctrl/korvaneids.h"
#include "mapctrl/korvanekeys.h"
#include "mapctrl/mapresources.h"

namespace {

using namespace qel::korvane;
using qel::component::Variant;

constexpr int kNodeCursor = 207;
constexpr int kBandCursor = 299;
constexpr int kWheelNotch = 120;

bool Inside(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The type a node's events carry: a camera's information may override its own type.
int EventType(const MapNodeView& view)
{
    return IsCameraType(view.type) && view.typeOverride >= 1 ? view.typeOverride : view.type;
}

// Grows a rubber band's repaint rectangle to hold point.
RECT Grown(const RECT& r, POINT point)
{
    return RECT{std::min(r.left, point.x), std::min(r.top, point.y), std::max(r.right, point.x + 1),
                std::max(r.bottom, point.y + 1)};
}

}  // namespace

bool CKorvaneMouse::Hit(int x, int y, POINT point) const
{
    return Inside(view_.NodeRect(x, y), point);
}

void CKorvaneMouse::RepaintSelection()
{
    // The painter draws a selected record blended and a plain one as it is.
    if (window_.m_hWnd != 0)
        window_.Invalidate(FALSE);
}

void CKorvaneMouse::ShowCursor(int id)
{
    if (window_.m_hWnd == 0 || id == cursorShown_)
        return;
    cursorShown_ = id;
    if (id == 0)
        window_.GetWidget()->unsetCursor();
    else
        window_.GetWidget()->setCursor(LoadMapCursor(id));
}

void CKorvaneMouse::CaptureForNode()
{
    if (window_.m_hWnd == 0)
        return;
    window_.SetCapture();
    ShowCursor(kNodeCursor);
}

void CKorvaneMouse::SetTrackState(int trackMode, int trackDrawn, POINT down, POINT end)
{
    m_bTrackMode = trackMode;
    m_bTrackDrawn = trackDrawn;
    m_ptDown = down;
    m_ptTrackEnd = end;
}

// --- the selection --------------------------------------------------------------------------------

void CKorvaneMouse::ClearSelection()
{
    nodes_.UnselectAll();
    RepaintSelection();
}

int CKorvaneMouse::SelectInTrackFrame()
{
    if (maps_.CurrentMap() == nullptr)
        return -1;
    const RECT frame{std::min(m_ptDown.x, m_ptTrackEnd.x), std::min(m_ptDown.y, m_ptTrackEnd.y),
                     std::max(m_ptDown.x, m_ptTrackEnd.x), std::max(m_ptDown.y, m_ptTrackEnd.y)};
    // The frame as it is drawn: its right and bottom lines are inside, the pixels beyond not.
    nodes_.SelectWhere([&](const MapNodeView& view) {
        const RECT hit = view_.NodeRect(view.x, view.y);
        return Inside(frame, POINT{hit.left, hit.top});
    });
    return 0;
}

template <class T, class Fire>
bool CKorvaneMouse::SelectHits(CMapNodes::Kind kind, std::vector<T>& items, POINT point, bool keep,
                               XMLMapItem* shownMap, Fire fire)
{
    std::vector<const void*> hits;
    for (const T& item : items)
        if (Hit(item.x, item.y, point))
            hits.push_back(ElementOf(item));
    for (const void* element : hits) {
        if (!keep)
            ClearSelection();
        T* record = maps_.CurrentMap() == shownMap ? FindRecord(items, element) : nullptr;
        if (record == nullptr)
            break;
        record->selected = 1;
        nodes_.AddSelected(kind, element);
        CaptureForNode();
        RepaintSelection();
        fire(*record);
    }
    return !hits.empty();
}

// --- the left button ------------------------------------------------------------------------------

// The buttons' messages end with the control, as a child window's default handling ends them: the
// host never sees a click on the map (its own press would drag its frame, its own double click
// maximise it).

void CKorvaneMouse::OnLButtonDown(UINT flags, POINT point)
{
    m_bLButtonDown = 1;
    m_ptDown = point;
    if (m_bTrackMode != 0) {
        m_bTrackDrawn = 0;
        m_rcTrack = RECT{point.x, point.y, point.x + 1, point.y + 1};
        m_ptTrackEnd = POINT{-1, -1};
        ShowCursor(kBandCursor);
        if (window_.m_hWnd != 0)
            window_.SetCapture();
    }
    const bool keep = (flags & MK_CONTROL) != 0;

    // Every record of the kind under the point is selected and announced; a later kind is not
    // tested once one had a hit. The hits are found first and each looked up again by its
    // element, since an event handler may rebuild the list.
    XMLMapItem* const shownMap = maps_.CurrentMap();
    auto handle = [&](CMapNodes::Kind kind, auto fire) {
        return nodes_.Walk(kind, [&](auto& items) { return SelectHits(kind, items, point, keep, shownMap, fire); });
    };
    auto nodeEvent = [&](const auto& record) {
        if constexpr (std::is_same_v<std::decay_t<decltype(record)>, MapNodeView>)
            fire_(KVE_ONCAMERASELECTED, {Variant::Int32(EventType(record)), Variant::String(record.key)});
    };
    auto subMapEvent = [&](const auto& record) {
        if constexpr (std::is_same_v<std::decay_t<decltype(record)>, MapLinkView>) {
            const int id = record.map != nullptr ? record.map->id : 0;
            fire_(KVE_ONSUBMAPSELECTED,
                  {Variant::Int16(static_cast<int16_t>(id)), Variant::Int16(static_cast<int16_t>(-1))});
        }
    };
    auto noEvent = [](const auto&) {};
    const bool hit = handle(CMapNodes::kCameras, nodeEvent) || handle(CMapNodes::kAlarmDevs, nodeEvent) ||
                     handle(CMapNodes::kSubMaps, subMapEvent) || handle(CMapNodes::kDomains, noEvent) ||
                     handle(CMapNodes::kDoors, nodeEvent) || handle(CMapNodes::kAlarmInputs, nodeEvent) ||
                     handle(CMapNodes::kAlarmOutputs, nodeEvent) || handle(CMapNodes::kSpotInputs, nodeEvent) ||
                     handle(CMapNodes::kSpotOutputs, nodeEvent);
    if (!hit)
        ClearSelection();
}

void CKorvaneMouse::OnLButtonUp(UINT, POINT point)
{
    window_.ReleaseCapture();
    m_bLButtonDown = 0;
    if (m_bTrackMode != 0 && m_bTrackDrawn != 0) {
        m_bTrackDrawn = 0;
        SelectInTrackFrame();
        m_rcTrack = Grown(m_rcTrack, point);
        ShowCursor(0);
        if (window_.m_hWnd != 0)
            window_.InvalidateRect(&m_rcTrack, TRUE);
        m_ptDown = POINT{-1, -1};
        m_ptTrackEnd = POINT{-1, -1};
        return;
    }
    if (point.x == m_ptDown.x && point.y == m_ptDown.y)
        return;
    if (!view_.Zoomed())
        return;
    view_.DragBy(point.x - m_ptDown.x, point.y - m_ptDown.y);
}

void CKorvaneMouse::OnLButtonDblClk(UINT flags, POINT point)
{
    const bool keep = (flags & MK_CONTROL) != 0;
    enum class Stop { kNone, kKind, kAtOnce };

    // Selects every record of a node kind under the point, each announced unless it is marked.
    XMLMapItem* const shownMap = maps_.CurrentMap();
    auto nodes = [&](CMapNodes::Kind kind) {
        return nodes_.WalkNodes(kind, [&](std::vector<MapNodeView>& items) {
            const bool hit = SelectHits(kind, items, point, keep, shownMap, [&](const MapNodeView& view) {
                if (view.state != 2)
                    fire_(KVE_ONCAMERADOUBLECLICKED, {Variant::Int32(EventType(view)), Variant::String(view.key)});
            });
            return hit ? Stop::kKind : Stop::kNone;
        });
    };
    // A sub-map link shows its map; showing it rebuilds the lists, so the testing ends there.
    auto subMaps = [&] {
        XMLMapItem* child = nodes_.WalkSubMaps([&](std::vector<MapLinkView>& links) {
            for (const MapLinkView& link : links)
                if (Hit(link.x, link.y, point))
                    return link.map;
            return static_cast<XMLMapItem*>(nullptr);
        });
        if (child == nullptr)
            return Stop::kNone;
        if (!keep)
            ClearSelection();
        XMLMapItem* current = maps_.CurrentMap();
        if (XMLMapItem* shown = current != nullptr ? current->FindChildMap(child->id) : nullptr)
            maps_.Visit(shown, maps_.CurrentDomain());
        return Stop::kAtOnce;
    };
    // A domain link enters a loaded domain's root map, else asks the host for its document.
    auto domains = [&] {
        XMLDomain* domain = nodes_.WalkDomains([&](std::vector<DomainLinkView>& links) {
            for (const DomainLinkView& link : links)
                if (Hit(link.x, link.y, point))
                    return link.domain;
            return static_cast<XMLDomain*>(nullptr);
        });
        if (domain == nullptr)
            return Stop::kNone;
        if (!keep)
            ClearSelection();
        if (domain->loaded != 0 && domain->parser != nullptr) {
            maps_.Visit(domain->parser->GetFirstMap(), domain);
        } else {
            std::string prefix;
            BuildDomainPrefix(domain, &prefix);
            fire_(KVE_ONDOMAINXMLNOTFOUND, {Variant::String(prefix), Variant::Int32(0)});
        }
        return Stop::kAtOnce;
    };

    Stop stop = nodes(CMapNodes::kCameras);
    if (stop == Stop::kNone)
        stop = subMaps();
    if (stop == Stop::kNone)
        stop = nodes(CMapNodes::kAlarmDevs);
    if (stop == Stop::kNone)
        stop = domains();
    for (CMapNodes::Kind kind : {CMapNodes::kDoors, CMapNodes::kAlarmInputs, CMapNodes::kAlarmOutputs,
                                 CMapNodes::kSpotInputs, CMapNodes::kSpotOutputs})
        if (stop == Stop::kNone)
            stop = nodes(kind);
    if (stop == Stop::kNone)
        ClearSelection();
}

// --- hover ----------------------------------------------------------------------------------------

bool CKorvaneMouse::OnMouseMove(UINT, POINT point)
{
    if (m_bTrackMode != 0 && m_bLButtonDown != 0) {
        m_ptTrackEnd = point;
        m_bTrackDrawn = 1;
        m_rcTrack = Grown(m_rcTrack, point);
        if (window_.m_hWnd != 0)
            window_.InvalidateRect(&m_rcTrack, TRUE);
        return false;
    }
    std::string text;
    auto nodes = [&](CMapNodes::Kind kind) {
        return nodes_.WalkNodes(kind, [&](std::vector<MapNodeView>& items) {
            for (const MapNodeView& view : items)
                if (Hit(view.x, view.y, point)) {
                    text = view.name;
                    return true;
                }
            return false;
        });
    };
    auto subMaps = [&] {
        return nodes_.WalkSubMaps([&](std::vector<MapLinkView>& links) {
            for (const MapLinkView& link : links)
                if (Hit(link.x, link.y, point)) {
                    text = link.map != nullptr ? maps_.MapName(link.map) : std::string();
                    return true;
                }
            return false;
        });
    };
    auto domains = [&] {
        return nodes_.WalkDomains([&](std::vector<DomainLinkView>& links) {
            for (const DomainLinkView& link : links)
                if (Hit(link.x, link.y, point)) {
                    text = link.domain != nullptr ? std::string(link.domain->title) : std::string();
                    return true;
                }
            return false;
        });
    };
    if (nodes(CMapNodes::kCameras) || nodes(CMapNodes::kAlarmDevs) || nodes(CMapNodes::kDoors) ||
        nodes(CMapNodes::kAlarmInputs) || nodes(CMapNodes::kAlarmOutputs) || nodes(CMapNodes::kSpotInputs) ||
        nodes(CMapNodes::kSpotOutputs) || subMaps() || domains()) {
        view_.ShowHoverTip(text);
        ShowCursor(kNodeCursor);
    } else {
        view_.HideHoverTip();
        if (window_.GetCapture() != &window_)
            ShowCursor(0);
    }
    return true;
}

// --- the wheel ------------------------------------------------------------------------------------

bool CKorvaneMouse::OnMouseWheel(UINT, short delta, POINT)
{
    if (view_.MapState() != 1)
        return true;
    if (view_.OnWheel(delta / kWheelNotch) == CKorvaneView::Wheel::kSliderOnly)
        return false;
    m_bTrackDrawn = 0;
    return true;
}

// --- the right and middle buttons -----------------------------------------------------------------

void CKorvaneMouse::OnRButtonDown(UINT flags, POINT point)
{
    // Only the control key alone keeps the selection.
    const bool keep = flags == MK_CONTROL;
    XMLMapItem* const current = maps_.CurrentMap();
    const int32_t mapId = current != nullptr ? current->id : -1;

    // The first record of a node kind under the point: selected (when it is not yet) and
    // announced, while its list's lock is held.
    auto nodes = [&](CMapNodes::Kind kind) {
        return nodes_.WalkNodes(kind, [&](std::vector<MapNodeView>& items) {
            auto at = std::find_if(items.begin(), items.end(),
                                   [&](const MapNodeView& view) { return Hit(view.x, view.y, point); });
            if (at == items.end())
                return false;
            const void* element = at->element;
            if (at->selected == 0) {
                if (!keep)
                    ClearSelection();
                if (MapNodeView* view = FindRecord(items, element)) {
                    view->selected = 1;
                    nodes_.AddSelected(kind, element);
                    RepaintSelection();
                }
            }
            const MapNodeView* view = FindRecord(items, element);
            if (view == nullptr)
                return true;
            if (m_bTrackMode != 0) {
                const std::string text = nodes_.SelectedNodeList();
                if (!text.empty())
                    fire_(KVE_ONTRACKFRAME, {Variant::String(text), Variant::Int32(0)});
            } else {
                fire_(KVE_ONRBTNDOWNONCTRL, {Variant::Int32(1), Variant::Int32(EventType(*view)),
                                             Variant::String(view->key), Variant::Int32(mapId)});
            }
            return true;
        });
    };
    auto subMaps = [&] {
        return nodes_.WalkSubMaps([&](std::vector<MapLinkView>& links) {
            auto at = std::find_if(links.begin(), links.end(),
                                   [&](const MapLinkView& link) { return Hit(link.x, link.y, point); });
            if (at == links.end())
                return false;
            XMLMapItem* child = at->map;
            if (at->selected == 0) {
                if (!keep)
                    ClearSelection();
                if (MapLinkView* link = FindRecord(links, child)) {
                    link->selected = 1;
                    nodes_.AddSelected(CMapNodes::kSubMaps, child);
                    RepaintSelection();
                }
            }
            fire_(KVE_ONRBTNDOWNONCTRL, {Variant::Int32(1), Variant::Int32(kNodeSubMap), Variant::String(""),
                                         Variant::Int32(child != nullptr ? child->id : -1)});
            return true;
        });
    };
    const bool hit = nodes(CMapNodes::kCameras) || nodes(CMapNodes::kAlarmDevs) || subMaps() ||
                     nodes(CMapNodes::kDoors) || nodes(CMapNodes::kAlarmInputs) || nodes(CMapNodes::kAlarmOutputs) ||
                     nodes(CMapNodes::kSpotInputs) || nodes(CMapNodes::kSpotOutputs);
    if (!hit) {
        ClearSelection();
        fire_(KVE_ONRBTNDOWNONCTRL, {Variant::Int32(0), Variant::Int32(0), Variant::String(""), Variant::Int32(mapId)});
    }
}

void CKorvaneMouse::OnMButtonDown(UINT, POINT)
{
    // Only over a map picture: over the placeholder it does nothing.
    if (view_.MapState() != 1)
        return;
    m_bTrackMode = m_bTrackMode != 0 ? 0 : 1;
    m_bLButtonDown = 0;
    m_bTrackDrawn = 0;
}
