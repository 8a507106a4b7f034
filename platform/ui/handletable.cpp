/*
 * Keeps the process's one map from window handle to window, names and video surface. Add hands out
 * a new handle, SetWindow and SetSurface change its entry later, and Remove ends it; the lookups
 * report a missing handle by null or false. Every method but Instance takes the same non-recursive
 * lock, so none may call another while holding it.
 */
#include "platform/ui/handletable.h"

namespace qel::ui {

HandleTable& HandleTable::Instance()
{
    static HandleTable table;
    return table;
}

HWND HandleTable::Add(CWnd* wnd, UINT controlId, std::string runtimeClass, std::string win32Class)
{
    std::lock_guard<std::mutex> guard(lock_);
    // Starts above the small numbers that fixed records use as "none" or indexes, and above the
    // render handles and bitmap handles of the player's tables, so no number means two things.
    if (last_ == 0)
        last_ = 0x100000;
    HWND hwnd = ++last_;
    entries_[hwnd] = WindowEntry{wnd, controlId, std::move(runtimeClass), std::move(win32Class), nullptr};
    return hwnd;
}

void HandleTable::Remove(HWND hwnd)
{
    // Declared outside the locked block so that this reference is released after the lock: if it
    // is the last one, the surface's destructor runs without the table locked.
    std::shared_ptr<::VideoSurface> surface;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto it = entries_.find(hwnd);
        if (it == entries_.end())
            return;
        surface = std::move(it->second.surface);
        entries_.erase(it);
    }
}

CWnd* HandleTable::Find(HWND hwnd) const
{
    std::lock_guard<std::mutex> guard(lock_);
    auto it = entries_.find(hwnd);
    return it == entries_.end() ? nullptr : it->second.wnd;
}

// Copies the entry, so the caller's copy, surface reference included, outlives a later Remove.
bool HandleTable::Get(HWND hwnd, WindowEntry* entry) const
{
    std::lock_guard<std::mutex> guard(lock_);
    auto it = entries_.find(hwnd);
    if (it == entries_.end())
        return false;
    *entry = it->second;
    return true;
}

// The control id, Win32 class and surface stay as they were; a handle that is gone is ignored.
void HandleTable::SetWindow(HWND hwnd, CWnd* wnd, std::string runtimeClass)
{
    std::lock_guard<std::mutex> guard(lock_);
    auto it = entries_.find(hwnd);
    if (it != entries_.end()) {
        it->second.wnd = wnd;
        it->second.runtimeClass = std::move(runtimeClass);
    }
}

void HandleTable::SetSurface(HWND hwnd, std::shared_ptr<::VideoSurface> surface)
{
    std::lock_guard<std::mutex> guard(lock_);
    auto it = entries_.find(hwnd);
    if (it != entries_.end())
        it->second.surface = std::move(surface);
}

std::shared_ptr<::VideoSurface> HandleTable::Surface(HWND hwnd) const
{
    std::lock_guard<std::mutex> guard(lock_);
    auto it = entries_.find(hwnd);
    return it == entries_.end() ? nullptr : it->second.surface;
}

size_t HandleTable::Count() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return entries_.size();
}

}  // namespace qel::ui

BOOL IsWindow(HWND hwnd)
{
    // An entry whose window pointer is null also counts as no window.
    return qel::ui::HandleTable::Instance().Find(hwnd) != nullptr;
}
