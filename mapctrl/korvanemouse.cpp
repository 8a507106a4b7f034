// The map control's mouse: hit tests of the nodes, selection by click and by rubber band, the
// events each click fires to the host, the hover tooltip, zoom by the wheel, panning by a drag and
// by the five pan buttons, the right button and the middle button's rubber-band mode.
//
// Every node list is walked under its own lock, one at a time, and a kind's events fire while its
// lock is held. A host may call the control from an event handler and so rebuild the lists: a hit
// is therefore found again by its model element after each event, never kept as a position, and
// once a handler showed another map the click handles no more hits.
#include "mapctrl/korvanemouse.h"

#include <QCursor>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "mapctrl/korvaneids.h"
#include "mapctrl/korvanemaps.h"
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

RECT CKorvaneMouse::NodeHitRect(int x, int y) const
{
    int size = 0;
    int mark = 0;
    owner_.GetIconSize(&size, &mark);
    const double left = x * owner_.m_dScaleX + owner_.m_ptOrigin.x;
    const double top = y * owner_.m_dScaleY + owner_.m_ptOrigin.y;
    return RECT{static_cast<int>(left), static_cast<int>(top), static_cast<int>(left + size),
                static_cast<int>(top + size)};
}

void CKorvaneMouse::RepaintSelection()
{
    // The painter draws a selected record blended and a plain one as it is.
    if (owner_.m_hWnd != 0)
        owner_.Invalidate(FALSE);
}

void CKorvaneMouse::ShowCursor(int id)
{
    if (owner_.m_hWnd == 0 || id == owner_.cursorShown_)
        return;
    owner_.cursorShown_ = id;
    if (id == 0)
        owner_.GetWidget()->unsetCursor();
    else
        owner_.GetWidget()->setCursor(LoadMapCursor(id));
}

void CKorvaneMouse::CaptureForNode()
{
    if (owner_.m_hWnd == 0)
        return;
    owner_.SetCapture();
    ShowCursor(kNodeCursor);
}

// --- the selection lists --------------------------------------------------------------------------

void CKorvaneMouse::ClearSelection()
{
    auto unmark = [&](auto& list, CKorvaneCtrl::NodeKind kind) {
        OV_Guard<OV_Mutex> guard(list.lock);
        for (const void* element : owner_.m_selected[kind])
            if (auto* record = FindRecord(list, element))
                record->selected = 0;
    };
    unmark(owner_.m_lstCameras, CKorvaneCtrl::kCameras);
    unmark(owner_.m_lstAlarmDevs, CKorvaneCtrl::kAlarmDevs);
    unmark(owner_.m_lstSubMaps, CKorvaneCtrl::kSubMaps);
    unmark(owner_.m_lstDomains, CKorvaneCtrl::kDomains);
    unmark(owner_.m_lstDoors, CKorvaneCtrl::kDoors);
    unmark(owner_.m_lstAlarmInputs, CKorvaneCtrl::kAlarmInputs);
    unmark(owner_.m_lstAlarmOutputs, CKorvaneCtrl::kAlarmOutputs);
    unmark(owner_.m_lstSpotOutputs, CKorvaneCtrl::kSpotOutputs);
    unmark(owner_.m_lstSpotInputs, CKorvaneCtrl::kSpotInputs);
    for (auto& selection : owner_.m_selected)
        selection.clear();
    RepaintSelection();
}

int CKorvaneMouse::SelectInTrackFrame()
{
    if (owner_.m_pCurMap == nullptr)
        return -1;
    const RECT frame{
        std::min(owner_.m_ptDown.x, owner_.m_ptTrackEnd.x), std::min(owner_.m_ptDown.y, owner_.m_ptTrackEnd.y),
        std::max(owner_.m_ptDown.x, owner_.m_ptTrackEnd.x), std::max(owner_.m_ptDown.y, owner_.m_ptTrackEnd.y)};
    auto select = [&](LockedNodeList<MapNodeView>& list, CKorvaneCtrl::NodeKind kind) {
        OV_Guard<OV_Mutex> guard(list.lock);
        for (MapNodeView& view : list.items) {
            const RECT hit = NodeHitRect(view.x, view.y);
            // The frame as it is drawn: its right and bottom lines are inside, the pixels beyond not.
            if (Inside(frame, POINT{hit.left, hit.top})) {
                view.selected = 1;
                owner_.m_selected[kind].push_back(view.element);
            }
        }
    };
    select(owner_.m_lstCameras, CKorvaneCtrl::kCameras);
    select(owner_.m_lstAlarmDevs, CKorvaneCtrl::kAlarmDevs);
    select(owner_.m_lstDoors, CKorvaneCtrl::kDoors);
    select(owner_.m_lstAlarmInputs, CKorvaneCtrl::kAlarmInputs);
    select(owner_.m_lstAlarmOutputs, CKorvaneCtrl::kAlarmOutputs);
    select(owner_.m_lstSpotInputs, CKorvaneCtrl::kSpotInputs);
    select(owner_.m_lstSpotOutputs, CKorvaneCtrl::kSpotOutputs);
    return 0;
}

void CKorvaneMouse::BuildSelectedNodeList(std::string* text)
{
    text->clear();
    auto append = [&](LockedNodeList<MapNodeView>& list, CKorvaneCtrl::NodeKind kind) {
        OV_Guard<OV_Mutex> guard(list.lock);
        for (const void* element : owner_.m_selected[kind])
            if (const MapNodeView* view = FindRecord(list, element))
                *text += view->key + "#";
    };
    append(owner_.m_lstCameras, CKorvaneCtrl::kCameras);
    append(owner_.m_lstAlarmDevs, CKorvaneCtrl::kAlarmDevs);
    append(owner_.m_lstDoors, CKorvaneCtrl::kDoors);
    append(owner_.m_lstAlarmInputs, CKorvaneCtrl::kAlarmInputs);
    append(owner_.m_lstAlarmOutputs, CKorvaneCtrl::kAlarmOutputs);
    append(owner_.m_lstSpotInputs, CKorvaneCtrl::kSpotInputs);
    append(owner_.m_lstSpotOutputs, CKorvaneCtrl::kSpotOutputs);
}

// --- the left button ------------------------------------------------------------------------------

// The buttons' messages end with the control, as a child window's default handling ends them: the
// host never sees a click on the map (its own press would drag its frame, its own double click
// maximise it).

void CKorvaneMouse::OnLButtonDown(UINT flags, POINT point)
{
    owner_.m_bLButtonDown = 1;
    owner_.m_ptDown = point;
    if (owner_.m_bTrackMode != 0) {
        owner_.m_bTrackDrawn = 0;
        owner_.m_rcTrack = RECT{point.x, point.y, point.x + 1, point.y + 1};
        owner_.m_ptTrackEnd = POINT{-1, -1};
        ShowCursor(kBandCursor);
        if (owner_.m_hWnd != 0)
            owner_.SetCapture();
    }
    const bool keep = (flags & MK_CONTROL) != 0;

    // Every record of the kind under the point is selected and announced; a later kind is not
    // tested once one had a hit. The hits are found first and each looked up again by its
    // element, since an event handler may rebuild the list.
    XMLMapItem* const shownMap = owner_.m_pCurMap;
    auto handle = [&](auto& list, CKorvaneCtrl::NodeKind kind, auto fire) {
        OV_Guard<OV_Mutex> guard(list.lock);
        std::vector<const void*> hits;
        for (const auto& item : list.items)
            if (Inside(NodeHitRect(item.x, item.y), point))
                hits.push_back(ElementOf(item));
        for (const void* element : hits) {
            if (!keep)
                ClearSelection();
            auto* record = owner_.m_pCurMap == shownMap ? FindRecord(list, element) : nullptr;
            if (record == nullptr)
                break;
            record->selected = 1;
            owner_.m_selected[kind].push_back(element);
            CaptureForNode();
            RepaintSelection();
            fire(*record);
        }
        return !hits.empty();
    };
    auto nodeEvent = [&](const MapNodeView& view) {
        owner_.Fire(KVE_ONCAMERASELECTED, {Variant::Int32(EventType(view)), Variant::String(view.key)});
    };
    const bool hit = handle(owner_.m_lstCameras, CKorvaneCtrl::kCameras, nodeEvent) ||
                     handle(owner_.m_lstAlarmDevs, CKorvaneCtrl::kAlarmDevs, nodeEvent) ||
                     handle(owner_.m_lstSubMaps, CKorvaneCtrl::kSubMaps,
                            [&](const MapLinkView& link) {
                                const int id = link.map != nullptr ? link.map->id : 0;
                                owner_.Fire(KVE_ONSUBMAPSELECTED, {Variant::Int16(static_cast<int16_t>(id)),
                                                                   Variant::Int16(static_cast<int16_t>(-1))});
                            }) ||
                     handle(owner_.m_lstDomains, CKorvaneCtrl::kDomains, [](const DomainLinkView&) {}) ||
                     handle(owner_.m_lstDoors, CKorvaneCtrl::kDoors, nodeEvent) ||
                     handle(owner_.m_lstAlarmInputs, CKorvaneCtrl::kAlarmInputs, nodeEvent) ||
                     handle(owner_.m_lstAlarmOutputs, CKorvaneCtrl::kAlarmOutputs, nodeEvent) ||
                     handle(owner_.m_lstSpotInputs, CKorvaneCtrl::kSpotInputs, nodeEvent) ||
                     handle(owner_.m_lstSpotOutputs, CKorvaneCtrl::kSpotOutputs, nodeEvent);
    if (!hit)
        ClearSelection();
}

void CKorvaneMouse::OnLButtonUp(UINT, POINT point)
{
    owner_.ReleaseCapture();
    owner_.m_bLButtonDown = 0;
    if (owner_.m_bTrackMode != 0 && owner_.m_bTrackDrawn != 0) {
        owner_.m_bTrackDrawn = 0;
        SelectInTrackFrame();
        owner_.m_rcTrack =
            RECT{std::min(owner_.m_rcTrack.left, point.x), std::min(owner_.m_rcTrack.top, point.y),
                 std::max(owner_.m_rcTrack.right, point.x + 1), std::max(owner_.m_rcTrack.bottom, point.y + 1)};
        ShowCursor(0);
        if (owner_.m_hWnd != 0)
            owner_.InvalidateRect(&owner_.m_rcTrack, TRUE);
        owner_.m_ptDown = POINT{-1, -1};
        owner_.m_ptTrackEnd = POINT{-1, -1};
        return;
    }
    if (point.x == owner_.m_ptDown.x && point.y == owner_.m_ptDown.y)
        return;
    if (owner_.m_dScaleX == owner_.m_dFitScale || owner_.m_dScaleY == owner_.m_dFitScale)
        return;
    const int dx = point.x - owner_.m_ptDown.x;
    const int dy = point.y - owner_.m_ptDown.y;
    const int pw = static_cast<int>(owner_.m_nPicWidth * owner_.m_dScaleX);
    const int ph = static_cast<int>(owner_.m_nPicHeight * owner_.m_dScaleY);
    const int vw = owner_.m_rcView.right - owner_.m_rcView.left;
    const int vh = owner_.m_rcView.bottom - owner_.m_rcView.top;
    // The vertical part decides first; without it the horizontal part does. Either applies the
    // whole drag, and the next paint holds the picture inside the view.
    bool apply = (dy > 0 && owner_.m_ptOrigin.y < 0) || (dy < 0 && owner_.m_ptOrigin.y > vh - ph);
    if (!apply)
        apply = (dx > 0 && owner_.m_ptOrigin.x < 0) || (dx < 0 && owner_.m_ptOrigin.x > vw - pw);
    if (apply) {
        owner_.m_ptCenter.x -= dx;
        owner_.m_ptCenter.y -= dy;
        owner_.RepaintView();
    }
}

void CKorvaneMouse::OnLButtonDblClk(UINT flags, POINT point)
{
    const bool keep = (flags & MK_CONTROL) != 0;
    enum class Stop { kNone, kKind, kAtOnce };

    // Selects every record of a node kind under the point, each announced unless it is marked.
    XMLMapItem* const shownMap = owner_.m_pCurMap;
    auto nodes = [&](LockedNodeList<MapNodeView>& list, CKorvaneCtrl::NodeKind kind) {
        OV_Guard<OV_Mutex> guard(list.lock);
        std::vector<const void*> hits;
        for (const MapNodeView& view : list.items)
            if (Inside(NodeHitRect(view.x, view.y), point))
                hits.push_back(view.element);
        for (const void* element : hits) {
            if (!keep)
                ClearSelection();
            MapNodeView* view = owner_.m_pCurMap == shownMap ? FindRecord(list, element) : nullptr;
            if (view == nullptr)
                break;
            view->selected = 1;
            owner_.m_selected[kind].push_back(element);
            CaptureForNode();
            RepaintSelection();
            if (view->state != 2)
                owner_.Fire(KVE_ONCAMERADOUBLECLICKED, {Variant::Int32(EventType(*view)), Variant::String(view->key)});
        }
        return hits.empty() ? Stop::kNone : Stop::kKind;
    };
    // A sub-map link shows its map; showing it rebuilds the lists, so the testing ends there.
    auto subMaps = [&] {
        XMLMapItem* child = nullptr;
        {
            OV_Guard<OV_Mutex> guard(owner_.m_lstSubMaps.lock);
            for (const MapLinkView& link : owner_.m_lstSubMaps.items)
                if (Inside(NodeHitRect(link.x, link.y), point)) {
                    child = link.map;
                    break;
                }
        }
        if (child == nullptr)
            return Stop::kNone;
        if (!keep)
            ClearSelection();
        XMLMapItem* shown = owner_.m_pCurMap != nullptr ? owner_.m_pCurMap->FindChildMap(child->id) : nullptr;
        if (shown != nullptr && owner_.ShowMap(shown, true) == 0)
            owner_.m_History.Push(shown, owner_.m_pCurDomain);
        return Stop::kAtOnce;
    };
    // A domain link enters a loaded domain's root map, else asks the host for its document.
    auto domains = [&] {
        XMLDomain* domain = nullptr;
        {
            OV_Guard<OV_Mutex> guard(owner_.m_lstDomains.lock);
            for (const DomainLinkView& link : owner_.m_lstDomains.items)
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
        owner_.BuildDomainPrefix(domain, &prefix);
        if (domain->loaded != 0 && domain->parser != nullptr) {
            XMLDomain* const formerDomain = owner_.m_pCurDomain;
            const std::string formerFolder = owner_.m_strDomainFolder;
            owner_.m_pCurDomain = domain;
            owner_.m_strDomainFolder = prefix;
            XMLMapItem* root = domain->parser->GetFirstMap();
            if (root != nullptr && owner_.ShowMap(root, true) == 0) {
                owner_.m_History.Push(root, domain);
            } else {
                // Nothing of the domain is shown: the shown map keeps its own domain.
                owner_.m_pCurDomain = formerDomain;
                owner_.m_strDomainFolder = formerFolder;
            }
        } else {
            owner_.Fire(KVE_ONDOMAINXMLNOTFOUND, {Variant::String(prefix), Variant::Int32(0)});
        }
        return Stop::kAtOnce;
    };

    Stop stop = nodes(owner_.m_lstCameras, CKorvaneCtrl::kCameras);
    if (stop == Stop::kNone)
        stop = subMaps();
    if (stop == Stop::kNone)
        stop = nodes(owner_.m_lstAlarmDevs, CKorvaneCtrl::kAlarmDevs);
    if (stop == Stop::kNone)
        stop = domains();
    if (stop == Stop::kNone)
        stop = nodes(owner_.m_lstDoors, CKorvaneCtrl::kDoors);
    if (stop == Stop::kNone)
        stop = nodes(owner_.m_lstAlarmInputs, CKorvaneCtrl::kAlarmInputs);
    if (stop == Stop::kNone)
        stop = nodes(owner_.m_lstAlarmOutputs, CKorvaneCtrl::kAlarmOutputs);
    if (stop == Stop::kNone)
        stop = nodes(owner_.m_lstSpotInputs, CKorvaneCtrl::kSpotInputs);
    if (stop == Stop::kNone)
        stop = nodes(owner_.m_lstSpotOutputs, CKorvaneCtrl::kSpotOutputs);
    if (stop == Stop::kNone)
        ClearSelection();
}

// --- hover ----------------------------------------------------------------------------------------

void CKorvaneMouse::OnMouseMove(UINT flags, POINT point)
{
    if (owner_.m_bTrackMode != 0 && owner_.m_bLButtonDown != 0) {
        owner_.m_ptTrackEnd = point;
        owner_.m_bTrackDrawn = 1;
        owner_.m_rcTrack =
            RECT{std::min(owner_.m_rcTrack.left, point.x), std::min(owner_.m_rcTrack.top, point.y),
                 std::max(owner_.m_rcTrack.right, point.x + 1), std::max(owner_.m_rcTrack.bottom, point.y + 1)};
        if (owner_.m_hWnd != 0)
            owner_.InvalidateRect(&owner_.m_rcTrack, TRUE);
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
        OV_Guard<OV_Mutex> guard(owner_.m_lstSubMaps.lock);
        for (const MapLinkView& link : owner_.m_lstSubMaps.items)
            if (Inside(NodeHitRect(link.x, link.y), point)) {
                text = link.map != nullptr ? owner_.maps_->MapName(link.map, owner_.m_pCurDomain) : std::string();
                return over = true;
            }
        return false;
    };
    auto domains = [&] {
        OV_Guard<OV_Mutex> guard(owner_.m_lstDomains.lock);
        for (const DomainLinkView& link : owner_.m_lstDomains.items)
            if (Inside(NodeHitRect(link.x, link.y), point)) {
                text = link.domain != nullptr ? std::string(link.domain->title) : std::string();
                return over = true;
            }
        return false;
    };
    if (nodes(owner_.m_lstCameras) || nodes(owner_.m_lstAlarmDevs) || nodes(owner_.m_lstDoors) ||
        nodes(owner_.m_lstAlarmInputs) || nodes(owner_.m_lstAlarmOutputs) || nodes(owner_.m_lstSpotInputs) ||
        nodes(owner_.m_lstSpotOutputs) || subMaps() || domains()) {
        owner_.ShowHoverTip(text);
        ShowCursor(kNodeCursor);
    } else {
        owner_.EnsureHoverTip();
        if (owner_.hoverTipMade_) {
            // Inactive, the tip's tool shows no text until a node is hovered again.
            owner_.m_ttHover.Activate(FALSE);
            owner_.m_ttHover.UpdateTipText(std::string(), &owner_);
        }
        if (owner_.GetCapture() != &owner_)
            ShowCursor(0);
    }
    owner_.CWnd::OnMouseMove(flags, point);
}

// --- the wheel and the pan buttons ----------------------------------------------------------------

BOOL CKorvaneMouse::OnMouseWheel(UINT flags, short delta, POINT point)
{
    if (owner_.m_nMapState != 1)
        return owner_.CWnd::OnMouseWheel(flags, delta, point);
    const int notches = delta / kWheelNotch;
    auto sliderTo = [&](int position) {
        owner_.m_ZoomSlider.SetPos(
            std::clamp(position, owner_.m_ZoomSlider.GetRangeMin(), owner_.m_ZoomSlider.GetRangeMax()));
        if (owner_.m_ZoomSlider.GetSafeHwnd() != 0)
            owner_.m_ZoomSlider.Invalidate(TRUE);
    };
    if (owner_.m_dScaleX == owner_.m_dFitScale && notches < 0) {
        sliderTo(10);
        return 0;
    }
    if (owner_.m_dScaleX == owner_.m_dMaxScale && notches > 0) {
        sliderTo(0);
        return 0;
    }
    double z = owner_.m_dScaleX + notches / 5.0;
    if (notches < 0)
        z = std::max(z, owner_.m_dFitScale);
    if (notches > 0)
        z = std::min(z, owner_.m_dMaxScale);
    owner_.m_dScaleX = owner_.m_dScaleY = z;
    // One slider step is a tenth of the way from the fitted factor to 2.0.
    const double step = (2.0 - owner_.m_dFitScale) / 10.0;
    sliderTo(step > 0 ? 9 - static_cast<int>(std::min((z - owner_.m_dFitScale) / step, 100.0)) : 0);
    owner_.RepaintView();
    owner_.m_bTrackDrawn = 0;
    return owner_.CWnd::OnMouseWheel(flags, delta, point);
}

bool CKorvaneMouse::OnPanCommand(UINT id)
{
    if (id != 201 && id != 202 && id != 203 && id != 204 && id != 206)
        return false;
    if (owner_.GetDlgItem(static_cast<int>(id)) == nullptr || owner_.m_nMapState != 1)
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

void CKorvaneMouse::OnPanUp()
{
    if (owner_.m_dScaleX == owner_.m_dFitScale || owner_.m_ptOrigin.y >= 0)
        return;
    owner_.m_ptCenter.y -= owner_.m_nPanStep;
    owner_.RepaintView();
}

void CKorvaneMouse::OnPanDown()
{
    const int ph = static_cast<int>(owner_.m_nPicHeight * owner_.m_dScaleY);
    if (owner_.m_dScaleX == owner_.m_dFitScale ||
        owner_.m_ptOrigin.y <= (owner_.m_rcView.bottom - owner_.m_rcView.top) - ph)
        return;
    owner_.m_ptCenter.y += owner_.m_nPanStep;
    owner_.RepaintView();
}

void CKorvaneMouse::OnPanLeft()
{
    if (owner_.m_dScaleX == owner_.m_dFitScale || owner_.m_ptOrigin.x >= 0)
        return;
    owner_.m_ptCenter.x -= owner_.m_nPanStep;
    owner_.RepaintView();
}

void CKorvaneMouse::OnPanRight()
{
    const int pw = static_cast<int>(owner_.m_nPicWidth * owner_.m_dScaleX);
    if (owner_.m_dScaleX == owner_.m_dFitScale ||
        owner_.m_ptOrigin.x <= (owner_.m_rcView.right - owner_.m_rcView.left) - pw)
        return;
    owner_.m_ptCenter.x += owner_.m_nPanStep;
    owner_.RepaintView();
}

void CKorvaneMouse::OnPanCenter()
{
    if (!(owner_.m_dFitScale < owner_.m_dScaleX))
        return;
    owner_.m_ptCenter = POINT{static_cast<int>(owner_.m_nPicWidth * owner_.m_dScaleX) / 2,
                              static_cast<int>(owner_.m_nPicHeight * owner_.m_dScaleY) / 2};
    owner_.RepaintView();
}

// --- the right and middle buttons -----------------------------------------------------------------

void CKorvaneMouse::OnRButtonDown(UINT flags, POINT point)
{
    // Only the control key alone keeps the selection.
    const bool keep = flags == MK_CONTROL;
    const int32_t mapId = owner_.m_pCurMap != nullptr ? owner_.m_pCurMap->id : -1;

    // The first record of a node kind under the point: selected (when it is not yet) and
    // announced, while its list's lock is held.
    auto nodes = [&](LockedNodeList<MapNodeView>& list, CKorvaneCtrl::NodeKind kind) {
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
                owner_.m_selected[kind].push_back(element);
                RepaintSelection();
            }
        }
        const MapNodeView* view = FindRecord(list, element);
        if (view == nullptr)
            return true;
        if (owner_.m_bTrackMode != 0) {
            std::string text;
            BuildSelectedNodeList(&text);
            if (!text.empty())
                owner_.Fire(KVE_ONTRACKFRAME, {Variant::String(text), Variant::Int32(0)});
        } else {
            owner_.Fire(KVE_ONRBTNDOWNONCTRL, {Variant::Int32(1), Variant::Int32(EventType(*view)),
                                               Variant::String(view->key), Variant::Int32(mapId)});
        }
        return true;
    };
    auto subMaps = [&] {
        OV_Guard<OV_Mutex> guard(owner_.m_lstSubMaps.lock);
        auto at = std::find_if(owner_.m_lstSubMaps.items.begin(), owner_.m_lstSubMaps.items.end(),
                               [&](const MapLinkView& link) { return Inside(NodeHitRect(link.x, link.y), point); });
        if (at == owner_.m_lstSubMaps.items.end())
            return false;
        XMLMapItem* child = at->map;
        if (at->selected == 0) {
            if (!keep)
                ClearSelection();
            if (MapLinkView* link = FindRecord(owner_.m_lstSubMaps, child)) {
                link->selected = 1;
                owner_.m_selected[CKorvaneCtrl::kSubMaps].push_back(child);
                RepaintSelection();
            }
        }
        owner_.Fire(KVE_ONRBTNDOWNONCTRL, {Variant::Int32(1), Variant::Int32(kNodeSubMap), Variant::String(""),
                                           Variant::Int32(child != nullptr ? child->id : -1)});
        return true;
    };
    const bool hit = nodes(owner_.m_lstCameras, CKorvaneCtrl::kCameras) ||
                     nodes(owner_.m_lstAlarmDevs, CKorvaneCtrl::kAlarmDevs) || subMaps() ||
                     nodes(owner_.m_lstDoors, CKorvaneCtrl::kDoors) ||
                     nodes(owner_.m_lstAlarmInputs, CKorvaneCtrl::kAlarmInputs) ||
                     nodes(owner_.m_lstAlarmOutputs, CKorvaneCtrl::kAlarmOutputs) ||
                     nodes(owner_.m_lstSpotInputs, CKorvaneCtrl::kSpotInputs) ||
                     nodes(owner_.m_lstSpotOutputs, CKorvaneCtrl::kSpotOutputs);
    if (!hit) {
        ClearSelection();
        owner_.Fire(KVE_ONRBTNDOWNONCTRL,
                    {Variant::Int32(0), Variant::Int32(0), Variant::String(""), Variant::Int32(mapId)});
    }
}

void CKorvaneMouse::OnMButtonDown(UINT, POINT)
{
    // Only over a map picture: over the placeholder it does nothing.
    if (owner_.m_nMapState != 1)
        return;
    owner_.m_bTrackMode = owner_.m_bTrackMode != 0 ? 0 : 1;
    owner_.m_bLButtonDown = 0;
    owner_.m_bTrackDrawn = 0;
}
