// CPtzAnswers: the PTZ panel's answers and notifications: presets and cruises queried, a preset
// set or gone to, control and lock answers, a camera locked by another operator. The panel keeps
// the state; this class holds the code. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "client/ptz/ptzcontroldlg.h"

class CPtzAnswers {
public:
    explicit CPtzAnswers(CPTZControlDlg& owner) : owner_(owner) {}

    int OnLogicResponse(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);
    void OnPresetQueryAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);
    void OnCruiseQueryAnswer(const LOGIC_COMMAND& answer);
    void OnPresetSetAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);
    void OnControlAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);
    void OnLockAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);
    void OnGotoPresetAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);
    int OnCameraLockedNotify(const LOGIC_COMMAND& event);

private:
    CPTZControlDlg& owner_;
};
