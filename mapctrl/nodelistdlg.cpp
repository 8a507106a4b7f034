/*
 * Fills a popup's tree with the maps of the owner's document and what lies on them, and opens a
 * map when an item is double-clicked. An item carries a number as its data, which leads to a
 * record of the node's kind, map, domain and element. Filling goes down from a map through its
 * child maps, and into linked domains that are loaded, whose maps hang below the domain's item.
 * The records point into the parsed documents without owning them, so they must be cleared before
 * those documents go away.
 */
#include "mapctrl/nodelistdlg.h"

#include <QPalette>
#include <QWidget>
#include <cstdlib>

#include "mapctrl/korvaneids.h"
#include "mapctrl/korvanekeys.h"
#include "mapctrl/mapresources.h"
#include "mapctrl/xmlmapparser.h"
#include "platform/ui/gdi.h"

namespace {

using namespace qel::korvane;

// The tree's pictures, by index.
constexpr int kTreeIcons[] = {268, 280, 201, 288, 284, 285, 276, 283, 285, 280, 268, 288, 283};
// These are positions in kTreeIcons, not resource ids: 4 picks icon 284. Reordering the array
// means changing them too.
constexpr int kImageCamera = 1;
constexpr int kImageSpeedDome = 2;
constexpr int kImageHemisphere = 3;
constexpr int kImageMap = 4;
constexpr int kImageDevice = 5;
constexpr int kImageDomain = 6;
constexpr int kImageIpCamera = 7;

// A door's, input's, output's or spot's text: its title, or its node key when it has none.
std::string DeviceText(const char* title, const std::string& key)
{
    return title != nullptr && title[0] != '\0' ? std::string(title) : key;
}

}  // namespace

CNodeListDlg::CNodeListDlg() : CPopFrame(kTemplateId) {}

// The window goes before the records, as its tree items refer to them by number.
CNodeListDlg::~CNodeListDlg()
{
    DestroyWindow();
    ClearNodes();
}

// May be called repeatedly: once the id is known, nothing is registered again.
void CNodeListDlg::RegisterTemplate()
{
    if (FindDialogTemplate(kTemplateId) != nullptr)
        return;
    DialogTemplate t;
    t.id = kTemplateId;
    t.cx = 145;
    t.cy = 345;
    t.style = WS_POPUP | DS_SETFONT;
    t.items.push_back({"SysTreeView32", "", kTreeId, 8, 17, 129, 312,
                       WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS});
    t.items.push_back({"ListBox", "", kListId, 8, 17, 129, 312, WS_CHILD});  // unused
    RegisterDialogTemplate(t);
}

BOOL CNodeListDlg::OnInitDialog()
{
    CPopFrame::OnInitDialog();
    m_Tree.SubclassDlgItem(kTreeId, this);
    // Starting from an empty list makes the first icon index 0, and adding in array order makes
    // each index match the kImage constants.
    m_ImageList.DeleteImageList();
    m_ImageList.Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 1);
    for (int icon : kTreeIcons)
        AddMapIcon(&m_ImageList, icon);
    m_Tree.SetImageList(&m_ImageList, TVSIL_NORMAL);
    if (QWidget* tree = m_Tree.GetWidget()) {
        QPalette palette = tree->palette();
        palette.setColor(QPalette::Base, qel::ui::ToQColor(SkinBackground()));
        tree->setPalette(palette);
    }
    // Style 0 has rounded corners, cut by a region over the client rectangle; the other styles
    // keep the window's plain shape.
    if (SkinStyle() == 0) {
        RECT rc{};
        GetClientRect(&rc);
        CRgn region;
        region.CreateRoundRectRgn(rc.left, rc.top, rc.right, rc.bottom, 25, 25);
        SetWindowRgn(&region, TRUE);
    }
    return TRUE;
}

// Items are removed before their records, so no item is left with a number that leads nowhere.
void CNodeListDlg::ResetTree()
{
    if (m_Tree.GetSafeHwnd() != 0)
        m_Tree.DeleteAllItems();
    ClearNodes();
}

void CNodeListDlg::ClearNodes()
{
    OV_Guard<OV_Mutex> guard(m_lockNodes);
    m_mapNodes.clear();
}

int CNodeListDlg::AddNodeRecord(int kind, XMLMapItem* map, XMLDomain* domain, const void* element)
{
    OV_Guard<OV_Mutex> guard(m_lockNodes);
    // The counter is not set back when the records are cleared, so a number from an earlier
    // filling does not find a newer node.
    const int key = ++m_nNextKey;
    m_mapNodes[key] = NodeRecord{kind, map, domain, element};
    return key;
}

// Copies the record out under the lock, so the caller's copy outlives a later clearing of the map;
// the pointers in it are still borrowed. With a null record it just tells whether the number is
// known.
int CNodeListDlg::GetNodeRecord(int key, NodeRecord* record)
{
    OV_Guard<OV_Mutex> guard(m_lockNodes);
    auto it = m_mapNodes.find(key);
    if (it == m_mapNodes.end())
        return -1;
    if (record != nullptr)
        *record = it->second;
    return 0;
}

HTREEITEM CNodeListDlg::InsertNode(const std::string& text, int image, HTREEITEM parent, int key)
{
    // The same picture serves for the normal and the selected state. A null parent puts the item
    // at the top level.
    HTREEITEM item = m_Tree.InsertItem(text, image, image, parent != nullptr ? parent : TVI_ROOT, TVI_LAST);
    if (item != nullptr)
        m_Tree.SetItemData(item, static_cast<uintptr_t>(key));
    return item;
}

// Adds one map's item and, below it, its cameras, alarm devices, other devices, domains and child
// maps, in that order. Gives -101 without a map or owner, and -1 when there is no document or the
// map's image is not in it.
int CNodeListDlg::FillMap(XMLMapItem* map, HTREEITEM parent, XMLDomain* domain)
{
    if (map == nullptr || m_pOwner == nullptr)
        return -101;
    // A map inside a linked domain is looked up in that domain's document, since the owner's
    // document describes only its own maps.
    XMLMapParser* parser = domain != nullptr ? domain->parser.get() : m_pOwner->OwnDocument();
    if (parser == nullptr)
        return -1;
    XMLImage* image = parser->FindImage(map->id);
    if (image == nullptr)
        return -1;
    // A map's own record has a null map and carries the map as its element, unlike the devices
    // below it, whose map is the one they lie on. The double-click handler relies on this.
    HTREEITEM mapItem = InsertNode(image->name, kImageMap, parent, AddNodeRecord(kNodeSubMap, nullptr, domain, map));

    std::string key;
    for (XMLCamera* c = map->GetFirstCamera(); c != nullptr; c = map->GetNextCamera()) {
        NodeInfo info;
        // A camera is listed only when the owner has information for its key, and that information
        // also supplies the text.
        if (BuildNodeKey(c->id, domain, kNodeCamera, &key) != 0 || m_pOwner->CameraInfo(key, &info) != 0)
            continue;
        // The host's type wins when it is 1 or more; 0 leaves the camera's own. A type that is
        // none of the three special ones is then recorded as a plain camera.
        int kind = info.lType >= 1 ? info.lType : c->type;
        int picture = kImageCamera;
        if (kind == kNodeSpeedDome)
            picture = kImageSpeedDome;
        else if (kind == kNodeHemisphere)
            picture = kImageHemisphere;
        else if (kind == kNodeIpCamera)
            picture = kImageIpCamera;
        else
            kind = kNodeCamera;
        InsertNode(info.strName, picture, mapItem, AddNodeRecord(kind, map, domain, c));
    }
    for (XMLAlarmDev* a = map->GetFirstAlarmDev(); a != nullptr; a = map->GetNextAlarmDev()) {
        NodeInfo info;
        if (BuildNodeKey(a->id, domain, kNodeAlarmDev, &key) != 0 || m_pOwner->AlarmDevInfo(key, &info) != 0)
            continue;
        InsertNode(info.strName, kImageDevice, mapItem, AddNodeRecord(kNodeAlarmDev, map, domain, a));
    }
    // Doors, inputs, outputs and spots are listed whatever the host enabled.
    auto device = [&](const char* id, const char* title, int kind, const void* element) {
        // The key is shared by all the loops and the result of building it is not checked, so
        // clearing it keeps the previous device's key from showing up as this one's text.
        key.clear();
        BuildNodeKey(id, domain, kind, &key);
        InsertNode(DeviceText(title, key), kImageDevice, mapItem, AddNodeRecord(kind, map, domain, element));
    };
    for (XMLDoor* d = map->GetFirstDoor(); d != nullptr; d = map->GetNextDoor())
        device(d->id, d->title, kNodeDoor, d);
    for (XMLAlarmInput* i = map->GetFirstAlarmInput(); i != nullptr; i = map->GetNextAlarmInput())
        device(i->id, i->title, kNodeAlarmInput, i);
    for (XMLAlarmOutput* o = map->GetFirstAlarmOutput(); o != nullptr; o = map->GetNextAlarmOutput())
        device(o->id, o->title, kNodeAlarmOutput, o);
    for (XMLSpotInput* i = map->GetFirstSpotInput(); i != nullptr; i = map->GetNextSpotInput())
        device(i->id, i->title, kNodeSpotInput, i);
    for (XMLSpotOutput* o = map->GetFirstSpotOutput(); o != nullptr; o = map->GetNextSpotOutput())
        device(o->id, o->title, kNodeSpotOutput, o);
    for (XMLDomain* d = map->GetFirstDomain(); d != nullptr; d = map->GetNextDomain()) {
        // A domain without a title gets no item, and so its maps are not listed either.
        if (d->title[0] == '\0')
            continue;
        // The item has to be in the tree before FillDomain runs, because that finds the place for
        // the domain's maps by searching the tree. A domain that is not loaded simply stays
        // without children.
        InsertNode(d->title, kImageDomain, mapItem, AddNodeRecord(kNodeDomain, map, domain, d));
        FillDomain(d);
    }
    // Child maps stay in the same domain, so it is passed on unchanged.
    for (XMLMapItem* child = map->GetFirstChildMap(); child != nullptr; child = map->GetNextChildMap())
        FillMap(child, mapItem, domain);
    return 0;
}

// Hangs the domain's first map, with all below it, under the domain's item. Gives -1 for null, -2
// when the domain is not loaded or has no item, and -3 when its document has no map.
int CNodeListDlg::FillDomain(XMLDomain* domain)
{
    if (domain == nullptr)
        return -1;
    if (!domain->loaded || domain->parser == nullptr)
        return -2;
    HTREEITEM link = FindDomainTreeItem(domain);
    if (link == nullptr)
        return -2;
    XMLMapItem* first = domain->parser->GetFirstMap();
    if (first == nullptr)
        return -3;
    FillMap(first, link, domain);
    if (m_Tree.GetSafeHwnd() != 0)
        m_Tree.Invalidate();
    return 0;
}

// Finds a domain's item among the children of start, then in the maps below them. It does not go
// into other domains' items, since the same number may be used again inside them; the caller steps
// through those one at a time.
HTREEITEM CNodeListDlg::FindDomainItem(HTREEITEM start, int domainId)
{
    if (domainId == 0 || m_Tree.GetSafeHwnd() == 0)
        return nullptr;
    // No start: below the first root item (the root map).
    if (start == nullptr)
        start = m_Tree.GetRootItem();
    if (start == nullptr)
        return nullptr;
    const HTREEITEM first = m_Tree.GetChildItem(start);
    NodeRecord record;
    for (HTREEITEM item = first; item != nullptr; item = m_Tree.GetNextSiblingItem(item)) {
        if (GetNodeRecord(static_cast<int>(m_Tree.GetItemData(item)), &record) == 0 && record.kind == kNodeDomain &&
            static_cast<const XMLDomain*>(record.element)->id == domainId)
            return item;
    }
    // A second pass, so that a link directly under start is preferred to one in a deeper map.
    for (HTREEITEM item = first; item != nullptr; item = m_Tree.GetNextSiblingItem(item)) {
        if (GetNodeRecord(static_cast<int>(m_Tree.GetItemData(item)), &record) == 0 && record.kind == kNodeSubMap)
            if (HTREEITEM hit = FindDomainItem(item, domainId))
                return hit;
    }
    return nullptr;
}

HTREEITEM CNodeListDlg::FindDomainTreeItem(XMLDomain* domain)
{
    if (domain == nullptr)
        return nullptr;
    std::string path;
    if (BuildDomainPrefix(domain, &path) != 0)
        return nullptr;
    // The enclosing domains, outward, follow the domain's own number: walk them inward.
    const size_t own = path.find('@');
    path = own == std::string::npos ? std::string() : path.substr(own);
    HTREEITEM found = nullptr;
    while (true) {
        // Taking from the end starts at the outermost domain. For a prefix 7@3@1 the path is
        // "@3@1": 1 is looked up from the root, 3 below it, and the domain itself last.
        const size_t at = path.rfind('@');
        if (at == std::string::npos)
            break;
        const int number = std::atoi(path.c_str() + at + 1);
        found = FindDomainItem(found, number);
        // Going on with null would restart the search at the root and could hit a domain of the
        // same number elsewhere.
        if (found == nullptr)
            return nullptr;
        path.resize(at);
    }
    return FindDomainItem(found, domain->id);
}

int CNodeListDlg::ShowNodeMap(XMLMapItem* map, XMLDomain* domain)
{
    if (map == nullptr || m_pOwner == nullptr)
        return -1;
    m_pOwner->ShowTreeMap(map, domain);
    return 0;
}

void CNodeListDlg::OnNodeDoubleClick(HTREEITEM item)
{
    NodeRecord record;
    if (item == nullptr || GetNodeRecord(static_cast<int>(m_Tree.GetItemData(item)), &record) != 0)
        return;
    // Kinds 1 to 6 and 10 to 15 go on to show a map; 7, 8 and 9 do nothing.
    if (record.kind < 1 || record.kind > 15 || (record.kind >= 7 && record.kind <= 9))
        return;
    // For a map item this is the map itself, for the others the map they lie on. Records keep
    // elements as const void*, hence the const_cast.
    XMLMapItem* map = record.kind == kNodeSubMap
                          ? const_cast<XMLMapItem*>(static_cast<const XMLMapItem*>(record.element))
                          : record.map;
    ShowNodeMap(map, record.domain);
}

BOOL CNodeListDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header != nullptr && header->idFrom == kTreeId && header->code == NM_DBLCLK) {
        // The item is taken from the tree's selection, not from the notification.
        OnNodeDoubleClick(m_Tree.GetSelectedItem());
        if (result != nullptr)
            *result = 0;
        return TRUE;
    }
    return CPopFrame::OnNotify(wParam, lParam, result);
}
