// The choice of the stream a live window opens for a device or channel: the settings' stream type,
// or by the window's area when the stream follows the window size; a device without a sub stream
// gets the main stream. The main window installs the provider of a live window's area. UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class CClientConfig;
class CDataCenter;

class CStreamChoice {
public:
    // The client area in pixels (width times height) of a live window's render surface; none when
    // there is no main window, no surface or no area.
    using WindowAreaProvider = std::function<std::optional<int64_t>(int window)>;
    void SetWindowAreaProvider(WindowAreaProvider provider);

    // The stream (1 main, 2 sub) to open for a device (isDevice) or channel id in a live window,
    // looked up in the store (none: 1). A device without a sub stream gets 1; with StreamType 2
    // the main window shows a notice then.
    int Choose(const CClientConfig& settings, CDataCenter* store, const std::string& id, bool isDevice,
               int window) const;

private:
    WindowAreaProvider windowArea_;
};
