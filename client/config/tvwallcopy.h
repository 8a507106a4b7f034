// Monitor projects copied onto the data store's temporary TV-wall scheme, with the device data a
// decoder needs for each camera. UI thread.
#pragma once

#include <string>

class CConfigChannel;
class MonitorProject;
class MonitorTask;

class CTvWallCopy {
public:
    explicit CTvWallCopy(const CConfigChannel& channel) : channel_(channel) {}

    // Copies the project under a new numeric name (written to name): every task once, every entry
    // again. 0 when a task device could be resolved, else 1.
    int CopyProject(MonitorProject& source, std::string* name);
    // Fills the device id, channel number and device type of every item of the task (the device
    // address with UseProxy, the department and device names with the OSD on). 0 when an item was
    // resolved, else 1.
    int FillTaskDeviceInfo(MonitorTask& task);

private:
    const CConfigChannel& channel_;
};
