// The serial control keyboard steering the device tree panel by digits.
#include "client/devtree/devictreekeyboard.h"

#include <vector>

namespace {

// The items a person sees, top to bottom: the roots and the children of expanded items.
void VisibleItems(const CTreeCtrl& tree, HTREEITEM first, std::vector<HTREEITEM>& out)
{
    for (HTREEITEM item = first; item != nullptr; item = tree.GetNextSiblingItem(item)) {
        out.push_back(item);
        // The children of a collapsed item stay out of the list, so the digits pass over a closed
        // branch as one item.
        if ((tree.GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0)
            VisibleItems(tree, tree.GetChildItem(item), out);
    }
}

}  // namespace

int CDevicTreeKeyboard::NextTab(int current, int count, int digit)
{
    // Adding count - 1 steps one back without going below zero: of 4 tabs, digit 4 on tab 0 gives
    // (0 + 3) % 4 = 3.
    return (current + (digit == 6 ? 1 : count - 1)) % count;
}

bool CDevicTreeKeyboard::Steer(CTreeCtrl& tree, int digit)
{
    HTREEITEM selected = tree.GetSelectedItem();
    if (digit == 2 || digit == 8) {
        std::vector<HTREEITEM> items;
        VisibleItems(tree, tree.GetRootItem(), items);
        if (items.empty())
            return false;
        size_t at = 0;
        while (at < items.size() && items[at] != selected)
            ++at;
        size_t next = 0;
        // A selection missing from the list, such as no selection at all, makes 8 start at the top
        // and 2 at the bottom.
        if (at == items.size())
            next = digit == 8 ? 0 : items.size() - 1;
        else
            next = digit == 8 ? (at + 1) % items.size() : (at + items.size() - 1) % items.size();
        tree.SelectItem(items[next]);
        return false;
    }
    if (digit != 5 || selected == nullptr)
        return false;
    // Only an item without children gets past this point and returns true, which asks the caller
    // to open it.
    if (tree.ItemHasChildren(selected)) {
        tree.Expand(selected, TVE_EXPAND);
        return false;
    }
    return true;
}
