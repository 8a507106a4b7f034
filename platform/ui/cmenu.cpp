/*
 * Keeps the menus in one table from handle to shared item list; a CMenu holds just a handle and
 * looks the list up at each call. Calls on a single item go through Find, by position or by
 * command id. A sub-menu's list is shared by its own handle and the parent's item, so a change
 * made through one shows in the other. An object that created or attached a menu destroys it in
 * its destructor; the wrappers from FromHandle and GetSubMenu do not.
 */
#include "platform/ui/cmenu.h"

#include <mutex>
#include <unordered_map>

#include "platform/ui/gdi.h"
#include "platform/ui/hosts.h"

namespace {

struct MenuTable {
    std::unordered_map<HMENU, std::shared_ptr<MenuData>> menus;
    std::unordered_map<HMENU, std::unique_ptr<CMenu>> temporary;  // FromHandle wrappers
    // The handle given out last; counting starts at 1, which leaves 0 to mean no menu.
    HMENU last = 0;
};

MenuTable& Menus()
{
    static MenuTable table;
    return table;
}

std::shared_ptr<MenuData> DataOf(HMENU menu)
{
    auto it = Menus().menus.find(menu);
    return it == Menus().menus.end() ? nullptr : it->second;
}

// The table is keyed by handle, so the way back is a search by identity of the list; 0 when no
// handle leads to it.
HMENU HandleOf(const std::shared_ptr<MenuData>& data)
{
    for (const auto& [h, d] : Menus().menus)
        if (d == data)
            return h;
    return 0;
}

// MF_BYPOSITION tells how to find an item and is not part of its state, so it is dropped. A
// sub-menu's handle is resolved here, once, so the sub-menu must exist before it is added.
MenuItem MakeItem(UINT flags, UINT_PTR idOrSubMenu, const char* text)
{
    MenuItem item;
    item.flags = flags & ~MF_BYPOSITION;
    if (flags & MF_POPUP)
        item.subMenu = DataOf(static_cast<HMENU>(idOrSubMenu));
    else
        item.id = static_cast<UINT>(idOrSubMenu);
    if (text != nullptr)
        item.text = text;
    return item;
}

}  // namespace

CMenu::~CMenu()
{
    if (owned_)
        DestroyMenu();
}

BOOL CMenu::CreatePopupMenu()
{
    if (m_hMenu != 0)
        return FALSE;
    m_hMenu = ++Menus().last;
    Menus().menus[m_hMenu] = std::make_shared<MenuData>();
    owned_ = true;
    return TRUE;
}

// Only the table's hold on the list ends: a parent menu that has it as a sub-menu still keeps it.
// Pointers got from GetSubMenu on this object are dead afterwards.
BOOL CMenu::DestroyMenu()
{
    if (m_hMenu == 0)
        return FALSE;
    Menus().menus.erase(m_hMenu);
    m_hMenu = 0;
    owned_ = false;
    subMenus_.clear();
    return TRUE;
}

// Takes ownership of an existing menu, so this object's destructor will destroy it unless Detach
// is called first.
BOOL CMenu::Attach(HMENU menu)
{
    if (m_hMenu != 0 || !DataOf(menu))
        return FALSE;
    m_hMenu = menu;
    owned_ = true;
    return TRUE;
}

// The menu stays in the table, and from here the caller has to see to its end.
HMENU CMenu::Detach()
{
    HMENU h = m_hMenu;
    m_hMenu = 0;
    owned_ = false;
    subMenus_.clear();
    return h;
}

// The same handle gives the same wrapper, which the table owns. The list is looked up first, so a
// destroyed handle gives null even when its wrapper is still stored.
CMenu* CMenu::FromHandle(HMENU menu)
{
    if (!DataOf(menu))
        return nullptr;
    auto& slot = Menus().temporary[menu];
    if (!slot) {
        slot = std::make_unique<CMenu>();
        slot->m_hMenu = menu;
    }
    return slot.get();
}

const MenuData* CMenu::Data() const
{
    return DataOf(m_hMenu).get();
}

// The pointers returned lead into the menu's own vector and hold until items are added to or
// removed from that list. By position only this menu's items count; sub-menus are not entered.
MenuItem* CMenu::Find(UINT item, UINT flags, std::vector<MenuItem>** list, size_t* index) const
{
    std::shared_ptr<MenuData> data = DataOf(m_hMenu);
    if (!data)
        return nullptr;
    if (flags & MF_BYPOSITION) {
        if (item >= data->items.size())
            return nullptr;
        if (list)
            *list = &data->items;
        if (index)
            *index = item;
        return &data->items[item];
    }
    // By command: the first item with the id, searching sub-menus too.
    std::vector<MenuData*> pending{data.get()};
    // A list is searched whole before its sub-menus, and the one pushed last is taken next: if
    // sub-menus at 0 and 1 both hold id 5, the item in the one at 1 is found.
    while (!pending.empty()) {
        MenuData* d = pending.back();
        pending.pop_back();
        for (size_t i = 0; i < d->items.size(); ++i) {
            MenuItem& it = d->items[i];
            if (!(it.flags & (MF_POPUP | MF_SEPARATOR)) && it.id == item) {
                if (list)
                    *list = &d->items;
                if (index)
                    *index = i;
                return &it;
            }
            if (it.subMenu)
                pending.push_back(it.subMenu.get());
        }
    }
    return nullptr;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idOrSubMenu, const char* text)
{
    std::shared_ptr<MenuData> data = DataOf(m_hMenu);
    if (!data)
        return FALSE;
    data->items.push_back(MakeItem(flags, idOrSubMenu, text));
    return TRUE;
}

// Replaces the whole item, so a check mark or bitmaps not given again are lost; a null text keeps
// the old one, copied into the new item before the old is overwritten.
BOOL CMenu::ModifyMenu(UINT position, UINT flags, UINT_PTR idOrSubMenu, const char* text)
{
    MenuItem* item = Find(position, flags);
    if (item == nullptr)
        return FALSE;
    *item = MakeItem(flags, idOrSubMenu, text ? text : item->text.c_str());
    subMenus_.clear();
    return TRUE;
}

BOOL CMenu::RemoveMenu(UINT position, UINT flags)
{
    std::vector<MenuItem>* list = nullptr;
    size_t index = 0;
    if (Find(position, flags, &list, &index) == nullptr)
        return FALSE;
    list->erase(list->begin() + static_cast<ptrdiff_t>(index));
    // The wrappers are kept by position, and removal shifts the positions after it.
    subMenus_.clear();
    return TRUE;
}

UINT CMenu::CheckMenuItem(UINT item, UINT flags)
{
    MenuItem* it = Find(item, flags);
    if (it == nullptr)
        return kMenuItemNotFound;
    UINT old = it->flags & MF_CHECKED;
    it->flags = (it->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return old;
}

BOOL CMenu::SetMenuItemBitmaps(UINT item, UINT flags, const CBitmap* unchecked, const CBitmap* checked)
{
    MenuItem* it = Find(item, flags);
    if (it == nullptr)
        return FALSE;
    it->uncheckedBitmap = unchecked != nullptr ? unchecked->m_hObject : 0;
    it->checkedBitmap = checked != nullptr ? checked->m_hObject : 0;
    return TRUE;
}

// Ids in the range without an item are skipped. With 10..12 and check 11, items 10 and 12 lose
// their mark and 11 gets it; a check outside the range clears them all and returns FALSE.
BOOL CMenu::CheckMenuRadioItem(UINT first, UINT last, UINT check, UINT flags)
{
    // By position or by command, the same walk over first..last.
    UINT by = flags & MF_BYPOSITION;
    BOOL found = FALSE;
    for (UINT item = first; item <= last; ++item) {
        MenuItem* it = Find(item, by);
        if (it == nullptr)
            continue;
        UINT mark = item == check ? (MF_CHECKED | MFT_RADIOCHECK) : 0;
        it->flags = (it->flags & ~(MF_CHECKED | MFT_RADIOCHECK)) | mark;
        found = found || item == check;
    }
    return found;
}

// MF_ENABLED is 0, so an item is enabled by passing neither bit: a grayed one goes from 1 to 0 and
// 1 is returned.
UINT CMenu::EnableMenuItem(UINT item, UINT flags)
{
    MenuItem* it = Find(item, flags);
    if (it == nullptr)
        return kMenuItemNotFound;
    UINT old = it->flags & (MF_GRAYED | MF_DISABLED);
    it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return old;
}

UINT CMenu::GetMenuState(UINT item, UINT flags) const
{
    MenuItem* it = Find(item, flags);
    if (it == nullptr)
        return kMenuItemNotFound;
    // A sub-menu's state has its item count above the low byte, so the higher flags are masked off
    // to make room: 3 items give 0x10 | 0x300 = 0x310.
    if (it->flags & MF_POPUP)
        return (it->flags & 0xFF) | static_cast<UINT>(it->subMenu ? it->subMenu->items.size() << 8 : 0);
    return it->flags;
}

int CMenu::GetMenuItemCount() const
{
    std::shared_ptr<MenuData> data = DataOf(m_hMenu);
    return data ? static_cast<int>(data->items.size()) : -1;
}

// 0 means a separator or no such position; an item that opens a sub-menu has no command id and
// gives kMenuItemNotFound.
UINT CMenu::GetMenuItemID(int position) const
{
    MenuItem* it = position >= 0 ? Find(static_cast<UINT>(position), MF_BYPOSITION) : nullptr;
    if (it == nullptr)
        return 0;
    if (it->flags & MF_POPUP)
        return kMenuItemNotFound;
    return (it->flags & MF_SEPARATOR) ? 0 : it->id;
}

int CMenu::GetMenuString(UINT item, std::string& text, UINT flags) const
{
    MenuItem* it = Find(item, flags);
    text = it ? it->text : std::string();
    return static_cast<int>(text.size());
}

// The wrapper belongs to this object and is reused while the position leads to the same handle, so
// the caller must not delete it.
CMenu* CMenu::GetSubMenu(int position)
{
    MenuItem* it = position >= 0 ? Find(static_cast<UINT>(position), MF_BYPOSITION) : nullptr;
    if (it == nullptr || !it->subMenu)
        return nullptr;
    auto& slot = subMenus_[position];
    HMENU h = HandleOf(it->subMenu);
    if (!slot || slot->m_hMenu != h) {
        slot = std::make_unique<CMenu>();
        slot->m_hMenu = h;
    }
    return slot.get();
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT*)
{
    if (Data() == nullptr)
        return FALSE;
    // Sent, not posted, so that the owner can check or gray items before the menu is shown.
    if (owner != nullptr)
        owner->SendMessage(WM_INITMENUPOPUP, m_hMenu, 0);
    UINT chosen = qel::ui::Hosts::Menus().Track(*this, POINT{x, y}, owner);
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(chosen);
    if (chosen != 0 && owner != nullptr)
        owner->PostMessage(WM_COMMAND, MAKEWPARAM(chosen, 0), 0);  // posted, as a chosen command is
    return chosen != 0 ? TRUE : FALSE;
}
