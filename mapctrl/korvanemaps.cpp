#include "mapctrl/korvanemaps.h"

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
#include "mapctrl/korvaneblink.h"
#include "mapctrl/korvaneids.h"
#include "mapctrl/korvanepanel.h"
#include "mapctrl/korvanepopups.h"
#include "mapctrl/mapresources.h"
#include "mapctrl/picfiledownload.h"
#include "mapctrl/picturepath.h"
#include "platform/component/dispatchtable.h"
#include "platform/ui/cdc.h"
#include "platform/win/profile.h"
#include "platform/win/programfolder.h"
#include "platform/win/shellfileops.h"

using qel::component::Variant;

namespace {

using namespace qel::korvane;

bool FileExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The placeholder shown for a map whose picture is missing or unreadable.
QImage PlaceholderImage()
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(QColor(0xE0, 0xE0, 0xE0));
    QPainter painter(&image);
    painter.setPen(QPen(QColor(0x99, 0x99, 0x99), 6));
    painter.drawRect(3, 3, 313, 233);
    painter.drawLine(40, 40, 280, 200);
    painter.drawLine(280, 40, 40, 200);
    return image;
}

const char* IdOf(const void* element, int type)
{
    switch (type) {
        case kNodeCamera:
        case kNodeSpeedDome:
        case kNodeHemisphere:
        case kNodeIpCamera:
            return static_cast<const XMLCamera*>(element)->id;
        case kNodeAlarmDev:
            return static_cast<const XMLAlarmDev*>(element)->id;
        case kNodeDoor:
            return static_cast<const XMLDoor*>(element)->id;
        case kNodeAlarmInput:
            return static_cast<const XMLAlarmInput*>(element)->id;
        case kNodeAlarmOutput:
            return static_cast<const XMLAlarmOutput*>(element)->id;
        case kNodeSpotInput:
            return static_cast<const XMLSpotInput*>(element)->id;
        case kNodeSpotOutput:
            return static_cast<const XMLSpotOutput*>(element)->id;
        default:
            return nullptr;
    }
}

const char* PosOf(const void* element, int type)
{
    switch (type) {
        case kNodeCamera:
        case kNodeSpeedDome:
        case kNodeHemisphere:
        case kNodeIpCamera:
            return static_cast<const XMLCamera*>(element)->pos;
        case kNodeAlarmDev:
            return static_cast<const XMLAlarmDev*>(element)->pos;
        case kNodeDoor:
            return static_cast<const XMLDoor*>(element)->pos;
        case kNodeAlarmInput:
            return static_cast<const XMLAlarmInput*>(element)->pos;
        case kNodeAlarmOutput:
            return static_cast<const XMLAlarmOutput*>(element)->pos;
        case kNodeSpotInput:
            return static_cast<const XMLSpotInput*>(element)->pos;
        case kNodeSpotOutput:
            return static_cast<const XMLSpotOutput*>(element)->pos;
        default:
            return nullptr;
    }
}

}  // namespace

int CKorvaneMaps::BuildDomainPrefix(const XMLDomain* domain, std::string* prefix)
{
    if (domain == nullptr)
        return -1;
    prefix->clear();
    char number[32];
    for (const XMLDomain* d = domain; d != nullptr; d = d->enclosing) {
        std::snprintf(number, sizeof number, "%.3lu", static_cast<unsigned long>(static_cast<unsigned>(d->id)));
        if (!prefix->empty())
            *prefix += '@';
        *prefix += number;
    }
    return 0;
}

int CKorvaneMaps::BuildNodeKey(const char* elementId, XMLDomain* domain, int type, std::string* key) const
{
    if (elementId == nullptr)
        return -1;
    std::string prefix;
    if (domain != nullptr)
        BuildDomainPrefix(domain, &prefix);
    const std::string id(elementId);
    switch (type) {
        case kNodeCamera:
        case kNodeSpeedDome:
        case kNodeHemisphere:
        case kNodeIpCamera:
        case kNodeAlarmInput:
        case kNodeAlarmOutput:
        case kNodeDoor:
        case kNodeSpotInput:
        case kNodeSpotOutput:
            *key = prefix.empty() ? id : id + "@" + prefix;
            return 0;
        case kNodeAlarmDev: {
            if (prefix.empty()) {
                *key = id;
                return 0;
            }
            const size_t a = id.find('A');
            const size_t at = a == std::string::npos ? 0 : a;
            *key = id.substr(0, at) + "@" + prefix + id.substr(at);
            return 0;
        }
        default:
            return -1;
    }
}

int CKorvaneMaps::ParseNodePos(const char* pos, int* x, int* y)
{
    *x = 0;
    *y = 0;
    if (pos == nullptr)
        return -1;
    const char* colon = std::strchr(pos, ':');
    if (colon == nullptr)
        return -102;
    *x = std::atoi(std::string(pos, colon).c_str());
    *y = std::atoi(colon + 1);
    return 0;
}

std::string CKorvaneMaps::MapName(XMLMapItem* map, XMLDomain* domain) const
{
    XMLMapParser* document = owner_.DocumentOf(domain);
    XMLImage* image = document != nullptr ? document->FindImage(map->id) : nullptr;
    return image != nullptr ? std::string(image->name) : std::string();
}

int CKorvaneMaps::BuildMapPath(std::string* path)
{
    if (owner_.m_pCurMap == nullptr)
        return -1;
    path->clear();
    auto appendChain = [&](XMLMapItem* from, XMLDomain* domain) {
        for (XMLMapItem* map = from; map != nullptr; map = map->parent) {
            const std::string name = MapName(map, domain);
            if (!name.empty())
                *path += name + "<-";
        }
    };
    appendChain(owner_.m_pCurMap, owner_.m_pCurDomain);
    // Each enclosing document, from the map that holds the link into the inner domain.
    for (XMLDomain* domain = owner_.m_pCurDomain; domain != nullptr; domain = domain->enclosing)
        appendChain(domain->owner, domain->enclosing);
    if (path->size() >= 2 && path->compare(path->size() - 2, 2, "<-") == 0)
        path->resize(path->size() - 2);
    return 0;
}

int CKorvaneMaps::FillMapNodes(XMLMapItem* map)
{
    if (map == nullptr)
        return -101;
    owner_.ClearNodeLists(true);
    auto addEnabled = [&](const void* element, int ownType, NodeInfoTable& table) {
        std::string key;
        if (BuildNodeKey(IdOf(element, ownType), owner_.m_pCurDomain, ownType, &key) != 0)
            return;
        NodeInfo info;
        if (table.Get(key, &info) != 0)
            return;  // not enabled: not shown
        MapNodeView view;
        ParseNodePos(PosOf(element, ownType), &view.x, &view.y);
        view.key = key;
        view.element = element;
        view.type = ownType;
        view.name = info.strName;
        view.typeOverride = info.lType;
        view.state = info.lState;
        view.extra = info.strExtra;
        LockedNodeList<MapNodeView>* list = owner_.NodeListOf(ownType);
        OV_Guard<OV_Mutex> guard(list->lock);
        list->items.push_back(view);
    };
    auto addPlain = [&](const void* element, int type) {
        MapNodeView view;
        BuildNodeKey(IdOf(element, type), owner_.m_pCurDomain, type, &view.key);
        ParseNodePos(PosOf(element, type), &view.x, &view.y);
        view.element = element;
        view.type = type;
        LockedNodeList<MapNodeView>* list = owner_.NodeListOf(type);
        OV_Guard<OV_Mutex> guard(list->lock);
        list->items.push_back(view);
    };
    for (XMLCamera* c = map->GetFirstCamera(); c != nullptr; c = map->GetNextCamera())
        addEnabled(c, IsCameraType(c->type) ? c->type : kNodeCamera, owner_.m_tblCameraInfo);
    for (XMLAlarmDev* d = map->GetFirstAlarmDev(); d != nullptr; d = map->GetNextAlarmDev())
        addEnabled(d, kNodeAlarmDev, owner_.m_tblAlarmDevInfo);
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
    // Blinking nodes: the blink set's lock before a node list's.
    {
        OV_Guard<OV_Mutex> flash(owner_.m_lockFlash);
        for (LockedNodeList<MapNodeView>* list :
             {&owner_.m_lstCameras, &owner_.m_lstAlarmDevs, &owner_.m_lstDoors, &owner_.m_lstAlarmInputs,
              &owner_.m_lstAlarmOutputs, &owner_.m_lstSpotInputs, &owner_.m_lstSpotOutputs}) {
            OV_Guard<OV_Mutex> guard(list->lock);
            for (MapNodeView& view : list->items)
                if (owner_.m_setFlash.count(view.key) != 0)
                    view.state = 3;
        }
    }
    std::vector<MapLinkView> links;
    for (XMLMapItem* child = map->GetFirstChildMap(); child != nullptr; child = map->GetNextChildMap()) {
        MapLinkView link;
        ParseNodePos(child->linkPos, &link.x, &link.y);
        link.map = child;
        links.push_back(link);
    }
    // MapHasBlinkingNode walks the child maps with their cursors: after the walk above.
    for (MapLinkView& link : links)
        link.blink = owner_.MapHasBlinkingNode(link.map) ? 1 : 0;
    {
        OV_Guard<OV_Mutex> guard(owner_.m_lstSubMaps.lock);
        owner_.m_lstSubMaps.items = std::move(links);
    }
    OV_Guard<OV_Mutex> guard(owner_.m_lstDomains.lock);
    for (XMLDomain* d = map->GetFirstDomain(); d != nullptr; d = map->GetNextDomain()) {
        DomainLinkView link;
        ParseNodePos(d->pos, &link.x, &link.y);
        link.domain = d;
        owner_.m_lstDomains.items.push_back(link);
    }
    return 0;
}

int32_t CKorvaneMaps::LoadXMLFile(const std::string& path)
{
    if (path.empty())
        return -101;
    owner_.popups_->ResetPopups();
    // What points into the old document goes before it.
    owner_.ClearNodeLists(true);
    owner_.ClearSelections(true);
    owner_.blinker_->ClearBlinkSet();
    owner_.m_History.Clear();
    owner_.m_pCurMap = nullptr;
    owner_.m_pCurDomain = nullptr;
    owner_.m_strDomainFolder.clear();
    owner_.m_MapParser.ClearMaps();
    owner_.m_MapParser.ClearImages();
    owner_.m_ZoomSlider.SetPos(10);
    if (owner_.imgPathSet_)
        MakeDirs(owner_.m_strImgPath + kLocalDomainFolder);
    if (owner_.m_MapParser.LoadFile(path.c_str()) < 0)
        return -102;
    if (owner_.m_hWnd != 0)
        owner_.GetClientRect(&owner_.m_rcView);
    owner_.m_ptCenter =
        POINT{(owner_.m_rcView.right - owner_.m_rcView.left) / 2, (owner_.m_rcView.bottom - owner_.m_rcView.top) / 2};
    XMLMapItem* root = owner_.m_MapParser.GetFirstMap();
    if (root == nullptr || ShowMap(root, true) != 0)
        return -102;
    owner_.m_History.Push(root, nullptr);
    owner_.popups_->FillNodeList();
    return 0;
}

int CKorvaneMaps::ShowMap(XMLMapItem* map, bool force)
{
    if (map == nullptr)
        return -1;
    if (!force && map == owner_.m_pCurMap)
        return 0;
    XMLMapParser* document = owner_.CurrentDocument();
    if (document == nullptr)
        return -3;
    XMLImage* image = document->FindImage(map->id);
    if (image == nullptr)
        return -3;
    const std::string folder =
        owner_.m_pCurDomain != nullptr ? owner_.m_strDomainFolder : std::string(kLocalDomainFolder);
    std::string local;
    std::string url;
    // Without a picture folder the host set (an empty put leaves "/") there is no local picture:
    // nothing is fetched or written.
    const bool safe = owner_.imgPathSet_ &&
                      MakePictureFetch("", (owner_.m_strImgPath + folder).c_str(), image->image, &url, &local) == 0;
    if (!safe || !FileExists(local)) {
        if (!safe || FetchMapPicture(image->image) != 0 || !FileExists(local)) {
            ShowPlaceholder(map, 3);
            return 0;
        }
    }
    CBitmap bitmap;
    int width = 0;
    int height = 0;
    if (!LoadPictureFile(local, &bitmap, &width, &height)) {
        ShowPlaceholder(map, 2);
        return 0;
    }
    owner_.m_bmpMap.DeleteObject();
    owner_.m_bmpMap.Attach(bitmap.Detach());
    if (owner_.m_bmpMap.GetSafeHandle() == 0 || width <= 0 || height <= 0)
        return -4;
    owner_.m_nPicHeight = height;
    owner_.m_nPicWidth = width;
    const double viewW = owner_.m_rcView.right - owner_.m_rcView.left;
    const double viewH = owner_.m_rcView.bottom - owner_.m_rcView.top;
    owner_.m_dFitScale = std::min(1.0, std::min(viewH / owner_.m_nPicHeight, viewW / owner_.m_nPicWidth));
    owner_.m_dScaleX = owner_.m_dScaleY = owner_.m_dFitScale;
    owner_.m_ZoomSlider.SetPos(10);
    owner_.SetMapState(1);
    owner_.ClearSelections(false);
    FillMapNodes(map);
    owner_.m_pCurMap = map;
    owner_.popups_->GiveBreviewPicture(true);
    owner_.RepaintView();
    std::string text;
    BuildMapPath(&text);
    owner_.Fire(KVE_ONMAPCHANGED, {Variant::Int32(map->id), Variant::String(text)});
    return 0;
}

int CKorvaneMaps::FetchMapPicture(const std::string& fileName)
{
    if (fileName.empty() || !owner_.imgPathSet_)
        return -101;
    const std::string folder =
        owner_.m_pCurDomain != nullptr ? owner_.m_strDomainFolder : std::string(kLocalDomainFolder);
    XMLMapParser* document = owner_.CurrentDocument();
    std::string base = document != nullptr ? document->imgRoot : "";
    if (!owner_.m_strPicServer.empty()) {
        const size_t colon = base.size() > 4 ? base.find(':', 5) : std::string::npos;
        base = "http://" + owner_.m_strPicServer + (colon == std::string::npos ? base : base.substr(colon));
    }
    if (base.empty() || base.back() != '/')
        base += '/';
    std::string url;
    std::string local;
    if (MakePictureFetch(base.c_str(), (owner_.m_strImgPath + folder).c_str(), fileName.c_str(), &url, &local) != 0)
        return -1;
    MakeDirs(owner_.m_strImgPath + folder);
    CPicFileDownload download;
    if (owner_.pictureWaitMs_ != 0)
        download.SetWaitTimeout(owner_.pictureWaitMs_);
    return download.Download(local.c_str(), url.c_str());
}

bool CKorvaneMaps::LoadPictureFile(const std::string& path, CBitmap* bitmap, int* width, int* height)
{
    QImage image(QString::fromStdString(path));
    if (image.isNull())
        return false;
    image = image.convertToFormat(QImage::Format_RGB32);
    *width = image.width();
    *height = image.height();
    return bitmap->CreateFromImage(image) != FALSE;
}

int CKorvaneMaps::ShowPlaceholder(XMLMapItem* map, int state)
{
    if (state != 2 && state != 3)
        return -1;
    owner_.m_bmpMap.DeleteObject();
    const QImage placeholder = PlaceholderImage();
    if (!owner_.m_bmpMap.CreateFromImage(placeholder))
        return -101;
    owner_.m_nPicWidth = placeholder.width();
    owner_.m_nPicHeight = placeholder.height();
    const double viewW = owner_.m_rcView.right - owner_.m_rcView.left;
    const double viewH = owner_.m_rcView.bottom - owner_.m_rcView.top;
    owner_.m_dScaleY = viewH / owner_.m_nPicHeight;
    owner_.m_dScaleX = viewW / owner_.m_nPicWidth;
    owner_.m_dFitScale = std::min(owner_.m_dScaleX, owner_.m_dScaleY);
    owner_.ClearSelections(false);
    owner_.m_pCurMap = map;
    owner_.SetMapState(state);
    FillMapNodes(map);
    owner_.popups_->GiveBreviewPicture(false);
    owner_.RepaintView();
    return 0;
}

void CKorvaneMaps::OnFormerMap()
{
    XMLMapItem* map = nullptr;
    XMLDomain* domain = nullptr;
    if (owner_.m_History.Back(&map, &domain) != 0)
        return;
    owner_.m_pCurDomain = domain;
    if (domain != nullptr)
        BuildDomainPrefix(domain, &owner_.m_strDomainFolder);
    ShowMap(map, true);
}

void CKorvaneMaps::OnAfterMap()
{
    XMLMapItem* map = nullptr;
    XMLDomain* domain = nullptr;
    if (owner_.m_History.Forward(&map, &domain) != 0)
        return;
    owner_.m_pCurDomain = domain;
    if (domain != nullptr)
        BuildDomainPrefix(domain, &owner_.m_strDomainFolder);
    ShowMap(map, true);
}

void CKorvaneMaps::OnFirstMap()
{
    XMLMapItem* root = owner_.m_MapParser.GetFirstMap();
    if (root == nullptr || (root == owner_.m_pCurMap && owner_.m_pCurDomain == nullptr))
        return;
    owner_.m_pCurDomain = nullptr;
    if (ShowMap(root, true) == 0) {
        owner_.m_History.Clear();
        owner_.m_History.Push(root, nullptr);
    }
}

int CKorvaneMaps::MakeDirs(const std::string& path)
{
    struct stat st {};
    if (path.empty())
        return -1;
    if (stat(path.c_str(), &st) == 0)
        return 0;
    std::string full = path.substr(0, 255);
    if (full.back() != '/')
        full += '/';
    for (size_t k = 1; k < full.size(); ++k) {
        if (full[k] != '/')
            continue;
        const std::string part = full.substr(0, k);
        if (stat(part.c_str(), &st) != 0 && mkdir(part.c_str(), 0700) != 0)
            return -1;
    }
    return 0;
}

bool CKorvaneMaps::DeleteFolder(const std::string& path)
{
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::string root = owner_.m_strImgPath;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    // Only the picture folder the host named, or what lies below it.
    const bool below = folder == root || (folder.size() > root.size() && folder.compare(0, root.size(), root) == 0 &&
                                          folder[root.size()] == '/');
    if (!owner_.imgPathSet_ || root.empty() || root == "/" || !below || folder.find("/../") != std::string::npos ||
        (folder.size() >= 3 && folder.compare(folder.size() - 3, 3, "/..") == 0)) {
        QEL_LOG(LOG_WARNING, "map control: %s is not below the picture folder, not deleted", folder.c_str());
        return false;
    }
    return qel::DeletePathRecursively(folder);
}
