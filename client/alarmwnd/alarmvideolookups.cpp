/*
 * Answers the alarm video window's questions from the data store and hands back copies, so the
 * results stay usable after a rebuild of the device tree. The class methods fetch the store anew
 * on each call and report false, an empty text or null when there is none. Tree nodes are touched
 * only inside the WithDevice callbacks, which copy strings out and set a flag that the code after
 * the lock turns into the result.
 */
#include "client/alarmwnd/alarmvideolookups.h"

#include <cstring>

#include "logic/text/logictext.h"
#include "model/datastore/datacenter.h"
#include "model/datastore/devicecodes.h"
#include "model/documents/monitortask.h"
#include "model/documents/xmlalarmmatrixparser.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddevice.h"

bool LinkedAlarmOutput(CDataCenter& store, const char* outputId, std::string* deviceId, int32_t* number,
                       std::string* title)
{
    char device[32] = {};
    int32_t n = -1;
    // The number indexes the record's fixed table below, so its range is settled before the store
    // is asked: 0 to kDeviceTableSlots - 1 pass, while kDeviceTableSlots itself is refused.
    if (SplitAlarmOutId(outputId, device, sizeof(device), &n) != 0 || n < 0 || n >= kDeviceTableSlots)
        return false;
    // The node is read under the index lock: a rebuild frees the tree it belongs to.
    bool linked = false;
    // Every early return in the callback leaves linked false, and title is written only once all
    // checks have passed, so a refused id leaves the three outputs as the caller had them.
    store.WithDevice(device, [&](const DEVICE_INFO& info) {
        if (info.node == nullptr || info.alarmOutputIds[n][0] == '\0')
            return;
        const RUDAlarmout* output = info.node->GetAlarmout(n);
        if (output == nullptr)
            return;
        if (title != nullptr)
            *title = output->title.c_str();
        linked = true;
    });
    if (!linked)
        return false;
    *deviceId = device;
    *number = n;
    return true;
}

bool AlarmVideoLookups::TalkTarget(const std::string& camera, std::string* deviceId, bool* byChannel,
                                   int* channel) const
{
    CDataCenter* store = Store();
    if (store == nullptr || camera.empty())
        return false;
    // An IP camera is itself the talk's peer, so no channel is looked up and the channel number is
    // -1.
    if (store->IsDeviceIPC(camera.c_str()) == 1) {
        *deviceId = camera;
        *byChannel = false;
        *channel = -1;
        return true;
    }
    // The number is passed on only for an SVR: channel 5 gives byChannel true and 5 there, but
    // false and -1 on another recorder.
    CHANNEL_INFO info{};
    if (store->GetChannelInfo(camera.c_str(), &info) != 0)
        return false;
    *deviceId = info.deviceId;
    *byChannel = store->IsChannelOfSVR(camera.c_str()) == 1;
    *channel = *byChannel ? info.number : -1;
    return true;
}

std::string AlarmVideoLookups::SourceText(const ALARM_VIDEO_INFO& info) const
{
    CDataCenter* store = Store();
    if (store == nullptr)
        return {};
    // The names are read under the index lock (a rebuild frees the tree), translated after it.
    bool known = false;
    // These stay empty unless the callback fills them, and an empty name still keeps its place
    // between the dashes.
    std::string title;
    std::string name;
    std::string type;
    store->WithDevice(info.deviceId, [&](const DEVICE_INFO& device) {
        if (device.node == nullptr)
            return;
        known = true;
        title = device.node->title.c_str();
        // The alarm type decides what info.channel counts: a video channel for 1, 3 and 4, an
        // alarm input for 2.
        switch (info.alarmType) {
            case 1:
            case 3:
            case 4:
                // An IP camera gets no channel name. Titled Gate, with a translation that changes
                // nothing, its motion alarm reads "Gate--motion detect".
                if (device.deviceType != DEVICE_TYPE_IPC)
                    if (const RUDChannel* ch = device.node->GetChannel(info.channel))
                        name = ch->title.c_str();
                type = info.alarmType == 1 ? "video lost" : info.alarmType == 3 ? "motion detect" : "video cover";
                break;
            case 2:
                if (const RUDAlarm* input = device.node->GetAlarm(info.channel))
                    name = input->title.c_str();
                type = "outer alarm";
                break;
            default:
                type = "unknown alarm";
                break;
        }
    });
    // A separate flag is needed because a known device may have an empty title, which must still
    // give a text.
    if (!known)
        return {};
    return title + "-" + name + "-" + services_.translate(type);
}

std::string AlarmVideoLookups::VideoText(const std::string& camera) const
{
    CDataCenter* store = Store();
    if (store == nullptr)
        return {};
    // The record holds whole per-slot tables, so it lives on the heap rather than the stack.
    auto device = std::make_unique<DEVICE_INFO>();
    CHANNEL_INFO channel{};
    char title[512] = {};
    // The id is tried as a device first and as a channel only when that fails; both calls return 0
    // for success.
    if (store->GetDeviceInfo(camera.c_str(), device.get()) == 0) {
        if (store->GetTitle(camera.c_str(), true, title, sizeof(title)) == 0)
            return title;
        return {};
    }
    if (store->GetChannelInfo(camera.c_str(), &channel) == 0) {
        char deviceTitle[512] = {};
        store->GetTitle(channel.deviceId, true, deviceTitle, sizeof(deviceTitle));
        store->GetTitle(camera.c_str(), false, title, sizeof(title));
        return std::string(deviceTitle) + "-" + title;
    }
    return {};
}

std::unique_ptr<MonitorTask> AlarmVideoLookups::MatrixTask(int windowCount, const std::vector<ShownVideo>& windows,
                                                           std::string* decoder, int32_t* mask) const
{
    CDataCenter* store = Store();
    if (store == nullptr)
        return nullptr;
    // Stays null when the callback leaves early, and decoder and mask are then not written.
    std::unique_ptr<MonitorTask> task;
    store->WithAlarmMatrix([&](XMLAlarmMatrixParser& matrix) {
        if (matrix.enable == 0)
            return;
        AlarmMatrixEntry* first = matrix.GetFirstMatrix();
        // Only the first entry counts; if its decoder is not online, no later one is tried.
        if (first == nullptr || store->GetDecoderStatus(first->id.c_str()) != 1)
            return;
        task = std::make_unique<MonitorTask>(0, "", windowCount);
        task->CreateWindows(windowCount);
        // A window keeps its index in the task: with windows 0 and 2 shown and 1 not, items go to
        // 0 and 2, and 1 stays empty instead of the rest moving up.
        for (int i = 0; i < windowCount && i < static_cast<int>(windows.size()); ++i) {
            const ShownVideo& shown = windows[static_cast<size_t>(i)];
            if (!shown.shown)
                continue;
            if (MonitorTaskWindow* window = task->GetWindow(i))
                window->AddItem(shown.cameraId.c_str(), shown.streamType, 10, -1);
        }
        *mask = 0;
        // Bit n stands for channel n, so channels 0 and 2 give 1 + 4 = 5. The shift is unsigned
        // because channel 31 reaches the sign bit.
        for (int32_t n = 0; n < 32; ++n)
            if (first->IsChannelSelected(n) == 1)
                *mask |= static_cast<int32_t>(1u << n);
        *decoder = first->id;
    });
    return task;
}
