// The map control's searches over its documents and what is built on them: locating a node or a
// map, entering a domain, the domain-name table, showing the current map again, emptying the
// control, and the node count and key list of a map.
#include "mapctrl/korvanelocate.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "base/log/clogger.h"
#include "mapctrl/korvaneblink.h"
#include "mapctrl/korvaneids.h"
#include "mapctrl/korvanepopups.h"

namespace {

using namespace qel::korvane;

// The first element of a kind on one map with that id.
const void* FindOnMap(XMLMapItem* map, int type, const std::string& id)
{
    const char* text = id.c_str();
    switch (type) {
        case kNodeCamera:
        case kNodeSpeedDome:
        case kNodeHemisphere:
        case kNodeIpCamera:
            return map->FindCamera(text);
        case kNodeAlarmDev:
            return map->FindAlarmDev(text);
        case kNodeDoor:
            return map->FindDoor(text);
        case kNodeAlarmInput:
            return map->FindAlarmInput(text);
        case kNodeAlarmOutput:
            return map->FindAlarmOutput(text);
        case kNodeSpotInput:
            return map->FindSpotInput(text);
        case kNodeSpotOutput:
            return map->FindSpotOutput(text);
        default:
            return nullptr;
    }
}

// The selection list of the kinds LocateToMap finds.
CKorvaneCtrl::NodeKind KindOf(int type)
{
    switch (type) {
        case kNodeAlarmDev:
            return CKorvaneCtrl::kAlarmDevs;
        case kNodeDoor:
            return CKorvaneCtrl::kDoors;
        case kNodeAlarmInput:
            return CKorvaneCtrl::kAlarmInputs;
        case kNodeAlarmOutput:
            return CKorvaneCtrl::kAlarmOutputs;
        case kNodeSpotInput:
            return CKorvaneCtrl::kSpotInputs;
        case kNodeSpotOutput:
            return CKorvaneCtrl::kSpotOutputs;
        default:
            return CKorvaneCtrl::kCameras;
    }
}

// The number of a domain in a key: decimal digits only.
bool ReadDomainNumber(const std::string& text, int* number)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *number = std::atoi(text.c_str());
    return true;
}

std::vector<XMLMapItem*> ChildrenOf(XMLMapItem* map)
{
    std::vector<XMLMapItem*> children;
    for (XMLMapItem* child = map->GetFirstChildMap(); child != nullptr; child = map->GetNextChildMap())
        children.push_back(child);
    return children;
}

XMLMapItem* TopOf(XMLMapItem* map)
{
    while (map != nullptr && map->parent != nullptr)
        map = map->parent;
    return map;
}

// Whether domain is inner or one of its enclosing domains.
bool Encloses(const XMLDomain* domain, const XMLDomain* inner)
{
    for (const XMLDomain* d = inner; d != nullptr; d = d->enclosing)
        if (d == domain)
            return true;
    return false;
}

// The top maps of a document and of every domain document loaded below it.
void CollectTops(XMLMapItem* map, std::set<const XMLMapItem*>* tops)
{
    if (map == nullptr)
        return;
    tops->insert(TopOf(map));
    for (XMLDomain* d = map->GetFirstDomain(); d != nullptr; d = map->GetNextDomain())
        if (d->parser != nullptr)
            CollectTops(d->parser->GetFirstMap(), tops);
    for (XMLMapItem* child : ChildrenOf(map))
        CollectTops(child, tops);
}

// Every domain link of a domain's document is enclosed by that domain.
void AdoptDomainLinks(XMLMapItem* map, XMLDomain* holder)
{
    if (map == nullptr)
        return;
    for (XMLDomain* d = map->GetFirstDomain(); d != nullptr; d = map->GetNextDomain())
        d->enclosing = holder;
    for (XMLMapItem* child : ChildrenOf(map))
        AdoptDomainLinks(child, holder);
}

}  // namespace

// --- key rules ------------------------------------------------------------------------------------

int CKorvaneLocator::SplitLastDomain(const std::string& key, std::string* number, std::string* rest)
{
    const size_t at = key.rfind('@');
    if (at == std::string::npos)
        return -1;
    *number = key.substr(at + 1);
    *rest = key.substr(0, at);
    return 0;
}

int CKorvaneLocator::SplitFirstDomain(const std::string& key, std::string* number, std::string* rest)
{
    const size_t at = key.find('@');
    if (key.empty() || at == std::string::npos || at + 1 >= key.size())
        return -1;
    size_t end = key.find('@', at + 1);
    if (end == std::string::npos)
        end = key.find('A', at + 1);
    if (end == std::string::npos)
        return -1;
    *number = key.substr(at + 1, end - at - 1);
    *rest = key.substr(0, at) + key.substr(end);
    return 0;
}

// --- searches -------------------------------------------------------------------------------------

const void* CKorvaneLocator::FindNodeInTree(XMLMapItem* map, int type, const std::string& id, XMLMapItem** owner)
{
    if (map == nullptr)
        return nullptr;
    if (const void* found = FindOnMap(map, type, id)) {
        *owner = map;
        return found;
    }
    for (XMLMapItem* child : ChildrenOf(map))
        if (const void* found = FindNodeInTree(child, type, id, owner))
            return found;
    return nullptr;
}

XMLMapItem* CKorvaneLocator::FindSubMap(XMLMapItem* map, int id)
{
    if (map == nullptr)
        return nullptr;
    if (XMLMapItem* child = map->FindChildMap(id))
        return child;
    for (XMLMapItem* child : ChildrenOf(map))
        if (XMLMapItem* found = FindSubMap(child, id))
            return found;
    return nullptr;
}

XMLDomain* CKorvaneLocator::FindDomainNode(XMLMapItem* map, int number)
{
    if (map == nullptr)
        map = owner_.m_MapParser.GetFirstMap();
    if (number == 0 || map == nullptr)
        return nullptr;
    if (XMLDomain* domain = map->FindDomain(number))
        return domain;
    for (XMLMapItem* child : ChildrenOf(map))
        if (XMLDomain* found = FindDomainNode(child, number))
            return found;
    return nullptr;
}

int CKorvaneLocator::ResolveNodeKey(const std::string& key, bool cameraRule, std::string* plainId, XMLDomain** domain)
{
    *domain = nullptr;
    plainId->clear();
    if (key.empty())
        return -1;
    if (key.find('@') == std::string::npos) {
        *plainId = key;
        return 0;
    }
    auto split = cameraRule ? SplitLastDomain : SplitFirstDomain;
    std::string numberText;
    std::string rest;
    if (split(key, &numberText, &rest) != 0)
        return 0;
    XMLMapItem* from = owner_.m_MapParser.GetFirstMap();
    // An alarm device's numbers read inner to outer ("12@012@007A3"): the outermost is looked up
    // first, as for cameras.
    std::vector<std::string> numbers{numberText};
    while (split(rest, &numberText, &rest) == 0)
        numbers.push_back(numberText);
    if (!cameraRule)
        std::reverse(numbers.begin(), numbers.end());
    for (const std::string& text : numbers) {
        int number = 0;
        XMLDomain* found = ReadDomainNumber(text, &number) ? FindDomainNode(from, number) : nullptr;
        if (found == nullptr)
            return -2;
        XMLMapItem* root = found->parser != nullptr ? found->parser->GetFirstMap() : nullptr;
        if (root == nullptr)
            return -3;
        *domain = found;
        from = root;
    }
    *plainId = rest;
    return 0;
}

// --- locating -------------------------------------------------------------------------------------

int32_t CKorvaneLocator::LocateToMap(int32_t type, const std::string& id)
{
    XMLMapItem* root = owner_.m_MapParser.GetFirstMap();
    if (root == nullptr)
        return 0;
    if (type == kNodeCamera && owner_.m_tblCameraInfo.Contains(id) != 0)
        return -1;
    if (type == kNodeAlarmDev && owner_.m_tblAlarmDevInfo.Contains(id) != 0)
        return -1;
    if (type != kNodeCamera && type != kNodeAlarmDev && (type < kNodeAlarmInput || type > kNodeSpotOutput))
        return 0;
    XMLMapItem* owner = nullptr;
    const void* node = FindNodeInTree(root, type, id, &owner);
    if (node == nullptr)
        return 0;
    // The node is in the control's own document: its map is shown there, leaving a domain.
    if (owner != owner_.m_pCurMap && owner_.m_MapParser.FindImage(owner->id) != nullptr) {
        XMLDomain* domain = owner_.m_pCurDomain;
        owner_.m_pCurDomain = nullptr;
        if (owner_.ShowMap(owner, true) == 0)
            owner_.m_History.Push(owner_.m_pCurMap, owner_.m_pCurDomain);
        else
            owner_.m_pCurDomain = domain;
    }
    LockedNodeList<MapNodeView>* list = owner_.NodeListOf(type);
    OV_Guard<OV_Mutex> guard(list->lock);
    for (MapNodeView& view : list->items) {
        if (view.element != node)
            continue;
        if (view.selected != 0)
            return -103;
        if (type == kNodeCamera) {
            const auto* camera = static_cast<const XMLCamera*>(node);
            std::string iconKey;
            if (owner_.GetIconKey(camera->type, camera->direction, &iconKey) != 0)
                return -102;
        }
        view.selected = 1;
        owner_.m_selected[KindOf(type)].push_back(node);
        InvalidateNode(view.x, view.y);
        return 0;
    }
    return 0;
}

void CKorvaneLocator::InvalidateNode(int x, int y)
{
    if (owner_.m_hWnd == 0)
        return;
    int iconSize = 0;
    int markSize = 0;
    owner_.GetIconSize(&iconSize, &markSize);
    const int left = static_cast<int>(x * owner_.m_dScaleX) + owner_.m_ptOrigin.x;
    const int top = static_cast<int>(y * owner_.m_dScaleY) + owner_.m_ptOrigin.y;
    // The icon, blended now, and its label below, now shown whole.
    const int labelLeft = left - (CKorvaneCtrl::kLabelWidth - iconSize) / 2;
    const RECT box{std::min(left, labelLeft), top, std::max(left + iconSize, labelLeft + CKorvaneCtrl::kLabelWidth),
                   top + iconSize + 8 * CKorvaneCtrl::kLabelLineHeight};
    owner_.InvalidateRect(&box, FALSE);
    owner_.UpdateWindow();
}

int16_t CKorvaneLocator::LocateSubMap(int16_t mapId, int16_t)
{
    XMLMapItem* root = owner_.m_MapParser.GetFirstMap();
    if (root == nullptr)
        return -102;
    XMLMapItem* map = root->id == mapId ? root : FindSubMap(root, mapId);
    if (map == nullptr)
        return -102;
    owner_.m_pCurMap = map;
    return 0;
}

// --- domains --------------------------------------------------------------------------------------

int32_t CKorvaneLocator::LoadDomainXML(const std::string& path, const std::string& domainId)
{
    if (path.empty())
        return -1;
    std::string plain;
    XMLDomain* holder = nullptr;  // the domain whose document holds the link, none: the own one
    if (ResolveNodeKey(domainId, true, &plain, &holder) < 0)
        return -2;
    XMLMapItem* from = holder != nullptr ? holder->parser->GetFirstMap() : owner_.m_MapParser.GetFirstMap();
    int number = 0;
    XMLDomain* domain = from != nullptr && ReadDomainNumber(plain, &number) ? FindDomainNode(from, number) : nullptr;
    if (domain == nullptr)
        return -3;
    // A domain is enclosed by the domain whose document holds its link, whichever is current: the
    // chain follows the documents, so it never loops back on itself.
    domain->enclosing = holder;
    std::string prefix;
    owner_.BuildDomainPrefix(domain, &prefix);
    if (owner_.imgPathSet_)
        owner_.MakeDirs(owner_.m_strImgPath + prefix);  // digits and "@" only
    // The new document is read beside the one in force: a failure changes nothing.
    auto document = std::make_unique<XMLMapParser>();
    if (document->LoadFile(path.c_str()) < 0)
        return -4;
    XMLMapItem* root = document->GetFirstMap();
    if (root == nullptr)
        return -102;

    // What points into the document about to be replaced (and the domains loaded below it) goes
    // before it: the tree's records, the history's entries, the node lists, the selections.
    std::set<const XMLMapItem*> oldTops;
    if (domain->parser != nullptr)
        CollectTops(domain->parser->GetFirstMap(), &oldTops);
    auto inOld = [&](XMLMapItem* map) { return map != nullptr && oldTops.count(TopOf(map)) != 0; };
    const bool currentInOld = inOld(owner_.m_pCurMap);
    owner_.m_NodeListDlg.ResetTree();
    if (!oldTops.empty())
        owner_.m_History.RemoveIf([&](XMLMapItem* map, XMLDomain* d) {
            return inOld(map) || (d != nullptr && d != domain && Encloses(domain, d));
        });
    owner_.m_lstCameras.Clear();
    owner_.m_lstSubMaps.Clear();
    owner_.m_lstAlarmDevs.Clear();
    owner_.m_lstDomains.Clear();
    if (currentInOld)
        owner_.ClearNodeLists(true);
    owner_.ClearSelections(true);
    std::vector<std::string> blinking;
    {
        OV_Guard<OV_Mutex> flash(owner_.m_lockFlash);
        for (const auto& [key, entry] : owner_.m_setFlash)
            if (inOld(entry.map))
                blinking.push_back(key);
    }
    std::unique_ptr<XMLMapParser> replaced = std::move(domain->parser);
    domain->parser = std::move(document);
    AdoptDomainLinks(root, domain);
    if (currentInOld)
        owner_.m_pCurMap = nullptr;
    domain->loaded = 1;
    owner_.m_pCurDomain = domain;
    owner_.m_strDomainFolder = prefix;
    // Blinking nodes of the old document blink on in the new one when they are still there.
    for (const std::string& key : blinking)
        ReattachBlink(key);
    replaced.reset();

    const int shown = owner_.ShowMap(root, true);
    owner_.popups_->FillNodeList();
    if (shown != 0) {
        owner_.RepaintView();
        return -102;
    }
    owner_.m_History.Push(root, domain);
    return 0;
}

void CKorvaneLocator::ReattachBlink(const std::string& key)
{
    OV_Guard<OV_Mutex> flash(owner_.m_lockFlash);
    auto it = owner_.m_setFlash.find(key);
    if (it == owner_.m_setFlash.end())
        return;
    CKorvaneCtrl::BlinkEntry& entry = it->second;
    std::string plain;
    XMLDomain* domain = nullptr;
    XMLMapItem* owner = nullptr;
    const void* node = nullptr;
    if (ResolveNodeKey(key, entry.listType != kNodeAlarmDev, &plain, &domain) == 0) {
        XMLMapParser* document = owner_.DocumentOf(domain);
        node = FindNodeInTree(document != nullptr ? document->GetFirstMap() : nullptr, entry.listType, plain, &owner);
    }
    if (node == nullptr) {
        QEL_LOG(LOG_INFO, "map control: %s is not in the reloaded domain, it stops blinking", key.c_str());
        owner_.m_setFlash.erase(it);
        return;
    }
    entry.node = node;
    entry.map = owner;
}

int32_t CKorvaneLocator::InputDomainNameInfo(const std::string& coding, const std::string& name, int32_t)
{
    if (coding.empty())
        return -1;
    OV_Guard<OV_Mutex> guard(owner_.m_lockDomainNames);
    owner_.m_mapDomainNames[coding] = name;
    return 0;
}

// --- showing again and emptying -------------------------------------------------------------------

int16_t CKorvaneLocator::RefreshCurrentMap()
{
    if (owner_.m_pCurMap == nullptr) {
        // The own document's top map, shown in the own document.
        XMLMapItem* root = owner_.m_MapParser.GetFirstMap();
        if (root != nullptr)
            owner_.m_pCurDomain = nullptr;
        if (root == nullptr || owner_.ShowMap(root, true) != 0) {
            owner_.RepaintView();
            return 0;
        }
        owner_.m_History.Clear();
        owner_.popups_->FillNodeList();
        return 0;
    }
    if (owner_.ShowMap(owner_.m_pCurMap, true) != 0) {
        owner_.RepaintView();
        return 0;
    }
    if (owner_.m_MapParser.GetFirstMap() != nullptr)
        owner_.popups_->FillNodeList();
    return 0;
}

int16_t CKorvaneLocator::ClearMapCtrl()
{
    owner_.m_lstCameras.Clear();
    owner_.m_lstSubMaps.Clear();
    owner_.m_lstAlarmDevs.Clear();
    owner_.m_lstDoors.Clear();
    owner_.m_lstAlarmInputs.Clear();
    owner_.m_lstAlarmOutputs.Clear();
    owner_.m_lstSpotOutputs.Clear();
    owner_.m_lstSpotInputs.Clear();
    owner_.popups_->ResetPopups();
    owner_.m_lstEmapIds.clear();
    owner_.m_tblAlarmDevInfo.Clear();
    owner_.m_tblCameraInfo.Clear();
    {
        OV_Guard<OV_Mutex> guard(owner_.m_lockDomainNames);
        owner_.m_mapDomainNames.clear();
    }
    owner_.m_History.Clear();
    owner_.blinker_->ClearBlinkSet();
    owner_.m_pCurMap = nullptr;
    owner_.m_pCurDomain = nullptr;
    owner_.m_nPicHeight = 0;
    owner_.m_nPicWidth = 0;
    owner_.m_nMapState = 1;
    owner_.m_strDomainFolder.clear();
    owner_.m_ZoomSlider.SetPos(10);
    // The domain links and their selections point into the document: they go with it.
    owner_.m_lstDomains.Clear();
    owner_.ClearSelections(true);
    owner_.m_MapParser.ClearMaps();
    owner_.m_MapParser.ClearImages();
    // Only a picture folder the host set is deleted, through the guarded delete.
    if (owner_.imgPathSet_)
        owner_.DeleteFolder(owner_.m_strImgPath);
    owner_.RepaintView();
    return 0;
}

// --- node counts and key lists --------------------------------------------------------------------

XMLMapItem* CKorvaneLocator::MapOfCameraList(int32_t mapId)
{
    if (owner_.m_pCurMap == nullptr || mapId < 0)
        return nullptr;
    if (owner_.m_pCurMap->id == mapId)
        return owner_.m_pCurMap;
    if (owner_.m_pCurMap->parent != nullptr && owner_.m_pCurMap->parent->id == mapId)
        return owner_.m_pCurMap->parent;
    if (XMLMapItem* child = owner_.m_pCurMap->FindChildMap(mapId))
        return child;
    XMLMapParser* document = owner_.CurrentDocument();
    XMLMapItem* root = document != nullptr ? document->GetFirstMap() : nullptr;
    return root != nullptr ? FindSubMap(root, mapId) : nullptr;
}

int32_t CKorvaneLocator::GetCameraCountInEmap(int32_t mapId, int32_t)
{
    XMLMapItem* map = MapOfCameraList(mapId);
    if (map == nullptr)
        return -1;
    int32_t count = 0;
    std::string key;
    for (XMLCamera* c = map->GetFirstCamera(); c != nullptr; c = map->GetNextCamera())
        if (owner_.BuildNodeKey(c->id, owner_.m_pCurDomain, kNodeCamera, &key) == 0 &&
            owner_.m_tblCameraInfo.Contains(key) == 0)
            ++count;
    for (XMLAlarmDev* d = map->GetFirstAlarmDev(); d != nullptr; d = map->GetNextAlarmDev())
        if (owner_.BuildNodeKey(d->id, owner_.m_pCurDomain, kNodeAlarmDev, &key) == 0 &&
            owner_.m_tblAlarmDevInfo.Contains(key) == 0)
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
    size_t used = strnlen(list, limit);
    if (used >= limit) {
        list[limit - 1] = '\0';  // no terminated text to append to: it ends in its last byte
        return 0;
    }
    // A key that does not fit whole is left out, with every key after it.
    bool full = false;
    auto append = [&](const std::string& key) {
        if (full || key.size() + 1 >= limit - used) {
            full = true;
            return;
        }
        std::memcpy(list + used, key.data(), key.size());
        used += key.size();
        list[used++] = '#';
        list[used] = '\0';
    };
    std::string key;
    for (XMLCamera* c = map->GetFirstCamera(); c != nullptr; c = map->GetNextCamera())
        if (owner_.BuildNodeKey(c->id, owner_.m_pCurDomain, kNodeCamera, &key) == 0 &&
            owner_.m_tblCameraInfo.Contains(key) == 0)
            append(key);
    for (XMLAlarmDev* d = map->GetFirstAlarmDev(); d != nullptr; d = map->GetNextAlarmDev())
        if (owner_.BuildNodeKey(d->id, owner_.m_pCurDomain, kNodeAlarmDev, &key) == 0 &&
            owner_.m_tblAlarmDevInfo.Contains(key) == 0)
            append(key);
    auto appendAll = [&](auto* first, auto next, int type) {
        for (auto* e = first; e != nullptr; e = (map->*next)())
            if (owner_.BuildNodeKey(e->id, owner_.m_pCurDomain, type, &key) == 0)
                append(key);
    };
    appendAll(map->GetFirstDoor(), &XMLMapItem::GetNextDoor, kNodeDoor);
    appendAll(map->GetFirstAlarmInput(), &XMLMapItem::GetNextAlarmInput, kNodeAlarmInput);
    appendAll(map->GetFirstAlarmOutput(), &XMLMapItem::GetNextAlarmOutput, kNodeAlarmOutput);
    appendAll(map->GetFirstSpotInput(), &XMLMapItem::GetNextSpotInput, kNodeSpotInput);
    appendAll(map->GetFirstSpotOutput(), &XMLMapItem::GetNextSpotOutput, kNodeSpotOutput);
    return 0;
}
