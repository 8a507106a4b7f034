// The map control as the e-map window calls it: made by its ProgID through the program folder's
// registry file, hosted as a child window, and each method called by its dispatch number. Without
// a control every call does nothing and returns its "none" value (-1, or 0 for the void ones).
// The control's events go to the handler given at Create, on the UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mapctrl/nodeinfo.h"
#include "platform/component/component.h"
#include "platform/ui/wintypes.h"

class CKorvanectrl1 : private qel::component::IEventSink {
public:
    using EventHandler =
        std::function<void(qel::component::DISPID event, const std::vector<qel::component::Variant>& args)>;

    CKorvanectrl1() = default;
    ~CKorvanectrl1() override;
    CKorvanectrl1(const CKorvanectrl1&) = delete;
    CKorvanectrl1& operator=(const CKorvanectrl1&) = delete;

    // Makes the control registered in registryFile under the map control's ProgID, with its window
    // (id) under parent. False when it is not registered, can't be made or makes no window.
    bool Create(const std::string& registryFile, HWND parent, const RECT& rect, UINT id, EventHandler events);
    // The same with a control made elsewhere (a stand-in of a test).
    bool Attach(std::unique_ptr<qel::component::IControl> control, HWND parent, const RECT& rect, UINT id,
                EventHandler events);
    void Destroy();
    bool Exists() const { return control_ != nullptr && window_ != 0; }
    HWND GetSafeHwnd() const { return window_; }

    int32_t LoadXMLFile(const std::string& path);                                          // 1
    void HidePanel(int32_t ifNot);                                                         // 2
    int32_t FlashInMap(int32_t type, const std::string& id);                               // 4
    int32_t StopFlashInMap(const std::string& id);                                         // 5
    int16_t EnableCameraNode(const std::string& id, int16_t commType, int16_t refresh);    // 7
    int16_t EnableAlarmDevNode(const std::string& id, int16_t commType, int16_t refresh);  // 9
    void SetImgPath(const std::string& path);                                              // property 10
    void FitToClient();                                                                    // 11
    int16_t ClearMapCtrl();                                                                // 12
    int16_t SetNodeInfo(const std::string& id, const NodeInfo& info);                      // 14
    int16_t RefreshCurrentMap();                                                           // 15
    int32_t LoadDomainXML(const std::string& path, const std::string& domain);             // 16
    int32_t EnableIconZoom(int32_t automatic);                                             // 18
    int32_t GetCameraCountInEmap(int32_t mapId, int32_t param);                            // 19
    int32_t GetCameraListInEmap(int32_t mapId, char* buffer, int32_t size);                // 20
    int32_t SetDownLoadPicServerIP(const std::string& address);                            // 22

private:
    void OnEvent(qel::component::DISPID event, const std::vector<qel::component::Variant>& args) override;
    qel::component::Variant Call(int32_t id, std::vector<qel::component::Variant> args);
    int32_t CallInt(int32_t id, std::vector<qel::component::Variant> args, int32_t none);

    qel::component::ComponentLibrary library_;
    std::unique_ptr<qel::component::IControl> control_;
    HWND window_ = 0;
    EventHandler events_;
};
