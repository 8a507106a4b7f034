// Windows by 32-bit handle. A window registers under a new handle when it is created and leaves
// when it is destroyed; handles are never reused while the process runs, so a stale handle finds
// nothing. Each entry carries what the system's windows ask of a handle: the control id, the
// runtime class name ("CWnd", "CEdit", ...), the Win32 class name ("Edit", ...) and, for the
// windows that show video, the video surface.
//
// Threads: the table may be read from any thread (one lock); the CWnd pointer it returns may only
// be used on the UI thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/surface/videosurface.h"
#include "platform/ui/wintypes.h"

class CWnd;

namespace qel::ui {

struct WindowEntry {
    CWnd* wnd = nullptr;
    UINT controlId = 0;
    std::string runtimeClass;
    std::string win32Class;
    std::shared_ptr<::VideoSurface> surface;
};

class HandleTable {
public:
    static HandleTable& Instance();

    HWND Add(CWnd* wnd, UINT controlId, std::string runtimeClass, std::string win32Class);
    void Remove(HWND hwnd);
    // The window of a handle; UI thread only. Null for 0 or a handle that is gone.
    CWnd* Find(HWND hwnd) const;
    bool Get(HWND hwnd, WindowEntry* entry) const;
    void SetWindow(HWND hwnd, CWnd* wnd, std::string runtimeClass);
    void SetSurface(HWND hwnd, std::shared_ptr<::VideoSurface> surface);
    // The surface of a render handle; any thread. Null when the handle has none.
    std::shared_ptr<::VideoSurface> Surface(HWND hwnd) const;
    size_t Count() const;

private:
    mutable std::mutex lock_;
    std::unordered_map<HWND, WindowEntry> entries_;  // guarded by lock_
    HWND last_ = 0;                                  // guarded by lock_
};

}  // namespace qel::ui

// IsWindow: the handle names a live window.
BOOL IsWindow(HWND hwnd);
