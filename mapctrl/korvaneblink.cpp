#include "mapctrl/korvaneblink.h"

#include <sys/stat.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "base/log/clogger.h"
#include "mapctrl/korvaneids.h"
#include "mapctrl/korvanelocate.h"
#include "mapctrl/korvanepanel.h"
#include "mapctrl/mapresources.h"
#include "mapctrl/picfiledownload.h"
#include "mapctrl/picturepath.h"
#include "platform/component/dispatchtable.h"
#include "platform/ui/cdc.h"
#include "platform/win/profile.h"
#include "platform/win/programfolder.h"
#include "platform/win/shellfileops.h"

namespace {

using namespace qel::korvane;

}  // namespace

void CKorvaneBlinker::ClearBlinkSet()
{
    OV_Guard<OV_Mutex> guard(owner_.m_lockFlash);
    owner_.m_setFlash.clear();
}

bool CKorvaneBlinker::IsBlinking(const std::string& key)
{
    OV_Guard<OV_Mutex> guard(owner_.m_lockFlash);
    return owner_.m_setFlash.count(key) != 0;
}

bool CKorvaneBlinker::MapHasBlinkingNode(XMLMapItem* map)
{
    if (map == nullptr)
        return false;
    std::string key;
    for (XMLCamera* c = map->GetFirstCamera(); c != nullptr; c = map->GetNextCamera())
        if (owner_.BuildNodeKey(c->id, owner_.m_pCurDomain, kNodeCamera, &key) == 0 && IsBlinking(key))
            return true;
    for (XMLAlarmDev* d = map->GetFirstAlarmDev(); d != nullptr; d = map->GetNextAlarmDev())
        if (owner_.BuildNodeKey(d->id, owner_.m_pCurDomain, kNodeAlarmDev, &key) == 0 && IsBlinking(key))
            return true;
    // Children are collected first: the recursion uses their own cursors.
    std::vector<XMLMapItem*> children;
    for (XMLMapItem* child = map->GetFirstChildMap(); child != nullptr; child = map->GetNextChildMap())
        children.push_back(child);
    for (XMLMapItem* child : children)
        if (MapHasBlinkingNode(child))
            return true;
    auto any = [&](auto* first, auto next, int type) {
        for (auto* e = first; e != nullptr; e = (map->*next)())
            if (owner_.BuildNodeKey(e->id, owner_.m_pCurDomain, type, &key) == 0 && IsBlinking(key))
                return true;
        return false;
    };
    return any(map->GetFirstDoor(), &XMLMapItem::GetNextDoor, kNodeDoor) ||
           any(map->GetFirstAlarmInput(), &XMLMapItem::GetNextAlarmInput, kNodeAlarmInput) ||
           any(map->GetFirstAlarmOutput(), &XMLMapItem::GetNextAlarmOutput, kNodeAlarmOutput) ||
           any(map->GetFirstSpotInput(), &XMLMapItem::GetNextSpotInput, kNodeSpotInput) ||
           any(map->GetFirstSpotOutput(), &XMLMapItem::GetNextSpotOutput, kNodeSpotOutput);
}

MapLinkView* CKorvaneBlinker::FindLinkTowards(XMLMapItem* map)
{
    if (map == nullptr || map == owner_.m_pCurMap || owner_.m_pCurMap == nullptr)
        return nullptr;
    XMLMapItem* step = map;
    while (step != nullptr && step->parent != owner_.m_pCurMap)
        step = step->parent;
    if (step == nullptr)
        return nullptr;
    OV_Guard<OV_Mutex> guard(owner_.m_lstSubMaps.lock);
    for (MapLinkView& link : owner_.m_lstSubMaps.items)
        if (link.map != nullptr && link.map->id == step->id)
            return &link;
    return nullptr;
}

int CKorvaneBlinker::SetNodeBlinkState(const void* element, XMLMapItem* elementMap, int type, int kind)
{
    if ((kind != 1 && kind != 3) || element == nullptr)
        return -1;
    LockedNodeList<MapNodeView>* list = owner_.NodeListOf(type);
    if (list == nullptr)
        return -1;
    if (elementMap == owner_.m_pCurMap) {
        OV_Guard<OV_Mutex> guard(list->lock);
        for (MapNodeView& view : list->items) {
            if (view.element == element && view.state != 2) {
                view.state = kind;
                if (kind == 1)
                    InvalidateMark(view.x, view.y);
            }
        }
    }
    OV_Guard<OV_Mutex> guard(owner_.m_lstSubMaps.lock);
    if (MapLinkView* link = FindLinkTowards(elementMap)) {
        link->blink = kind == 3 ? 1 : 0;
        if (kind == 1)
            InvalidateMark(link->x, link->y);
    }
    return 0;
}

void CKorvaneBlinker::InvalidateMark(int x, int y)
{
    if (owner_.m_hWnd == 0)
        return;
    const int left = static_cast<int>(x * owner_.m_dScaleX + owner_.m_ptOrigin.x);
    const int top = static_cast<int>(y * owner_.m_dScaleY + owner_.m_ptOrigin.y);
    // The mark grows with the icons when icon zoom is on.
    int iconSize = 0;
    int markSize = 0;
    owner_.GetIconSize(&iconSize, &markSize);
    const RECT mark{left, top, left + markSize, top + markSize};
    owner_.InvalidateRect(&mark, TRUE);
}

int32_t CKorvaneBlinker::FlashInMap(int32_t type, const std::string& id)
{
    if (!IsCameraType(type) && type != kNodeAlarmDev)
        return -1;
    NodeInfo info;
    NodeInfoTable& table = type == kNodeAlarmDev ? owner_.m_tblAlarmDevInfo : owner_.m_tblCameraInfo;
    if (table.Get(id, &info) != 0)
        return -1;
    std::string plain;
    XMLDomain* domain = nullptr;
    if (owner_.locator_->ResolveNodeKey(id, type != kNodeAlarmDev, &plain, &domain) < 0)
        return -2;
    if (info.lState == 2)
        return -3;
    XMLMapParser* document = owner_.DocumentOf(domain);
    XMLMapItem* root = document != nullptr ? document->GetFirstMap() : nullptr;
    if (root == nullptr)
        return -102;
    XMLMapItem* owner = nullptr;
    const void* node = owner_.locator_->FindNodeInTree(root, type, plain, &owner);
    if (node == nullptr)
        return -102;
    const int listType = type == kNodeAlarmDev ? kNodeAlarmDev : kNodeCamera;
    const int ownType = type == kNodeAlarmDev ? kNodeAlarmDev : static_cast<const XMLCamera*>(node)->type;
    const int blinkType = type != kNodeAlarmDev && info.lType > 0 ? info.lType : ownType;
    SetNodeBlinkState(node, owner, listType, 3);
    {
        OV_Guard<OV_Mutex> guard(owner_.m_lockFlash);
        owner_.m_setFlash[id] = CKorvaneCtrl::BlinkEntry{blinkType, listType, node, owner};
    }
    if (owner_.m_nFlashTimer == 0 && owner_.m_hWnd != 0)
        owner_.m_nFlashTimer = owner_.SetTimer(CKorvaneCtrl::kFlashTimerId, CKorvaneCtrl::kFlashPeriodMs);
    return 0;
}

int32_t CKorvaneBlinker::StopFlashInMap(const std::string& key)
{
    OV_Guard<OV_Mutex> guard(owner_.m_lockFlash);
    auto stop = [&](const CKorvaneCtrl::BlinkEntry& e) { SetNodeBlinkState(e.node, e.map, e.listType, 1); };
    if (!key.empty()) {
        auto it = owner_.m_setFlash.find(key);
        if (it == owner_.m_setFlash.end())
            return -1;
        stop(it->second);
        owner_.m_setFlash.erase(it);
        return 0;
    }
    for (const auto& [k, entry] : owner_.m_setFlash)
        stop(entry);
    owner_.m_setFlash.clear();
    return 0;
}
