// The electronic-map window: a skinned frame hosting the map control (control 1017) through
// CKorvanectrl1. It writes the map document the client fetched into "Images/tempMapXml.xml" of
// the program folder and loads it, keeps device states and alarm inputs visible on the map, makes
// alarms flash, opens live video in the main grid when the operator double-clicks a camera or
// frames several with "Open Video", and loads another domain's map when the control asks for it.
//
// It reaches the main window, the grid and the data store only through the services it is handed.
// UI thread only, except SignalDomainXml (logic thread), which sets the one shared event.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/emap/emaprules.h"
#include "client/emap/korvanectrl1.h"
#include "client/shell/clientcontext.h"
#include "logic/core/logicmessage.h"
#include "platform/ui/controls.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/windowcodes.h"

class CDataCenter;
struct DEVICE_INFO;

inline constexpr UINT IDD_ELECTRIC_MAP = 140;
inline constexpr UINT IDC_EMAP_CONTROL = 1017;
inline constexpr UINT IDC_EMAP_POSITION = 1018;
// The items of the window's pop-up menus.
inline constexpr UINT ID_EMAP_GLOBAL_ALARM = 1;
inline constexpr UINT ID_EMAP_CAMERA_ALARM = 2;
inline constexpr UINT ID_EMAP_MAP_ALARM = 3;
inline constexpr UINT ID_EMAP_OPEN_VIDEO = 4;

// What the window is handed. Every member may be empty (it then does nothing or gives "none").
struct EMapServices {
    std::function<CDataCenter*()> store;
    Translator translate;
    // The program folder (ends with "/") and its registry file of controls; makeControl, when
    // set, makes the map control instead of the registry (a test's stand-in).
    std::string programFolder;
    std::string registryFile;
    std::function<std::unique_ptr<qel::component::IControl>()> makeControl;
    // The address the operator logged in to (picture downloads), "AutoZoomEmap", and the wait for a
    // domain's map in milliseconds ("Get_Domain_Emap_Xml").
    std::function<std::string()> serverAddress;
    std::function<int()> autoZoom;
    std::function<int()> domainWaitMs;
    // Submits a request through the main window.
    std::function<int(LOGIC_COMMAND& command)> sendCommand;
    // "AlarmAlwaysFlash" of the alarm-global document in force.
    std::function<bool()> alarmAlwaysFlash;
    // The main grid: its selected window (-1 none), whether a monitor project runs, a text shown in
    // a window, the opening of a camera (device or channel id) in a window (true when it opened),
    // and the move of the selection to the next free window (the new selected window).
    std::function<int()> selectedWindow;
    std::function<bool()> monitorProjectRunning;
    std::function<void(int window, const std::string& text)> showWindowText;
    std::function<bool(const std::string& id, bool isDevice, int window)> openVideo;
    std::function<int()> selectNextWindow;
    // The global alarm switch.
    std::function<bool()> globalAlarmOn;
    std::function<void(bool on)> setGlobalAlarm;
    // The alarm scheme in use, whose enable document follows the map's arming changes.
    std::function<int()> activeScheme;
};

class CElectricMapDlg : public CPopDlgFrame {
public:
    static void RegisterTemplate();
    CElectricMapDlg(CWnd* parent, EMapServices services);
    ~CElectricMapDlg() override;

    BOOL Create(CWnd* parent);

    // Writes the map document the data store holds and loads it into the control: the control's
    // load result, or a negative value (-1 no document or the file can't be written, -2 no control).
    int LoadMapXml(int clear);
    // The main window's notifications 2 (CMS connection), 5 (device status), 8 (CMS configuration)
    // and 13 (alarm record): -1 when the window does not exist, else 0.
    int OnLogicNotify(const LOGIC_COMMAND& message);
    // Answer 1609 (device status query) of the request.
    void OnDeviceStatusAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);
    // -1 window or control missing, -2 kind 2, -3 unknown device, else 0.
    int UpdateDeviceNodes(const std::string& deviceId, int kind, int state, int refresh);
    void EnableAllNodes(int refresh);
    void StopAllFlash();
    // Logic thread: the domain's map has arrived. -1 when nothing ever waited for one.
    int SignalDomainXml();

    // The control's events.
    void OnCameraSelected(int type, const std::string& id);
    void OnMapChanged(int mapId, const std::string& name);
    void OnCameraDoubleClicked(int type, const std::string& id);
    // The checks before video is opened; a refusal is shown where it belongs.
    bool OpenAllowed(emaprules::OpenFrom from, int window);
    void OnDomainXmlNotFound(const std::string& domainId, int param);
    void OnRButtonDownOnMap(int hit, int type, const std::string& id, int mapId);
    void OnTrackFrame(const std::string& list, int param);

    CKorvanectrl1& MapControl() { return map_; }
    const std::string& PositionText() const { return positionText_; }
    std::string ShownPositionText();
    int PositionCut() const { return positionCut_; }
    const std::string& PendingNodeList() const { return pendingList_; }
    std::string ImagesFolder() const { return services_.programFolder + "Images/"; }

    void CloseFrame() override;

protected:
    BOOL OnInitDialog() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnMouseMove(UINT flags, POINT point) override;
    BOOL PreTranslateMessage(struct MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override { CloseFrame(); }

private:
    // One node's information as the control takes it.
    struct NodeUpdate {
        std::string id;
        bool alarmInput = false;
        NodeInfo info;
    };
    // The devices a site walk reads under the index lock at a time.
    static constexpr size_t kDevicesPerPiece = 256;
    // The device's nodes with the state given.
    std::vector<NodeUpdate> CollectNodes(const std::string& deviceId, int state);
    // Every device's nodes with the device's own state, in device id order, handed to take; the
    // number handed.
    size_t ForEachSiteNode(const std::function<void(const NodeUpdate& node)>& take);
    static void CollectDeviceNodes(const DEVICE_INFO& device, int state, bool anyState, std::vector<NodeUpdate>* out);
    CDataCenter* Store() const { return services_.store ? services_.store() : nullptr; }
    void Warn(const std::string& text);
    void OnControlEvent(qel::component::DISPID event, const std::vector<qel::component::Variant>& args);
    void DeleteImages();
    int WriteTempMapXml();
    int WriteDomainXml(const std::string& domainId, std::string* path);
    void OnOpenNodeList();
    // Opens one camera in window w: true when it opened.
    bool OpenIn(const std::string& id, bool isDevice, int window);
    void FitPositionText();
    void PlaceControls();
    // Arming of alarms on the map (the alarm-enable document in force).
    bool IsArmed(int type, const std::string& id);
    void SetArmed(int type, const std::string& id, bool armed);
    std::vector<std::string> CameraListOf(int mapId);

    EMapServices services_;
    CKorvanectrl1 map_;
    CStatic position_;
    RECT positionRect_{};
    CToolTipCtrl tooltip_;
    bool tooltipActive_ = false;
    std::string positionText_;
    int positionCut_ = 0;
    std::string pendingDomain_;
    std::string pendingList_;
    std::mutex domainLock_;
    std::condition_variable domainSignal_;
    bool domainEventCreated_ = false;  // under domainLock_
    bool domainEvent_ = false;         // under domainLock_
};
