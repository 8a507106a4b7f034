// The map control's blinking: the blink set, the records and sub-map links that blink, their
// marks repainted at each tick of the flash timer.
#include "mapctrl/korvaneblink.h"

#include "mapctrl/korvaneids.h"
#include "mapctrl/korvanekeys.h"

using namespace qel::korvane;

// The record's state is set before the key enters the set, and the result is not used: a node with
// no record on shownMap is entered all the same, and MarkBlinkingNodes can find it later by its
// key.
void CKorvaneBlinker::Start(const std::string& key, const Entry& entry, XMLMapItem* shownMap)
{
    SetNodeBlinkState(entry.node, entry.map, entry.listType, 3, shownMap);
    {
        OV_Guard<OV_Mutex> guard(m_lockFlash);
        m_setFlash[key] = entry;
    }
    // A running timer is kept, so a further node joins the current phase. Without a window no
    // timer is set; the key stays in the set and a later Start tries again.
    if (m_nFlashTimer == 0 && window_.m_hWnd != 0)
        m_nFlashTimer = window_.SetTimer(kFlashTimerId, kFlashPeriodMs);
}

int32_t CKorvaneBlinker::Stop(const std::string& key, XMLMapItem* shownMap)
{
    // The lock is held across SetNodeBlinkState, which walks a node list: set first, list second,
    // the order to keep.
    OV_Guard<OV_Mutex> guard(m_lockFlash);
    auto stop = [&](const Entry& e) { SetNodeBlinkState(e.node, e.map, e.listType, 1, shownMap); };
    if (!key.empty()) {
        auto it = m_setFlash.find(key);
        if (it == m_setFlash.end())
            return -1;
        stop(it->second);
        m_setFlash.erase(it);
        return 0;
    }
    // The records are reset while the entries still hold the node and map pointers that find them;
    // an empty set also answers 0.
    for (const auto& [k, entry] : m_setFlash)
        stop(entry);
    m_setFlash.clear();
    return 0;
}

// The timer is left running: the next OnTimer finds the set empty and kills it.
void CKorvaneBlinker::Clear()
{
    OV_Guard<OV_Mutex> guard(m_lockFlash);
    m_setFlash.clear();
}

void CKorvaneBlinker::OnTimer(XMLMapItem* shownMap)
{
    OV_Guard<OV_Mutex> guard(m_lockFlash);
    // The phase is not turned on this path, so the next Start goes on with the one left here.
    if (m_setFlash.empty()) {
        KillTimer();
        return;
    }
    for (const auto& item : m_setFlash) {
        const Entry& entry = item.second;
        // A node on the shown map is found by its element pointer; a node on another map is
        // represented by the link that leads to it.
        if (entry.map == shownMap) {
            nodes_.WalkNodes(CMapNodes::KindOfType(entry.listType), [&](std::vector<MapNodeView>& items) {
                for (const MapNodeView& view : items)
                    if (view.element == entry.node)
                        InvalidateMark(view.x, view.y);
            });
        } else {
            WithLinkTowards(entry.map, shownMap, [&](MapLinkView& link) { InvalidateMark(link.x, link.y); });
        }
    }
    m_nFlashPhase = m_nFlashPhase == 0 ? 1 : 0;
}

void CKorvaneBlinker::KillTimer()
{
    if (m_nFlashTimer != 0 && window_.m_hWnd != 0)
        window_.KillTimer(kFlashTimerId);
    // Reset even when the window is gone, or Start would take the timer for a running one.
    m_nFlashTimer = 0;
}

bool CKorvaneBlinker::IsBlinking(const std::string& key)
{
    OV_Guard<OV_Mutex> guard(m_lockFlash);
    return m_setFlash.count(key) != 0;
}

void CKorvaneBlinker::MarkBlinkingNodes()
{
    // The blink set's lock before a node list's.
    OV_Guard<OV_Mutex> flash(m_lockFlash);
    for (CMapNodes::Kind kind : CMapNodes::kNodeKinds)
        nodes_.WalkNodes(kind, [&](std::vector<MapNodeView>& items) {
            for (MapNodeView& view : items)
                if (m_setFlash.count(view.key) != 0)
                    view.state = 3;
        });
}

// Depth first through the map and its child maps. A node whose key BuildNodeKey can't make counts
// as not blinking.
bool CKorvaneBlinker::MapHasBlinkingNode(XMLMapItem* map, const XMLDomain* domain)
{
    if (map == nullptr)
        return false;
    std::string key;
    for (XMLCamera* c = map->GetFirstCamera(); c != nullptr; c = map->GetNextCamera())
        if (BuildNodeKey(c->id, domain, kNodeCamera, &key) == 0 && IsBlinking(key))
            return true;
    for (XMLAlarmDev* d = map->GetFirstAlarmDev(); d != nullptr; d = map->GetNextAlarmDev())
        if (BuildNodeKey(d->id, domain, kNodeAlarmDev, &key) == 0 && IsBlinking(key))
            return true;
    for (XMLMapItem* child : ChildMapsOf(map))
        if (MapHasBlinkingNode(child, domain))
            return true;
    auto any = [&](auto* first, auto next, int type) {
        for (auto* e = first; e != nullptr; e = (map->*next)())
            if (BuildNodeKey(e->id, domain, type, &key) == 0 && IsBlinking(key))
                return true;
        return false;
    };
    return any(map->GetFirstDoor(), &XMLMapItem::GetNextDoor, kNodeDoor) ||
           any(map->GetFirstAlarmInput(), &XMLMapItem::GetNextAlarmInput, kNodeAlarmInput) ||
           any(map->GetFirstAlarmOutput(), &XMLMapItem::GetNextAlarmOutput, kNodeAlarmOutput) ||
           any(map->GetFirstSpotInput(), &XMLMapItem::GetNextSpotInput, kNodeSpotInput) ||
           any(map->GetFirstSpotOutput(), &XMLMapItem::GetNextSpotOutput, kNodeSpotOutput);
}

bool CKorvaneBlinker::WithLinkTowards(XMLMapItem* map, XMLMapItem* shownMap,
                                      const std::function<void(MapLinkView&)>& fn)
{
    if (map == nullptr || map == shownMap || shownMap == nullptr)
        return false;
    XMLMapItem* step = map;
    // Climbs from map to the direct child of shownMap. With map 3 inside 2 inside the shown map 1,
    // step goes from 3 to 2 and the link to 2 is the one wanted. A null step means map does not
    // lie below shownMap.
    while (step != nullptr && step->parent != shownMap)
        step = step->parent;
    if (step == nullptr)
        return false;
    return nodes_.WalkSubMaps([&](std::vector<MapLinkView>& links) {
        for (MapLinkView& link : links)
            if (link.map != nullptr && link.map->id == step->id) {
                fn(link);
                return true;
            }
        return false;
    });
}

int CKorvaneBlinker::SetNodeBlinkState(const void* element, XMLMapItem* elementMap, int type, int kind,
                                       XMLMapItem* shownMap)
{
    if ((kind != 1 && kind != 3) || element == nullptr)
        return -1;
    const CMapNodes::Kind list = CMapNodes::KindOfType(type);
    if (list == CMapNodes::kKindCount)
        return -1;
    if (elementMap == shownMap)
        nodes_.WalkNodes(list, [&](std::vector<MapNodeView>& items) {
            for (MapNodeView& view : items) {
                // State 2, the marked one, is kept: neither starting nor stopping a blink
                // overwrites it.
                if (view.element == element && view.state != 2) {
                    view.state = kind;
                    // Stopping repaints at once, as no later tick covers this node; a starting one
                    // waits for the timer's repaint.
                    if (kind == 1)
                        InvalidateMark(view.x, view.y);
                }
            }
        });
    WithLinkTowards(elementMap, shownMap, [&](MapLinkView& link) {
        link.blink = kind == 3 ? 1 : 0;
        if (kind == 1)
            InvalidateMark(link.x, link.y);
    });
    return 0;
}

// The keys are copied out, so the caller can go on to Rebind them after the lock is released.
// inDocument itself runs under the lock.
std::vector<std::string> CKorvaneBlinker::KeysWhere(const std::function<bool(XMLMapItem*)>& inDocument)
{
    std::vector<std::string> keys;
    OV_Guard<OV_Mutex> flash(m_lockFlash);
    for (const auto& [key, entry] : m_setFlash)
        if (inDocument(entry.map))
            keys.push_back(key);
    return keys;
}

void CKorvaneBlinker::Rebind(const std::string& key,
                             const std::function<bool(int listType, const void** node, XMLMapItem** map)>& rebind)
{
    OV_Guard<OV_Mutex> flash(m_lockFlash);
    auto it = m_setFlash.find(key);
    if (it == m_setFlash.end())
        return;
    // rebind writes straight into the stored entry, with the lock held; an unknown key is left
    // alone before it is called.
    Entry& entry = it->second;
    if (!rebind(entry.listType, &entry.node, &entry.map))
        m_setFlash.erase(it);
}

void CKorvaneBlinker::InvalidateMark(int x, int y)
{
    if (window_.m_hWnd == 0)
        return;
    const POINT corner = view_.NodeCorner(x, y);
    // The mark grows with the icons when icon zoom is on.
    int iconSize = 0;
    int markSize = 0;
    view_.GetIconSize(&iconSize, &markSize);
    const RECT mark{corner.x, corner.y, corner.x + markSize, corner.y + markSize};
    window_.InvalidateRect(&mark, TRUE);
}
