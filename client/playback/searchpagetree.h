// What the playback window's search pages (record, alarm, local record and tag search) share of
// their device trees and their items: one home instead of a copy in each page. UI thread only.
#pragma once

#include <map>
#include <string>

#include "platform/ui/cwnd.h"
#include "ui/toolkit/devicetree.h"

namespace searchpage {

// A device's picture in a search tree: SVR row 18, IPC row 2, others row 1, lit when online;
// -1 (the shared table's choice) for any other node.
int DeviceImage(const IOrganizationView& view, IOrganizationView::Node node);

// Maps each device id below item (item and its siblings, down through departments) to its tree
// item; a device's own children (channels, alarm inputs) are not walked.
void MapDevices(CMyTreeCtrl& tree, const IOrganizationView& view, HTREEITEM item,
                std::map<std::string, HTREEITEM>* devices);

// Moves the page's item id to r and shows or hides it; nothing when the page lacks it.
void PlaceItem(CWnd& page, UINT id, const RECT& r, bool show);

}  // namespace searchpage
