// IPtzPanelHost: what the PTZ panel hands its parts (the answers, the commands, the cruise runs,
// the sub-dialogs): the helper with the client's services, the panel's window, and the few things
// the panel decides for all of them (buttons pressed, texts, repaints by control id). The controls
// a part works itself (a list, a button it toggles) it is handed when the panel makes it. Each
// part keeps its own state and reaches the panel only through this and those. UI thread only.
#pragma once

#include <string>

#include "client/ptz/ptzbutton.h"
#include "client/ptz/ptzhelper.h"
#include "logic/core/logicmessage.h"

class CWnd;

class IPtzPanelHost {
public:
    virtual CPtzHelper& Helper() const = 0;
    // The panel's window: its timers, its parent, the parent of the sub-dialogs.
    virtual CWnd& PanelWindow() = 0;
    // Whether the selected window's camera may be steered from the panel.
    virtual bool IsPanelEnabled() const = 0;
    // A skin button's pressed look and its text (translated).
    virtual void SetPressed(UINT id, bool pressed) = 0;
    virtual void SetText(UINT id, const std::string& text) = 0;
    virtual void RepaintButtons() = 0;
    // The preset list refilled from the data store.
    virtual void FillPresetList() = 0;
    // The camera's modes, cruise and lock given up, the panel's buttons with them.
    virtual int ReleaseCameraControl(const std::string& cameraId) = 0;
    // "This camera has been locked by %s,the grade is %d!" with the holder the answer names.
    virtual void NoticeHeldBy(const LOGIC_COMMAND& answer) = 0;
    // The panel between its short and its tall height.
    virtual void ToggleAdvancedSize() = 0;
    virtual int StepPosition() const = 0;

protected:
    ~IPtzPanelHost() = default;
};
