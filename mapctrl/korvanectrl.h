// The map control: a window that shows one map of a map document (its picture with the nodes
// placed on it), with the navigation panel, the node information its host hands over, blinking
// alarm marks and the back and forward history. Its host makes it by class id through the
// registry file (korvaneids.h has the numbers), calls it through Invoke and hears its events
// through a sink.
//
// The control owns what its host hands it (the node information tables, the e-map set, the
// module-wide attributes) and its parts, each with the state it changes: the view (picture, zoom,
// panel), the shown map's nodes, the blinking, the popups, the documents and history (maps), the
// mouse, the searches (locator) and the painting. It routes its window's messages and the dispatch
// methods to them.
//
// Threads: the host's UI thread only; the picture download blocks it for its whole run. Every
// node list, information table, the blink set and the history has its own re-entrant lock, so an
// event handler may call back into the control; the order is blink set before a node list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mapctrl/korvaneblink.h"
#include "mapctrl/korvanelocate.h"
#include "mapctrl/korvanemaps.h"
#include "mapctrl/korvanemouse.h"
#include "mapctrl/korvanenodes.h"
#include "mapctrl/korvanepaint.h"
#include "mapctrl/korvanepopups.h"
#include "mapctrl/korvaneview.h"
#include "mapctrl/nodeinfo.h"
#include "mapctrl/nodeinfotable.h"
#include "platform/component/component.h"
#include "platform/ui/cwnd.h"

class CKorvaneCtrl : public CWnd, public qel::component::IControl {
public:
    // module: counted while the control lives (null: not counted).
    explicit CKorvaneCtrl(qel::component::ComponentModule* module = nullptr);
    ~CKorvaneCtrl() override;

    // IControl (Invoke and GetTypeInfo answer from the dispatch table, korvanedispatch.cpp).
    int Invoke(qel::component::DISPID id, uint16_t kind, const std::vector<qel::component::Variant>& args,
               qel::component::Variant* result) override;
    void Advise(qel::component::IEventSink* sink) override { sink_ = sink; }
    HWND CreateControlWindow(HWND parent, const RECT& rect, UINT id) override;
    const qel::component::TypeInfo* GetTypeInfo() const override;

    // The dispatch methods and the property.
    int32_t LoadXMLFile(const std::string& path) { return maps_.LoadXMLFile(path); }
    void HidePanel(int32_t ifNot) { popups_.ToggleNodeList(ifNot == 1); }
    int32_t LocateToMap(int32_t type, const std::string& id) { return locator_.LocateToMap(type, id); }
    int32_t FlashInMap(int32_t type, const std::string& id) { return locator_.FlashInMap(type, id); }
    int32_t StopFlashInMap(const std::string& key) { return blinker_.Stop(key, maps_.CurrentMap()); }
    int16_t LocateSubMap(int16_t mapId, int16_t) { return locator_.LocateSubMap(mapId); }
    int16_t EnableCameraNode(const std::string& key, int16_t commType, int16_t refresh);
    int16_t EnableEmapNode(int16_t mapId, int16_t commType, int16_t refresh);
    int16_t EnableAlarmDevNode(const std::string& key, int16_t commType, int16_t refresh);
    std::string GetImgPath() const { return maps_.PictureFolder(); }
    void SetImgPath(const std::string& path) { maps_.SetPictureFolder(path); }
    void FitToClient() { view_.FitToClient(); }
    int16_t ClearMapCtrl();
    int16_t ClearNodeRight();
    int16_t SetNodeInfo(const std::string& key, const NodeInfo* info);
    int16_t RefreshCurrentMap();
    int32_t LoadDomainXML(const std::string& path, const std::string& domainId)
    {
        return maps_.LoadDomainXML(path, domainId);
    }
    int32_t InputDomainNameInfo(const std::string& coding, const std::string& name, int32_t)
    {
        return locator_.InputDomainNameInfo(coding, name);
    }
    int32_t EnableIconZoom(int32_t automatic);
    int32_t GetCameraCountInEmap(int32_t mapId, int32_t) { return locator_.GetCameraCountInEmap(mapId); }
    int32_t GetCameraListInEmap(int32_t mapId, char* list, int32_t size)
    {
        return locator_.GetCameraListInEmap(mapId, list, size);
    }
    int32_t SetOcxAttribute(int32_t version, int32_t language, uint32_t colour);
    int32_t SetDownLoadPicServerIP(const std::string& server);

    // The texts file of the host program's folder ("ocx/English.ini" or "ocx/Chinese.ini").
    std::string GetUIText(const std::string& key) const;
    // Module-wide attributes (SetOcxAttribute), shared by every control of the library.
    static int32_t SkinVersion();
    static uint32_t WindowColour();

    // The control's parts (tests, the review host).
    CKorvaneMaps& Maps() { return maps_; }
    CKorvaneView& View() { return view_; }
    CKorvaneMouse& Mouse() { return mouse_; }
    CKorvanePopups& Popups() { return popups_; }
    CKorvaneBlinker& Blinker() { return blinker_; }
    CMapNodes& Nodes() { return nodes_; }

    // What the control shows (tests, the review host).
    XMLMapItem* CurrentMap() const { return maps_.CurrentMap(); }
    XMLDomain* CurrentDomain() const { return maps_.CurrentDomain(); }
    int MapState() const { return view_.MapState(); }
    std::vector<MapNodeView> NodesOf(CMapNodes::Kind kind) { return nodes_.Nodes(kind); }

protected:
    int OnCreate(void* createStruct) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnTimer(UINT_PTR id) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnLButtonDown(UINT flags, POINT point) override { mouse_.OnLButtonDown(flags, point); }
    void OnLButtonUp(UINT flags, POINT point) override { mouse_.OnLButtonUp(flags, point); }
    void OnLButtonDblClk(UINT flags, POINT point) override { mouse_.OnLButtonDblClk(flags, point); }
    void OnMouseMove(UINT flags, POINT point) override;
    BOOL OnMouseWheel(UINT flags, short delta, POINT point) override;
    void OnRButtonDown(UINT flags, POINT point) override { mouse_.OnRButtonDown(flags, point); }

private:
    void Fire(int32_t event, std::vector<qel::component::Variant> args);
    // The shown map's node lists rebuilt from the tables and repainted (a refresh the host asked for).
    void RefreshNodes();

    qel::component::IEventSink* sink_ = nullptr;
    std::unique_ptr<qel::component::ModuleLock> moduleLock_;
    // What the host handed over: the enabled cameras and alarm devices and the e-map set.
    NodeInfoTable m_tblCameraInfo;
    NodeInfoTable m_tblAlarmDevInfo;
    std::vector<int16_t> m_lstEmapIds;
    // The parts, each made with what it works on (in this order).
    CMapNodes nodes_;
    CKorvaneView view_;
    CKorvaneBlinker blinker_;
    CKorvanePopups popups_;
    CKorvaneMaps maps_;
    CKorvaneMouse mouse_;
    CKorvaneLocator locator_;
    CKorvanePainter painter_;
};
