// The map control's mouse: hit tests of the nodes, selection by click and by rubber band, the
// events each click fires to the host, the hover tooltip, zoom by the wheel, panning by a drag and
// by the five pan buttons, the right button and the middle button's rubber-band mode.
//
// Every node list is walked under its own lock, one at a time, and a kind's events fire while its
// lock is held. A host may call the control from an event handler and so rebuild the lists: a hit
// is therefore found again by its model element after each event, never kept as a position, and
// once a handler showed another map the click handles no more hits.
#include <QCursor>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "mapctrl/korvanectrl.h"
#include "mapctrl/korvaneids.h"
#include "mapctrl/korvanepanel.h"
#include "mapctrl/mapresources.h"

namespace {

using namespace qel::korvane;
using qel::component::Variant;

constexpr int kNodeCursor = 207;
constexpr int kBandCursor = 299;
constexpr int kWheelNotch = 120;

bool IsCamera(int type)
{
    return type == kNodeCamera || type == kNodeSpeedDome || type == kNodeHemisphere || type == kNodeIpCamera;
}

bool Inside(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The type a node's events carry: a camera's information may override its own type.
int EventType(const MapNodeView& view)
{
    return IsCamera(view.type) && view.typeOverride >= 1 ? view.typeOverride : view.type;
}

// The model element a record of any list stands for (the selection lists hold these).
const void* ElementOf(const MapNodeView& view)
{
    return view.element;
}
const void* ElementOf(const MapLinkView& link)
{
    return link.map;
}
const void* ElementOf(const DomainLinkView& link)
{
    return link.domain;
}

template <class T>
T* FindRecord(LockedNodeList<T>& list, const void* element)
{
    for (T& item : list.items)
        if (ElementOf(item) == element)
            return &item;
    return nullptr;
}

}  // namespace

RECT CKorvaneCtrl::NodeHitRect(int x, int y) const
{
    int size = 0;
    int mark = 0;
    GetIconSize(&size, &mark);
    const double left = x * m_dScaleX + m_ptOrigin.x;
    const double top = y * m_dScaleY + m_ptOrigin.y;
    return RECT{static_cast<int>(left), static_cast<int>(top), static_cast<int>(left + size),
                static_cast<int>(top + size)};
}

void CKorvaneCtrl::RepaintSelection()
{
    // The painter draws a selected record blended and a plain one as it is.
    if (m_hWnd != 0)
        Invalidate(FALSE);
}

void CKorvaneCtrl::ShowCursor(int id)
{
    if (m_hWnd == 0 || id == cursorShown_)
        return;
    cursorShown_ = id;
    if (id == 0)
        GetWidget()->unsetCursor();
    else
        GetWidget()->setCursor(LoadMapCursor(id));
}

void CKorvaneCtrl::CaptureForNode()
{
    if (m_hWnd == 0)
        return;
    SetCapture();
    ShowCursor(kNodeCursor);
}

// --- the selection lists --------------------------------------------------------------------------

void CKorvaneCtrl::ClearSelection()
{
    auto unmark = [&](auto& list, NodeKind kind) {
        OV_Guard<OV_Mutex> guard(list.lock);
        for (const void* element : m_selected[kind])
            if (auto* record = FindRecord(list, element))
                record->selected = 0;
    };
    unmark(m_lstCameras, kCameras);
    unmark(m_lstAlarmDevs, kAlarmDevs);
    unmark(m_lstSubMaps, kSubMaps);
    unmark(m_lstDomains, kDomains);
    unmark(m_lstDoors, kDoors);
    unmark(m_lstAlarmInputs, kAlarmInputs);
    unmark(m_lstAlarmOutputs, kAlarmOutputs);
    unmark(m_lstSpotOutputs, kSpotOutputs);
    unmark(m_lstSpotInputs, kSpotInputs);
    for (auto& selection : m_selected)
        selection.clear();
    RepaintSelection();
}

int CKorvaneCtrl::SelectInTrackFrame()
{
    if (m_pCurMap == nullptr)
        return -1;
    const RECT frame{std::min(m_ptDown.x, m_ptTrackEnd.x), std::min(m_ptDown.y, m_ptTrackEnd.y),
                     std::max(m_ptDown.x, m_ptTrackEnd.x), std::max(m_ptDown.y, m_ptTrackEnd.y)};
    auto select = [&](LockedNodeList<MapNodeView>& list, NodeKind kind) {
        OV_Guard<OV_Mutex> guard(list.lock);
        for (MapNodeView& view : list.items) {
            const RECT hit = NodeHitRect(view.x, view.y);
            // The frame as it is drawn: its right and bottom lines are inside, the pixels beyond not.
            if (Inside(frame, POINT{hit.left, hit.top})) {
                view.selected = 1;
                m_selected[kind].push_back(view.element);
            }
        }
    };
    select(m_lstCameras, kCameras);
    select(m_lstAlarmDevs, kAlarmDevs);
    select(m_lstDoors, kDoors);
    select(m_lstAlarmInputs, kAlarmInputs);
    select(m_lstAlarmOutputs, kAlarmOutputs);
    select(m_lstSpotInputs, kSpotInputs);
    select(m_lstSpotOutputs, kSpotOutputs);
    return 0;
}

void CKorvaneCtrl::BuildSelectedNodeList(std::string* text)
{
    text->clear();
    auto append = [&](LockedNodeList<MapNodeView>& list, NodeKind kind) {
        OV_Guard<OV_Mutex> guard(list.lock);
        for (const void* element : m_selected[kind])
            if (const MapNodeView* view = FindRecord(list, element))
                *text += view->key + "#";
    };
    append(m_lstCameras, kCameras);
    append(m_lstAlarmDevs, kAlarmDevs);
    append(m_lstDoors, kDoors);
    append(m_lstAlarmInputs, kAlarmInputs);
    append(m_lstAlarmOutputs, kAlarmOutputs);
    append(m_lstSpotInputs, kSpotInputs);
    append(m_lstSpotOutputs, kSpotOutputs);
}

// --- the left button ------------------------------------------------------------------------------

// The buttons' messages end with the control, as a child window's default handling ends them: the
// host never sees a click on the map (its own press would drag its frame, its own double click
// maximise it).

void CKorvaneCtrl::OnLButtonDown(UINT flags, POINT point)
{
    m_bLButtonDown = 1;
    m_ptDown = point;
    if (m_bTrackMode != 0) {
        m_bTrackDrawn = 0;
        m_rcTrack = RECT{point.x, point.y, point.x + 1, point.y + 1};
        m_ptTrackEnd = POINT{-1, -1};
        ShowCursor(kBandCursor);
        if (m_hWnd != 0)
            SetCapture();
    }
    const bool keep = (flags & MK_CONTROL) != 0;

    // Every record of the kind under the point is selected and announced; a later kind is not
    // tested once one had a hit. The hits are found first and each looked up again by its
    // element, since an event handler may rebuild the list.
    XMLMapItem* const shownMap = m_pCurMap;
    auto handle = [&](auto& list, NodeKind kind, auto fire) {
        OV_Guard<OV_Mutex> guard(list.lock);
        std::vector<const void*> hits;
        for (const auto& item : list.items)
            if (Inside(NodeHitRect(item.x, item.y), point))
                hits.push_back(ElementOf(item));
        for (const void* element : hits) {
            if (!keep)
                ClearSelection();
            auto* record = m_pCurMap == shownMap ? FindRecord(list, element) : nullptr;
            if (record == nullptr)
                break;
            record->selected = 1;
            m_selected[kind].push_back(element);
            CaptureForNode();
            RepaintSelection();
            fire(*record);
        }
        return !hits.empty();
    };
    auto nodeEvent = [&](const MapNodeView& view) {
        Fire(KVE_ONCAMERASELECTED, {Variant::Int32(EventType(view)), Variant::String(view.key)});
    };
    const bool hit =
        handle(m_lstCameras, kCameras, nodeEvent) || handle(m_lstAlarmDevs, kAlarmDevs, nodeEvent) ||
        handle(m_lstSubMaps, kSubMaps,
               [&](const MapLinkView& link) {
                   const int id = link.map != nullptr ? link.map->id : 0;
                   Fire(KVE_ONSUBMAPSELECTED,
                        {Variant::Int16(static_cast<int16_t>(id)), Variant::Int16(static_cast<int16_t>(-1))});
               }) ||
        handle(m_lstDomains, kDomains, [](const DomainLinkView&) {}) || handle(m_lstDoors, kDoors, nodeEvent) ||
        handle(m_lstAlarmInputs, kAlarmInputs, nodeEvent) || handle(m_lstAlarmOutputs, kAlarmOutputs, nodeEvent) ||
        handle(m_lstSpotInputs, kSpotInputs, nodeEvent) || handle(m_lstSpotOutputs, kSpotOutputs, nodeEvent);
    if (!hit)
        ClearSelection();
}

void CKorvaneCtrl::OnLButtonUp(UINT, POINT point)
{
    ReleaseCapture();
    m_bLButtonDown = 0;
    if (m_bTrackMode != 0 && m_bTrackDrawn != 0) {
        m_bTrackDrawn = 0;
        SelectInTrackFrame();
        m_rcTrack = RECT{std::min(m_rcTrack.left, point.x), std::min(m_rcTrack.top, point.y),
                         std::max(m_rcTrack.right, point.x + 1), std::max(m_rcTrack.bottom, point.y + 1)};
        ShowCursor(0);
        if (m_hWnd != 0)
            InvalidateRect(&m_rcTrack, TRUE);
        m_ptDown = POINT{-1, -1};
        m_ptTrackEnd = POINT{-1, -1};
        return;
    }
    if (point.x == m_ptDown.x && point.y == m_ptDown.y)
        return;
    if (m_dScaleX == m_dFitScale || m_dScaleY == m_dFitScale)
        return;
    const int dx = point.x - m_ptDown.x;
    const int dy = point.y - m_ptDown.y;
    const int pw = static_cast<int>(m_nPicWidth * m_dScaleX);
    const int ph = static_cast<int>(m_nPicHeight * m_dScaleY);
    const int vw = m_rcView.right - m_rcView.left;
    const int vh = m_rcView.bottom - m_rcView.top;
    // The vertical part decides first; without it the horizontal part does. Either applies the
    // whole drag, and the next paint holds the picture inside the view.
    bool apply = (dy > 0 && m_ptOrigin.y < 0) || (dy < 0 && m_ptOrigin.y > vh - ph);
    if (!apply)
        apply = (dx > 0 && m_ptOrigin.x < 0) || (dx < 0 && m_ptOrigin.x > vw - pw);
    if (apply) {
        m_ptCenter.x -= dx;
        m_ptCenter.y -= dy;
        RepaintView();
    }
}

void CKorvaneCtrl::OnLButtonDblClk(UINT flags, POINT point)
{
    const bool keep = (flags & MK_CONTROL) != 0;
    enum class Stop { kNone, kKind, kAtOnce };

    // Selects every record of a node kind under the point, each announced unless it is marked.
    XMLMapItem* const shownMap = m_pCurMap;
    auto nodes = [&](LockedNodeList<MapNodeView>& list, NodeKind kind) {
        OV_Guard<OV_Mutex> guard(list.lock);
        std::vector<const void*> hits;
        for (const MapNodeView& view : list.items)
            if (Inside(NodeHitRect(view.x, view.y), point))
                hits.push_back(view.element);
        for (const void* element : hits) {
            if (!keep)
                ClearSelection();
            MapNodeView* view = m_pCurMap == shownMap ? FindRecord(list, element) : nullptr;
            if (view == nullptr)
                break;
            view->selected = 1;
            m_selected[kind].push_back(element);
            CaptureForNode();
            RepaintSelection();
            if (view->state != 2)
                Fire(KVE_ONCAMERADOUBLECLICKED, {Variant::Int32(EventType(*view)), Variant::String(view->key)});
        }
        return hits.empty() ? Stop::kNone : Stop::kKind;
    };
    // A sub-map link shows its map; showing it rebuilds the lists, so the testing ends there.
    auto subMaps = [&] {
        XMLMapItem* child = nullptr;
        {
            OV_Guard<OV_Mutex> guard(m_lstSubMaps.lock);
            for (const MapLinkView& link : m_lstSubMaps.items)
                if (Inside(NodeHitRect(link.x, link.y), point)) {
                    child = link.map;
                    break;
                }
        }
        if (child == nullptr)
            return Stop::kNone;
        if (!keep)
            ClearSelection();
        XMLMapItem* shown = m_pCurMap != nullptr ? m_pCurMap->FindChildMap(child->id) : nullptr;
        if (shown != nullptr && ShowMap(shown, true) == 0)
            m_History.Push(shown, m_pCurDomain);
        return Stop::kAtOnce;
    };
    // A domain link enters a loaded domain's root map, else asks the host for its document.
    auto domains = [&] {
        XMLDomain* domain = nullptr;
        {
            OV_Guard<OV_Mutex> guard(m_lstDomains.lock);
            for (const DomainLinkView& link : m_lstDomains.items)
                if (Inside(NodeHitRect(link.x, link.y), point)) {
                    domain = link.domain;
                    break;
                }
        }
        if (domain == nullptr)
            return Stop::kNone;
        if (!keep)
            ClearSelection();
        std::string prefix;
        BuildDomainPrefix(domain, &prefix);
        if (domain->loaded != 0 && domain->parser != nullptr) {
            XMLDomain* const formerDomain = m_pCurDomain;
            const std::string formerFolder = m_strDomainFolder;
            m_pCurDomain = domain;
            m_strDomainFolder = prefix;
            XMLMapItem* root = domain->parser->GetFirstMap();
            if (root != nullptr && ShowMap(root, true) == 0) {
                m_History.Push(root, domain);
            } else {
                // Nothing of the domain is shown: the shown map keeps its own domain.
                m_pCurDomain = formerDomain;
                m_strDomainFolder = formerFolder;
            }
        } else {
            Fire(KVE_ONDOMAINXMLNOTFOUND, {Variant::String(prefix), Variant::Int32(0)});
        }
        return Stop::kAtOnce;
    };

    Stop stop = nodes(m_lstCameras, kCameras);
    if (stop == Stop::kNone)
        stop = subMaps();
    if (stop == Stop::kNone)
        stop = nodes(m_lstAlarmDevs, kAlarmDevs);
    if (stop == Stop::kNone)
        stop = domains();
    if (stop == Stop::kNone)
        stop = nodes(m_lstDoors, kDoors);
    if (stop == Stop::kNone)
        stop = nodes(m_lstAlarmInputs, kAlarmInputs);
    if (stop == Stop::kNone)
        stop = nodes(m_lstAlarmOutputs, kAlarmOutputs);
    if (stop == Stop::kNone)
        stop = nodes(m_lstSpotInputs, kSpotInputs);
    if (stop == Stop::kNone)
        stop = nodes(m_lstSpotOutputs, kSpotOutputs);
    if (stop == Stop::kNone)
        ClearSelection();
}

// --- hover ----------------------------------------------------------------------------------------

void CKorvaneCtrl::OnMouseMove(UINT flags, POINT point)
{
    if (m_bTrackMode != 0 && m_bLButtonDown != 0) {
        m_ptTrackEnd = point;
        m_bTrackDrawn = 1;
        m_rcTrack = RECT{std::min(m_rcTrack.left, point.x), std::min(m_rcTrack.top, point.y),
                         std::max(m_rcTrack.right, point.x + 1), std::max(m_rcTrack.bottom, point.y + 1)};
        if (m_hWnd != 0)
            InvalidateRect(&m_rcTrack, TRUE);
        return;
    }
    std::string text;
    bool over = false;
    auto nodes = [&](LockedNodeList<MapNodeView>& list) {
        OV_Guard<OV_Mutex> guard(list.lock);
        for (const MapNodeView& view : list.items)
            if (Inside(NodeHitRect(view.x, view.y), point)) {
                text = view.name;
                return over = true;
            }
        return false;
    };
    auto subMaps = [&] {
        OV_Guard<OV_Mutex> guard(m_lstSubMaps.lock);
        for (const MapLinkView& link : m_lstSubMaps.items)
            if (Inside(NodeHitRect(link.x, link.y), point)) {
                text = link.map != nullptr ? MapName(link.map, m_pCurDomain) : std::string();
                return over = true;
            }
        return false;
    };
    auto domains = [&] {
        OV_Guard<OV_Mutex> guard(m_lstDomains.lock);
        for (const DomainLinkView& link : m_lstDomains.items)
            if (Inside(NodeHitRect(link.x, link.y), point)) {
                text = link.domain != nullptr ? std::string(link.domain->title) : std::string();
                return over = true;
            }
        return false;
    };
    if (nodes(m_lstCameras) || nodes(m_lstAlarmDevs) || nodes(m_lstDoors) || nodes(m_lstAlarmInputs) ||
        nodes(m_lstAlarmOutputs) || nodes(m_lstSpotInputs) || nodes(m_lstSpotOutputs) || subMaps() || domains()) {
        ShowHoverTip(text);
        ShowCursor(kNodeCursor);
    } else {
        EnsureHoverTip();
        if (hoverTipMade_) {
            // Inactive, the tip's tool shows no text until a node is hovered again.
            m_ttHover.Activate(FALSE);
            m_ttHover.UpdateTipText(std::string(), this);
        }
        if (GetCapture() != this)
            ShowCursor(0);
    }
    CWnd::OnMouseMove(flags, point);
}

// --- the wheel and the pan buttons ----------------------------------------------------------------

BOOL CKorvaneCtrl::OnMouseWheel(UINT flags, short delta, POINT point)
{
    if (m_nMapState != 1)
        return CWnd::OnMouseWheel(flags, delta, point);
    const int notches = delta / kWheelNotch;
    auto sliderTo = [&](int position) {
        m_ZoomSlider.SetPos(std::clamp(position, m_ZoomSlider.GetRangeMin(), m_ZoomSlider.GetRangeMax()));
        if (m_ZoomSlider.GetSafeHwnd() != 0)
            m_ZoomSlider.Invalidate(TRUE);
    };
    if (m_dScaleX == m_dFitScale && notches < 0) {
        sliderTo(10);
        return 0;
    }
    if (m_dScaleX == m_dMaxScale && notches > 0) {
        sliderTo(0);
        return 0;
    }
    double z = m_dScaleX + notches / 5.0;
    if (notches < 0)
        z = std::max(z, m_dFitScale);
    if (notches > 0)
        z = std::min(z, m_dMaxScale);
    m_dScaleX = m_dScaleY = z;
    // One slider step is a tenth of the way from the fitted factor to 2.0.
    const double step = (2.0 - m_dFitScale) / 10.0;
    sliderTo(step > 0 ? 9 - static_cast<int>(std::min((z - m_dFitScale) / step, 100.0)) : 0);
    RepaintView();
    m_bTrackDrawn = 0;
    return CWnd::OnMouseWheel(flags, delta, point);
}

bool CKorvaneCtrl::OnPanCommand(UINT id)
{
    if (id != 201 && id != 202 && id != 203 && id != 204 && id != 206)
        return false;
    if (GetDlgItem(static_cast<int>(id)) == nullptr || m_nMapState != 1)
        return true;
    switch (id) {
        case 201:
            OnPanUp();
            break;
        case 202:
            OnPanDown();
            break;
        case 203:
            OnPanLeft();
            break;
        case 204:
            OnPanRight();
            break;
        default:
            OnPanCenter();
            break;
    }
    return true;
}

void CKorvaneCtrl::OnPanUp()
{
    if (m_dScaleX == m_dFitScale || m_ptOrigin.y >= 0)
        return;
    m_ptCenter.y -= m_nPanStep;
    RepaintView();
}

void CKorvaneCtrl::OnPanDown()
{
    const int ph = static_cast<int>(m_nPicHeight * m_dScaleY);
    if (m_dScaleX == m_dFitScale || m_ptOrigin.y <= (m_rcView.bottom - m_rcView.top) - ph)
        return;
    m_ptCenter.y += m_nPanStep;
    RepaintView();
}

void CKorvaneCtrl::OnPanLeft()
{
    if (m_dScaleX == m_dFitScale || m_ptOrigin.x >= 0)
        return;
    m_ptCenter.x -= m_nPanStep;
    RepaintView();
}

void CKorvaneCtrl::OnPanRight()
{
    const int pw = static_cast<int>(m_nPicWidth * m_dScaleX);
    if (m_dScaleX == m_dFitScale || m_ptOrigin.x <= (m_rcView.right - m_rcView.left) - pw)
        return;
    m_ptCenter.x += m_nPanStep;
    RepaintView();
}

void CKorvaneCtrl::OnPanCenter()
{
    if (!(m_dFitScale < m_dScaleX))
        return;
    m_ptCenter = POINT{static_cast<int>(m_nPicWidth * m_dScaleX) / 2, static_cast<int>(m_nPicHeight * m_dScaleY) / 2};
    RepaintView();
}

// --- the right and middle buttons -----------------------------------------------------------------

void CKorvaneCtrl::OnRButtonDown(UINT flags, POINT point)
{
    // Only the control key alone keeps the selection.
    const bool keep = flags == MK_CONTROL;
    const int32_t mapId = m_pCurMap != nullptr ? m_pCurMap->id : -1;

    // The first record of a node kind under the point: selected (when it is not yet) and
    // announced, while its list's lock is held.
    auto nodes = [&](LockedNodeList<MapNodeView>& list, NodeKind kind) {
        OV_Guard<OV_Mutex> guard(list.lock);
        auto at = std::find_if(list.items.begin(), list.items.end(),
                               [&](const MapNodeView& view) { return Inside(NodeHitRect(view.x, view.y), point); });
        if (at == list.items.end())
            return false;
        const void* element = at->element;
        if (at->selected == 0) {
            if (!keep)
                ClearSelection();
            if (MapNodeView* view = FindRecord(list, element)) {
                view->selected = 1;
                m_selected[kind].push_back(element);
                RepaintSelection();
            }
        }
        const MapNodeView* view = FindRecord(list, element);
        if (view == nullptr)
            return true;
        if (m_bTrackMode != 0) {
            std::string text;
            BuildSelectedNodeList(&text);
            if (!text.empty())
                Fire(KVE_ONTRACKFRAME, {Variant::String(text), Variant::Int32(0)});
        } else {
            Fire(KVE_ONRBTNDOWNONCTRL, {Variant::Int32(1), Variant::Int32(EventType(*view)), Variant::String(view->key),
                                        Variant::Int32(mapId)});
        }
        return true;
    };
    auto subMaps = [&] {
        OV_Guard<OV_Mutex> guard(m_lstSubMaps.lock);
        auto at = std::find_if(m_lstSubMaps.items.begin(), m_lstSubMaps.items.end(),
                               [&](const MapLinkView& link) { return Inside(NodeHitRect(link.x, link.y), point); });
        if (at == m_lstSubMaps.items.end())
            return false;
        XMLMapItem* child = at->map;
        if (at->selected == 0) {
            if (!keep)
                ClearSelection();
            if (MapLinkView* link = FindRecord(m_lstSubMaps, child)) {
                link->selected = 1;
                m_selected[kSubMaps].push_back(child);
                RepaintSelection();
            }
        }
        Fire(KVE_ONRBTNDOWNONCTRL, {Variant::Int32(1), Variant::Int32(kNodeSubMap), Variant::String(""),
                                    Variant::Int32(child != nullptr ? child->id : -1)});
        return true;
    };
    const bool hit = nodes(m_lstCameras, kCameras) || nodes(m_lstAlarmDevs, kAlarmDevs) || subMaps() ||
                     nodes(m_lstDoors, kDoors) || nodes(m_lstAlarmInputs, kAlarmInputs) ||
                     nodes(m_lstAlarmOutputs, kAlarmOutputs) || nodes(m_lstSpotInputs, kSpotInputs) ||
                     nodes(m_lstSpotOutputs, kSpotOutputs);
    if (!hit) {
        ClearSelection();
        Fire(KVE_ONRBTNDOWNONCTRL, {Variant::Int32(0), Variant::Int32(0), Variant::String(""), Variant::Int32(mapId)});
    }
}

void CKorvaneCtrl::OnMButtonDown(UINT, POINT)
{
    // Only over a map picture: over the placeholder it does nothing.
    if (m_nMapState != 1)
        return;
    m_bTrackMode = m_bTrackMode != 0 ? 0 : 1;
    m_bLButtonDown = 0;
    m_bTrackDrawn = 0;
}
