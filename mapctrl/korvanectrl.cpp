/*
 * Ties a map control's parts together: host calls change the node tables, the e-map set or the
 * module-wide attributes, and a requested refresh refills the shown map's node lists from them and
 * repaints. Window messages go to the part that handles them, and the parts' events come back
 * through Fire to the host's sink. Painting gathers the state of the maps, the blinker and the
 * mouse into one scene for the painter. Node records and blink entries point into the loaded
 * documents, so clearing and destruction empty them before the documents go.
 */
#include "mapctrl/korvanectrl.h"

#include <algorithm>
#include <atomic>

#include "base/log/clogger.h"
#include "mapctrl/bitmapslidermodel.h"
#include "mapctrl/korvaneids.h"
#include "mapctrl/korvanepanel.h"
#include "platform/ui/cdc.h"
#include "platform/win/profile.h"
#include "platform/win/programfolder.h"

namespace {

using qel::component::Variant;

// Module-wide attributes: one set per loaded library, shared by every control.
std::atomic<int32_t> g_languageFlag{0};
std::atomic<int32_t> g_skinVersion{1};
// The low byte is red: 0x50 is 80, 0x90 is 144 and 0xCA is 202.
std::atomic<uint32_t> g_windowColour{0x00CA9050};  // RGB(80, 144, 202)

}  // namespace

// --- construction -------------------------------------------------------------------------------

CKorvaneCtrl::CKorvaneCtrl(qel::component::ComponentModule* module)
    : view_(*this),
      blinker_(*this, nodes_, view_),
      popups_(*this, view_, nodes_, [this] { return maps_.CurrentMap() != nullptr; }),
      maps_(view_, nodes_, blinker_, popups_, m_tblCameraInfo, m_tblAlarmDevInfo,
            [this](int32_t event, std::vector<Variant> args) { Fire(event, std::move(args)); }),
      mouse_(*this, nodes_, view_, maps_,
             [this](int32_t event, std::vector<Variant> args) { Fire(event, std::move(args)); }),
      locator_(*this, nodes_, view_, maps_, blinker_, m_tblCameraInfo, m_tblAlarmDevInfo),
      painter_(view_, nodes_)
{
    if (module != nullptr)
        moduleLock_ = std::make_unique<qel::component::ModuleLock>(*module);
    // The popups are built before maps_, so they get their tree's owner here, once it exists.
    popups_.SetTreeOwner(&maps_);
}

CKorvaneCtrl::~CKorvaneCtrl()
{
    // KillTimer needs the window handle, so it comes before DestroyWindow.
    blinker_.KillTimer();
    // The blink entries and node records point into the documents: they go before them.
    blinker_.Clear();
    nodes_.ClearAll(true);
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
    // The panel is laid out from the client area, which exists only once the base class has
    // created the window. The popups take the attributes set so far, so a control made after
    // SetOcxAttribute starts with its values.
    RECT rc{};
    GetClientRect(&rc);
    popups_.CreatePopups(g_skinVersion.load(), g_windowColour.load(), maps_.OwnRoot());
    view_.CreatePanel(rc);
    painter_.CreateIcons();
    return 0;
}

void CKorvaneCtrl::Fire(int32_t event, std::vector<Variant> args)
{
    // Without a sink the event is dropped.
    if (sink_ != nullptr)
        sink_->OnEvent(event, args);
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
    // A missing or empty entry gives the key itself, so a key written as readable text serves as
    // its own fallback. The buffer holds 255 characters and the terminator.
    return text[0] != '\0' ? std::string(text) : key;
}

// --- the window's messages ------------------------------------------------------------------------

BOOL CKorvaneCtrl::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (id == 300)  // an empty command: nothing to do
        return TRUE;
    // The first part that knows the id ends the search; an id none of them takes goes to the base
    // class.
    if (maps_.OnHistoryCommand(id) || view_.OnPanelCommand(id) || popups_.OnPopupCommand(id))
        return TRUE;
    return CWnd::OnCommand(wParam, lParam);
}

LRESULT CKorvaneCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kSliderMsgFinal && static_cast<UINT>(wParam) == korvanepanel::kSliderId)
        return view_.OnZoomSliderChanged();
    if (message == WM_MBUTTONDOWN) {
        mouse_.OnMButtonDown(static_cast<UINT>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    }
    // The buttons' other messages are the control's too (see the mouse's left button).
    if (message == WM_RBUTTONUP || message == WM_RBUTTONDBLCLK || message == WM_MBUTTONUP ||
        message == WM_MBUTTONDBLCLK)
        return 0;
    return CWnd::WindowProc(message, wParam, lParam);
}

void CKorvaneCtrl::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    RECT rc{0, 0, 0, 0};
    GetClientRect(&rc);
    view_.Layout(rc);
    popups_.PlaceBreview(rc);
}

BOOL CKorvaneCtrl::PreTranslateMessage(MSG* msg)
{
    // The tip window shows itself from the mouse it sees; it only has to exist.
    view_.EnsureHoverTip();
    return CWnd::PreTranslateMessage(msg);
}

void CKorvaneCtrl::OnMouseMove(UINT flags, POINT point)
{
    // The mouse part answers whether the base class is to see the message as well.
    if (mouse_.OnMouseMove(flags, point))
        CWnd::OnMouseMove(flags, point);
}

BOOL CKorvaneCtrl::OnMouseWheel(UINT flags, short delta, POINT point)
{
    if (!mouse_.OnMouseWheel(flags, delta, point))
        return 0;
    return CWnd::OnMouseWheel(flags, delta, point);
}

void CKorvaneCtrl::OnTimer(UINT_PTR id)
{
    if (id == CKorvaneBlinker::kFlashTimerId)
        blinker_.OnTimer(maps_.CurrentMap());
}

void CKorvaneCtrl::OnPaint()
{
    CPaintDC dc(this);
    RECT rc{};
    GetClientRect(&rc);
    // The painter is made with the view and the nodes alone, so what it needs from the maps, the
    // blinker and the mouse travels in the scene.
    CKorvanePainter::Scene scene;
    scene.mapShown = maps_.CurrentMap() != nullptr;
    scene.flashPhase = blinker_.FlashPhase();
    scene.banding = mouse_.Banding();
    scene.bandFrom = mouse_.BandFrom();
    scene.bandTo = mouse_.BandTo();
    scene.mapName = [this](XMLMapItem* map) { return maps_.MapName(map); };
    painter_.OnDraw(&dc, rc, scene);
    if (scene.mapShown)
        popups_.RefreshOverview();
}

// --- enabling, information and the host's attributes ----------------------------------------------

void CKorvaneCtrl::RefreshNodes()
{
    maps_.FillMapNodes(maps_.CurrentMap());
    view_.RepaintView();
}

int16_t CKorvaneCtrl::EnableCameraNode(const std::string& key, int16_t, int16_t refresh)
{
    if (key.empty())
        return -101;
    // The key is entered with a blank NodeInfo; SetNodeInfo fills it in later and refuses keys
    // that were not entered.
    m_tblCameraInfo.Set(key, NodeInfo{});
    if (refresh != 0)
        RefreshNodes();
    return 0;
}

int16_t CKorvaneCtrl::EnableAlarmDevNode(const std::string& key, int16_t, int16_t refresh)
{
    if (key.empty())
        return -101;
    m_tblAlarmDevInfo.Set(key, NodeInfo{});
    if (refresh != 0)
        RefreshNodes();
    return 0;
}

int16_t CKorvaneCtrl::EnableEmapNode(int16_t mapId, int16_t commType, int16_t refresh)
{
    // Looked up before the switch because commands 1 and 0 both depend on it. With the set {3},
    // adding 3 gives -104, removing 4 gives -103, removing 3 gives 0, and removing 3 again gives
    // -102 because the set is then empty.
    auto at = std::find(m_lstEmapIds.begin(), m_lstEmapIds.end(), mapId);
    switch (commType) {
        case -1:
            // Emptying the set returns at once, without the refresh even when one is asked for.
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
    if (refresh != 0)
        RefreshNodes();
    return 0;
}

int16_t CKorvaneCtrl::SetNodeInfo(const std::string& key, const NodeInfo* info)
{
    if (info == nullptr)
        return -101;
    const NodeInfo copy = *info;
    // The alarm devices are tried only when the camera table does not know the key, so a key in
    // both tables changes the camera's information.
    if (m_tblCameraInfo.Update(key, copy) == 0 || m_tblAlarmDevInfo.Update(key, copy) == 0)
        return 0;
    return -1;
}

int16_t CKorvaneCtrl::ClearNodeRight()
{
    // The blink set is emptied before the map is shown again, so the refilled records find no
    // blinking keys.
    blinker_.Clear();
    m_tblCameraInfo.Clear();
    m_tblAlarmDevInfo.Clear();
    locator_.ClearDomainNames();
    maps_.ShowMap(maps_.CurrentMap(), true);
    return 0;
}

int16_t CKorvaneCtrl::RefreshCurrentMap()
{
    maps_.RefreshCurrentMap();
    return 0;
}

int16_t CKorvaneCtrl::ClearMapCtrl()
{
    // Everything that points into the documents goes before them.
    nodes_.ClearAll(false);
    popups_.ResetPopups();
    m_lstEmapIds.clear();
    m_tblAlarmDevInfo.Clear();
    m_tblCameraInfo.Clear();
    locator_.ClearDomainNames();
    blinker_.Clear();
    view_.Clear();
    // The domain links and their selections point into the document: they go with it.
    nodes_.Clear(CMapNodes::kDomains);
    nodes_.ClearSelections(true);
    maps_.Clear();
    view_.RepaintView();
    return 0;
}

int32_t CKorvaneCtrl::EnableIconZoom(int32_t automatic)
{
    view_.SetIconZoom(automatic > 0);
    return 0;
}

int32_t CKorvaneCtrl::SetOcxAttribute(int32_t version, int32_t language, uint32_t colour)
{
    // The language is stored before the button tips are made, because GetUIText reads it to choose
    // the texts file. The popups and tips are remade for this control; other open ones keep
    // theirs.
    g_languageFlag = language;
    g_skinVersion = version;
    g_windowColour = colour;
    popups_.CreatePopups(version, colour, maps_.OwnRoot());
    view_.CreateButtonTips([this](const std::string& key) { return GetUIText(key); });
    return 0;
}

int32_t CKorvaneCtrl::SetDownLoadPicServerIP(const std::string& server)
{
    maps_.SetPictureServer(server);
    return 0;
}
