// The map control's searches over its documents and what is built on them: locating a node or a
// map, the lookup behind blinking, the domain-name table, and the node count and key list of a map.
#include "mapctrl/korvanelocate.h"

#include <algorithm>
#include <cstring>

#include "mapctrl/korvaneids.h"
#include "mapctrl/korvanekeys.h"
#include "mapctrl/korvanepaint.h"

using namespace qel::korvane;

// --- locating -------------------------------------------------------------------------------------

int32_t CKorvaneLocator::LocateToMap(int32_t type, const std::string& id)
{
    // The search starts from the own document's root whatever map or domain is shown. With nothing
    // loaded the result is 0, the same as for a node that is not found.
    XMLMapItem* root = maps_.OwnRoot();
    if (root == nullptr)
        return 0;
    // Cameras and alarm devices must be in their info table before the tree is searched, so an id
    // missing there gives -1. The other kinds have no such check, and an unknown door gives 0
    // further down.
    if (type == kNodeCamera && !cameraInfo_.Has(id))
        return -1;
    if (type == kNodeAlarmDev && !alarmDevInfo_.Has(id))
        return -1;
    if (type != kNodeCamera && type != kNodeAlarmDev && (type < kNodeAlarmInput || type > kNodeSpotOutput))
        return 0;
    XMLMapItem* owner = nullptr;
    const void* node = FindNodeInTree(root, type, id, &owner);
    if (node == nullptr)
        return 0;
    // The node is in the control's own document: its map is shown there, leaving a domain.
    if (owner != maps_.CurrentMap() && maps_.OwnDocument()->FindImage(owner->id) != nullptr)
        maps_.Visit(owner, nullptr);
    // The walk looks for the view whose element is the very object found in the model, so the map
    // change has to come first. A node that has no view ends in 0 without being selected.
    const CMapNodes::Kind kind = CMapNodes::KindOfType(type);
    return nodes_.WalkNodes(kind, [&](std::vector<MapNodeView>& items) {
        for (MapNodeView& view : items) {
            if (view.element != node)
                continue;
            if (view.selected != 0)
                return -103;
            // This test comes after the map change: a camera whose type and direction have no icon
            // gives -102 with its map already shown and the node left unselected.
            if (type == kNodeCamera) {
                const auto* camera = static_cast<const XMLCamera*>(node);
                std::string iconKey;
                if (CKorvanePainter::GetIconKey(camera->type, camera->direction, &iconKey) != 0)
                    return -102;
            }
            view.selected = 1;
            nodes_.AddSelected(kind, node);
            InvalidateNode(view.x, view.y);
            return 0;
        }
        return 0;
    });
}

// Takes a node's place on the picture, scales it and adds the view's origin to get window pixels.
// Without a window there is nothing to repaint.
void CKorvaneLocator::InvalidateNode(int x, int y)
{
    if (window_.m_hWnd == 0)
        return;
    int iconSize = 0;
    int markSize = 0;
    view_.GetIconSize(&iconSize, &markSize);
    const POINT origin = view_.Origin();
    const int left = static_cast<int>(x * view_.ScaleX()) + origin.x;
    const int top = static_cast<int>(y * view_.ScaleY()) + origin.y;
    // The icon, blended now, and its label below, now shown whole.
    const int labelWidth = CKorvanePainter::kLabelWidth;
    // Centres the label under the icon. With an icon 20 wide and a label 100 wide it starts 40
    // left of the icon and ends 40 right of it, so the box takes the outer edge of the two on both
    // sides.
    const int labelLeft = left - (labelWidth - iconSize) / 2;
    const RECT box{std::min(left, labelLeft), top, std::max(left + iconSize, labelLeft + labelWidth),
                   top + iconSize + 8 * CKorvanePainter::kLabelLineHeight};
    // The background is not erased, and UpdateWindow paints now instead of waiting for the next
    // paint message.
    window_.InvalidateRect(&box, FALSE);
    window_.UpdateWindow();
}

int16_t CKorvaneLocator::LocateSubMap(int16_t mapId)
{
    XMLMapItem* root = maps_.OwnRoot();
    if (root == nullptr)
        return -102;
    // FindSubMap does not compare the map it starts from, so the root's own id is tested here.
    XMLMapItem* map = root->id == mapId ? root : FindSubMap(root, mapId);
    if (map == nullptr)
        return -102;
    // Unlike LocateToMap this does not go through Visit; the current map changes and no node is
    // looked up or selected.
    maps_.MakeCurrent(map);
    return 0;
}

// --- blinking -------------------------------------------------------------------------------------

int32_t CKorvaneLocator::FlashInMap(int32_t type, const std::string& id)
{
    if (!IsCameraType(type) && type != kNodeAlarmDev)
        return -1;
    NodeInfo info;
    NodeInfoTable& table = type == kNodeAlarmDev ? alarmDevInfo_ : cameraInfo_;
    if (table.Get(id, &info) != 0)
        return -1;
    std::string plain;
    XMLDomain* domain = nullptr;
    // The key is resolved before the state is looked at, so a key with an unknown or unloaded
    // domain gives -2 even for a node in state 2. Cameras use the camera rule, alarm devices the
    // rule of the other kinds.
    if (ResolveNodeKey(maps_.OwnRoot(), id, type != kNodeAlarmDev, &plain, &domain) < 0)
        return -2;
    if (info.lState == 2)
        return -3;
    XMLMapParser* document = maps_.DocumentOf(domain);
    XMLMapItem* root = document != nullptr ? document->GetFirstMap() : nullptr;
    if (root == nullptr)
        return -102;
    XMLMapItem* owner = nullptr;
    const void* node = FindNodeInTree(root, type, plain, &owner);
    if (node == nullptr)
        return -102;
    const int listType = type == kNodeAlarmDev ? kNodeAlarmDev : kNodeCamera;
    const int ownType = type == kNodeAlarmDev ? kNodeAlarmDev : static_cast<const XMLCamera*>(node)->type;
    // A type above 0 in the info table goes before the one in the map document. Alarm devices keep
    // their fixed type.
    const int blinkType = type != kNodeAlarmDev && info.lType > 0 ? info.lType : ownType;
    // The blink is filed under the full key, domain part included, while the entry points at the
    // element and its map inside the loaded document.
    blinker_.Start(id, CKorvaneBlinker::Entry{blinkType, listType, node, owner}, maps_.CurrentMap());
    return 0;
}

// --- domain names ---------------------------------------------------------------------------------

int32_t CKorvaneLocator::InputDomainNameInfo(const std::string& coding, const std::string& name)
{
    if (coding.empty())
        return -1;
    OV_Guard<OV_Mutex> guard(m_lockDomainNames);
    // A second name for the same coding replaces the first.
    m_mapDomainNames[coding] = name;
    return 0;
}

void CKorvaneLocator::ClearDomainNames()
{
    OV_Guard<OV_Mutex> guard(m_lockDomainNames);
    m_mapDomainNames.clear();
}

// --- node counts and key lists --------------------------------------------------------------------

XMLMapItem* CKorvaneLocator::MapOfCameraList(int32_t mapId)
{
    XMLMapItem* current = maps_.CurrentMap();
    if (current == nullptr || mapId < 0)
        return nullptr;
    if (current->id == mapId)
        return current;
    if (current->parent != nullptr && current->parent->id == mapId)
        return current->parent;
    // The near maps are tried first: current, parent, direct child. After that the whole tree
    // below the root of the current document is searched.
    if (XMLMapItem* child = current->FindChildMap(mapId))
        return child;
    XMLMapParser* document = maps_.CurrentDocument();
    XMLMapItem* root = document != nullptr ? document->GetFirstMap() : nullptr;
    return root != nullptr ? FindSubMap(root, mapId) : nullptr;
}

int32_t CKorvaneLocator::GetCameraCountInEmap(int32_t mapId)
{
    XMLMapItem* map = MapOfCameraList(mapId);
    if (map == nullptr)
        return -1;
    // The map comes from the current document, so its keys carry the current domain's numbers;
    // that is the form the info tables are asked with.
    const XMLDomain* domain = maps_.CurrentDomain();
    int32_t count = 0;
    std::string key;
    for (XMLCamera* c = map->GetFirstCamera(); c != nullptr; c = map->GetNextCamera())
        if (BuildNodeKey(c->id, domain, kNodeCamera, &key) == 0 && cameraInfo_.Has(key))
            ++count;
    for (XMLAlarmDev* d = map->GetFirstAlarmDev(); d != nullptr; d = map->GetNextAlarmDev())
        if (BuildNodeKey(d->id, domain, kNodeAlarmDev, &key) == 0 && alarmDevInfo_.Has(key))
            ++count;
    return count;
}

int32_t CKorvaneLocator::GetCameraListInEmap(int32_t mapId, char* list, int32_t size)
{
    XMLMapItem* map = MapOfCameraList(mapId);
    if (map == nullptr)
        return -1;
    if (list == nullptr || size <= 0)
        return 0;
    const size_t limit = static_cast<size_t>(size);
    // The list is appended to what the buffer already holds, so the caller has to pass terminated
    // text, an empty one for a fresh list.
    size_t used = strnlen(list, limit);
    if (used >= limit) {
        list[limit - 1] = '\0';  // no terminated text to append to: it ends in its last byte
        return 0;
    }
    // A key that does not fit whole is left out, with every key after it.
    bool full = false;
    auto append = [&](const std::string& key) {
        // A key needs its own length plus "#" and the terminator. With 6 bytes free "1001" fits (5
        // < 6) and with 5 it does not. As the terminator stays inside the buffer, used remains
        // below limit and the subtraction cannot wrap.
        if (full || key.size() + 1 >= limit - used) {
            full = true;
            return;
        }
        std::memcpy(list + used, key.data(), key.size());
        used += key.size();
        list[used++] = '#';
        list[used] = '\0';
    };
    const XMLDomain* domain = maps_.CurrentDomain();
    std::string key;
    for (XMLCamera* c = map->GetFirstCamera(); c != nullptr; c = map->GetNextCamera())
        if (BuildNodeKey(c->id, domain, kNodeCamera, &key) == 0 && cameraInfo_.Has(key))
            append(key);
    for (XMLAlarmDev* d = map->GetFirstAlarmDev(); d != nullptr; d = map->GetNextAlarmDev())
        if (BuildNodeKey(d->id, domain, kNodeAlarmDev, &key) == 0 && alarmDevInfo_.Has(key))
            append(key);
    // Walks one kind through its first element and the matching GetNext member. These kinds are
    // listed without asking an info table, unlike the cameras and alarm devices above.
    auto appendAll = [&](auto* first, auto next, int type) {
        for (auto* e = first; e != nullptr; e = (map->*next)())
            if (BuildNodeKey(e->id, domain, type, &key) == 0)
                append(key);
    };
    appendAll(map->GetFirstDoor(), &XMLMapItem::GetNextDoor, kNodeDoor);
    appendAll(map->GetFirstAlarmInput(), &XMLMapItem::GetNextAlarmInput, kNodeAlarmInput);
    appendAll(map->GetFirstAlarmOutput(), &XMLMapItem::GetNextAlarmOutput, kNodeAlarmOutput);
    appendAll(map->GetFirstSpotInput(), &XMLMapItem::GetNextSpotInput, kNodeSpotInput);
    appendAll(map->GetFirstSpotOutput(), &XMLMapItem::GetNextSpotOutput, kNodeSpotOutput);
    return 0;
}
