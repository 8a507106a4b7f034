/*
 * Gates PTZ actions by the user's rights, turns them into commands for the logic module, writes
 * the operation log, and clears a camera's PTZ state when its video goes away. A request is filled
 * by Request, passes through Send and leaves by the main window's SendCommand. Rights, titles,
 * locks and running cruises are looked up in the data store at the moment of use. The services and
 * the panel must therefore be set before the methods can do their work. Titles and log texts are
 * cut to fixed sizes on the way.
 */
#include "client/ptz/ptzhelper.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "client/ptz/cruiserules.h"
#include "client/shell/mainwindowservices.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/ptzrecords.h"
#include "model/datastore/datacenter.h"

namespace {

// Hands out the holder itself by reference, so that GetInstance can fill it and DeleteInstance can
// empty it. The static inside is built on the first call, which avoids any dependence on
// initialization order between source files.
std::unique_ptr<CPtzHelper>& PtzHelperInstance()
{
    static std::unique_ptr<CPtzHelper> instance;
    return instance;
}

// The most bytes a command's text holds; longer ids and texts are cut at a character's end.
constexpr size_t kPtzTextMost = 255;

// The format is known only at run time, so the compiler cannot check it against the arguments. A
// result longer than 1023 bytes is cut by snprintf, which still ends it with a null. Without
// withNumber, n is ignored.
std::string Format(const std::string& format, const std::string& a, const std::string& b, int n, bool withNumber)
{
    // The translated format keeps the order of its conversions: %s, %s and, with a number, %d.
    char buffer[1024];
    if (withNumber)
        std::snprintf(buffer, sizeof buffer, format.c_str(), a.c_str(), b.c_str(), n);
    else
        std::snprintf(buffer, sizeof buffer, format.c_str(), a.c_str(), b.c_str());
    return buffer;
}

}  // namespace

CPtzHelper* CPtzHelper::GetInstance()
{
    // A call after DeleteInstance makes a new helper, which starts with empty services and no
    // panel; SetServices and SetPanel are needed again.
    if (!PtzHelperInstance())
        PtzHelperInstance() = std::make_unique<CPtzHelper>();
    return PtzHelperInstance().get();
}

void CPtzHelper::DeleteInstance()
{
    // Pointers obtained earlier from GetInstance dangle from here on. Resetting an empty holder
    // does nothing.
    PtzHelperInstance().reset();
}

// ---- What the PTZ windows share ------------------------------------------------------------

CDataCenter* CPtzHelper::Store() const
{
    return services_.store ? services_.store() : nullptr;
}

int CPtzHelper::SelectedWindow(HWND* render) const
{
    // Cleared first, so that the caller reads no handle when there is no main window to fill it
    // in.
    if (render != nullptr)
        *render = 0;
    return services_.main != nullptr ? services_.main->GetSelectedWindow(render) : -1;
}

WND_VIDEO_INFO* CPtzHelper::Record(int window) const
{
    // The range is checked before the service is called, so callers may pass the -1 of
    // SelectedWindow straight in and get no record.
    if (window < 0 || window >= CVideoWindowRecords::kCount || !services_.record)
        return nullptr;
    return services_.record(window);
}

bool CPtzHelper::ProjectRunning() const
{
    return services_.projectRunning && services_.projectRunning();
}

std::string CPtzHelper::Translate(const std::string& text) const
{
    return services_.translate(text);
}

void CPtzHelper::MessageBox(const std::string& text) const
{
    // The text comes in untranslated and is translated here; passing an already translated text
    // would look it up a second time.
    if (services_.messageBox)
        services_.messageBox(Translate(text), Translate("System Prompt"));
}

// Unlike MessageBox, this shows the text as given, so translating it is the caller's part.
void CPtzHelper::ShowNotice(const std::string& text) const
{
    if (services_.main != nullptr)
        services_.main->ShowNotice(text);
}

int CPtzHelper::Send(LOGIC_COMMAND& command) const
{
    if (services_.main == nullptr)
        return -1;
    // Set here for each request, so callers need not fill in kind, and a value they did put there
    // is overwritten.
    command.kind = 0;
    return services_.main->SendCommand(command);
}

LOGIC_COMMAND CPtzHelper::Request(int32_t code, const std::string& cameraId, int32_t isDeviceId)
{
    return Request(
        code, records::PtzTarget{.isDevice = isDeviceId, .cameraId = ptzrules::CutAtCharacter(cameraId, kPtzTextMost)});
}

WND_VIDEO_INFO* CPtzHelper::SelectedLiveRecord(bool liveOnly, int* window) const
{
    const int selected = SelectedWindow();
    // Written before the checks below, so the caller learns which window is selected even when the
    // answer is no record.
    if (window != nullptr)
        *window = selected;
    if (ProjectRunning())
        return nullptr;
    WND_VIDEO_INFO* record = Record(selected);
    if (record == nullptr || record->busy != 1)
        return nullptr;
    if (record->kind == 1 || (!liveOnly && record->kind == 3))
        return record;
    return nullptr;
}

// ---- Rights ----------------------------------------------------------------------------------

int CPtzHelper::CanUse(const std::string& cameraId, int32_t isDeviceId, int32_t right) const
{
    // Both branches below fill the same three things: the channel, the rights of its device, and
    // the channel's index in the rights list. The common end then judges them. Each lookup that
    // fails answers 0, so missing data refuses the action.
    CDataCenter* store = Store();
    if (store == nullptr || cameraId.empty())
        return 0;
    RUD_RIGHTS rights{};
    CHANNEL_INFO channel{};
    int32_t number = 0;
    if (isDeviceId != 0) {
        DEVICE_INFO device{};
        // With the device flag set, the id must name a device that the store reports as an IPC;
        // any other device is refused, since the id alone would not tell which of its channels is
        // meant.
        if (store->GetDeviceInfo(cameraId.c_str(), &device) != 0 || store->IsDeviceIPC(cameraId.c_str()) != 1)
            return 0;
        // The IPC is one camera: its first channel.
        if (store->GetChannelInfo(device.channelIds[0], &channel) != 0)
            return 0;
        // The rights list is read at index 0 for an IPC, whatever number its channel record
        // carries.
        number = 0;
        if (store->GetDeviceRights(cameraId.c_str(), &rights) != 0)
            return 0;
    } else {
        if (store->GetChannelInfo(cameraId.c_str(), &channel) != 0)
            return 0;
        // Rights are kept per device, so the way goes from the channel to its deviceId. The device
        // record is fetched only to make sure that the device exists; its fields are not read.
        DEVICE_INFO device{};
        if (store->GetDeviceInfo(channel.deviceId, &device) != 0 ||
            store->GetDeviceRights(channel.deviceId, &rights) != 0)
            return 0;
        number = channel.number;
    }
    if (channel.kind != 1)  // the camera attribute "2": a PTZ dome
        return 0;
    // Any right other than RIGHT_9022 is judged by the 9004 pair, so a third right would need its
    // own case here.
    const bool advanced = right == RIGHT_9022;
    const int32_t flag = advanced ? rights.right9022 : rights.right9004;
    const uint8_t* list = advanced ? rights.list9022 : rights.list9004;
    // The device flag and the channel's entry must both be 1. With flag 1 and number 3, list[3]
    // decides; with flag 0 the list does not matter. Numbers such as -1 or 256 are refused before
    // they can index the list.
    if (flag != 1 || number < 0 || number >= 256)
        return 0;
    return list[number] == 1 ? 1 : 0;
}

int CPtzHelper::CanControlPtz(const std::string& cameraId, int32_t isDeviceId) const
{
    return CanUse(cameraId, isDeviceId, RIGHT_PTZ);
}

int CPtzHelper::CanUseAdvancedPtz(const std::string& cameraId, int32_t isDeviceId) const
{
    return CanUse(cameraId, isDeviceId, RIGHT_9022);
}

int CPtzHelper::IsPtzCamera(const std::string& cameraId, int32_t isDeviceId) const
{
    if (CanUse(cameraId, isDeviceId, RIGHT_PTZ) != 1)
        return 0;
    // CanUse answered 1, which it does only with a data store present, so the pointer is used
    // without a check of its own. Keep that call ahead of this one.
    CDataCenter* store = Store();
    std::string deviceId = cameraId;
    if (isDeviceId == 0) {
        CHANNEL_INFO channel{};
        if (store->GetChannelInfo(cameraId.c_str(), &channel) != 0)
            return 0;
        // The online status is asked by device, so a channel id is first exchanged for the id of
        // its device.
        deviceId = channel.deviceId;
    }
    return store->GetDeviceStatus(deviceId.c_str()) == 1 ? 1 : 0;
}

int CPtzHelper::GetCameraTitle(const std::string& cameraId, std::string* channelId, std::string* title) const
{
    // The store, not the caller, decides what the id is: an IPC device if it says so, otherwise a
    // channel. Both out-parameters may be null, and neither is written when the answer is -1 or
    // -2. Without a store the answer is -2.
    CDataCenter* store = Store();
    char text[256] = {};
    if (store != nullptr && store->IsDeviceIPC(cameraId.c_str()) == 1) {
        DEVICE_INFO device{};
        if (store->GetDeviceInfo(cameraId.c_str(), &device) != 0)
            return -1;
        if (channelId != nullptr)
            *channelId = device.channelIds[0];
        // The buffer starts zeroed, so if GetTitle writes nothing the title comes out empty.
        store->GetTitle(cameraId.c_str(), true, text, sizeof text);
        if (title != nullptr)
            *title = text;
        return 0;
    }
    CHANNEL_INFO channel{};
    if (store == nullptr || store->GetChannelInfo(cameraId.c_str(), &channel) != 0)
        return -2;
    if (channelId != nullptr)
        *channelId = cameraId;
    store->GetTitle(cameraId.c_str(), false, text, sizeof text);
    if (title != nullptr)
        *title = text;
    return 0;
}

// ---- Operation log ---------------------------------------------------------------------------

int CPtzHelper::SendOperationLog(const std::string& channelId, const std::string& text) const
{
    // The log text: at most 255 characters.
    LOGIC_COMMAND command =
        Request(LOT_Cms_FunMessage,
                records::PtzOperationLog{.channelId = ptzrules::CutAtCharacter(channelId, kPtzTextMost),
                                         .text = ptzrules::CutAtCharacter(text.substr(0, 1024), kPtzTextMost)});
    // The result of Send is dropped, so logging never holds up a PTZ action: the answer is 0 even
    // when there is no main window.
    Send(command);
    return 0;
}

const char* CPtzHelper::DirectionWord(int operation)
{
    // The order follows the operation codes from 1 to 8: code 5 reads index 4, "leftup". Other
    // codes give an empty string and not null, which lets the callers test the first character
    // directly.
    static const char* const kWords[] = {"up", "down", "left", "right", "leftup", "leftdown", "rightup", "rightdown"};
    return operation >= 1 && operation <= 8 ? kWords[operation - 1] : "";
}

const char* CPtzHelper::LensWord(int operation)
{
    // Codes 15 to 20 in order: the three "in, far, open" actions come first and their opposites
    // three places later. Code 16 reads index 1, "focus far", and code 19 reads index 4, "focus
    // near".
    static const char* const kWords[] = {"zoom in", "focus far", "iris open", "zoom out", "focus near", "iris close"};
    return operation >= 15 && operation <= 20 ? kWords[operation - 15] : "";
}

int CPtzHelper::LogDirectionControl(const std::string& cameraId, int operation, int step, int stop) const
{
    std::string channelId, title;
    if (GetCameraTitle(cameraId, &channelId, &title) != 0)
        return -1;
    // An empty word is kept away from Translate. The entry is still sent for an unknown operation,
    // with nothing after "direction:".
    const std::string word = *DirectionWord(operation) != '\0' ? Translate(DirectionWord(operation)) : "";
    if (stop == 0)
        return SendOperationLog(channelId, Format(Translate("Start control, camera: %s, direction: %s, step: %d"),
                                                  title, word, step, true));
    // The stop text has no %d, so withNumber is false and the 0 is only a filler.
    return SendOperationLog(channelId,
                            Format(Translate("Stop control, camera: %s, direction: %s"), title, word, 0, false));
}

int CPtzHelper::LogLensControl(const std::string& cameraId, int operation, int stop) const
{
    std::string channelId, title;
    if (GetCameraTitle(cameraId, &channelId, &title) != 0)
        return -1;
    const std::string word = *LensWord(operation) != '\0' ? Translate(LensWord(operation)) : "";
    // Operation 16 with stop 0 on a camera titled "Gate" gives "Start control, camera: Gate,
    // operation: focus far" where the translation leaves the words alone. Both formats take the
    // title first and the word second.
    const char* format =
        stop == 0 ? "Start control, camera: %s, operation: %s" : "Stop control, camera: %s, operation: %s";
    return SendOperationLog(channelId, Format(Translate(format), title, word, 0, false));
}

int CPtzHelper::LogSwitchControl(const std::string& cameraId, int operation, int on) const
{
    std::string channelId, title;
    if (GetCameraTitle(cameraId, &channelId, &title) != 0)
        return -1;
    std::string action;
    if (operation == kPtzLight)
        action = on != 0 ? "Open light" : "Close light";
    else if (operation == kPtzRainBrush)
        action = on != 0 ? "Open rainbrush" : "Close rainbrush";
    if (!action.empty())
        action = Translate(action);
    // Here the action fills the first %s and the title the second, the reverse of the direction
    // and lens logs. An operation that is neither light nor rain brush is logged with an empty
    // action.
    return SendOperationLog(channelId, Format(Translate("%s, camera: %s"), action, title, 0, false));
}

// ---- Locks -----------------------------------------------------------------------------------

int CPtzHelper::UnlockCamera(const std::string& cameraId, int32_t isDeviceId) const
{
    if (cameraId.empty())
        return -1;
    // Without a store or main window nothing is sent and no lock entry is removed, so the local
    // list does not run ahead of the request.
    CDataCenter* store = Store();
    if (store == nullptr || services_.main == nullptr)
        return -2;
    LOGIC_COMMAND command =
        Request(LOT_Ptz_Lock, records::PtzLock{.command = 2,
                                               .isDevice = isDeviceId,
                                               .cameraId = ptzrules::CutAtCharacter(cameraId, kPtzTextMost)});
    Send(command);
    // The local entry goes at once, without waiting for an answer to the request and whatever Send
    // returned.
    store->RemovePtzLock(cameraId.c_str());
    return 0;
}

int CPtzHelper::UnlockAllCameras() const
{
    CDataCenter* store = Store();
    // The main window is checked here too: UnlockCamera would turn down each entry without it, and
    // the clearing at the end would then drop locks for which no request had been sent.
    if (store == nullptr || services_.main == nullptr)
        return -1;
    // The walk goes over a copy: UnlockCamera shrinks the store's list.
    for (const auto& entry : store->GetPtzLockList())
        UnlockCamera(entry.channelId, store->IsDeviceIPC(entry.channelId.c_str()));
    // Also removes what the walk left behind, such as an entry with an empty id, which
    // UnlockCamera turns down.
    store->ClearPtzLocks();
    return 0;
}

// ---- Windows ---------------------------------------------------------------------------------

int CPtzHelper::IsCameraInOtherWindow(int window, const std::string& cameraId) const
{
    // An empty id would otherwise match the record of a window that shows no camera.
    if (cameraId.empty())
        return 0;
    for (int i = 0; i < CVideoWindowRecords::kCount; ++i) {
        if (i == window)
            continue;
        const WND_VIDEO_INFO* record = Record(i);
        if (record != nullptr && record->cameraId == cameraId)
            return 1;
    }
    return 0;
}

void CPtzHelper::ReleaseCamera(const std::string& cameraId) const
{
    CDataCenter* store = Store();
    if (store == nullptr || services_.main == nullptr || panel_ == nullptr)
        return;
    panel_->StopCruise(cameraId);
    if (store->IsPtzLocked(cameraId.c_str()) == 0)
        UnlockCamera(cameraId, store->IsDeviceIPC(cameraId.c_str()));
    panel_->HidePresetDialog();
    panel_->CloseCruiseDialog();
    // The walk does not compare camera ids: it ends the Simulate and Sit modes in each window
    // whose playState is 0. A mode is held both by the video-window control and by the record, so
    // the two are switched off together.
    for (int i = 0; i < CVideoWindowRecords::kCount; ++i) {
        WND_VIDEO_INFO* record = Record(i);
        if (record == nullptr || record->playState != 0)
            continue;
        if (services_.simulateMode && services_.simulateMode(i)) {
            if (services_.setSimulateMode)
                services_.setSimulateMode(i, false);
            record->simulateMode = 0;
        }
        if (services_.sitMode && services_.sitMode(i)) {
            if (services_.setSitMode)
                services_.setSitMode(i, false);
            record->sitMode = 0;
        }
    }
    // The panel follows the selected window, so it is reset only when a window is selected and the
    // panel is shown and enabled.
    if (SelectedWindow() >= 0 && panel_->IsPanelVisible() && panel_->IsPanelEnabled()) {
        panel_->ResetPanel();
        panel_->RepaintButtons();
    }
}

void CPtzHelper::OnWindowVideoClosed(int window, const std::string& cameraId) const
{
    // The window's own modes and the panel's dialogs are dealt with first; the cruise and the lock
    // belong to the camera and depend on the other windows. If the store, main window, panel or
    // record is missing, none of the steps runs.
    CDataCenter* store = Store();
    WND_VIDEO_INFO* record = Record(window);
    if (store == nullptr || services_.main == nullptr || panel_ == nullptr || record == nullptr)
        return;
    if (services_.simulateMode && services_.simulateMode(window)) {
        record->simulateMode = 0;
        if (services_.setSimulateMode)
            services_.setSimulateMode(window, false);
    }
    // Taken once and used again at the end, so the dialogs and the panel reset are decided on the
    // same selection.
    const bool selected = SelectedWindow() == window;
    if (panel_->PanelExists() && selected) {
        // The dialog calls answer true only if the dialog was open, so the operator gets a line
        // only about something that really closed. Indexes start at 0, so window 0 is announced as
        // "Window: 1".
        if (panel_->HidePresetDialog()) {
            char text[160];
            std::snprintf(text, sizeof text,
                          Translate("Window: %d, prepoint setting was closed, because video was closed!").c_str(),
                          window + 1);
            services_.main->AddInfoText(text);
        }
        if (panel_->CloseCruiseDialog()) {
            char text[160];
            std::snprintf(text, sizeof text,
                          Translate("Window: %d, cruise setting was closed, because video was closed!").c_str(),
                          window + 1);
            services_.main->AddInfoText(text);
        }
    }
    panel_->StopMouseRepeat();
    if (services_.sitMode && services_.sitMode(window)) {
        if (services_.setSitMode)
            services_.setSitMode(window, false);
        record->sitMode = 0;
    }
    // A camera may be shown in several windows. If it is in windows 2 and 5, closing 2 finds it in
    // 5, and both the cruise and the lock stay; they end only when no other window shows it.
    const bool other = IsCameraInOtherWindow(window, cameraId) != 0;
    if (!other && store->RunningCruise(cameraId.c_str()) != 0)
        panel_->StopCruise(cameraId);
    if (!other && store->IsPtzLocked(cameraId.c_str()) == 0)
        UnlockCamera(cameraId, store->IsDeviceIPC(cameraId.c_str()));
    if (selected && panel_->IsPanelVisible() && panel_->IsPanelEnabled()) {
        panel_->ResetPanel();
        panel_->RepaintButtons();
    }
}

// ---- Serial keyboard -------------------------------------------------------------------------

int CPtzHelper::OperateSelectedWindow(int operation, int value) const
{
    const int window = SelectedWindow();
    if (window < 0 || window >= CVideoWindowRecords::kCount || ProjectRunning())
        return -1;
    WND_VIDEO_INFO* record = Record(window);
    if (record == nullptr || record->busy != 1 || (record->kind != 1 && record->kind != 3))
        return -1;
    CDataCenter* store = Store();
    // Without a store the flag is 0, and CanControlPtz below then refuses, so nothing is sent.
    const int32_t isDevice = store != nullptr ? store->IsDeviceIPC(record->cameraId.c_str()) : 0;
    if (CanControlPtz(record->cameraId, isDevice) == 0)
        return -1;
    const std::string camera = ptzrules::CutAtCharacter(record->cameraId, kPtzTextMost);
    LOGIC_COMMAND command{};
    // The code selects the request: lens codes, the two keyboard preset codes, and everything else
    // as a move. The value is the preset number for the preset codes and is passed on as the
    // move's value otherwise. A new keyboard code needs its own branch before the last one, or it
    // goes out as a move.
    if (operation >= kPtzZoomIn && operation <= kPtzIrisClose) {
        command =
            Request(LOT_Ptz_Camera,
                    records::PtzMove{.code = operation, .value = value, .isDevice = isDevice, .cameraId = camera});
    } else if (operation == kPtzKeyboardGotoPreset) {
        command = Request(LOT_Ptz_PresetGoto,
                          records::PtzGotoPreset{.preset = value, .isDevice = isDevice, .kind = 1, .cameraId = camera});
    } else if (operation == kPtzKeyboardSetPreset) {
        command =
            Request(LOT_Ptz_Preset,
                    records::PtzPreset{.preset = value, .operation = 2, .isDevice = isDevice, .cameraId = camera});
    } else {
        command =
            Request(LOT_Ptz_Move,
                    records::PtzMove{.code = operation, .value = value, .isDevice = isDevice, .cameraId = camera});
    }
    Send(command);
    // Tells that the checks were passed and a request was built; the result of Send is not looked
    // at.
    return 0;
}

int CPtzHelper::GotoPresetOnSelectedWindow(int preset) const
{
    const WND_VIDEO_INFO* record = Record(SelectedWindow());
    // Only kind 1 is accepted here, while OperateSelectedWindow also takes kind 3. The answer is 1
    // when the window does not qualify and 0 otherwise, with or without a panel.
    if (record == nullptr || record->busy != 1 || record->kind != 1)
        return 1;
    if (panel_ != nullptr)
        panel_->GotoPreset(preset, record->cameraId, record->isDeviceId, 1);
    return 0;
}

void CPtzHelper::ToggleCruiseOnSelectedWindow(int cruiseId) const
{
    CDataCenter* store = Store();
    const WND_VIDEO_INFO* record = Record(SelectedWindow());
    if (store == nullptr || record == nullptr || panel_ == nullptr)
        return;
    // A running cruise is stopped whichever one it is: if cruise 3 runs and the key asks for 5,
    // this press stops 3, and it takes another press to start 5.
    if (store->RunningCruise(record->cameraId.c_str()) == 0)
        panel_->StartCruiseById(record->cameraId, record->isDeviceId, cruiseId);
    else
        panel_->StopCruise(record->cameraId);
}
