// The serial control keyboard steering the device tree panel by digits.
#include "client/devtree/devictreekeyboard.h"

#include <vector>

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

void CDevicTreeKeyboard::OpenSelectedAlarmOut()
{
    using Node = IOrganizationView::Node;
    if (owner_.view_ == nullptr)
        return;
    const Node node = owner_.NodeOf(owner_.alarmOutTree_, owner_.alarmOutTree_.GetSelectedItem());
    if (node == nullptr || owner_.view_->Type(node) != IOrganizationView::kAlarmOut ||
        owner_.view_->DeviceOf(node) == nullptr)
        return;
    if (owner_.services_.alarmOutControl)
        owner_.services_.alarmOutControl(1, owner_.view_->Id(owner_.view_->DeviceOf(node)),
                                         owner_.view_->ChannelNumber(node));
}

void CDevicTreeKeyboard::SteerByKeyboard(int digit)
{
    if (digit == 4 || digit == 6) {
        const int count = owner_.tab_ != nullptr && owner_.tab_->GetSafeHwnd() != 0 ? owner_.tab_->GetItemCount() : 0;
        if (count == 0)
            return;
        owner_.tab_->SetCurSel((owner_.tab_->GetCurSel() + (digit == 6 ? 1 : count - 1)) % count);
        owner_.OnTabChanged();
        return;
    }
    CMyTreeCtrl& tree = owner_.resultShown_                  ? owner_.resultTree_
                        : owner_.currentTab_ == kTabAlarmOut ? owner_.alarmOutTree_
                                                             : owner_.organizationTree_;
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
    } else if (&tree == &owner_.alarmOutTree_) {
        OpenSelectedAlarmOut();
    } else if (&tree == &owner_.organizationTree_) {
        owner_.OpenSelected();
    }
}
