// CPtzAnswers: the PTZ panel's answers and notifications: presets and cruises queried, a preset
// set or gone to, control and lock answers, a camera locked by another operator. It keeps which
// camera the panel's preset list belongs to. It is handed the panel's Lock button and the parts it
// drives, and reaches the rest of the panel through IPtzPanelHost. UI thread only.
#pragma once

#include <string>

#include "client/ptz/ptzpanelhost.h"

class CxSkinButton;
class CPtzCommands;
class CPtzCruiseRunner;
class CPtzSubDialogs;

class CPtzAnswers {
public:
    // lockButton: the panel's.
    CPtzAnswers(IPtzPanelHost& host, CPtzSubDialogs& dialogs, CPtzCruiseRunner& cruises, CPtzCommands& commands,
                CxSkinButton& lockButton)
        : host_(host), dialogs_(dialogs), cruises_(cruises), commands_(commands), lockButton_(lockButton)
    {
    }

    // -1 when the panel has no window, else 0.
    int OnLogicResponse(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);
    // Event 1413: the server gave the camera to another user; -1 without window or channel.
    int OnCameraLockedNotify(const LOGIC_COMMAND& event);
    // True when the camera's presets were filled by a successful preset query for it.
    bool PresetsLoadedFor(const std::string& cameraId) const
    {
        return !cameraId.empty() && presetsLoadedFor_ == cameraId;
    }

private:
    void OnPresetQueryAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);
    void OnCruiseQueryAnswer(const LOGIC_COMMAND& answer);
    void OnPresetSetAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);
    void OnControlAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);
    void OnLockAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);
    void OnGotoPresetAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);

    IPtzPanelHost& host_;
    CPtzSubDialogs& dialogs_;
    CPtzCruiseRunner& cruises_;
    CPtzCommands& commands_;
    CxSkinButton& lockButton_;
    // The camera whose presets the last successful preset query filled.
    std::string presetsLoadedFor_;
};
