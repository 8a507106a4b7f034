// What the PTZ panel hands its sub-dialogs (cruise list and editor, preset points, the AUX
// dialogs, the camera menu): the logic module, the selected window and its record, the data
// store, and the panel's own operations and lists. The panel fills it; tests fill it with fakes.
// An empty function is a service that is not there: the dialog then does nothing for it.
// UI thread only, except CCruiseSetDlg::OnSaveAnswer (the logic thread).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/shell/clientcontext.h"
#include "logic/core/logicmessage.h"

class CDataCenter;
struct WND_VIDEO_INFO;

struct PtzDialogServices {
    // Submits a command to the logic module; a request gets its sequence number in command.seq.
    std::function<int(LOGIC_COMMAND& command)> send;
    // The video-window control's selected window, -1 when none.
    std::function<int()> selectedWindow;
    // The live record of a window; none outside 0..35.
    std::function<WND_VIDEO_INFO*(int window)> windowRecord;
    // The data store of the current logic module (cruise documents, presets, running cruises).
    std::function<CDataCenter*()> dataStore;
    // Whether the user may move the camera (right 9004 and a PTZ camera).
    std::function<bool(const std::string& cameraId, int isDeviceId)> canControlPtz;
    // The panel's sender of a PTZ operation code with a value (-1: none) for the selected window.
    std::function<int(int code, int value)> sendPtzCode;
    // The panel's cruise combo box: refilled for a camera, and the first item beginning with
    // "%d  " of a cruise id selected.
    std::function<void(const std::string& cameraId)> fillCruiseList;
    std::function<void(int cruiseId)> selectCruise;
    // The panel's preset combo box items ("%d  %s": number, two blanks, name).
    std::function<std::vector<std::string>()> presetItems;
    // True when the panel's preset list is this camera's, loaded by a successful preset query.
    std::function<bool(const std::string& cameraId)> presetsLoadedFor;
    // A [TimeOutSet] value in milliseconds ("Delete_Cruise_Set", "Add_Cruise").
    std::function<int(const std::string& key)> timeOut;
    // The language of the dialogs' texts and prompts.
    Translator translate;
    // The interface set's folder ("PtzDialog_config.ini" and the images it names): the program
    // folder and "Interface\<set>"; empty: the dialogs keep their plain look.
    std::string skinFolder;
};

// The selected window's record (none when no window 0..35 is selected or it has no record);
// *window gets the index when given.
WND_VIDEO_INFO* SelectedWindowRecord(const PtzDialogServices& services, int* window = nullptr);
// The data store's running-cruise map: the id of the cruise running for the camera, 0 none.
int32_t RunningCruiseOf(const PtzDialogServices& services, const std::string& cameraId);
