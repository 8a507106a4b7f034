// The serial control keyboard steering the device tree panel by digits.
#include <vector>

#include "client/devtree/devictreedlg.h"
#include "ui/toolkit/tabctrl.h"

namespace {

// The items a person sees, top to bottom: the roots and the children of expanded items.
void VisibleItems(const CTreeCtrl& tree, HTREEITEM first, std::vector<HTREEITEM>& out)
{
    for (HTREEITEM item = first; item != nullptr; item = tree.GetNextSiblingItem(item)) {
        out.push_back(item);
        if ((tree.GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0)
            VisibleItems(tree, tree.GetChildItem(item), out);
    }
}

}  // namespace

void CDevicTreeDlg::OpenSelectedAlarmOut()
{
    using Node = IOrganizationView::Node;
    if (view_ == nullptr)
        return;
    const Node node = NodeOf(alarmOutTree_, alarmOutTree_.GetSelectedItem());
    if (node == nullptr || view_->Type(node) != IOrganizationView::kAlarmOut || view_->DeviceOf(node) == nullptr)
        return;
    if (services_.alarmOutControl)
        services_.alarmOutControl(1, view_->Id(view_->DeviceOf(node)), view_->ChannelNumber(node));
}

void CDevicTreeDlg::SteerByKeyboard(int digit)
{
    if (digit == 4 || digit == 6) {
        const int count = tab_ != nullptr && tab_->GetSafeHwnd() != 0 ? tab_->GetItemCount() : 0;
        if (count == 0)
            return;
        tab_->SetCurSel((tab_->GetCurSel() + (digit == 6 ? 1 : count - 1)) % count);
        OnTabChanged();
        return;
    }
    CMyTreeCtrl& tree = resultShown_ ? resultTree_ : currentTab_ == kTabAlarmOut ? alarmOutTree_ : organizationTree_;
    HTREEITEM selected = tree.GetSelectedItem();
    if (digit == 2 || digit == 8) {
        std::vector<HTREEITEM> items;
        VisibleItems(tree, tree.GetRootItem(), items);
        if (items.empty())
            return;
        size_t at = 0;
        while (at < items.size() && items[at] != selected)
            ++at;
        size_t next = 0;
        if (at == items.size())
            next = digit == 8 ? 0 : items.size() - 1;
        else
            next = digit == 8 ? (at + 1) % items.size() : (at + items.size() - 1) % items.size();
        tree.SelectItem(items[next]);
        return;
    }
    if (digit != 5 || selected == nullptr)
        return;
    if (tree.ItemHasChildren(selected)) {
        tree.Expand(selected, TVE_EXPAND);
    } else if (&tree == &alarmOutTree_) {
        OpenSelectedAlarmOut();
    } else if (&tree == &organizationTree_) {
        OpenSelected();
    }
}
