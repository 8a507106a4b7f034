// What the favourites page and its part with the video grid share: the kinds of favourites and
// their icons, the organisation's devices and channels as the page reads them, and the services
// the page is handed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/shell/clientcontext.h"
#include "model/documents/xmlhistoryparser.h"
#include "platform/ui/wintypes.h"

// Kinds of favourites (favtype); the active icon is the kind's index plus one.
enum FavoriteKind : int32_t { kFavDevice = 4, kFavChannel = 7, kFavChannel2 = 10, kFavChannel3 = 12 };
// Icons: 0 folder, 1 the root, then the kinds' pairs: 14 in all.
inline constexpr int kFavoriteIconCount = 14;
inline constexpr int kFavoriteFolderIcon = 0;
inline constexpr int kFavoriteRootIcon = 1;

// What the page reads of the organisation: copies made at the moment of the look-up.
struct FavoriteChannel {
    std::string id;
    std::string title;
    std::string typeText;  // the camera's type text: "2" and "3" have their own kinds
    int number = 0;
};
struct FavoriteDevice {
    std::string id;
    std::string title;
    std::string typeText;  // "IPC" is one camera; any other device is its channels
    std::vector<FavoriteChannel> channels;
};

// What the favourites page asks of the rest of the client; CUserFavoriteDlg::DefaultServices()
// wires the configuration's document, the main window, the grid, the live-video handler and the
// data store; tests give their own. An empty function does nothing (look-ups find nothing).
struct UserFavoriteServices {
    XMLHistoryParser* document = nullptr;
    Translator translate;
    // A monitor project runs: favourites do not open.
    std::function<bool()> projectRunning;
    // A text in a video window (colour value 0).
    std::function<void(int window, const std::string& text)> showWindowText;
    std::function<void(const std::string& id, bool isDevice, const std::string& name, int window, int stream)>
        openCamera;
    std::function<int(const std::string& id, bool isDevice, int window)> chooseStreamType;
    // The grid: selected window (-1 none), the first and last window of its page, the window
    // under a screen point (-1 none).
    std::function<int()> selectedWindow;
    std::function<int()> firstWindow;
    std::function<int()> lastWindow;
    std::function<int(POINT screenPoint)> windowAtPoint;
    // A busy window's camera (false for an idle window or one outside 0..35).
    std::function<bool(int window, std::string* cameraId, bool* isDevice)> windowCamera;
    // The device of an id (a device id, or a channel's device), and a channel by id.
    std::function<bool(const std::string& id, bool isDevice, FavoriteDevice* out)> deviceOf;
    std::function<bool(const std::string& channelId, FavoriteChannel* out)> channelOf;
    // The device of a channel id (empty when unknown): the cheap look-up the icons need.
    std::function<std::string(const std::string& channelId)> channelDevice;
    // 1 online, 2 unknown; the live state of an id (3: its live session is open).
    std::function<int(const std::string& deviceId)> deviceStatus;
    std::function<int(const std::string& id)> liveState;
};
