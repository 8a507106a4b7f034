// What the device tree panel and its parts share: the commands of its menus, its tabs, the trees
// an item is opened from, the rows of the trees' image table, the talk colour, and the questions
// every part asks of a tree item's organisation node.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/ui/wintypes.h"
#include "ui/toolkit/devicetree.h"

// The panel's dialog template and controls.
enum DeviceTreeControl : UINT {
    IDD_DEVICE_TREE = 134,
    IDC_DEVTREE_TAB = 1053,
    IDC_DEVTREE_ORGANIZATION = 1006,
    IDC_DEVTREE_ALARMOUT = 1151,
    IDC_DEVTREE_RESULT = 1586,
    IDC_DEVTREE_SEARCH = 1012,
    IDC_DEVTREE_CLEAR = 1476,
    IDC_DEVTREE_SEARCH_MODE = 1590,
};

// Commands of the panel's menus (its talk item, ID_TREE_START_TALK, is in the client's catalogue: the
// control keyboard sends that id too).
enum DeviceTreeCommand : UINT {
    ID_TREE_SEARCH = 32788,
    ID_TREE_CONFIG = 32789,
    ID_TREE_CANCEL_OUTPUT = 32790,
    ID_TREE_MATRIX_OUTPUT = 32817,
    ID_TREE_MAJOR = 32826,
    ID_TREE_ACCESSORY = 32827,
    ID_TREE_SEARCH_BY_DEVICE = 32835,
    ID_TREE_SEARCH_BY_CHANNEL = 32837,
    ID_TREE_OPEN_TVWALL = 32946,
    ID_TREE_CLEAN_TVWALL = 32947,
    ID_TREE_PROJECT_FIRST = 34000,
    ID_TREE_TASK_FIRST = 34200,
    ID_TREE_TVWALL_FIRST = 34900,
    ID_TREE_MATRIX_STATUS = 35000,
};

// Tab ids.
enum DeviceTreeTab : int { kTabOrganize = 0, kTabAlarmOut = 1, kTabFavorite = 2 };

// Tree kinds an item comes from when it is opened.
enum TreeKind : int { kTreeKindOrganization = 1, kTreeKindResult = 2 };

// A department of the TV-wall organisation as the organisation tree shows it: the walls the
// client may use (id, name) and the sub-departments, each in the organisation's order.
struct TvWallTreeDepartment {
    std::vector<std::pair<int, std::string>> walls;
    std::vector<TvWallTreeDepartment> departments;
};

// One item of a context menu as the panel builds it (shown with TrackPopupMenu).
struct TreeMenuItem {
    UINT command = 0;
    std::string text;
    bool enabled = true;
    bool popup = false;  // "MatrixOutput": a sub-menu of TV walls
    std::vector<TreeMenuItem> children;
};

namespace devictree {

using Node = IOrganizationView::Node;

constexpr COLORREF kTalkColour = 255;  // red
constexpr int kLiveSessionOpen = 3;

// Rows and columns of the tree's image table.
constexpr int kRowDevice = 1, kRowIpc = 2, kRowChannel = 3, kRowDecoder = 6, kRowServer = 18;
// TV walls share the decoders' row.
constexpr int kRowTvWall = 6;

// The organisation node of a tree item (null for none, or a tree without a window).
inline Node NodeOf(CMyTreeCtrl& tree, HTREEITEM item)
{
    if (item == nullptr || tree.GetSafeHwnd() == 0)
        return nullptr;
    return reinterpret_cast<Node>(tree.GetItemData(item));
}

inline bool IsIpc(const IOrganizationView& view, Node node)
{
    return node != nullptr && view.Type(node) == IOrganizationView::kDevice && view.TypeText(node) == "IPC";
}

inline bool IsDeviceOrMatrix(const IOrganizationView& view, Node node)
{
    if (node == nullptr)
        return false;
    const int type = view.Type(node);
    return type == IOrganizationView::kDevice || type == IOrganizationView::kMatrix;
}

// A channel of a device or a matrix (not an output of a decoder).
inline bool ParentIsDeviceOrMatrix(const IOrganizationView& view, Node channel)
{
    return channel != nullptr && IsDeviceOrMatrix(view, view.DeviceOf(channel));
}

}  // namespace devictree
