// Menus: a menu is a list of items (command id, text, state, sub-menu) under a 32-bit handle; a
// pop-up is shown through the menu host (hosts.h), so tests can answer it. UI thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/cwnd.h"

class CBitmap;

inline constexpr UINT MF_STRING = 0x0;
inline constexpr UINT MF_ENABLED = 0x0;
inline constexpr UINT MF_UNCHECKED = 0x0;
inline constexpr UINT MF_BYCOMMAND = 0x0;
inline constexpr UINT MF_GRAYED = 0x1;
inline constexpr UINT MF_DISABLED = 0x2;
inline constexpr UINT MF_CHECKED = 0x8;
inline constexpr UINT MF_POPUP = 0x10;
inline constexpr UINT MF_BYPOSITION = 0x400;
inline constexpr UINT MF_SEPARATOR = 0x800;
inline constexpr UINT MFT_RADIOCHECK = 0x200;
inline constexpr UINT TPM_LEFTALIGN = 0x0;
inline constexpr UINT TPM_RIGHTBUTTON = 0x2;
inline constexpr UINT TPM_NONOTIFY = 0x80;
inline constexpr UINT TPM_RETURNCMD = 0x100;
constexpr UINT kMenuItemNotFound = 0xFFFFFFFF;

struct MenuData;

struct MenuItem {
    UINT flags = MF_STRING;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MFT_RADIOCHECK, MF_POPUP, MF_SEPARATOR
    UINT id = 0;
    std::string text;
    std::shared_ptr<MenuData> subMenu;
    // The pictures shown beside the text while the item is unchecked and checked (0: none). The
    // menu keeps the handles only: their owner keeps the bitmaps while the menu lives.
    HBITMAP uncheckedBitmap = 0;
    HBITMAP checkedBitmap = 0;
};

struct MenuData {
    std::vector<MenuItem> items;
};

class CMenu {
public:
    CMenu() = default;
    ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    BOOL CreatePopupMenu();
    BOOL CreateMenu() { return CreatePopupMenu(); }
    BOOL DestroyMenu();
    BOOL Attach(HMENU menu);
    HMENU Detach();
    HMENU GetSafeHmenu() const { return m_hMenu; }
    static CMenu* FromHandle(HMENU menu);

    // For MF_POPUP, idOrSubMenu is the sub-menu's handle.
    BOOL AppendMenu(UINT flags, UINT_PTR idOrSubMenu = 0, const char* text = nullptr);
    BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR idOrSubMenu = 0, const char* text = nullptr);
    BOOL RemoveMenu(UINT position, UINT flags);
    // The previous check state (MF_CHECKED or MF_UNCHECKED), kMenuItemNotFound when there is no item.
    UINT CheckMenuItem(UINT item, UINT flags);
    BOOL CheckMenuRadioItem(UINT first, UINT last, UINT check, UINT flags);
    UINT EnableMenuItem(UINT item, UINT flags);
    // The item's pictures for its unchecked and checked state (either may be null); FALSE when
    // there is no item.
    BOOL SetMenuItemBitmaps(UINT item, UINT flags, const CBitmap* unchecked, const CBitmap* checked);
    UINT GetMenuState(UINT item, UINT flags) const;
    int GetMenuItemCount() const;
    UINT GetMenuItemID(int position) const;
    int GetMenuString(UINT item, std::string& text, UINT flags) const;
    CMenu* GetSubMenu(int position);

    // Shows the pop-up at a screen point for owner (WM_INITMENUPOPUP is sent to it first). With
    // TPM_RETURNCMD returns the chosen command id (0: none); otherwise sends owner WM_COMMAND with
    // it and returns TRUE when one was chosen.
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect = nullptr);

    const MenuData* Data() const;

    HMENU m_hMenu = 0;

private:
    MenuItem* Find(UINT item, UINT flags, std::vector<MenuItem>** list = nullptr, size_t* index = nullptr) const;
    bool owned_ = false;
    std::map<int, std::unique_ptr<CMenu>> subMenus_;
};
