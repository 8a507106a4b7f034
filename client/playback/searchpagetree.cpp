/*
 * Stateless helpers over a page's device tree: a node gives its picture, a loaded tree gives a
 * device-id lookup, and a dialog item is placed. The lookup holds tree item handles, so it must be
 * made again after each reload.
 */
#include "client/playback/searchpagetree.h"

namespace searchpage {

int DeviceImage(const IOrganizationView& view, IOrganizationView::Node node)
{
    if (node == nullptr || view.Type(node) != IOrganizationView::kDevice)
        return -1;
    const std::string type = view.TypeText(node);
    const int row = type == "SVR" ? 18 : type == "IPC" ? 2 : 1;
    return TreeImages::Index(row, view.IsOnline(node) ? 1 : 0);
}

void MapDevices(CMyTreeCtrl& tree, const IOrganizationView& view, HTREEITEM item,
                std::map<std::string, HTREEITEM>* devices)
{
    for (; item != nullptr; item = tree.GetNextSiblingItem(item)) {
        auto node = reinterpret_cast<IOrganizationView::Node>(tree.GetItemData(item));
        if (node != nullptr && view.Type(node) == IOrganizationView::kDevice) {
            (*devices)[view.Id(node)] = item;
            continue;
        }
        MapDevices(tree, view, tree.GetChildItem(item), devices);
    }
}

void PlaceItem(CWnd& page, UINT id, const RECT& r, bool show)
{
    if (CWnd* item = page.GetDlgItem(static_cast<int>(id))) {
        item->MoveWindow(r);
        item->ShowWindow(show ? SW_SHOW : SW_HIDE);
    }
}

}  // namespace searchpage
