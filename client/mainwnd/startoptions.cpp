/*
 * Turns the program's command line into start options and later opens the video they ask for.
 * ApplyCommandLine parses the switches, looks up the device and sets the window layout through the
 * targets it is given. OpenCommandLineVideo then works from the returned StartOptions alone, so it
 * has to run after it, once there is a monitor handler.
 */
#include "client/mainwnd/startoptions.h"

#include <QString>

#include "client/shell/uihelpers.h"
#include "client/video/drelmarctrl.h"
#include "client/video/monitorhandler.h"
#include "model/datastore/datacenter.h"
#include "model/datastore/devicecodes.h"

namespace {

constexpr int kMaxWindows = CVideoWindowRecords::kCount;

bool IsOp(const StartOptions& options, const char* op)
{
    return QString::fromStdString(options.op).compare(QString::fromLatin1(op), Qt::CaseInsensitive) == 0;
}

// Opens one camera in a window and fills its record as the live-video handler does when it opens
// a window, so that the window's stream reports are followed and a failed stream is re-opened.
void OpenInWindow(CMonitorHandler& handler, CDrelmarctrl1* control, const std::string& camera, int isDevice, int window)
{
    // The video is requested before the record is reset and filled, so what the fields hold
    // afterwards is what is set here.
    handler.RequestOpenVideo(camera, 1, isDevice, window);
    WND_VIDEO_INFO* record = handler.Record(window);
    if (record != nullptr) {
        record->Reset();
        record->cameraId = camera;
        record->isDeviceId = isDevice;
        record->streamType = 1;
        record->busy = 1;
        record->kind = 1;
        record->playState = 1;
        record->reopen = 1;
    }
    if (control != nullptr)
        control->SetWindowState(window, FALSE);
}

}  // namespace

StartOptions ApplyCommandLine(const std::string& commandLine, const StartOptionTargets& targets)
{
    StartOptions options;
    if (commandLine.empty())
        return options;
    options.present = true;
    options.hide = commandLine.find("-hide") != std::string::npos;
    options.op = GetSwitchValue(commandLine, "-op");
    options.cam = GetSwitchValue(commandLine, "-cam");
    options.devName = GetSwitchValue(commandLine, "-devname");
    options.devId = GetSwitchValue(commandLine, "-devid");
    if (!IsOp(options, "Monitor"))
        return options;
    // A camera takes precedence over a device: with both given, the device switches are parsed but
    // never looked up.
    if (!options.cam.empty()) {
        if (targets.setOneWindow)
            targets.setOneWindow();
        return options;
    }
    if (options.devName.empty() && options.devId.empty())
        return options;
    // Starts as a failure, so a null store ends in the same message as an unknown device. The
    // title is used when given, the id otherwise.
    int found = -1;
    if (targets.store != nullptr) {
        found = !options.devName.empty() ? targets.store->GetDeviceInfoByTitle(options.devName.c_str(), &options.device)
                                         : targets.store->GetDeviceInfo(options.devId.c_str(), &options.device);
    }
    if (found != 0) {
        auto tr = [&](const std::string& text) { return targets.translate(text); };
        if (targets.messageBox)
            targets.messageBox(tr("Not found device!"), tr("System Prompt"));
        return options;
    }
    options.deviceFound = true;
    if (targets.setLayoutForCount)
        targets.setLayoutForCount(options.device.channelCount);
    return options;
}

bool WantsPlayback(const StartOptions& options)
{
    return IsOp(options, "Playback");
}

int OpenCommandLineVideo(const StartOptions& options, CMonitorHandler& handler, CDataCenter* store,
                         CDrelmarctrl1* control)
{
    if (!IsOp(options, "Monitor"))
        return 0;
    if (!options.cam.empty()) {
        // Without a store the camera counts as no IPC device.
        const int isIpc = store != nullptr && store->IsDeviceIPC(options.cam.c_str()) == 1 ? 1 : 0;
        OpenInWindow(handler, control, options.cam, isIpc, 0);
        return 1;
    }
    if (!options.deviceFound)
        return 0;
    const int isDevice = options.device.deviceType == DEVICE_TYPE_IPC ? 1 : 0;
    int window = 0;
    // The index i walks the channel slots while window counts only those opened, so empty slots
    // leave no gap: ids "a", "", "b" open in windows 0 and 1 and the result is 2. The loop also
    // stops at the end of the device table and at the last video window.
    for (int i = 0; i < options.device.channelCount && i < kDeviceTableSlots && window < kMaxWindows; ++i) {
        const char* channel = options.device.channelIds[i];
        if (channel[0] == '\0')
            continue;
        OpenInWindow(handler, control, channel, isDevice, window);
        ++window;
    }
    return window;
}
