// CDevicTreeStatus: what the device tree's items show: the device status, viewing and talk
// pictures and colours, updated from the logic module's notifications and answers. The panel
// keeps the state; this class holds the code. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "client/devtree/devictreedlg.h"

class CDevicTreeStatus {
public:
    explicit CDevicTreeStatus(CDevicTreeDlg& owner) : owner_(owner) {}

    int ViewImageFor(IOrganizationView::Node device, bool withViewing) const;
    bool ChannelInWindow(const std::string& id) const;
    int ItemImage(IOrganizationView::Node node, CMyTreeCtrl* tree, int);
    int ItemColor(IOrganizationView::Node node, COLORREF* color, CMyTreeCtrl*, int);
    std::vector<CMyTreeCtrl*> ItemTrees();
    void ApplyToItems(const std::string& id, bool device, const std::function<void(CMyTreeCtrl&, HTREEITEM)>& apply);
    void UpdateDeviceStatus(const std::string& id, int kind, int status);
    void UpdateViewImage(const std::string& id, bool isDevice, bool viewing);
    void UpdateTalkState(const std::string& deviceId, int channel, bool talking, bool notify);
    int HandleNotify(const LOGIC_COMMAND& record);
    int HandleAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);

private:
    CDevicTreeDlg& owner_;
};
