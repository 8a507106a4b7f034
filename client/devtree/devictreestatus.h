// CDevicTreeStatus: what the device tree's items show: the device status, viewing and talk
// pictures and colours, computed for the trees' sink and updated from the logic module's
// notifications and answers. It keeps no state of its own: it reaches the trees, the organisation
// and the favourites page through IDevicTreeHost. UI thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "client/devtree/devictreehost.h"
#include "logic/core/logicmessage.h"

class CDevicTreeStatus {
public:
    explicit CDevicTreeStatus(IDevicTreeHost& host) : host_(host) {}

    // The trees' sink: an item's picture (-1: the tree's own) and its colour (1 when given).
    int ItemImage(IOrganizationView::Node node, CMyTreeCtrl* tree);
    int ItemColor(IOrganizationView::Node node, COLORREF* color);
    // The trees whose items show the viewing state: the organisation and the result tree.
    std::vector<CMyTreeCtrl*> ItemTrees();
    void UpdateDeviceStatus(const std::string& id, int kind, int status);
    void UpdateViewImage(const std::string& id, bool isDevice, bool viewing);
    void UpdateTalkState(const std::string& deviceId, int channel, bool talking, bool notify);
    // Events 4, 5 and 10, and the live, status and talk answers; -1 when the event names a window
    // the grid does not have.
    int HandleNotify(const LOGIC_COMMAND& record);
    void HandleAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);

private:
    int ViewImageFor(IOrganizationView::Node device, bool withViewing) const;
    bool ChannelInWindow(const std::string& id) const;
    void ApplyToItems(const std::string& id, bool device, const std::function<void(CMyTreeCtrl&, HTREEITEM)>& apply);

    IDevicTreeHost& host_;
};
