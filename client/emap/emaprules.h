// The e-map window's decisions about opening video, without its windows: the checks before a
// camera (double-clicked) or a framed list of cameras is opened, with where each refusal shows, and
// which ids of a framed list are opened (each as a device or a channel). Texts are untranslated;
// the window translates them. Plain data, any thread.
#pragma once

#include <string>
#include <vector>

namespace emaprules {

// A device state as the data store gives it: 0 the device's DMS reports it offline, 2 the store
// holds no state of it. Either is offline.
bool IsOffline(int state);

// Where the opening starts: a camera double-clicked on the map, or "Open Video" on a framed list.
// The two check in opposite orders.
enum class OpenFrom { DoubleClick, FramedList };
struct OpenCheck {
    std::string refusal;    // empty: open
    bool inWindow = false;  // the refusal is written in the selected window, else a message box
};
OpenCheck CheckOpen(OpenFrom from, int selectedWindow, bool projectRunning);

// The ids of a "#"-terminated list; a trailing id without its "#" is not used.
std::vector<std::string> SplitList(const std::string& list);

// An id of a framed list as the data store knows it.
struct ListedCamera {
    std::string id;
    bool ipc = false;    // an IP camera device
    bool known = false;  // for a channel: the store has it
    int deviceState = 0;
};
struct OpenTarget {
    std::string id;
    bool isDevice = false;
    bool operator==(const OpenTarget&) const = default;
};
// The cameras opened, in list order: IP cameras and known channels whose device is not offline.
std::vector<OpenTarget> FramedTargets(const std::vector<ListedCamera>& cameras);

}  // namespace emaprules
