#include "mapctrl/korvanectrl.h"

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
#include "mapctrl/korvanepanel.h"
#include "mapctrl/mapresources.h"
#include "mapctrl/picfiledownload.h"
#include "mapctrl/picturepath.h"
#include "platform/component/dispatchtable.h"
#include "platform/ui/cdc.h"
#include "platform/win/profile.h"
#include "platform/win/programfolder.h"
#include "platform/win/shellfileops.h"

const char* const kLocalDomainFolder = "LocalDomain";

namespace {

using namespace qel::korvane;

// Module-wide attributes: one set per loaded library, shared by every control.
std::atomic<int32_t> g_languageFlag{0};
std::atomic<int32_t> g_skinVersion{1};
std::atomic<uint32_t> g_windowColour{0x00CA9050};  // RGB(80, 144, 202)

constexpr DWORD kSliderStyle = 0x5000030E;   // visible child: notify, centred image, bitmap
constexpr DWORD kExStyleTransparent = 0x20;  // what lies behind shows through

// The icon of every node-type key.
struct TypeIcon {
    const char* key;
    int icon;
};
constexpr TypeIcon kTypeIcons[] = {
    {"DOMAINS", 276},    {"EMAP", 284},        {"ALARMDEV", 285},    {"SPEEDDOME", 201},  {"CAMERAUP", 238},
    {"CAMERADOWN", 239}, {"CAMERALEFT", 241},  {"CAMERARIGHT", 240}, {"CAMERARU", 236},   {"CAMERALU", 242},
    {"CAMERALD", 243},   {"CAMERARD", 237},    {"IPC", 283},         {"HEMISPHERE", 288}, {"DOOR", 285},
    {"ALARMINPUT", 285}, {"ALARMOUTPUT", 285}, {"SPOTINPUT", 285},   {"SPOTOUTPUT", 285},
};

bool IsCameraType(int type)
{
    return type == kNodeCamera || type == kNodeSpeedDome || type == kNodeHemisphere || type == kNodeIpCamera;
}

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

// --- information tables -------------------------------------------------------------------------

int NodeInfoTable::Contains(const std::string& key)
{
    OV_Guard<OV_Mutex> guard(lock_);
    return !key.empty() && entries_.count(key) != 0 ? 0 : -1;
}

int NodeInfoTable::Set(const std::string& key, const NodeInfo& info)
{
    if (key.empty())
        return -1;
    OV_Guard<OV_Mutex> guard(lock_);
    entries_[key] = info;
    return 0;
}

int NodeInfoTable::Get(const std::string& key, NodeInfo* info)
{
    OV_Guard<OV_Mutex> guard(lock_);
    auto it = entries_.find(key);
    if (key.empty() || it == entries_.end())
        return -1;
    *info = it->second;
    return 0;
}

int NodeInfoTable::Update(const std::string& key, const NodeInfo& info)
{
    OV_Guard<OV_Mutex> guard(lock_);
    auto it = entries_.find(key);
    if (key.empty() || it == entries_.end())
        return -1;
    it->second = info;
    return 0;
}

void NodeInfoTable::Clear()
{
    OV_Guard<OV_Mutex> guard(lock_);
    entries_.clear();
}

// --- construction -------------------------------------------------------------------------------

CKorvaneCtrl::CKorvaneCtrl(qel::component::ComponentModule* module)
{
    if (module != nullptr)
        moduleLock_ = std::make_unique<qel::component::ModuleLock>(*module);
    m_ZoomSlider.SetVertical();
    m_ZoomSlider.SetRange(0, 10);
    m_ZoomSlider.SetPos(10);
}

CKorvaneCtrl::~CKorvaneCtrl()
{
    if (m_nFlashTimer != 0 && m_hWnd != 0)
        KillTimer(kFlashTimerId);
    m_mapTypeImage.clear();
    // The blink entries and node records point into the document: they go before it.
    ClearBlinkSet();
    ClearNodeLists(true);
    m_History.Clear();
    DestroyWindow();
}

HWND CKorvaneCtrl::CreateControlWindow(HWND parent, const RECT& rect, UINT id)
{
    CWnd* parentWnd = CWnd::FromHandle(parent);
    if (parentWnd == nullptr) {
        QEL_LOG(LOG_WARNING, "map control: no window 0x%x to be a child of", static_cast<unsigned>(parent));
        return 0;
    }
    if (!Create("KorvaneCtrl", "", WS_CHILD | WS_VISIBLE, rect, parentWnd, id))
        return 0;
    return m_hWnd;
}

int CKorvaneCtrl::OnCreate(void* createStruct)
{
    if (CWnd::OnCreate(createStruct) == -1)
        return -1;
    RECT rc{};
    GetClientRect(&rc);
    CreatePopups();
    const auto faces = PanelFaces();
    for (size_t k = 0; k < faces.size(); ++k) {
        const korvanepanel::Place& b = korvanepanel::kButtons[k];
        // A button whose face can't be loaded stays without one; creation goes on.
        faces[k].button->Create(b.text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, b.In(rc), this, b.id);
    }
    m_rcThumbnailBtn = korvanepanel::ThumbnailButtonHome(rc);
    // The zoom slider: a transparent static child, vertical, 0..10 at 10.
    m_ZoomSlider.Create("", kSliderStyle, korvanepanel::kSlider.In(rc), this, korvanepanel::kSliderId);
    m_ZoomSlider.ModifyStyleEx(0, kExStyleTransparent);
    SetPanelPictures();
    m_ZoomSlider.SetVertical();
    m_ZoomSlider.SetRange(0, 10);
    m_ZoomSlider.SetPos(10);
    // A picture that can't be loaded leaves its list empty; creation goes on.
    m_ilMarks.Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
    AddMapIcon(&m_ilMarks, IDI_MAP_ALARM_MARK);
    AddMapIcon(&m_ilMarks, IDI_MAP_BLINK_MARK);
    m_ilDoorMarks.Create(32, 32, ILC_COLOR32 | ILC_MASK, 1, 1);
    AddMapIcon(&m_ilDoorMarks, IDI_MAP_BLINK_MARK);
    AddMapIcon(&m_ilDoorMarks, IDI_MAP_DOOR);
    for (const TypeIcon& t : kTypeIcons) {
        auto image = std::make_unique<TypeImage>();
        image->key = t.key;
        image->images.Create(32, 32, ILC_COLOR32 | ILC_MASK, 1, 1);
        AddMapIcon(&image->images, t.icon);
        m_mapTypeImage[t.key] = std::move(image);
    }
    return 0;
}

// --- dispatch -----------------------------------------------------------------------------------

namespace {

using qel::component::ArgType;
using qel::component::DISPATCH_METHOD;
using qel::component::DISPATCH_PROPERTYGET;
using qel::component::DISPATCH_PROPERTYPUT;
using qel::component::Variant;
using qel::component::VarType;
using Args = const qel::component::DispatchArgs&;
using C = CKorvaneCtrl;

Variant Long(int32_t v)
{
    return Variant::Int32(v);
}
Variant Short(int16_t v)
{
    return Variant::Int16(v);
}

const qel::component::DispatchTable<CKorvaneCtrl> kTable = {
    {KV_LOADXMLFILE,
     DISPATCH_METHOD,
     {ArgType::kString},
     [](C& c, Args a) { return Long(c.LoadXMLFile(a.String(0))); },
     "LoadXMLFile",
     VarType::kInt32,
     "Loads a map document and shows its top map"},
    {KV_HIDEPANEL,
     DISPATCH_METHOD,
     {ArgType::kInt32},
     [](C& c, Args a) {
         c.HidePanel(a.Int(0));
         return Variant();
     },
     "HidePanel",
     VarType::kEmpty,
     "Shows (1) or hides the device tree"},
    {KV_LOCATETOMAP,
     DISPATCH_METHOD,
     {ArgType::kInt32, ArgType::kString},
     [](C& c, Args a) { return Long(c.LocateToMap(a.Int(0), a.String(1))); },
     "LocateToMap",
     VarType::kInt32,
     "Shows the map of a node and selects it"},
    {KV_FLASHINMAP,
     DISPATCH_METHOD,
     {ArgType::kInt32, ArgType::kString},
     [](C& c, Args a) { return Long(c.FlashInMap(a.Int(0), a.String(1))); },
     "FlashInMap",
     VarType::kInt32,
     "Makes a node blink"},
    {KV_STOPFLASHINMAP,
     DISPATCH_METHOD,
     {ArgType::kString},
     [](C& c, Args a) { return Long(c.StopFlashInMap(a.String(0))); },
     "StopFlashInMap",
     VarType::kInt32,
     "Stops a node's blinking (empty: every node's)"},
    {KV_LOCATESUBMAP,
     DISPATCH_METHOD,
     {ArgType::kInt16, ArgType::kInt16},
     [](C& c, Args a) { return Short(c.LocateSubMap(a.Short(0), a.Short(1))); },
     "LocateSubMap",
     VarType::kInt16,
     "Makes a map the current map"},
    {KV_ENABLECAMERANODE,
     DISPATCH_METHOD,
     {ArgType::kString, ArgType::kInt16, ArgType::kInt16},
     [](C& c, Args a) { return Short(c.EnableCameraNode(a.String(0), a.Short(1), a.Short(2))); },
     "EnableCameraNode",
     VarType::kInt16,
     "Enables a camera"},
    {KV_ENABLEEMAPNODE,
     DISPATCH_METHOD,
     {ArgType::kInt16, ArgType::kInt16, ArgType::kInt16},
     [](C& c, Args a) { return Short(c.EnableEmapNode(a.Short(0), a.Short(1), a.Short(2))); },
     "EnableEmapNode",
     VarType::kInt16,
     "Adds (1), removes (0) or clears (-1) map ids"},
    {KV_ENABLEALARMDEVNODE,
     DISPATCH_METHOD,
     {ArgType::kString, ArgType::kInt16, ArgType::kInt16},
     [](C& c, Args a) { return Short(c.EnableAlarmDevNode(a.String(0), a.Short(1), a.Short(2))); },
     "EnableAlarmDevNode",
     VarType::kInt16,
     "Enables an alarm device"},
    {KV_IMGPATH,
     DISPATCH_PROPERTYGET,
     {},
     [](C& c, Args) { return Variant::String(c.GetImgPath()); },
     "ImgPath",
     VarType::kString,
     "Folder of the local picture cache"},
    {KV_IMGPATH,
     DISPATCH_PROPERTYPUT,
     {ArgType::kString},
     [](C& c, Args a) {
         c.SetImgPath(a.String(0));
         return Variant();
     },
     "ImgPath",
     VarType::kEmpty,
     "Folder of the local picture cache"},
    {KV_FITTOCLIENT,
     DISPATCH_METHOD,
     {},
     [](C& c, Args) {
         c.FitToClient();
         return Variant();
     },
     "FitToClient",
     VarType::kEmpty,
     "Zooms back to the fitted scale"},
    {KV_CLEARMAPCTRL,
     DISPATCH_METHOD,
     {},
     [](C& c, Args) { return Short(c.ClearMapCtrl()); },
     "ClearMapCtrl",
     VarType::kInt16,
     "Empties the control and deletes the picture cache"},
    {KV_CLEARNODERIGHT,
     DISPATCH_METHOD,
     {},
     [](C& c, Args) { return Short(c.ClearNodeRight()); },
     "ClearNodeRight",
     VarType::kInt16,
     "Forgets every enabled node"},
    {KV_SETNODEINFO,
     DISPATCH_METHOD,
     {ArgType::kString, ArgType::kPointer},
     [](C& c, Args a) { return Short(c.SetNodeInfo(a.String(0), reinterpret_cast<const NodeInfo*>(a.Pointer(1)))); },
     "SetNodeInfo",
     VarType::kInt16,
     "Replaces an enabled node's information"},
    {KV_REFRESHCURRENTMAP,
     DISPATCH_METHOD,
     {},
     [](C& c, Args) { return Short(c.RefreshCurrentMap()); },
     "RefreshCurrentMap",
     VarType::kInt16,
     "Shows the current map again"},
    {KV_LOADDOMAINXML,
     DISPATCH_METHOD,
     {ArgType::kString, ArgType::kString},
     [](C& c, Args a) { return Long(c.LoadDomainXML(a.String(0), a.String(1))); },
     "LoadDomainXML",
     VarType::kInt32,
     "Loads a domain's map document and enters the domain"},
    {KV_INPUTDOMAINNAMEINFO,
     DISPATCH_METHOD,
     {ArgType::kString, ArgType::kString, ArgType::kInt32},
     [](C& c, Args a) { return Long(c.InputDomainNameInfo(a.String(0), a.String(1), a.Int(2))); },
     "InputDomainNameInfo",
     VarType::kInt32,
     "Stores a domain's name"},
    {KV_ENABLEICONZOOM,
     DISPATCH_METHOD,
     {ArgType::kInt32},
     [](C& c, Args a) { return Long(c.EnableIconZoom(a.Int(0))); },
     "EnableIconZoom",
     VarType::kInt32,
     "Icons grow with the zoom"},
    {KV_GETCAMERACOUNTINEMAP,
     DISPATCH_METHOD,
     {ArgType::kInt32, ArgType::kInt32},
     [](C& c, Args a) { return Long(c.GetCameraCountInEmap(a.Int(0), a.Int(1))); },
     "GetCameraCountInEmap",
     VarType::kInt32,
     "Counts a map's enabled cameras and alarm devices"},
    {KV_GETCAMERALISTINEMAP,
     DISPATCH_METHOD,
     {ArgType::kInt32, ArgType::kPointer, ArgType::kInt32},
     [](C& c, Args a) {
         return Long(c.GetCameraListInEmap(a.Int(0), reinterpret_cast<char*>(a.Pointer(1)), a.Int(2)));
     },
     "GetCameraListInEmap",
     VarType::kInt32,
     "Appends a map's node keys to a buffer"},
    {KV_SETOCXATTRIBUTE,
     DISPATCH_METHOD,
     {ArgType::kInt32, ArgType::kInt32, ArgType::kUInt32},
     [](C& c, Args a) { return Long(c.SetOcxAttribute(a.Int(0), a.Int(1), a.UInt(2))); },
     "SetOcxAttribute",
     VarType::kInt32,
     "Sets the skin, the language and the window colour"},
    {KV_SETDOWNLOADPICSERVERIP,
     DISPATCH_METHOD,
     {ArgType::kString},
     [](C& c, Args a) { return Long(c.SetDownLoadPicServerIP(a.String(0))); },
     "SetDownLoadPicServerIP",
     VarType::kInt32,
     "Sets the picture server's address"},
};

const qel::component::TypeInfo kTypeInfo = {
    kTypeLibName,
    "_DKorvane",
    "_DKorvaneEvents",
    &kTable,
    {
        {KVE_ONCAMERASELECTED, "onCameraSelected", {ArgType::kInt32, ArgType::kString}},
        {KVE_ONMAPCHANGED, "onMapChanged", {ArgType::kInt32, ArgType::kString}},
        {KVE_ONCAMERADOUBLECLICKED, "onCameraDoubleClicked", {ArgType::kInt32, ArgType::kString}},
        {KVE_ONIMAGENOTFOUND, "onImageNotFound", {ArgType::kInt32, ArgType::kString, ArgType::kString}},
        {KVE_ONSUBMAPSELECTED, "onSubMapSelected", {ArgType::kInt16, ArgType::kInt16}},
        {KVE_ONSYSTEMBTNCLICKED, "onSystemBtnClicked", {ArgType::kInt32, ArgType::kInt32}},
        {KVE_ONLBTNDOWNONSYSTEMPANEL,
         "onLBtnDownOnSystemPanel",
         {ArgType::kUInt32, ArgType::kInt32, ArgType::kInt32, ArgType::kInt32}},
        {KVE_ONDOMAINXMLNOTFOUND, "onDomainXmlNotFound", {ArgType::kString, ArgType::kInt32}},
        {KVE_ONRBTNDOWNONCTRL,
         "onRBtnDownOnCtrl",
         {ArgType::kInt32, ArgType::kInt32, ArgType::kString, ArgType::kInt32}},
        {KVE_ONTRACKFRAME, "OnTrackFrame", {ArgType::kString, ArgType::kInt32}},
    },
};

}  // namespace

int CKorvaneCtrl::Invoke(qel::component::DISPID id, uint16_t kind, const std::vector<Variant>& args, Variant* result)
{
    return kTable.Invoke(*this, id, kind, args, result);
}

const qel::component::TypeInfo* CKorvaneCtrl::GetTypeInfo() const
{
    return &kTypeInfo;
}

void CKorvaneCtrl::Fire(int32_t event, std::vector<Variant> args)
{
    if (sink_ != nullptr)
        sink_->OnEvent(event, args);
}

int32_t CKorvaneCtrl::LanguageFlag()
{
    return g_languageFlag.load();
}

int32_t CKorvaneCtrl::SkinVersion()
{
    return g_skinVersion.load();
}

uint32_t CKorvaneCtrl::WindowColour()
{
    return g_windowColour.load();
}

// --- texts ----------------------------------------------------------------------------------------

std::string CKorvaneCtrl::GetUIText(const std::string& key) const
{
    const std::string file =
        qel::ProgramFolder() + (g_languageFlag.load() != 0 ? "ocx/English.ini" : "ocx/Chinese.ini");
    char text[256] = {};
    GetPrivateProfileString("Info", key.c_str(), "", text, sizeof text, file.c_str());
    return text[0] != '\0' ? std::string(text) : key;
}

// --- documents and keys ---------------------------------------------------------------------------

XMLMapParser* CKorvaneCtrl::DocumentOf(XMLDomain* domain) const
{
    if (domain == nullptr)
        return const_cast<XMLMapParser*>(&m_MapParser);
    return domain->parser.get();
}

XMLMapParser* CKorvaneCtrl::CurrentDocument() const
{
    return DocumentOf(m_pCurDomain);
}

int CKorvaneCtrl::BuildDomainPrefix(const XMLDomain* domain, std::string* prefix)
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

int CKorvaneCtrl::BuildNodeKey(const char* elementId, XMLDomain* domain, int type, std::string* key) const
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

int CKorvaneCtrl::ParseNodePos(const char* pos, int* x, int* y)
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

std::string CKorvaneCtrl::MapName(XMLMapItem* map, XMLDomain* domain) const
{
    XMLMapParser* document = DocumentOf(domain);
    XMLImage* image = document != nullptr ? document->FindImage(map->id) : nullptr;
    return image != nullptr ? std::string(image->name) : std::string();
}

int CKorvaneCtrl::BuildMapPath(std::string* path)
{
    if (m_pCurMap == nullptr)
        return -1;
    path->clear();
    auto appendChain = [&](XMLMapItem* from, XMLDomain* domain) {
        for (XMLMapItem* map = from; map != nullptr; map = map->parent) {
            const std::string name = MapName(map, domain);
            if (!name.empty())
                *path += name + "<-";
        }
    };
    appendChain(m_pCurMap, m_pCurDomain);
    // Each enclosing document, from the map that holds the link into the inner domain.
    for (XMLDomain* domain = m_pCurDomain; domain != nullptr; domain = domain->enclosing)
        appendChain(domain->owner, domain->enclosing);
    if (path->size() >= 2 && path->compare(path->size() - 2, 2, "<-") == 0)
        path->resize(path->size() - 2);
    return 0;
}

// --- node lists -----------------------------------------------------------------------------------

LockedNodeList<MapNodeView>* CKorvaneCtrl::NodeListOf(int type)
{
    if (IsCameraType(type))
        return &m_lstCameras;
    switch (type) {
        case kNodeAlarmDev:
            return &m_lstAlarmDevs;
        case kNodeDoor:
            return &m_lstDoors;
        case kNodeAlarmInput:
            return &m_lstAlarmInputs;
        case kNodeAlarmOutput:
            return &m_lstAlarmOutputs;
        case kNodeSpotInput:
            return &m_lstSpotInputs;
        case kNodeSpotOutput:
            return &m_lstSpotOutputs;
        default:
            return nullptr;
    }
}

void CKorvaneCtrl::ClearNodeLists(bool withDomains)
{
    m_lstCameras.Clear();
    m_lstSubMaps.Clear();
    m_lstAlarmDevs.Clear();
    if (withDomains)
        m_lstDomains.Clear();
    m_lstAlarmInputs.Clear();
    m_lstAlarmOutputs.Clear();
    m_lstDoors.Clear();
    m_lstSpotInputs.Clear();
    m_lstSpotOutputs.Clear();
}

void CKorvaneCtrl::ClearSelections(bool withDomains)
{
    for (int k = 0; k < kKindCount; ++k)
        if (withDomains || k != kDomains)
            m_selected[k].clear();
}

void CKorvaneCtrl::ClearBlinkSet()
{
    OV_Guard<OV_Mutex> guard(m_lockFlash);
    m_setFlash.clear();
}

std::vector<MapNodeView> CKorvaneCtrl::NodesOf(NodeKind kind)
{
    LockedNodeList<MapNodeView>* list = nullptr;
    switch (kind) {
        case kCameras:
            list = &m_lstCameras;
            break;
        case kAlarmDevs:
            list = &m_lstAlarmDevs;
            break;
        case kAlarmInputs:
            list = &m_lstAlarmInputs;
            break;
        case kAlarmOutputs:
            list = &m_lstAlarmOutputs;
            break;
        case kDoors:
            list = &m_lstDoors;
            break;
        case kSpotInputs:
            list = &m_lstSpotInputs;
            break;
        case kSpotOutputs:
            list = &m_lstSpotOutputs;
            break;
        default:
            return {};
    }
    OV_Guard<OV_Mutex> guard(list->lock);
    return list->items;
}

std::vector<MapLinkView> CKorvaneCtrl::SubMapLinks()
{
    OV_Guard<OV_Mutex> guard(m_lstSubMaps.lock);
    return m_lstSubMaps.items;
}

int CKorvaneCtrl::FillMapNodes(XMLMapItem* map)
{
    if (map == nullptr)
        return -101;
    ClearNodeLists(true);
    auto addEnabled = [&](const void* element, int ownType, NodeInfoTable& table) {
        std::string key;
        if (BuildNodeKey(IdOf(element, ownType), m_pCurDomain, ownType, &key) != 0)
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
        LockedNodeList<MapNodeView>* list = NodeListOf(ownType);
        OV_Guard<OV_Mutex> guard(list->lock);
        list->items.push_back(view);
    };
    auto addPlain = [&](const void* element, int type) {
        MapNodeView view;
        BuildNodeKey(IdOf(element, type), m_pCurDomain, type, &view.key);
        ParseNodePos(PosOf(element, type), &view.x, &view.y);
        view.element = element;
        view.type = type;
        LockedNodeList<MapNodeView>* list = NodeListOf(type);
        OV_Guard<OV_Mutex> guard(list->lock);
        list->items.push_back(view);
    };
    for (XMLCamera* c = map->GetFirstCamera(); c != nullptr; c = map->GetNextCamera())
        addEnabled(c, IsCameraType(c->type) ? c->type : kNodeCamera, m_tblCameraInfo);
    for (XMLAlarmDev* d = map->GetFirstAlarmDev(); d != nullptr; d = map->GetNextAlarmDev())
        addEnabled(d, kNodeAlarmDev, m_tblAlarmDevInfo);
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
        OV_Guard<OV_Mutex> flash(m_lockFlash);
        for (LockedNodeList<MapNodeView>* list : {&m_lstCameras, &m_lstAlarmDevs, &m_lstDoors, &m_lstAlarmInputs,
                                                  &m_lstAlarmOutputs, &m_lstSpotInputs, &m_lstSpotOutputs}) {
            OV_Guard<OV_Mutex> guard(list->lock);
            for (MapNodeView& view : list->items)
                if (m_setFlash.count(view.key) != 0)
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
        link.blink = MapHasBlinkingNode(link.map) ? 1 : 0;
    {
        OV_Guard<OV_Mutex> guard(m_lstSubMaps.lock);
        m_lstSubMaps.items = std::move(links);
    }
    OV_Guard<OV_Mutex> guard(m_lstDomains.lock);
    for (XMLDomain* d = map->GetFirstDomain(); d != nullptr; d = map->GetNextDomain()) {
        DomainLinkView link;
        ParseNodePos(d->pos, &link.x, &link.y);
        link.domain = d;
        m_lstDomains.items.push_back(link);
    }
    return 0;
}

// --- loading and switching ----------------------------------------------------------------------

int32_t CKorvaneCtrl::LoadXMLFile(const std::string& path)
{
    if (path.empty())
        return -101;
    ResetPopups();
    // What points into the old document goes before it.
    ClearNodeLists(true);
    ClearSelections(true);
    ClearBlinkSet();
    m_History.Clear();
    m_pCurMap = nullptr;
    m_pCurDomain = nullptr;
    m_strDomainFolder.clear();
    m_MapParser.ClearMaps();
    m_MapParser.ClearImages();
    m_ZoomSlider.SetPos(10);
    if (imgPathSet_)
        MakeDirs(m_strImgPath + kLocalDomainFolder);
    if (m_MapParser.LoadFile(path.c_str()) < 0)
        return -102;
    if (m_hWnd != 0)
        GetClientRect(&m_rcView);
    m_ptCenter = POINT{(m_rcView.right - m_rcView.left) / 2, (m_rcView.bottom - m_rcView.top) / 2};
    XMLMapItem* root = m_MapParser.GetFirstMap();
    if (root == nullptr || ShowMap(root, true) != 0)
        return -102;
    m_History.Push(root, nullptr);
    FillNodeList();
    return 0;
}

void CKorvaneCtrl::HidePanel(int32_t ifNot)
{
    ToggleNodeList(ifNot == 1);
}

int CKorvaneCtrl::ShowMap(XMLMapItem* map, bool force)
{
    if (map == nullptr)
        return -1;
    if (!force && map == m_pCurMap)
        return 0;
    XMLMapParser* document = CurrentDocument();
    if (document == nullptr)
        return -3;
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
    m_bmpMap.DeleteObject();
    m_bmpMap.Attach(bitmap.Detach());
    if (m_bmpMap.GetSafeHandle() == 0 || width <= 0 || height <= 0)
        return -4;
    m_nPicHeight = height;
    m_nPicWidth = width;
    const double viewW = m_rcView.right - m_rcView.left;
    const double viewH = m_rcView.bottom - m_rcView.top;
    m_dFitScale = std::min(1.0, std::min(viewH / m_nPicHeight, viewW / m_nPicWidth));
    m_dScaleX = m_dScaleY = m_dFitScale;
    m_ZoomSlider.SetPos(10);
    SetMapState(1);
    ClearSelections(false);
    FillMapNodes(map);
    m_pCurMap = map;
    GiveBreviewPicture(true);
    RepaintView();
    std::string text;
    BuildMapPath(&text);
    Fire(KVE_ONMAPCHANGED, {Variant::Int32(map->id), Variant::String(text)});
    return 0;
}

int CKorvaneCtrl::FetchMapPicture(const std::string& fileName)
{
    if (fileName.empty() || !imgPathSet_)
        return -101;
    const std::string folder = m_pCurDomain != nullptr ? m_strDomainFolder : std::string(kLocalDomainFolder);
    XMLMapParser* document = CurrentDocument();
    std::string base = document != nullptr ? document->imgRoot : "";
    if (!m_strPicServer.empty()) {
        const size_t colon = base.size() > 4 ? base.find(':', 5) : std::string::npos;
        base = "http://" + m_strPicServer + (colon == std::string::npos ? base : base.substr(colon));
    }
    if (base.empty() || base.back() != '/')
        base += '/';
    std::string url;
    std::string local;
    if (MakePictureFetch(base.c_str(), (m_strImgPath + folder).c_str(), fileName.c_str(), &url, &local) != 0)
        return -1;
    MakeDirs(m_strImgPath + folder);
    CPicFileDownload download;
    if (pictureWaitMs_ != 0)
        download.SetWaitTimeout(pictureWaitMs_);
    return download.Download(local.c_str(), url.c_str());
}

bool CKorvaneCtrl::LoadPictureFile(const std::string& path, CBitmap* bitmap, int* width, int* height)
{
    QImage image(QString::fromStdString(path));
    if (image.isNull())
        return false;
    image = image.convertToFormat(QImage::Format_RGB32);
    *width = image.width();
    *height = image.height();
    return bitmap->CreateFromImage(image) != FALSE;
}

int CKorvaneCtrl::ShowPlaceholder(XMLMapItem* map, int state)
{
    if (state != 2 && state != 3)
        return -1;
    m_bmpMap.DeleteObject();
    const QImage placeholder = PlaceholderImage();
    if (!m_bmpMap.CreateFromImage(placeholder))
        return -101;
    m_nPicWidth = placeholder.width();
    m_nPicHeight = placeholder.height();
    const double viewW = m_rcView.right - m_rcView.left;
    const double viewH = m_rcView.bottom - m_rcView.top;
    m_dScaleY = viewH / m_nPicHeight;
    m_dScaleX = viewW / m_nPicWidth;
    m_dFitScale = std::min(m_dScaleX, m_dScaleY);
    ClearSelections(false);
    m_pCurMap = map;
    SetMapState(state);
    FillMapNodes(map);
    GiveBreviewPicture(false);
    RepaintView();
    return 0;
}

void CKorvaneCtrl::SetMapState(int state)
{
    // Disabling ends a running drag and lets the mouse go; the slider repaints.
    m_ZoomSlider.Enable(state == 1 ? TRUE : FALSE);
    m_nMapState = state;
}

void CKorvaneCtrl::RepaintView()
{
    if (m_hWnd != 0)
        Invalidate(FALSE);
    if (m_ZoomSlider.GetSafeHwnd() != 0)
        m_ZoomSlider.Invalidate(FALSE);
}

void CKorvaneCtrl::OnFormerMap()
{
    XMLMapItem* map = nullptr;
    XMLDomain* domain = nullptr;
    if (m_History.Back(&map, &domain) != 0)
        return;
    m_pCurDomain = domain;
    if (domain != nullptr)
        BuildDomainPrefix(domain, &m_strDomainFolder);
    ShowMap(map, true);
}

void CKorvaneCtrl::OnAfterMap()
{
    XMLMapItem* map = nullptr;
    XMLDomain* domain = nullptr;
    if (m_History.Forward(&map, &domain) != 0)
        return;
    m_pCurDomain = domain;
    if (domain != nullptr)
        BuildDomainPrefix(domain, &m_strDomainFolder);
    ShowMap(map, true);
}

void CKorvaneCtrl::OnFirstMap()
{
    XMLMapItem* root = m_MapParser.GetFirstMap();
    if (root == nullptr || (root == m_pCurMap && m_pCurDomain == nullptr))
        return;
    m_pCurDomain = nullptr;
    if (ShowMap(root, true) == 0) {
        m_History.Clear();
        m_History.Push(root, nullptr);
    }
}

BOOL CKorvaneCtrl::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
        case 208:
            OnFormerMap();
            return TRUE;
        case 209:
            OnAfterMap();
            return TRUE;
        case 210:
            OnFirstMap();
            return TRUE;
        default:
            if (OnViewCommand(LOWORD(wParam)))
                return TRUE;
            return CWnd::OnCommand(wParam, lParam);
    }
}

int CKorvaneCtrl::MakeDirs(const std::string& path)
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

bool CKorvaneCtrl::DeleteFolder(const std::string& path)
{
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::string root = m_strImgPath;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    // Only the picture folder the host named, or what lies below it.
    const bool below = folder == root || (folder.size() > root.size() && folder.compare(0, root.size(), root) == 0 &&
                                          folder[root.size()] == '/');
    if (!imgPathSet_ || root.empty() || root == "/" || !below || folder.find("/../") != std::string::npos ||
        (folder.size() >= 3 && folder.compare(folder.size() - 3, 3, "/..") == 0)) {
        QEL_LOG(LOG_WARNING, "map control: %s is not below the picture folder, not deleted", folder.c_str());
        return false;
    }
    return qel::DeletePathRecursively(folder);
}

// --- enabling, information and blinking -----------------------------------------------------------

int16_t CKorvaneCtrl::EnableCameraNode(const std::string& key, int16_t, int16_t refresh)
{
    if (key.empty())
        return -101;
    m_tblCameraInfo.Set(key, NodeInfo{});
    if (refresh != 0) {
        FillMapNodes(m_pCurMap);
        RepaintView();
    }
    return 0;
}

int16_t CKorvaneCtrl::EnableAlarmDevNode(const std::string& key, int16_t, int16_t refresh)
{
    if (key.empty())
        return -101;
    m_tblAlarmDevInfo.Set(key, NodeInfo{});
    if (refresh != 0) {
        FillMapNodes(m_pCurMap);
        RepaintView();
    }
    return 0;
}

int16_t CKorvaneCtrl::EnableEmapNode(int16_t mapId, int16_t commType, int16_t refresh)
{
    auto at = std::find(m_lstEmapIds.begin(), m_lstEmapIds.end(), mapId);
    switch (commType) {
        case -1:
            m_lstEmapIds.clear();
            return 0;
        case 1:
            if (at != m_lstEmapIds.end())
                return -104;
            m_lstEmapIds.push_back(mapId);
            break;
        case 0:
            if (m_lstEmapIds.empty())
                return -102;
            if (at == m_lstEmapIds.end())
                return -103;
            m_lstEmapIds.erase(at);
            break;
        default:
            return -109;
    }
    if (refresh != 0) {
        FillMapNodes(m_pCurMap);
        RepaintView();
    }
    return 0;
}

int16_t CKorvaneCtrl::SetNodeInfo(const std::string& key, const NodeInfo* info)
{
    if (info == nullptr)
        return -101;
    const NodeInfo copy = *info;
    if (m_tblCameraInfo.Update(key, copy) == 0 || m_tblAlarmDevInfo.Update(key, copy) == 0)
        return 0;
    return -1;
}

int16_t CKorvaneCtrl::ClearNodeRight()
{
    ClearBlinkSet();
    m_tblCameraInfo.Clear();
    m_tblAlarmDevInfo.Clear();
    {
        OV_Guard<OV_Mutex> guard(m_lockDomainNames);
        m_mapDomainNames.clear();
    }
    ShowMap(m_pCurMap, true);
    return 0;
}

bool CKorvaneCtrl::IsBlinking(const std::string& key)
{
    OV_Guard<OV_Mutex> guard(m_lockFlash);
    return m_setFlash.count(key) != 0;
}

bool CKorvaneCtrl::MapHasBlinkingNode(XMLMapItem* map)
{
    if (map == nullptr)
        return false;
    std::string key;
    for (XMLCamera* c = map->GetFirstCamera(); c != nullptr; c = map->GetNextCamera())
        if (BuildNodeKey(c->id, m_pCurDomain, kNodeCamera, &key) == 0 && IsBlinking(key))
            return true;
    for (XMLAlarmDev* d = map->GetFirstAlarmDev(); d != nullptr; d = map->GetNextAlarmDev())
        if (BuildNodeKey(d->id, m_pCurDomain, kNodeAlarmDev, &key) == 0 && IsBlinking(key))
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
            if (BuildNodeKey(e->id, m_pCurDomain, type, &key) == 0 && IsBlinking(key))
                return true;
        return false;
    };
    return any(map->GetFirstDoor(), &XMLMapItem::GetNextDoor, kNodeDoor) ||
           any(map->GetFirstAlarmInput(), &XMLMapItem::GetNextAlarmInput, kNodeAlarmInput) ||
           any(map->GetFirstAlarmOutput(), &XMLMapItem::GetNextAlarmOutput, kNodeAlarmOutput) ||
           any(map->GetFirstSpotInput(), &XMLMapItem::GetNextSpotInput, kNodeSpotInput) ||
           any(map->GetFirstSpotOutput(), &XMLMapItem::GetNextSpotOutput, kNodeSpotOutput);
}

MapLinkView* CKorvaneCtrl::FindLinkTowards(XMLMapItem* map)
{
    if (map == nullptr || map == m_pCurMap || m_pCurMap == nullptr)
        return nullptr;
    XMLMapItem* step = map;
    while (step != nullptr && step->parent != m_pCurMap)
        step = step->parent;
    if (step == nullptr)
        return nullptr;
    OV_Guard<OV_Mutex> guard(m_lstSubMaps.lock);
    for (MapLinkView& link : m_lstSubMaps.items)
        if (link.map != nullptr && link.map->id == step->id)
            return &link;
    return nullptr;
}

int CKorvaneCtrl::SetNodeBlinkState(const void* element, XMLMapItem* elementMap, int type, int kind)
{
    if ((kind != 1 && kind != 3) || element == nullptr)
        return -1;
    LockedNodeList<MapNodeView>* list = NodeListOf(type);
    if (list == nullptr)
        return -1;
    if (elementMap == m_pCurMap) {
        OV_Guard<OV_Mutex> guard(list->lock);
        for (MapNodeView& view : list->items) {
            if (view.element == element && view.state != 2) {
                view.state = kind;
                if (kind == 1)
                    InvalidateMark(view.x, view.y);
            }
        }
    }
    OV_Guard<OV_Mutex> guard(m_lstSubMaps.lock);
    if (MapLinkView* link = FindLinkTowards(elementMap)) {
        link->blink = kind == 3 ? 1 : 0;
        if (kind == 1)
            InvalidateMark(link->x, link->y);
    }
    return 0;
}

void CKorvaneCtrl::InvalidateMark(int x, int y)
{
    if (m_hWnd == 0)
        return;
    const int left = static_cast<int>(x * m_dScaleX + m_ptOrigin.x);
    const int top = static_cast<int>(y * m_dScaleY + m_ptOrigin.y);
    // The mark grows with the icons when icon zoom is on.
    int iconSize = 0;
    int markSize = 0;
    GetIconSize(&iconSize, &markSize);
    const RECT mark{left, top, left + markSize, top + markSize};
    InvalidateRect(&mark, TRUE);
}

int32_t CKorvaneCtrl::FlashInMap(int32_t type, const std::string& id)
{
    if (!IsCameraType(type) && type != kNodeAlarmDev)
        return -1;
    NodeInfo info;
    NodeInfoTable& table = type == kNodeAlarmDev ? m_tblAlarmDevInfo : m_tblCameraInfo;
    if (table.Get(id, &info) != 0)
        return -1;
    std::string plain;
    XMLDomain* domain = nullptr;
    if (ResolveNodeKey(id, type != kNodeAlarmDev, &plain, &domain) < 0)
        return -2;
    if (info.lState == 2)
        return -3;
    XMLMapParser* document = DocumentOf(domain);
    XMLMapItem* root = document != nullptr ? document->GetFirstMap() : nullptr;
    if (root == nullptr)
        return -102;
    XMLMapItem* owner = nullptr;
    const void* node = FindNodeInTree(root, type, plain, &owner);
    if (node == nullptr)
        return -102;
    const int listType = type == kNodeAlarmDev ? kNodeAlarmDev : kNodeCamera;
    const int ownType = type == kNodeAlarmDev ? kNodeAlarmDev : static_cast<const XMLCamera*>(node)->type;
    const int blinkType = type != kNodeAlarmDev && info.lType > 0 ? info.lType : ownType;
    SetNodeBlinkState(node, owner, listType, 3);
    {
        OV_Guard<OV_Mutex> guard(m_lockFlash);
        m_setFlash[id] = BlinkEntry{blinkType, listType, node, owner};
    }
    if (m_nFlashTimer == 0 && m_hWnd != 0)
        m_nFlashTimer = SetTimer(kFlashTimerId, kFlashPeriodMs);
    return 0;
}

int32_t CKorvaneCtrl::StopFlashInMap(const std::string& key)
{
    OV_Guard<OV_Mutex> guard(m_lockFlash);
    auto stop = [&](const BlinkEntry& e) { SetNodeBlinkState(e.node, e.map, e.listType, 1); };
    if (!key.empty()) {
        auto it = m_setFlash.find(key);
        if (it == m_setFlash.end())
            return -1;
        stop(it->second);
        m_setFlash.erase(it);
        return 0;
    }
    for (const auto& [k, entry] : m_setFlash)
        stop(entry);
    m_setFlash.clear();
    return 0;
}

void CKorvaneCtrl::OnTimer(UINT_PTR id)
{
    if (id != kFlashTimerId)
        return;
    OV_Guard<OV_Mutex> guard(m_lockFlash);
    if (m_setFlash.empty()) {
        KillTimer(kFlashTimerId);
        m_nFlashTimer = 0;
        return;
    }
    for (const auto& [key, entry] : m_setFlash) {
        if (entry.map == m_pCurMap) {
            LockedNodeList<MapNodeView>* list = NodeListOf(entry.listType);
            OV_Guard<OV_Mutex> nodes(list->lock);
            for (const MapNodeView& view : list->items)
                if (view.element == entry.node)
                    InvalidateMark(view.x, view.y);
        } else if (MapLinkView* link = FindLinkTowards(entry.map)) {
            InvalidateMark(link->x, link->y);
        }
    }
    m_nFlashPhase = m_nFlashPhase == 0 ? 1 : 0;
}

// --- view -----------------------------------------------------------------------------------------

void CKorvaneCtrl::SetImgPath(const std::string& path)
{
    m_strImgPath = path;
    if (m_strImgPath.empty() || m_strImgPath.back() != '/')
        m_strImgPath += '/';
    // An empty put leaves "/": no picture folder of the host's, nothing may be deleted.
    imgPathSet_ = !path.empty() && m_strImgPath != "/";
}

void CKorvaneCtrl::FitToClient()
{
    m_ZoomSlider.SetPos(10);  // repaints the slider
    m_dScaleX = m_dScaleY = m_dFitScale;
}

int32_t CKorvaneCtrl::EnableIconZoom(int32_t automatic)
{
    m_bIconZoom = automatic > 0 ? 1 : 0;
    return 0;
}

int32_t CKorvaneCtrl::SetOcxAttribute(int32_t version, int32_t language, uint32_t colour)
{
    g_languageFlag = language;
    g_skinVersion = version;
    g_windowColour = colour;
    CreatePopups();
    CreateButtonTips();
    return 0;
}

int32_t CKorvaneCtrl::SetDownLoadPicServerIP(const std::string& server)
{
    m_strPicServer = server;
    return 0;
}

void CKorvaneCtrl::OnPaint()
{
    CPaintDC dc(this);
    RECT rc{};
    GetClientRect(&rc);
    OnDraw(&dc, rc);
}
