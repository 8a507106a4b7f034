// CPtzCruiseRunner: the PTZ panel's cruises: the cruise list filled and chosen, a cruise started
// and stepped from preset to preset on its timer, and stopped. It keeps the cruises it runs (a
// copy of each camera's document with its run cursor) and their timers. It is handed the panel's
// cruise list and its Start button, and reaches the rest of the panel through IPtzPanelHost. UI
// thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/ptz/ptzpanelhost.h"

class CPtzSubDialogs;
class CSkinCbx;
class CxSkinButton;
class PtzCruise;
class XMLCruiseConfigParser;
struct PtzCruisePoint;

class CPtzCruiseRunner {
public:
    // cruiseList: the panel's cruise list; startButton: its Start / Stop button (both the panel's).
    CPtzCruiseRunner(IPtzPanelHost& host, CPtzSubDialogs& dialogs, CSkinCbx& cruiseList, CxSkinButton& startButton);
    ~CPtzCruiseRunner();

    // The cruise list's entries ("%d  %s") and its selection (-1 none).
    std::vector<std::string> CruiseEntries() const;
    int SelectedCruiseEntry() const;
    // The cruise list refilled from the camera's cruise document; 0.
    int FillCruiseList(const std::string& cameraId);
    // Selects the first entry that begins with the cruise's number (none: no selection).
    void SelectCruiseEntry(int cruiseId);
    void OnStartStopCruise();
    void StartCruise(const std::string& cameraId, int32_t isDeviceId);
    // Starts the cruise of the camera's document at its first point; false when the document or
    // the cruise is missing or has no point.
    bool StartCruiseById(const std::string& cameraId, int32_t isDeviceId, int cruiseId);
    void RunCruiseStep(const PtzCruisePoint& point, const std::string& cameraId, int timerId, int32_t isDeviceId);
    void StopCruise(const std::string& cameraId);
    // The Start button shows the cruise state of the camera when the panel shows it: pressed with
    // "Stop" while the data store runs a cruise of it (that entry chosen), else "Start", whoever
    // started or stopped it (the button, the serial keyboard, a window closing, a lock lost).
    void ShowCruiseState(const std::string& cameraId);
    // Stops every cruise this panel runs.
    void StopAll();
    // A timer of a running cruise: its next point.
    void OnCruiseTimer(UINT_PTR id);
    // The cruise running for a camera (null: none).
    const PtzCruise* RunningCruiseOf(const std::string& cameraId) const;
    // Timer id -> camera id of the cruises this panel runs.
    const std::map<int, std::string>& CruiseTimers() const { return timers_; }

private:
    // A camera's running cruise: the document copy (with the run cursor) and its cruise.
    struct Run {
        std::unique_ptr<XMLCruiseConfigParser> document;
        PtzCruise* cruise = nullptr;
    };

    IPtzPanelHost& host_;
    CPtzSubDialogs& dialogs_;
    CSkinCbx& cruiseList_;
    CxSkinButton& startButton_;
    std::map<int, std::string> timers_;
    int timerCounter_ = 0;
    std::map<std::string, Run> running_;
};
