#include "client/ptz/ptzcruiserunner.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "client/ptz/auxdlgs.h"
#include "client/ptz/cruiserules.h"
#include "client/ptz/cruisesetdlg.h"
#include "client/ptz/prepointsetdlg.h"
#include "client/ptz/ptzhelper.h"
#include "client/ptz/ptzpanelparts.h"
#include "client/skin/barskin.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/ptzrecords.h"
#include "model/datastore/datacenter.h"
#include "ui/toolkit/skincommon.h"

using ptzpanel::EntryText;

std::vector<std::string> CPtzCruiseRunner::CruiseEntries() const
{
    std::vector<std::string> out;
    auto& combo = const_cast<CSkinCbx&>(owner_.skin_.m_cmbLoop);
    for (int i = 0; combo.GetSafeHwnd() != 0 && i < combo.GetCount(); ++i) {
        std::string text;
        combo.GetLBText(i, text);
        out.push_back(text);
    }
    return out;
}

int CPtzCruiseRunner::SelectedCruiseEntry() const
{
    return owner_.skin_.m_cmbLoop.GetSafeHwnd() != 0 ? owner_.skin_.m_cmbLoop.GetCurSel() : -1;
}

int CPtzCruiseRunner::FillCruiseList(const std::string& cameraId)
{
    if (owner_.skin_.m_cmbLoop.GetSafeHwnd() == 0)
        return 0;
    owner_.skin_.m_cmbLoop.ResetContent();
    CDataCenter* store = owner_.helper_->Store();
    if (cameraId.empty() || store == nullptr)
        return 0;
    std::unique_ptr<XMLCruiseConfigParser> document = store->GetCruiseConfig(cameraId.c_str());
    if (!document)
        return 0;
    for (PtzCruise* c = document->GetFirstCruise(); c != nullptr; c = document->GetNextCruise())
        owner_.skin_.m_cmbLoop.AddString(EntryText(c->id, c->name));
    return 0;
}

void CPtzCruiseRunner::SelectCruiseEntry(int cruiseId)
{
    const std::string prefix = std::to_string(cruiseId);
    const std::vector<std::string> entries = CruiseEntries();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].compare(0, prefix.size(), prefix) == 0) {
            owner_.skin_.m_cmbLoop.SetCurSel(static_cast<int>(i));
            return;
        }
    }
}

void CPtzCruiseRunner::OnStartStopCruise()
{
    const WND_VIDEO_INFO* record = owner_.helper_->Record(owner_.helper_->SelectedWindow());
    CDataCenter* store = owner_.helper_->Store();
    if (record == nullptr || store == nullptr)
        return;
    if (store->RunningCruise(record->cameraId.c_str()) == 0) {
        std::string text;
        const int selection = owner_.skin_.m_cmbLoop.GetCurSel();
        if (selection >= 0)
            owner_.skin_.m_cmbLoop.GetLBText(selection, text);
        if (text.empty()) {
            owner_.helper_->MessageBox("please select an item!");
            return;
        }
        owner_.HidePresetDialog();
        StartCruise(record->cameraId, record->isDeviceId);
    } else {
        StopCruise(record->cameraId);
        owner_.SetText(IDC_PTZ_START_CRUISE, "Start");
    }
    if (CxSkinButton* b = owner_.skin_.Button(IDC_PTZ_START_CRUISE)) {
        b->ToggleFixedState();
        if (b->GetSafeHwnd() != 0)
            b->Invalidate();
    }
}

void CPtzCruiseRunner::StartCruise(const std::string& cameraId, int32_t isDeviceId)
{
    std::string text;
    const int selection = owner_.skin_.m_cmbLoop.GetCurSel();
    if (selection >= 0)
        owner_.skin_.m_cmbLoop.GetLBText(selection, text);
    if (StartCruiseById(cameraId, isDeviceId, EntryNumber(text)))
        owner_.SetText(IDC_PTZ_START_CRUISE, "Stop");
}

bool CPtzCruiseRunner::StartCruiseById(const std::string& cameraId, int32_t isDeviceId, int cruiseId)
{
    CDataCenter* store = owner_.helper_->Store();
    if (store == nullptr)
        return false;
    CPTZControlDlg::RunningCruise run;
    run.document = store->GetCruiseConfig(cameraId.c_str());
    if (!run.document)
        return false;
    run.cruise = run.document->FindCruise(cruiseId);
    if (run.cruise == nullptr)
        return false;
    PtzCruisePoint* first = run.cruise->GetFirstRunPoint();
    if (first == nullptr)
        return false;
    StopCruise(cameraId);
    const PtzCruisePoint point = *first;
    owner_.running_[cameraId] = std::move(run);
    store->SetRunningCruise(cameraId.c_str(), cruiseId);
    const int timerId = owner_.NextCruiseTimerId();
    owner_.cruiseTimers_[timerId] = cameraId;
    RunCruiseStep(point, cameraId, timerId, isDeviceId);
    return true;
}

void CPtzCruiseRunner::RunCruiseStep(const PtzCruisePoint& point, const std::string& cameraId, int timerId,
                                     int32_t isDeviceId)
{
    LOGIC_COMMAND command = CPtzHelper::Request(
        LOT_Ptz_PresetGoto,
        records::PtzGotoPreset{.preset = point.code, .isDevice = isDeviceId, .kind = 2, .cameraId = cameraId});
    owner_.helper_->Send(command);
    // A stay below a second (documents of the server can hold 0) would step without pause.
    if (owner_.GetSafeHwnd() != 0)
        owner_.SetTimer(static_cast<UINT_PTR>(timerId), static_cast<UINT>(owner_.CruiseStayMs(point.stay)));
}

void CPtzCruiseRunner::StopCruise(const std::string& cameraId)
{
    for (auto it = owner_.cruiseTimers_.begin(); it != owner_.cruiseTimers_.end(); ++it) {
        if (it->second != cameraId)
            continue;
        if (owner_.GetSafeHwnd() != 0)
            owner_.KillTimer(static_cast<UINT_PTR>(it->first));
        owner_.cruiseTimers_.erase(it);
        owner_.running_.erase(cameraId);
        if (CDataCenter* store = owner_.helper_->Store(); store != nullptr)
            store->RemoveRunningCruise(cameraId.c_str());
        return;
    }
}

void CPtzCruiseRunner::OnCruiseTimer(UINT_PTR id)
{
    auto timer = owner_.cruiseTimers_.find(static_cast<int>(id));
    if (timer == owner_.cruiseTimers_.end())
        return;
    const std::string camera = timer->second;
    auto run = owner_.running_.find(camera);
    CDataCenter* store = owner_.helper_->Store();
    if (run == owner_.running_.end() || store == nullptr || store->RunningCruise(camera.c_str()) == 0)
        return;
    owner_.KillTimer(id);
    PtzCruisePoint* next = run->second.cruise->GetNextRunPoint();
    if (next == nullptr)
        return;
    RunCruiseStep(*next, camera, static_cast<int>(id), store->IsDeviceIPC(camera.c_str()));
}
