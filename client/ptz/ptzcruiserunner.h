// CPtzCruiseRunner: the PTZ panel's cruises: the cruise list filled and chosen, a cruise started
// and stepped from preset to preset on its timer, and stopped. The panel keeps the state; this
// class holds the code. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "client/ptz/ptzcontroldlg.h"

class CPtzCruiseRunner {
public:
    explicit CPtzCruiseRunner(CPTZControlDlg& owner) : owner_(owner) {}

    std::vector<std::string> CruiseEntries() const;
    int SelectedCruiseEntry() const;
    int FillCruiseList(const std::string& cameraId);
    void SelectCruiseEntry(int cruiseId);
    void OnStartStopCruise();
    void StartCruise(const std::string& cameraId, int32_t isDeviceId);
    bool StartCruiseById(const std::string& cameraId, int32_t isDeviceId, int cruiseId);
    void RunCruiseStep(const PtzCruisePoint& point, const std::string& cameraId, int timerId, int32_t isDeviceId);
    void StopCruise(const std::string& cameraId);
    void OnCruiseTimer(UINT_PTR id);

private:
    CPTZControlDlg& owner_;
};
