/*
 * Turns the answers to the panel's PTZ requests into changes of its lists, Lock button and
 * notices. OnLogicResponse chooses a handler by the request's id; a handler takes what was asked
 * from the request and the outcome from the answer. When a request fails because another user
 * holds the camera, the panel gives up its control through the host and can tell the operator who
 * has it. A preset change reaches the data store here, after the device has accepted it.
 * OnCameraLockedNotify serves the event that comes without a request and so bypasses the dispatch.
 */
#include "client/ptz/ptzanswers.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "client/ptz/cruiserules.h"
#include "client/ptz/ptzcommands.h"
#include "client/ptz/ptzcruiserunner.h"
#include "client/ptz/ptzpanelparts.h"
#include "client/ptz/ptzsubdialogs.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/devicerecords.h"
#include "logic/core/records/ptzrecords.h"
#include "model/datastore/datacenter.h"
#include "ui/toolkit/skincommon.h"

int CPtzAnswers::OnLogicResponse(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    // An answer can arrive when the panel has no window, and the handlers work on its controls. An
    // id without a handler still returns 0, so -1 stands for the missing window alone.
    if (host_.PanelWindow().GetSafeHwnd() == 0)
        return -1;
    switch (request.id) {
        case LOT_Ptz_QueryPoint:
            OnPresetQueryAnswer(request, answer);
            break;
        case LOT_Ptz_LoadCruise:
            OnCruiseQueryAnswer(answer);
            break;
        case LOT_Ptz_Preset:
            OnPresetSetAnswer(request, answer);
            break;
        case LOT_Ptz_Lock:
            OnLockAnswer(request, answer);
            break;
        case LOT_Ptz_PresetGoto:
            OnGotoPresetAnswer(request, answer);
            break;
        case LOT_Ptz_Move:
        case LOT_Ptz_Camera:
        case LOT_Ptz_Sit:
        case LOT_Ptz_Light:
        case LOT_Ptz_Wiper:
            OnControlAnswer(request, answer);
            break;
        default:
            break;
    }
    return 0;
}

void CPtzAnswers::OnPresetQueryAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    const std::string camera = records::PtzQuery::Read(request).cameraId;
    if (answer.result != LR_OK) {
        // A failure clears the mark only for its own camera. With A loaded, a failed query for B
        // leaves PresetsLoadedFor(A) true, while a failed repeat for A makes it false.
        if (presetsLoadedFor_ == camera)
            presetsLoadedFor_.clear();
        host_.Helper().MessageBox("Failed to query prepoint of this camera!");
        return;
    }
    // Set before the fill, so code that asks PresetsLoadedFor during FillPresetList already gets
    // the new camera.
    presetsLoadedFor_ = camera;
    host_.FillPresetList();
}

void CPtzAnswers::OnCruiseQueryAnswer(const LOGIC_COMMAND& answer)
{
    if (answer.result != LR_OK) {
        host_.Helper().MessageBox("Failed to operate cruise of this camera!");
        return;
    }
    // The list follows the window selected now, not the request: if the selection moved while the
    // query ran, the newly selected camera's cruises are shown.
    const WND_VIDEO_INFO* record = host_.Helper().Record(host_.Helper().SelectedWindow());
    if (record != nullptr)
        cruises_.FillCruiseList(record->cameraId);
}

void CPtzAnswers::OnPresetSetAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    CDataCenter* store = host_.Helper().Store();
    if (answer.result != LR_OK) {
        if (records::PtzAnswer::Read(answer).status == kPtzHeldByOther) {
            host_.ReleaseCameraControl(records::PtzPreset::Read(request).cameraId);
            host_.NoticeHeldBy(answer);
        } else {
            host_.Helper().ShowNotice(host_.Helper().Translate("Set prepoint failed!"));
        }
        // The dialog changed its rows when the request was sent, so every failure has to come
        // through here, whichever message was shown. The store still holds the old presets at this
        // point.
        dialogs_.RedoPresetDialog();
        return;
    }
    if (store != nullptr) {
        // This is a local map, so the change counts only once SetPresetPoints writes it back. Both
        // lists are refilled after that because they show the store's presets.
        CDataCenter::PresetMap points = store->GetPresetPoints();
        ptzrules::ApplyPresetAnswer(points, request);
        store->SetPresetPoints(points);
    }
    host_.FillPresetList();
    dialogs_.RefillPresetDialog();
}

void CPtzAnswers::OnControlAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    if (answer.result == LR_OK)
        return;
    // A device opened as one camera answers moves it cannot make; those stay silent.
    const auto target = records::PtzTarget::Read(request);
    if ((request.id == LOT_Ptz_Move || request.id == LOT_Ptz_Camera) && target.isDevice != 0)
        return;
    // Statuses other than these two pass without a message. Sit, light and wiper failures get here
    // even for a device opened as one camera.
    const int32_t status = records::PtzAnswer::Read(answer).status;
    if (status == kPtzHeldByOther) {
        host_.ReleaseCameraControl(target.cameraId);
        host_.NoticeHeldBy(answer);
    } else if (status == kPtzNoControlRight) {
        host_.ReleaseCameraControl(target.cameraId);
        host_.Helper().ShowNotice(host_.Helper().Translate("The user has no rights to control the PTZ!"));
    }
}

void CPtzAnswers::OnLockAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    const auto lock = records::PtzLock::Read(request);
    // Command 1 asks for the lock, 2 gives it back; CPtzCommands sends both.
    const bool lockRequest = lock.command == 1;
    if (answer.result != LR_OK) {
        // Tested before the kind of request, so it also covers a refused release. Any other failed
        // release stays silent.
        if (records::PtzAnswer::Read(answer).status == kPtzLockTaken) {
            host_.ReleaseCameraControl(lock.cameraId);
            host_.NoticeHeldBy(answer);
        } else if (lockRequest) {
            host_.Helper().MessageBox("Failed to lock this camera!");
        }
        return;
    }
    // A release needs no work here: the sender raised the button and removed the store's entry
    // when it sent the command.
    if (!lockRequest)
        return;
    // The timer must run for any granted lock, even if its camera is no longer selected. The
    // button shows the selected camera's lock, so it changes only while that camera is still the
    // selected one.
    commands_.StartLockTimer();
    const WND_VIDEO_INFO* record = host_.Helper().Record(host_.Helper().SelectedWindow());
    if (record != nullptr && record->cameraId == lock.cameraId) {
        lockButton_.ToggleFixedState();
        if (lockButton_.GetSafeHwnd() != 0)
            lockButton_.Invalidate();
    }
}

void CPtzAnswers::OnGotoPresetAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    if (answer.result == LR_OK)
        return;
    const auto asked = records::PtzGotoPreset::Read(request);
    const auto said = records::PtzAnswer::Read(answer);
    const std::string& camera = asked.cameraId;
    if (said.status == kPtzHeldByOther) {
        // Kind 1 is a single move sent by GotoPreset, whose notify value decides whether the
        // operator is told. Kind 2 belongs to a running cruise and is reported with the cruise's
        // name.
        if (asked.kind == 1) {
            host_.ReleaseCameraControl(camera);
            if (asked.notify == 1)
                host_.NoticeHeldBy(answer);
        } else if (asked.kind == 2) {
            const PtzCruise* running = cruises_.RunningCruiseOf(camera);
            if (running == nullptr)
                return;
            // The text is copied before ReleaseCameraControl, so the notice does not depend on the
            // running pointer once control has been given up.
            const std::string cruise = std::to_string(running->id) + " " + running->name;
            const std::string user = ptzrules::CutAtCharacter(said.holder, 63);
            const int grade = said.level;
            host_.ReleaseCameraControl(camera);
            // A translation must keep two %s and then %d in this order, because snprintf takes its
            // arguments by position. Text beyond 511 characters is cut.
            const std::string format = host_.Helper().Translate(
                "Cruise %s has been stopped, because this camera has been locked by %s,the grade is %d!");
            char text[512];
            std::snprintf(text, sizeof text, format.c_str(), cruise.c_str(), user.c_str(), grade);
            host_.Helper().ShowNotice(text);
        }
    } else if (said.status == kPtzNoControlRight) {
        host_.ReleaseCameraControl(camera);
        host_.Helper().ShowNotice(host_.Helper().Translate("The user has no rights to control the PTZ!"));
    }
}

int CPtzAnswers::OnCameraLockedNotify(const LOGIC_COMMAND& event)
{
    CDataCenter* store = host_.Helper().Store();
    if (host_.PanelWindow().GetSafeHwnd() == 0 || store == nullptr)
        return -1;
    const auto notice = records::PtzNotice::Read(event);
    char channelId[32] = {};
    char title[32] = {};
    // The event names a device and a channel, while the panel works with camera ids. If the store
    // cannot translate the pair, nothing is released and no notice appears.
    if (store->GetChannelIdAndTitle(notice.deviceId.c_str(), notice.channel, channelId, title) != 0)
        return -1;
    host_.ReleaseCameraControl(channelId);
    const std::string user = ptzrules::CutAtCharacter(notice.client, 63);
    char text[512];
    std::snprintf(text, sizeof text,
                  host_.Helper().Translate("Camera %s has been locked by %s,the grade is %d!").c_str(), title,
                  user.c_str(), notice.level);
    host_.Helper().ShowNotice(text);
    return 0;
}
