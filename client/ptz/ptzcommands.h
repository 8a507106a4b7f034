// CPtzCommands: the PTZ panel's control commands: directions, lens, presets, light, wiper, auto
// flip, the lock and its time-outs, the Simulate and Sit modes, the mouse on the video and the
// box position. It keeps the auto-flip state and the lock time-out pass's timer. It is handed the
// panel's preset list and its Simulate and Sit buttons, and reaches the rest of the panel through
// IPtzPanelHost. UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "client/ptz/ptzpanelhost.h"

class CSkinCbx;
class CxSkinButton;
struct WND_VIDEO_INFO;

class CPtzCommands {
public:
    // presetList, simulateButton, sitButton: the panel's.
    CPtzCommands(IPtzPanelHost& host, CSkinCbx& presetList, CxSkinButton& simulateButton, CxSkinButton& sitButton)
        : host_(host), presetList_(presetList), simulateButton_(simulateButton), sitButton_(sitButton)
    {
    }

    // Request 1410 (go to preset) when the advanced right allows it.
    void GotoPreset(int preset, const std::string& cameraId, int32_t isDeviceId, int notify);
    // Request 1407 with a code (and a value unless -1) for the selected window's camera.
    void SendPtzCode(int code, int value);
    void SendDirectionControl(int code, int step, int phase, int stop, bool log);
    void SendLensControl(int code, int sense, int phase, int stop, bool log);
    void OnMoveTo();
    void OnLight();
    void OnWiper();
    void OnAutoFlip();
    void OnAdvanced();
    void OnLock();
    // The lock time-out pass (its timer runs while locks are kept).
    void StartLockTimer();
    void CheckLockTimeouts();
    bool LockTimerRunning() const { return lockTimer_ != 0; }
    // The Simulate and Sit modes of a window switched off.
    void SwitchModesOff(int window, WND_VIDEO_INFO* record);
    void OnSimulate();
    void OnSit();
    void OnMousePtzEvent(int window, int direction, int step);
    // 1 forward, 2 backward.
    void WheelZoom(int direction);
    void OnBoxPositionEvent(int window, int x1, int y1, int x2, int y2, int flag);

private:
    IPtzPanelHost& host_;
    CSkinCbx& presetList_;
    CxSkinButton& simulateButton_;
    CxSkinButton& sitButton_;
    int autoFlip_ = 0;
    UINT_PTR lockTimer_ = 0;
};
