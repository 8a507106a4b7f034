// AlarmVideoLookups: what the alarm video window reads of the data store: the peer of a talk with
// a window's camera, the texts of a window's next queued video (its alarm's source and its
// camera), and the shown videos as a monitor task for the alarm-to-matrix decoder. Owned by the
// alarm video window. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/alarmwnd/alarmwndservices.h"
#include "client/shell/alarmvideorecords.h"

class CDataCenter;
class MonitorTask;
class RUDAlarmout;

// The alarm output a link action names, as the alarm windows switch and list it: the id splits into
// a device id and an output number, the data store holds the device, the device has that output and
// the device's record carries it at its number (the output's status flag). Its device id, number and
// (when asked) title are written, read under the store's index lock; false when any of that fails.
bool LinkedAlarmOutput(CDataCenter& store, const char* outputId, std::string* deviceId, int32_t* number,
                       std::string* title = nullptr);

class AlarmVideoLookups {
public:
    explicit AlarmVideoLookups(const AlarmWindowServices& services) : services_(services) {}

    // The device a talk with the camera goes to: the camera itself for an IP camera, else its
    // channel's device (by channel on a recorder of the SVR kind). False for an unknown camera.
    bool TalkTarget(const std::string& camera, std::string* deviceId, bool* byChannel, int* channel) const;
    // "device-input-type" of an alarm (the type translated); empty for an unknown device.
    std::string SourceText(const ALARM_VIDEO_INFO& info) const;
    // The camera's title: a device's, or "device-channel" for a channel; empty when unknown.
    std::string VideoText(const std::string& camera) const;

    // A window's video: whether it shows one, its camera and stream.
    struct ShownVideo {
        bool shown = false;
        std::string cameraId;
        int32_t streamType = 0;
    };
    // The shown videos of the first windowCount windows as a monitor task of that many windows for
    // the first decoder of the alarm-to-matrix settings, with its channel mask; none when that is
    // off or its decoder is not online.
    std::unique_ptr<MonitorTask> MatrixTask(int windowCount, const std::vector<ShownVideo>& windows,
                                            std::string* decoder, int32_t* mask) const;

private:
    CDataCenter* Store() const { return services_.store ? services_.store() : nullptr; }

    const AlarmWindowServices& services_;
};
