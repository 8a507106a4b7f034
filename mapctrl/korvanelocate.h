// CKorvaneLocator: the map control's searches over its documents and what is built on them:
// locating a node (its map shown, the node selected) or a sub-map, the lookup behind an alarm's
// blinking, the node count and key list of a map, and the domain-name table it owns.
//
// Threads: the control's thread only; the domain-name table has its own lock.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "base/ov_api/ov_mutex.h"
#include "mapctrl/korvaneblink.h"
#include "mapctrl/korvanemaps.h"
#include "mapctrl/korvanenodes.h"
#include "mapctrl/korvaneview.h"
#include "mapctrl/nodeinfotable.h"
#include "platform/ui/cwnd.h"

class CKorvaneLocator {
public:
    // window: the control (the repaint of a located node).
    CKorvaneLocator(CWnd& window, CMapNodes& nodes, const CKorvaneView& view, CKorvaneMaps& maps,
                    CKorvaneBlinker& blinker, NodeInfoTable& cameraInfo, NodeInfoTable& alarmDevInfo)
        : window_(window),
          nodes_(nodes),
          view_(view),
          maps_(maps),
          blinker_(blinker),
          cameraInfo_(cameraInfo),
          alarmDevInfo_(alarmDevInfo)
    {
    }
    CKorvaneLocator(const CKorvaneLocator&) = delete;
    CKorvaneLocator& operator=(const CKorvaneLocator&) = delete;

    // The dispatch methods of these names (result codes as the control's).
    int32_t LocateToMap(int32_t type, const std::string& id);
    int16_t LocateSubMap(int16_t mapId);
    int32_t FlashInMap(int32_t type, const std::string& id);
    int32_t InputDomainNameInfo(const std::string& coding, const std::string& name);
    void ClearDomainNames();
    int32_t GetCameraCountInEmap(int32_t mapId);
    int32_t GetCameraListInEmap(int32_t mapId, char* list, int32_t size);

private:
    // The map a camera count or list is asked of: the current map, its parent or child, or one
    // below the current document's root; none.
    XMLMapItem* MapOfCameraList(int32_t mapId);
    // Repaints a node's icon and label at once.
    void InvalidateNode(int x, int y);

    CWnd& window_;
    CMapNodes& nodes_;
    const CKorvaneView& view_;
    CKorvaneMaps& maps_;
    CKorvaneBlinker& blinker_;
    NodeInfoTable& cameraInfo_;
    NodeInfoTable& alarmDevInfo_;
    OV_Mutex m_lockDomainNames;
    std::map<std::string, std::string> m_mapDomainNames;  // guarded by m_lockDomainNames
};
