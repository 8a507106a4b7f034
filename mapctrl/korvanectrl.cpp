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
#include "mapctrl/korvaneblink.h"
#include "mapctrl/korvanedispatch.h"
#include "mapctrl/korvaneids.h"
#include "mapctrl/korvanelocate.h"
#include "mapctrl/korvanemaps.h"
#include "mapctrl/korvanemouse.h"
#include "mapctrl/korvanepaint.h"
#include "mapctrl/korvanepanel.h"
#include "mapctrl/korvanepopups.h"
#include "mapctrl/korvaneview.h"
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
using qel::component::Variant;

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

}  // namespace

// --- construction -------------------------------------------------------------------------------

CKorvaneCtrl::CKorvaneCtrl(qel::component::ComponentModule* module)
    : view_(std::make_unique<CKorvaneView>(*this)),
      mouse_(std::make_unique<CKorvaneMouse>(*this)),
      locator_(std::make_unique<CKorvaneLocator>(*this)),
      painter_(std::make_unique<CKorvanePainter>(*this)),
      popups_(std::make_unique<CKorvanePopups>(*this)),
      blinker_(std::make_unique<CKorvaneBlinker>(*this)),
      maps_(std::make_unique<CKorvaneMaps>(*this))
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
    blinker_->ClearBlinkSet();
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
    popups_->CreatePopups();
    const auto faces = view_->PanelFaces();
    for (size_t k = 0; k < faces.size(); ++k) {
        const korvanepanel::Place& b = korvanepanel::kButtons[k];
        // A button whose face can't be loaded stays without one; creation goes on.
        faces[k].button->Create(b.text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, b.In(rc), this, b.id);
    }
    m_rcThumbnailBtn = korvanepanel::ThumbnailButtonHome(rc);
    // The zoom slider: a transparent static child, vertical, 0..10 at 10.
    m_ZoomSlider.Create("", kSliderStyle, korvanepanel::kSlider.In(rc), this, korvanepanel::kSliderId);
    m_ZoomSlider.ModifyStyleEx(0, kExStyleTransparent);
    view_->SetPanelPictures();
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

int CKorvaneCtrl::Invoke(qel::component::DISPID id, uint16_t kind, const std::vector<Variant>& args, Variant* result)
{
    return qel::korvane::DispatchTable().Invoke(*this, id, kind, args, result);
}

const qel::component::TypeInfo* CKorvaneCtrl::GetTypeInfo() const
{
    return &qel::korvane::TypeInfo();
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

// --- loading and switching ----------------------------------------------------------------------

void CKorvaneCtrl::HidePanel(int32_t ifNot)
{
    ToggleNodeList(ifNot == 1);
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
            if (view_->OnViewCommand(LOWORD(wParam)))
                return TRUE;
            return CWnd::OnCommand(wParam, lParam);
    }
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
    blinker_->ClearBlinkSet();
    m_tblCameraInfo.Clear();
    m_tblAlarmDevInfo.Clear();
    {
        OV_Guard<OV_Mutex> guard(m_lockDomainNames);
        m_mapDomainNames.clear();
    }
    ShowMap(m_pCurMap, true);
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
                    blinker_->InvalidateMark(view.x, view.y);
        } else if (MapLinkView* link = FindLinkTowards(entry.map)) {
            blinker_->InvalidateMark(link->x, link->y);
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
    popups_->CreatePopups();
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

// --- the roles' entry points ------------------------------------------------------------------

BOOL CKorvaneCtrl::PreTranslateMessage(MSG* msg)
{
    return view_->PreTranslateMessage(msg);
}

void CKorvaneCtrl::ShowHoverTip(const std::string& text)
{
    view_->ShowHoverTip(text);
}

void CKorvaneCtrl::EnsureHoverTip()
{
    view_->EnsureHoverTip();
}

void CKorvaneCtrl::CreateButtonTips()
{
    view_->CreateButtonTips();
}

LRESULT CKorvaneCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return view_->WindowProc(message, wParam, lParam);
}

POINT CKorvaneCtrl::NodeListPopupPlace(const RECT& controlOnScreen, int clientWidth, int screenWidth, SIZE popup,
                                       int stepDownTop)
{
    return CKorvaneView::NodeListPopupPlace(controlOnScreen, clientWidth, screenWidth, popup, stepDownTop);
}

void CKorvaneCtrl::OnDeviceTreeButton()
{
    view_->OnDeviceTreeButton();
}

void CKorvaneCtrl::OnThumbnailButton()
{
    view_->OnThumbnailButton();
}

void CKorvaneCtrl::ToggleNodeList(bool show)
{
    view_->ToggleNodeList(show);
}

void CKorvaneCtrl::ToggleBreview(bool show)
{
    view_->ToggleBreview(show);
}

void CKorvaneCtrl::OnSize(UINT type, int cx, int cy)
{
    view_->OnSize(type, cx, cy);
}

void CKorvaneCtrl::OnSliderStepDown()
{
    view_->OnSliderStepDown();
}

void CKorvaneCtrl::OnSliderStepUp()
{
    view_->OnSliderStepUp();
}

int CKorvaneCtrl::OnZoomSliderChanged(WPARAM wParam, LPARAM lParam)
{
    return view_->OnZoomSliderChanged(wParam, lParam);
}

void CKorvaneCtrl::OnMButtonDown(UINT flags, POINT point)
{
    mouse_->OnMButtonDown(flags, point);
}

void CKorvaneCtrl::OnRButtonDown(UINT flags, POINT point)
{
    mouse_->OnRButtonDown(flags, point);
}

void CKorvaneCtrl::OnPanCenter()
{
    mouse_->OnPanCenter();
}

void CKorvaneCtrl::OnPanRight()
{
    mouse_->OnPanRight();
}

void CKorvaneCtrl::OnPanLeft()
{
    mouse_->OnPanLeft();
}

void CKorvaneCtrl::OnPanDown()
{
    mouse_->OnPanDown();
}

void CKorvaneCtrl::OnPanUp()
{
    mouse_->OnPanUp();
}

BOOL CKorvaneCtrl::OnMouseWheel(UINT flags, short delta, POINT point)
{
    return mouse_->OnMouseWheel(flags, delta, point);
}

void CKorvaneCtrl::OnMouseMove(UINT flags, POINT point)
{
    mouse_->OnMouseMove(flags, point);
}

void CKorvaneCtrl::OnLButtonDblClk(UINT flags, POINT point)
{
    mouse_->OnLButtonDblClk(flags, point);
}

void CKorvaneCtrl::OnLButtonUp(UINT flags, POINT point)
{
    mouse_->OnLButtonUp(flags, point);
}

void CKorvaneCtrl::OnLButtonDown(UINT flags, POINT point)
{
    mouse_->OnLButtonDown(flags, point);
}

void CKorvaneCtrl::BuildSelectedNodeList(std::string* text)
{
    mouse_->BuildSelectedNodeList(text);
}

int CKorvaneCtrl::SelectInTrackFrame()
{
    return mouse_->SelectInTrackFrame();
}

void CKorvaneCtrl::ClearSelection()
{
    mouse_->ClearSelection();
}

int32_t CKorvaneCtrl::GetCameraListInEmap(int32_t mapId, char* list, int32_t size)
{
    return locator_->GetCameraListInEmap(mapId, list, size);
}

int32_t CKorvaneCtrl::GetCameraCountInEmap(int32_t mapId, int32_t param)
{
    return locator_->GetCameraCountInEmap(mapId, param);
}

int16_t CKorvaneCtrl::ClearMapCtrl()
{
    return locator_->ClearMapCtrl();
}

int16_t CKorvaneCtrl::RefreshCurrentMap()
{
    return locator_->RefreshCurrentMap();
}

int32_t CKorvaneCtrl::InputDomainNameInfo(const std::string& coding, const std::string& name, int32_t param)
{
    return locator_->InputDomainNameInfo(coding, name, param);
}

int32_t CKorvaneCtrl::LoadDomainXML(const std::string& path, const std::string& domainId)
{
    return locator_->LoadDomainXML(path, domainId);
}

int16_t CKorvaneCtrl::LocateSubMap(int16_t mapId, int16_t param)
{
    return locator_->LocateSubMap(mapId, param);
}

int32_t CKorvaneCtrl::LocateToMap(int32_t type, const std::string& id)
{
    return locator_->LocateToMap(type, id);
}

int CKorvaneCtrl::SplitFirstDomain(const std::string& key, std::string* number, std::string* rest)
{
    return CKorvaneLocator::SplitFirstDomain(key, number, rest);
}

int CKorvaneCtrl::SplitLastDomain(const std::string& key, std::string* number, std::string* rest)
{
    return CKorvaneLocator::SplitLastDomain(key, number, rest);
}

void CKorvaneCtrl::OnDraw(CDC* dc, const RECT& bounds)
{
    painter_->OnDraw(dc, bounds);
}

int CKorvaneCtrl::SetNodeSelected(CKorvaneCtrl::NodeKind kind, size_t index, int selected)
{
    return painter_->SetNodeSelected(kind, index, selected);
}

void CKorvaneCtrl::SetTrackState(int trackMode, int trackDrawn, POINT down, POINT end)
{
    painter_->SetTrackState(trackMode, trackDrawn, down, end);
}

void CKorvaneCtrl::SetZoomState(double scale, int sliderPos, POINT centre)
{
    painter_->SetZoomState(scale, sliderPos, centre);
}

int CKorvaneCtrl::DrawTrackFrame(CDC* dc)
{
    return painter_->DrawTrackFrame(dc);
}

void CKorvaneCtrl::DrawNodeLabel(const std::string& text, int labelOffset, int iconSize, bool selected, POINT origin,
                                 POINT node, CDC* dc)
{
    painter_->DrawNodeLabel(text, labelOffset, iconSize, selected, origin, node, dc);
}

void CKorvaneCtrl::FillViewMargins(const RECT& bounds, CDC* dc)
{
    painter_->FillViewMargins(bounds, dc);
}

void CKorvaneCtrl::ComputeViewOrigin(const RECT& bounds)
{
    painter_->ComputeViewOrigin(bounds);
}

void CKorvaneCtrl::GetIconSize(int* iconSize, int* markSize) const
{
    painter_->GetIconSize(iconSize, markSize);
}

std::vector<std::string> CKorvaneCtrl::LabelLines(const std::string& text, bool selected)
{
    return CKorvanePainter::LabelLines(text, selected);
}

int CKorvaneCtrl::GetIconKey(int type, int direction, std::string* key)
{
    return CKorvanePainter::GetIconKey(type, direction, key);
}

void CKorvaneCtrl::CenterViewOn(int x, int y)
{
    popups_->CenterViewOn(x, y);
}

int CKorvaneCtrl::GetViewGeometry(SIZE* zoomed, POINT* origin, SIZE* client) const
{
    return popups_->GetViewGeometry(zoomed, origin, client);
}

void CKorvaneCtrl::ShowNodeList(bool show)
{
    popups_->ShowNodeList(show);
}

void CKorvaneCtrl::ShowBreview(bool show)
{
    popups_->ShowBreview(show);
}

void CKorvaneCtrl::PlaceBreview(const RECT& client)
{
    popups_->PlaceBreview(client);
}

int32_t CKorvaneCtrl::StopFlashInMap(const std::string& key)
{
    return blinker_->StopFlashInMap(key);
}

int32_t CKorvaneCtrl::FlashInMap(int32_t type, const std::string& id)
{
    return blinker_->FlashInMap(type, id);
}

int CKorvaneCtrl::SetNodeBlinkState(const void* element, XMLMapItem* elementMap, int type, int kind)
{
    return blinker_->SetNodeBlinkState(element, elementMap, type, kind);
}

MapLinkView* CKorvaneCtrl::FindLinkTowards(XMLMapItem* map)
{
    return blinker_->FindLinkTowards(map);
}

bool CKorvaneCtrl::MapHasBlinkingNode(XMLMapItem* map)
{
    return blinker_->MapHasBlinkingNode(map);
}

bool CKorvaneCtrl::IsBlinking(const std::string& key)
{
    return blinker_->IsBlinking(key);
}

bool CKorvaneCtrl::DeleteFolder(const std::string& path)
{
    return maps_->DeleteFolder(path);
}

int CKorvaneCtrl::MakeDirs(const std::string& path)
{
    return CKorvaneMaps::MakeDirs(path);
}

void CKorvaneCtrl::OnFirstMap()
{
    maps_->OnFirstMap();
}

void CKorvaneCtrl::OnAfterMap()
{
    maps_->OnAfterMap();
}

void CKorvaneCtrl::OnFormerMap()
{
    maps_->OnFormerMap();
}

int CKorvaneCtrl::ShowMap(XMLMapItem* map, bool force)
{
    return maps_->ShowMap(map, force);
}

int32_t CKorvaneCtrl::LoadXMLFile(const std::string& path)
{
    return maps_->LoadXMLFile(path);
}

int CKorvaneCtrl::FillMapNodes(XMLMapItem* map)
{
    return maps_->FillMapNodes(map);
}

int CKorvaneCtrl::BuildMapPath(std::string* path)
{
    return maps_->BuildMapPath(path);
}

int CKorvaneCtrl::ParseNodePos(const char* pos, int* x, int* y)
{
    return CKorvaneMaps::ParseNodePos(pos, x, y);
}

int CKorvaneCtrl::BuildNodeKey(const char* elementId, XMLDomain* domain, int type, std::string* key) const
{
    return maps_->BuildNodeKey(elementId, domain, type, key);
}

int CKorvaneCtrl::BuildDomainPrefix(const XMLDomain* domain, std::string* prefix)
{
    return CKorvaneMaps::BuildDomainPrefix(domain, prefix);
}
