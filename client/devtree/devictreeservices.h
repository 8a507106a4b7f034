// The device tree panel's services: what it and its parts ask of the rest of the client.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "client/devtree/devictreeparts.h"
#include "client/favorites/userfavoritedlg.h"
#include "client/shell/clientcontext.h"

class ClientContext;
class CMonitorHandler;

// What the device tree panel asks of the rest of the client; CDevicTreeDlg::DefaultServices wires
// the main window it is handed, the video grid beside it, the client's configuration and the
// live-video handler (client/app does); tests give their own.
struct DevicTreeServices {
    // The client context the services were made from (null in a test that gives none).
    const ClientContext* context = nullptr;
    // The live-video handler: its window records, and the open of a camera in a window
    // (CMonitorHandler::OpenCamera unless given).
    CMonitorHandler* monitor = nullptr;
    std::function<void(const std::string& id, bool isDevice, const std::string& title, int window, int stream)>
        openCamera;
    // The video-window control's selected window (-1 none) and the last window of the layout.
    std::function<int()> selectedWindow;
    std::function<int()> lastWindow;
    // A text in a video window (colour value 0).
    std::function<void(int window, const std::string& text)> showWindowText;
    // The warning message box.
    std::function<void(const std::string& text, const std::string& caption)> messageBox;
    std::function<void(const std::string& text)> notice;
    std::function<int(const std::string& id, bool isDevice, int window)> chooseStreamType;
    std::function<bool()> projectRunning;
    std::function<bool()> projectEditing;
    std::function<bool()> enableDirectMatrix;
    std::function<bool()> hideEmptyDepartments;
    std::function<bool()> visitorMode;
    std::function<void(const std::string& camera, const std::string& decoder, int channel)> switchToOutput;
    Translator translate;
    // The live state of a channel (3: its live session is open).
    std::function<int(const std::string& channelId)> channelLiveState;
    // Whether a device has a sub stream ("assiststream" 1).
    std::function<bool(const std::string& deviceId)> hasSubStream;
    // The talk handler: its target (device id, empty when no talk runs; channel number, -1 for
    // the whole device), and the operations of the talk command.
    std::function<std::pair<std::string, int>()> talkTarget;
    std::function<bool(const std::string& deviceId, bool byChannel, int channel)> isTalkingWith;
    std::function<void()> stopTalk;
    std::function<void(const std::string& deviceId, int channel, bool byChannel, const std::string& channelId)>
        startTalk;
    // Whether the data store knows a device (its status is not "absent").
    std::function<bool(const std::string& deviceId)> deviceKnown;
    // The client's TV walls (id, name) in list order, and the TV-wall task editor on one.
    std::function<std::vector<std::pair<int, std::string>>()> tvWalls;
    std::function<void(int tvWallId)> openTvWallTask;
    // The TV-wall organisation's departments with the walls that carry right 9025, shown in
    // the organisation tree under the items they pair with by position.
    std::function<std::vector<TvWallTreeDepartment>()> tvWallTree;
    // Decoder outputs: the monitor scheme's project and task names for the matrix-output menu,
    // a monitor project or task put on decoder outputs (request 1615; mask bit n: output n),
    // the cancel of decoder outputs (request 1617), a TV wall's screens that have a decoder
    // (decoder id, 1-based output channel), the matrix control request (1616: decoder id,
    // type, tvIndex, value) and a matrix's status panel.
    std::function<std::pair<std::vector<std::string>, std::vector<std::string>>()> monitorSchemeNames;
    std::function<void(const std::string& project, const std::string& decoderId, int32_t mask)> outputMonitorProject;
    std::function<void(const std::string& task, const std::string& decoderId, int32_t mask)> outputMonitorTask;
    std::function<void(const std::string& id, int32_t mask)> cancelMatrixOutput;
    std::function<std::vector<std::pair<std::string, int>>(int tvWallId)> tvWallScreens;
    std::function<void(const std::string& decoderId, int32_t type, int32_t tvIndex, int32_t value)> sendMatrixControl;
    std::function<void(const std::string& matrixId)> openMatrixStatus;
    // Alarm-output control: 1 open, 2 close (device id, output number).
    std::function<void(int action, const std::string& deviceId, int number)> alarmOutControl;
    // The window of a render handle in the video grid (-1 none).
    std::function<int(int32_t handle)> findWindowByHandle;
    // "Qel_Config.ini" of the program folder.
    std::string configFile;
    // The favourites page of the "Favorite" tab.
    CUserFavoriteDlg::Services favorites;
};

namespace devictree {

// A text in a video window, translated.
inline void ShowText(const DevicTreeServices& services, int window, const std::string& text)
{
    if (services.showWindowText)
        services.showWindowText(window, services.translate(text));
}

}  // namespace devictree
