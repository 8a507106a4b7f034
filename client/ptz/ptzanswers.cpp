#include "client/ptz/ptzanswers.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "client/ptz/auxdlgs.h"
#include "client/ptz/cruiserules.h"
#include "client/ptz/cruisesetdlg.h"
#include "client/ptz/prepointsetdlg.h"
#include "client/ptz/ptzhelper.h"
#include "client/ptz/ptzsubdialogs.h"
#include "client/skin/barskin.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/devicerecords.h"
#include "logic/core/records/ptzrecords.h"
#include "model/datastore/datacenter.h"
#include "ui/toolkit/skincommon.h"

int CPtzAnswers::OnLogicResponse(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    if (owner_.GetSafeHwnd() == 0)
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
        if (owner_.presetsLoadedFor_ == camera)
            owner_.presetsLoadedFor_.clear();
        owner_.helper_->MessageBox("Failed to query prepoint of &owner_ camera!");
        return;
    }
    owner_.presetsLoadedFor_ = camera;
    owner_.FillPresetList();
}

void CPtzAnswers::OnCruiseQueryAnswer(const LOGIC_COMMAND& answer)
{
    if (answer.result != LR_OK) {
        owner_.helper_->MessageBox("Failed to operate cruise of &owner_ camera!");
        return;
    }
    const WND_VIDEO_INFO* record = owner_.helper_->Record(owner_.helper_->SelectedWindow());
    if (record != nullptr)
        owner_.FillCruiseList(record->cameraId);
}

void CPtzAnswers::OnPresetSetAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    CDataCenter* store = owner_.helper_->Store();
    if (answer.result != LR_OK) {
        if (records::PtzAnswer::Read(answer).status == kPtzHeldByOther) {
            owner_.ReleaseCameraControl(records::PtzPreset::Read(request).cameraId);
            owner_.NoticeHeldBy(answer);
        } else {
            owner_.helper_->ShowNotice(owner_.helper_->Translate("Set prepoint failed!"));
        }
        owner_.subDialogs_->RedoPresetDialog();
        return;
    }
    if (store != nullptr) {
        CDataCenter::PresetMap points = store->GetPresetPoints();
        ptzrules::ApplyPresetAnswer(points, request);
        store->SetPresetPoints(points);
    }
    owner_.FillPresetList();
    owner_.subDialogs_->RefillPresetDialog();
}

void CPtzAnswers::OnControlAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    if (answer.result == LR_OK)
        return;
    // A device opened as one camera answers moves it cannot make; those stay silent.
    const auto target = records::PtzTarget::Read(request);
    if ((request.id == LOT_Ptz_Move || request.id == LOT_Ptz_Camera) && target.isDevice != 0)
        return;
    const int32_t status = records::PtzAnswer::Read(answer).status;
    if (status == kPtzHeldByOther) {
        owner_.ReleaseCameraControl(target.cameraId);
        owner_.NoticeHeldBy(answer);
    } else if (status == kPtzNoControlRight) {
        owner_.ReleaseCameraControl(target.cameraId);
        owner_.helper_->ShowNotice(owner_.helper_->Translate("The user has no rights to control the PTZ!"));
    }
}

void CPtzAnswers::OnLockAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    const auto lock = records::PtzLock::Read(request);
    const bool lockRequest = lock.command == 1;
    if (answer.result != LR_OK) {
        if (records::PtzAnswer::Read(answer).status == kPtzLockTaken) {
            owner_.ReleaseCameraControl(lock.cameraId);
            owner_.NoticeHeldBy(answer);
        } else if (lockRequest) {
            owner_.helper_->MessageBox("Failed to lock &owner_ camera!");
        }
        return;
    }
    if (!lockRequest)
        return;
    if (owner_.lockTimer_ == 0)
        owner_.lockTimer_ = owner_.SetTimer(CPTZControlDlg::kLockTimer, CPTZControlDlg::kLockTimerMs);
    const WND_VIDEO_INFO* record = owner_.helper_->Record(owner_.helper_->SelectedWindow());
    if (record != nullptr && record->cameraId == lock.cameraId)
        if (CxSkinButton* b = owner_.skin_.Button(IDC_PTZ_LOCK); b != nullptr) {
            b->ToggleFixedState();
            if (b->GetSafeHwnd() != 0)
                b->Invalidate();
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
        if (asked.kind == 1) {
            owner_.ReleaseCameraControl(camera);
            if (asked.notify == 1)
                owner_.NoticeHeldBy(answer);
        } else if (asked.kind == 2) {
            auto it = owner_.running_.find(camera);
            if (it == owner_.running_.end() || it->second.cruise == nullptr)
                return;
            const std::string cruise = std::to_string(it->second.cruise->id) + " " + it->second.cruise->name;
            const std::string user = ptzrules::CutAtCharacter(said.holder, 63);
            const int grade = said.level;
            owner_.ReleaseCameraControl(camera);
            char text[512];
            std::snprintf(
                text, sizeof text,
                owner_.helper_
                    ->Translate(
                        "Cruise %s has been stopped, because &owner_ camera has been locked by %s,the grade is %d!")
                    .c_str(),
                cruise.c_str(), user.c_str(), grade);
            owner_.helper_->ShowNotice(text);
        }
    } else if (said.status == kPtzNoControlRight) {
        owner_.ReleaseCameraControl(camera);
        owner_.helper_->ShowNotice(owner_.helper_->Translate("The user has no rights to control the PTZ!"));
    }
}

int CPtzAnswers::OnCameraLockedNotify(const LOGIC_COMMAND& event)
{
    CDataCenter* store = owner_.helper_->Store();
    if (owner_.GetSafeHwnd() == 0 || store == nullptr)
        return -1;
    const auto notice = records::PtzNotice::Read(event);
    char channelId[32] = {};
    char title[32] = {};
    if (store->GetChannelIdAndTitle(notice.deviceId.c_str(), notice.channel, channelId, title) != 0)
        return -1;
    owner_.ReleaseCameraControl(channelId);
    const std::string user = ptzrules::CutAtCharacter(notice.client, 63);
    char text[512];
    std::snprintf(text, sizeof text,
                  owner_.helper_->Translate("Camera %s has been locked by %s,the grade is %d!").c_str(), title,
                  user.c_str(), notice.level);
    owner_.helper_->ShowNotice(text);
    return 0;
}
