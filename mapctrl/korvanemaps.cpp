// The map control's documents: the own document and domain documents loaded, a map shown with its
// picture (fetched when missing, else the placeholder) and its node records, the history's buttons,
// and the picture folder made and deleted.
#include "mapctrl/korvanemaps.h"

#include <sys/stat.h>

#include <QImage>
#include <algorithm>
#include <set>

#include "base/log/clogger.h"
#include "base/ov_api/ov_file.h"
#include "mapctrl/korvaneids.h"
#include "mapctrl/korvanekeys.h"
#include "mapctrl/mappicture.h"
#include "mapctrl/picfiledownload.h"
#include "mapctrl/picturepath.h"
#include "platform/win/shellfileops.h"

// Keeps one position in a tree of map documents, the pair m_pCurMap and m_pCurDomain, and moves it
// by loading, visiting or stepping through the history. The domain has to be set before ShowMap
// runs, because the document, the picture sub-folder and the node keys are all taken from it.
// ShowMap makes sure of a local picture file, through FetchMapPicture if need be, and ends either
// with that picture or in ShowPlaceholder; both ways rebuild the records with FillMapNodes. Maps
// and domain links are raw pointers into their parsers, so the two load methods drop or rebind
// what points into a document before that document is freed.
const char* const kLocalDomainFolder = "LocalDomain";

using qel::component::Variant;
using namespace qel::korvane;

namespace {

bool FileExists(const std::string& path)
{
    struct stat st {};
    // A folder or other non-regular entry of that name does not count, so ShowMap goes on to fetch
    // the picture instead of trying to read it.
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The parentless map at the end of the parent chain stands for the whole document: two maps belong
// to the same one when their tops are equal. Null gives null.
XMLMapItem* TopOf(XMLMapItem* map)
{
    while (map != nullptr && map->parent != nullptr)
        map = map->parent;
    return map;
}

// Whether domain is inner or one of its enclosing domains.
bool Encloses(const XMLDomain* domain, const XMLDomain* inner)
{
    // The walk starts at inner itself, so a domain encloses itself; a caller that wants only the
    // domains strictly below must rule out equality, as LoadDomainXML does.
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
    // The children add no new top, since TopOf leads back to the same map and the set drops the
    // duplicate. They are visited for the domain links they hold, whose loaded documents have tops
    // of their own.
    for (XMLMapItem* child : ChildMapsOf(map))
        CollectTops(child, tops);
}

// Every domain link of a domain's document is enclosed by that domain.
void AdoptDomainLinks(XMLMapItem* map, XMLDomain* holder)
{
    if (map == nullptr)
        return;
    // BuildMapPath and Encloses climb through this pointer, so a link with the wrong holder would
    // give a wrong path or hide a domain from the history clean-up.
    for (XMLDomain* d = map->GetFirstDomain(); d != nullptr; d = map->GetNextDomain())
        d->enclosing = holder;
    for (XMLMapItem* child : ChildMapsOf(map))
        AdoptDomainLinks(child, holder);
}

}  // namespace

// --- where pictures go ------------------------------------------------------------------------------

void CKorvaneMaps::SetPictureFolder(const std::string& path)
{
    // "/data/pics" is stored as "/data/pics/", so that a sub-folder name can be appended directly.
    // A host that puts "/" itself is treated like one that puts an empty path: imgPathSet_ stays
    // false.
    m_strImgPath = path;
    if (m_strImgPath.empty() || m_strImgPath.back() != '/')
        m_strImgPath += '/';
    // An empty put leaves "/": no picture folder of the host's, nothing may be deleted.
    imgPathSet_ = !path.empty() && m_strImgPath != "/";
}

// --- documents ------------------------------------------------------------------------------------

XMLMapParser* CKorvaneMaps::DocumentOf(XMLDomain* domain) const
{
    if (domain == nullptr)
        return const_cast<XMLMapParser*>(&m_MapParser);
    // Null for a domain whose document has not been loaded, which is why callers test the result
    // before they look anything up.
    return domain->parser.get();
}

std::string CKorvaneMaps::MapName(XMLMapItem* map) const
{
    XMLMapParser* document = CurrentDocument();
    XMLImage* image = document != nullptr && map != nullptr ? document->FindImage(map->id) : nullptr;
    return image != nullptr ? std::string(image->name) : std::string();
}

int CKorvaneMaps::BuildMapPath(std::string* path)
{
    if (m_pCurMap == nullptr)
        return -1;
    // Cleared only once there is a current map, so on -1 the caller's string keeps its old
    // content.
    path->clear();
    // Climbs from a map to the top of its own document and appends each name with a separator
    // behind it. Maps without a picture entry or with an empty name are left out and do not break
    // the chain.
    auto appendChain = [&](XMLMapItem* from, XMLDomain* domain) {
        XMLMapParser* document = DocumentOf(domain);
        for (XMLMapItem* map = from; map != nullptr; map = map->parent) {
            XMLImage* image = document != nullptr ? document->FindImage(map->id) : nullptr;
            if (image != nullptr && image->name[0] != '\0')
                *path += std::string(image->name) + "<-";
        }
    };
    // The innermost map comes first. With "Floor 2" below "Building" in a domain whose link sits
    // on the own map "Campus", this call gives "Floor 2<-Building<-" and the loop below adds
    // "Campus<-".
    appendChain(m_pCurMap, m_pCurDomain);
    // Each enclosing document, from the map that holds the link into the inner domain.
    for (XMLDomain* domain = m_pCurDomain; domain != nullptr; domain = domain->enclosing)
        appendChain(domain->owner, domain->enclosing);
    // Drops the separator left after the last name: "Floor 2<-Campus<-" shrinks from 17 to 15
    // characters. With no names at all the path is empty and stays so.
    if (path->size() >= 2 && path->compare(path->size() - 2, 2, "<-") == 0)
        path->resize(path->size() - 2);
    return 0;
}

void CKorvaneMaps::SetCurrentDomain(XMLDomain* domain)
{
    m_pCurDomain = domain;
    // Without a domain the folder string keeps its former value. Its readers, ShowMap and
    // FetchMapPicture, test m_pCurDomain first and take kLocalDomainFolder then.
    if (domain != nullptr)
        BuildDomainPrefix(domain, &m_strDomainFolder);
}

// --- node records ---------------------------------------------------------------------------------

int CKorvaneMaps::FillMapNodes(XMLMapItem* map)
{
    // The keys are built with m_pCurDomain, so the domain must already be the one map belongs to.
    // The map itself comes from the argument, as ShowMap makes it current only after this call.
    if (map == nullptr)
        return -101;
    // The records are gathered here first and handed to nodes_ in one go further down, one list
    // for each kind; a kind without nodes replaces its list with an empty one.
    std::vector<MapNodeView> lists[CMapNodes::kKindCount];
    // For nodes the host has to enable: the key is looked up in the host's table and a node
    // without an entry is left out. Name, type override, state and extra text come from that
    // entry, the position from the document.
    auto addEnabled = [&](const void* element, int ownType, NodeInfoTable& table) {
        std::string key;
        if (BuildNodeKey(NodeIdOf(element, ownType), m_pCurDomain, ownType, &key) != 0)
            return;
        NodeInfo info;
        if (table.Get(key, &info) != 0)
            return;  // not enabled: not shown
        MapNodeView view;
        ParseNodePos(NodePosOf(element, ownType), &view.x, &view.y);
        view.key = key;
        view.element = element;
        view.type = ownType;
        view.name = info.strName;
        view.typeOverride = info.lType;
        view.state = info.lState;
        view.extra = info.strExtra;
        lists[CMapNodes::KindOfType(ownType)].push_back(view);
    };
    // For kinds that have no table of the host's: the node is listed from the document alone, and
    // name, state and override keep the defaults of the view.
    auto addPlain = [&](const void* element, int type) {
        MapNodeView view;
        BuildNodeKey(NodeIdOf(element, type), m_pCurDomain, type, &view.key);
        ParseNodePos(NodePosOf(element, type), &view.x, &view.y);
        view.element = element;
        view.type = type;
        lists[CMapNodes::KindOfType(type)].push_back(view);
    };
    // A type outside the camera types falls back to kNodeCamera, so the camera is still listed,
    // and its key is built with that fallback type as well.
    for (XMLCamera* c = map->GetFirstCamera(); c != nullptr; c = map->GetNextCamera())
        addEnabled(c, IsCameraType(c->type) ? c->type : kNodeCamera, cameraInfo_);
    for (XMLAlarmDev* d = map->GetFirstAlarmDev(); d != nullptr; d = map->GetNextAlarmDev())
        addEnabled(d, kNodeAlarmDev, alarmDevInfo_);
    for (XMLDoor* d = map->GetFirstDoor(); d != nullptr; d = map->GetNextDoor())
        addPlain(d, kNodeDoor);
    for (XMLAlarmInput* i = map->GetFirstAlarmInput(); i != nullptr; i = map->GetNextAlarmInput())
        addPlain(i, kNodeAlarmInput);
    for (XMLAlarmOutput* o = map->GetFirstAlarmOutput(); o != nullptr; o = map->GetNextAlarmOutput())
        addPlain(o, kNodeAlarmOutput);
    for (XMLSpotInput* i = map->GetFirstSpotInput(); i != nullptr; i = map->GetNextSpotInput())
        addPlain(i, kNodeSpotInput);
    for (XMLSpotOutput* o = map->GetFirstSpotOutput(); o != nullptr; o = map->GetNextSpotOutput())
        addPlain(o, kNodeSpotOutput);
    nodes_.ClearAll(true);
    for (CMapNodes::Kind kind : CMapNodes::kNodeKinds)
        nodes_.Replace(kind, std::move(lists[kind]));
    // Runs after the lists are replaced, so that the new map's records are in place and not those
    // of the former map.
    blinker_.MarkBlinkingNodes();
    std::vector<MapLinkView> links;
    for (XMLMapItem* child = map->GetFirstChildMap(); child != nullptr; child = map->GetNextChildMap()) {
        MapLinkView link;
        ParseNodePos(child->linkPos, &link.x, &link.y);
        link.map = child;
        links.push_back(link);
    }
    // The blink test walks the child maps with their cursors: after the walk above.
    for (MapLinkView& link : links)
        link.blink = blinker_.MapHasBlinkingNode(link.map, m_pCurDomain) ? 1 : 0;
    nodes_.ReplaceSubMaps(std::move(links));
    std::vector<DomainLinkView> domains;
    for (XMLDomain* d = map->GetFirstDomain(); d != nullptr; d = map->GetNextDomain()) {
        DomainLinkView link;
        ParseNodePos(d->pos, &link.x, &link.y);
        link.domain = d;
        domains.push_back(link);
    }
    nodes_.ReplaceDomains(std::move(domains));
    return 0;
}

// --- loading --------------------------------------------------------------------------------------

int32_t CKorvaneMaps::LoadXMLFile(const std::string& path)
{
    if (path.empty())
        return -101;
    popups_.ResetPopups();
    // What points into the old document goes before it.
    nodes_.ClearAll(true);
    nodes_.ClearSelections(true);
    blinker_.Clear();
    ForgetDocument();
    view_.ResetSlider();
    if (imgPathSet_)
        MakeDirs(m_strImgPath + kLocalDomainFolder);
    // The former document is already gone here, so a file that does not load leaves the control
    // without one. LoadDomainXML differs: it keeps the old document until the new one has been
    // read.
    if (m_MapParser.LoadFile(path.c_str()) < 0)
        return -102;
    view_.ResetForDocument();
    XMLMapItem* root = m_MapParser.GetFirstMap();
    if (root == nullptr || ShowMap(root, true) != 0)
        return -102;
    // ForgetDocument emptied the history, so the root becomes its first entry, and only once it is
    // shown.
    m_History.Push(root, nullptr);
    popups_.FillNodeList(OwnRoot());
    return 0;
}

int32_t CKorvaneMaps::LoadDomainXML(const std::string& path, const std::string& domainId)
{
    if (path.empty())
        return -1;
    std::string plain;
    XMLDomain* holder = nullptr;  // the domain whose document holds the link, none: the own one
    // Splits the key into the part that is valid inside one document and the domain whose document
    // that is. A domain link may itself sit in a loaded domain, so the search below starts at the
    // holder's first map.
    if (ResolveNodeKey(OwnRoot(), domainId, true, &plain, &holder) < 0)
        return -2;
    XMLMapItem* from = holder != nullptr ? holder->parser->GetFirstMap() : OwnRoot();
    int number = 0;
    // A holder without maps, a key that holds no number and a number no link carries all end as
    // -3.
    XMLDomain* domain = from != nullptr && ReadDomainNumber(plain, &number) ? FindDomainNode(from, number) : nullptr;
    if (domain == nullptr)
        return -3;
    // A domain is enclosed by the domain whose document holds its link, whichever is current: the
    // chain follows the documents, so it never loops back on itself.
    domain->enclosing = holder;
    std::string prefix;
    BuildDomainPrefix(domain, &prefix);
    if (imgPathSet_)
        MakeDirs(m_strImgPath + prefix);  // digits and "@" only
    // The new document is read beside the one in force: a failure changes nothing.
    auto document = std::make_unique<XMLMapParser>();
    if (document->LoadFile(path.c_str()) < 0)
        return -4;
    // The -102 here comes before anything is replaced, so the old document stays in force. The
    // -102 at the end comes after the swap, with the new document in place and its domain current.
    XMLMapItem* root = document->GetFirstMap();
    if (root == nullptr)
        return -102;

    // What points into the document about to be replaced (and the domains loaded below it) goes
    // before it: the tree's records, the history's entries, the node lists, the selections.
    std::set<const XMLMapItem*> oldTops;
    // On a first load there is no old document: the set stays empty, inOld is false for any map,
    // and the history is left alone.
    if (domain->parser != nullptr)
        CollectTops(domain->parser->GetFirstMap(), &oldTops);
    // Climbs the parent pointers of the map it is given, so it may only be asked while the old
    // documents still exist.
    auto inOld = [&](XMLMapItem* map) { return map != nullptr && oldTops.count(TopOf(map)) != 0; };
    const bool currentInOld = inOld(m_pCurMap);
    popups_.NodeListDlg().ResetTree();
    // An entry goes when its map is in a replaced document, or when its domain link lies below
    // this one, since such links are freed with the old document. The link being loaded belongs to
    // its holder's document and survives, hence the d != domain test.
    if (!oldTops.empty())
        m_History.RemoveIf([&](XMLMapItem* map, XMLDomain* d) {
            return inOld(map) || (d != nullptr && d != domain && Encloses(domain, d));
        });
    for (CMapNodes::Kind kind : {CMapNodes::kCameras, CMapNodes::kSubMaps, CMapNodes::kAlarmDevs, CMapNodes::kDomains})
        nodes_.Clear(kind);
    if (currentInOld)
        nodes_.ClearAll(true);
    nodes_.ClearSelections(true);
    // The keys are collected before the swap, because afterwards they are the only way to find the
    // same nodes in the new document.
    const std::vector<std::string> blinking = blinker_.KeysWhere(inOld);
    // Moved aside and not freed yet: the blink entries still point into the old document until the
    // loop below has rebound or dropped them.
    std::unique_ptr<XMLMapParser> replaced = std::move(domain->parser);
    domain->parser = std::move(document);
    AdoptDomainLinks(root, domain);
    // The old map is about to be freed. If ShowMap then fails, the pointer would otherwise be left
    // on it.
    if (currentInOld)
        m_pCurMap = nullptr;
    domain->loaded = 1;
    // Set before ShowMap, which looks for the root's picture entry in the current domain's
    // document.
    m_pCurDomain = domain;
    m_strDomainFolder = prefix;
    // Blinking nodes of the old document blink on in the new one when they are still there.
    for (const std::string& key : blinking)
        ReattachBlink(key);
    replaced.reset();

    const int shown = ShowMap(root, true);
    popups_.FillNodeList(OwnRoot());
    // ShowMap does not repaint on its failure returns, so the view is repainted here; no history
    // entry is made.
    if (shown != 0) {
        view_.RepaintView();
        return -102;
    }
    m_History.Push(root, domain);
    return 0;
}

void CKorvaneMaps::ReattachBlink(const std::string& key)
{
    // Runs after the domain's parser was exchanged, so the key is resolved and searched in the new
    // document. Returning true hands back the new element and the map that holds it; node and map
    // are left untouched on false.
    blinker_.Rebind(key, [&](int listType, const void** node, XMLMapItem** map) {
        std::string plain;
        XMLDomain* domain = nullptr;
        XMLMapItem* owner = nullptr;
        const void* found = nullptr;
        if (ResolveNodeKey(OwnRoot(), key, listType != kNodeAlarmDev, &plain, &domain) == 0) {
            XMLMapParser* document = DocumentOf(domain);
            found = FindNodeInTree(document != nullptr ? document->GetFirstMap() : nullptr, listType, plain, &owner);
        }
        if (found == nullptr) {
            QEL_LOG(LOG_INFO, "map control: %s is not in the reloaded domain, it stops blinking", key.c_str());
            return false;
        }
        *node = found;
        *map = owner;
        return true;
    });
}

// --- showing --------------------------------------------------------------------------------------

int CKorvaneMaps::ShowMap(XMLMapItem* map, bool force)
{
    if (map == nullptr)
        return -1;
    // Force is needed when the same map has to be drawn again, as after a change to its nodes;
    // without it this returns 0 and touches nothing.
    if (!force && map == m_pCurMap)
        return 0;
    XMLMapParser* document = CurrentDocument();
    if (document == nullptr)
        return -3;
    // The picture entry is found by the map's id in the current document, so a map shown under the
    // wrong domain would miss its entry or get another map's.
    XMLImage* image = document->FindImage(map->id);
    if (image == nullptr)
        return -3;
    const std::string folder = m_pCurDomain != nullptr ? m_strDomainFolder : std::string(kLocalDomainFolder);
    std::string local;
    std::string url;
    // Without a picture folder the host set (an empty put leaves "/") there is no local picture:
    // nothing is fetched or written.
    const bool safe =
        imgPathSet_ && MakePictureFetch("", (m_strImgPath + folder).c_str(), image->image, &url, &local) == 0;
    // A file already in the folder is used without asking the server. After a fetch the file is
    // tested again, so state 3 means that there is no picture file to show.
    if (!safe || !FileExists(local)) {
        if (!safe || FetchMapPicture(image->image) != 0 || !FileExists(local)) {
            ShowPlaceholder(map, 3);
            return 0;
        }
    }
    CBitmap bitmap;
    int width = 0;
    int height = 0;
    // State 2 is for a file that exists but can't be read as a picture. The result is still 0, so
    // callers treat the map as shown and may record it in the history.
    if (!LoadPictureFile(local, &bitmap, &width, &height)) {
        ShowPlaceholder(map, 2);
        return 0;
    }
    // Up to here the current map and its records are untouched, so on -4 the control still stands
    // on the former map.
    if (!view_.ShowPicture(bitmap, width, height))
        return -4;
    nodes_.ClearSelections(false);
    FillMapNodes(map);
    // Has to come before BuildMapPath, which starts from the current map; the event would
    // otherwise carry the former map's path.
    m_pCurMap = map;
    popups_.GiveBreviewPicture(true);
    view_.RepaintView();
    std::string text;
    BuildMapPath(&text);
    // Fired only when a real picture is shown; the placeholder returns above do not reach it.
    fire_(KVE_ONMAPCHANGED, {Variant::Int32(map->id), Variant::String(text)});
    return 0;
}

int CKorvaneMaps::FetchMapPicture(const std::string& fileName)
{
    if (fileName.empty() || !imgPathSet_)
        return -101;
    const std::string folder = m_pCurDomain != nullptr ? m_strDomainFolder : std::string(kLocalDomainFolder);
    XMLMapParser* document = CurrentDocument();
    std::string base = document != nullptr ? document->imgRoot : "";
    if (!m_strPicServer.empty()) {
        // The search starts at index 5 to step over the colon of "http:" at index 4, so it finds
        // the one before the port. With server b, a root on host a with ":8080/pics" behind it
        // becomes b with ":8080/pics": port and path are kept, the host is exchanged. A root that
        // is only a path, such as "/pics", is appended whole.
        const size_t colon = base.size() > 4 ? base.find(':', 5) : std::string::npos;
        base = "http://" + m_strPicServer + (colon == std::string::npos ? base : base.substr(colon));
    }
    if (base.empty() || base.back() != '/')
        base += '/';
    std::string url;
    std::string local;
    if (MakePictureFetch(base.c_str(), (m_strImgPath + folder).c_str(), fileName.c_str(), &url, &local) != 0)
        return -1;
    // Made again for each fetch, since the folder may have been deleted by Clear after the
    // document's load created it.
    MakeDirs(m_strImgPath + folder);
    CPicFileDownload download;
    if (pictureWaitMs_ != 0)
        download.SetWaitTimeout(pictureWaitMs_);
    // Only a picture the map can show is kept: anything else would stay in the folder and never
    // be fetched again.
    download.SetPictureCheck([](const std::string& path) { return IsMapPicture(path); });
    return download.Download(local.c_str(), url.c_str());
}

bool CKorvaneMaps::LoadPictureFile(const std::string& path, CBitmap* bitmap, int* width, int* height)
{
    QImage image;
    if (!LoadMapPicture(path, &image))
        return false;
    *width = image.width();
    *height = image.height();
    // Width and height are already written when this conversion fails, so they count only when the
    // result is true.
    return bitmap->CreateFromImage(image) != FALSE;
}

int CKorvaneMaps::ShowPlaceholder(XMLMapItem* map, int state)
{
    if (state != 2 && state != 3)
        return -1;
    // A view that can't show the placeholder ends the call before the current map or its records
    // change.
    if (const int made = view_.ShowPlaceholder(); made != 0)
        return made;
    nodes_.ClearSelections(false);
    // The map becomes current even without a picture, so its nodes are listed and
    // RefreshCurrentMap can try the picture again later.
    m_pCurMap = map;
    view_.SetMapState(state);
    FillMapNodes(map);
    popups_.GiveBreviewPicture(false);
    view_.RepaintView();
    return 0;
}

void CKorvaneMaps::RefreshCurrentMap()
{
    if (m_pCurMap == nullptr) {
        // The own document's top map, shown in the own document.
        XMLMapItem* root = OwnRoot();
        if (root != nullptr)
            m_pCurDomain = nullptr;
        if (root == nullptr || ShowMap(root, true) != 0) {
            view_.RepaintView();
            return;
        }
        m_History.Clear();
        popups_.FillNodeList(OwnRoot());
        return;
    }
    // Forced, because the map is the current one and ShowMap would otherwise return at once.
    if (ShowMap(m_pCurMap, true) != 0) {
        view_.RepaintView();
        return;
    }
    if (OwnRoot() != nullptr)
        popups_.FillNodeList(OwnRoot());
}

// --- navigation -----------------------------------------------------------------------------------

int CKorvaneMaps::Visit(XMLMapItem* map, XMLDomain* domain)
{
    // Both values are saved because SetCurrentDomain overwrites them together, and it must run
    // before ShowMap can find the map's document.
    XMLDomain* const formerDomain = m_pCurDomain;
    const std::string formerFolder = m_strDomainFolder;
    SetCurrentDomain(domain);
    const int shown = map != nullptr ? ShowMap(map, true) : -1;
    if (shown == 0) {
        m_History.Push(map, domain);
        return 0;
    }
    // Nothing of it is shown: the shown map keeps its own domain.
    m_pCurDomain = formerDomain;
    m_strDomainFolder = formerFolder;
    return shown;
}

void CKorvaneMaps::ShowTreeMap(XMLMapItem* map, XMLDomain* domain)
{
    SetCurrentDomain(domain);
    // Choosing the map that is already shown adds no history entry and draws nothing.
    if (map != m_pCurMap) {
        m_History.Push(map, domain);
        ShowMap(map, true);
    }
}

bool CKorvaneMaps::OnHistoryCommand(UINT id)
{
    // True means that the id belongs to the history's buttons, not that the map changed: with no
    // entry to step to, the handlers simply return.
    switch (id) {
        case 208:
            OnFormerMap();
            return true;
        case 209:
            OnAfterMap();
            return true;
        case 210:
            OnFirstMap();
            return true;
        default:
            return false;
    }
}

void CKorvaneMaps::OnFormerMap()
{
    XMLMapItem* map = nullptr;
    XMLDomain* domain = nullptr;
    if (m_History.Back(&map, &domain) != 0)
        return;
    // The history has already moved to this entry, so nothing is pushed; a push would record the
    // step back as a new visit.
    SetCurrentDomain(domain);
    ShowMap(map, true);
}

void CKorvaneMaps::OnAfterMap()
{
    XMLMapItem* map = nullptr;
    XMLDomain* domain = nullptr;
    if (m_History.Forward(&map, &domain) != 0)
        return;
    SetCurrentDomain(domain);
    ShowMap(map, true);
}

void CKorvaneMaps::OnFirstMap()
{
    XMLMapItem* root = OwnRoot();
    // Both parts are compared, so the button does nothing only when the own root is current within
    // the own document.
    if (root == nullptr || (root == m_pCurMap && m_pCurDomain == nullptr))
        return;
    m_pCurDomain = nullptr;
    if (ShowMap(root, true) == 0) {
        // The root becomes the sole entry, which leaves nothing to step back or forward to. This
        // waits for a successful ShowMap, so a failure keeps the history.
        m_History.Clear();
        m_History.Push(root, nullptr);
    }
}

// --- clearing -------------------------------------------------------------------------------------

void CKorvaneMaps::ForgetDocument()
{
    // The history and the current pointers lead into the parser's maps, so they are dropped before
    // ClearMaps empties it.
    m_History.Clear();
    m_pCurMap = nullptr;
    m_pCurDomain = nullptr;
    m_strDomainFolder.clear();
    m_MapParser.ClearMaps();
    m_MapParser.ClearImages();
}

void CKorvaneMaps::Clear()
{
    // The folder path and imgPathSet_ are kept, so a later load or fetch creates the folder again.
    ForgetDocument();
    // Only a picture folder the host set is deleted, through the guarded delete.
    if (imgPathSet_)
        DeleteFolder(m_strImgPath);
}

int CKorvaneMaps::MakeDirs(const std::string& path)
{
    struct stat st {};
    if (path.empty())
        return -1;
    if (stat(path.c_str(), &st) == 0)
        return 0;
    std::string full = path.substr(0, 255);
    // The trailing slash makes the last part of the path a folder to create as well, not a file
    // name: "a/b" becomes "a/b/". Mode 0700 gives access to the owner alone.
    if (full.back() != '/')
        full += '/';
    return OV_MakeFolderOf(full, 0700) == 0 ? 0 : -1;
}

bool CKorvaneMaps::DeleteFolder(const std::string& path)
{
    std::string folder = path;
    // Trailing slashes are cut from both paths so that "/data/pics/" and "/data/pics" compare
    // equal; a lone "/" is kept and refused below.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::string root = m_strImgPath;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    // Only the picture folder the host named, or what lies below it.
    const bool below = folder == root || (folder.size() > root.size() && folder.compare(0, root.size(), root) == 0 &&
                                          folder[root.size()] == '/');
    // The slash test in below keeps "/data/pics2" from passing as a folder of "/data/pics". The
    // comparison is on text alone, so "/data/pics/../x" would match the prefix while naming a
    // folder outside it; paths with a ".." part after a slash are therefore refused.
    if (!imgPathSet_ || root.empty() || root == "/" || !below || folder.find("/../") != std::string::npos ||
        (folder.size() >= 3 && folder.compare(folder.size() - 3, 3, "/..") == 0)) {
        QEL_LOG(LOG_WARNING, "map control: %s is not below the picture folder, not deleted", folder.c_str());
        return false;
    }
    return qel::DeletePathRecursively(folder);
}
