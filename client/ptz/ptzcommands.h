// CPtzCommands: the PTZ panel's control commands: directions, lens, presets, light, wiper, auto
// flip, the lock and its time-outs, the simulated and sit modes, the mouse on the video and the
// box position. The panel keeps the state; this class holds the code. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "client/ptz/ptzcontroldlg.h"

class CPtzCommands {
public:
    explicit CPtzCommands(CPTZControlDlg& owner) : owner_(owner) {}

    void GotoPreset(int preset, const std::string& cameraId, int32_t isDeviceId, int notify);
    void SendPtzCode(int code, int value);
    void SendDirectionControl(int code, int step, int phase, int stop, bool log);
    void SendLensControl(int code, int sense, int phase, int stop, bool log);
    void OnMoveTo();
    void OnLight();
    void OnWiper();
    void OnAutoFlip();
    void OnAdvanced();
    void OnLock();
    void CheckLockTimeouts();
    void SwitchModesOff(int window, WND_VIDEO_INFO* record);
    void OnSimulate();
    void OnSit();
    void OnMousePtzEvent(int window, int direction, int step);
    void WheelZoom(int direction);
    void OnBoxPositionEvent(int window, int x1, int y1, int x2, int y2, int flag);

private:
    CPTZControlDlg& owner_;
};
