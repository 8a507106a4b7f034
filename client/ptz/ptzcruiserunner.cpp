/*
 * Runs camera cruises from preset to preset on window timers. A start reads the cruise from its
 * own copy of the camera's document, ends the cruise this runner already has for that camera, and
 * sends the first point at once; each tick then sends the next point and arms the same timer id
 * again with that point's stay. While a cruise runs, timers_ (by timer id), running_ (by camera
 * id) and the data store's running-cruise number must agree, so starting and stopping change all
 * three. The ticks come through the panel window: without it a start sends its first point and
 * goes no further.
 */
#include "client/ptz/ptzcruiserunner.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "client/ptz/ptzpanelparts.h"
#include "client/ptz/ptzsubdialogs.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/ptzrecords.h"
#include "model/datastore/datacenter.h"
#include "model/documents/xmlcruiseconfigparser.h"

using ptzpanel::EntryText;

CPtzCruiseRunner::CPtzCruiseRunner(IPtzPanelHost& host, CPtzSubDialogs& dialogs, CSkinCbx& cruiseList,
                                   CxSkinButton& startButton)
    : host_(host), dialogs_(dialogs), cruiseList_(cruiseList), startButton_(startButton)
{
}

CPtzCruiseRunner::~CPtzCruiseRunner() = default;

std::vector<std::string> CPtzCruiseRunner::CruiseEntries() const
{
    std::vector<std::string> out;
    const CSkinCbx& combo = cruiseList_;
    for (int i = 0; combo.GetSafeHwnd() != 0 && i < combo.GetCount(); ++i) {
        std::string text;
        combo.GetLBText(i, text);
        out.push_back(text);
    }
    return out;
}

int CPtzCruiseRunner::SelectedCruiseEntry() const
{
    return cruiseList_.GetSafeHwnd() != 0 ? cruiseList_.GetCurSel() : -1;
}

int CPtzCruiseRunner::FillCruiseList(const std::string& cameraId)
{
    if (cruiseList_.GetSafeHwnd() == 0)
        return 0;
    cruiseList_.ResetContent();
    CDataCenter* store = host_.Helper().Store();
    // The list is already cleared here, so an empty camera id or a missing document leaves it
    // empty instead of showing the previous camera's cruises.
    if (cameraId.empty() || store == nullptr)
        return 0;
    std::unique_ptr<XMLCruiseConfigParser> document = store->GetCruiseConfig(cameraId.c_str());
    if (!document)
        return 0;
    for (PtzCruise* c = document->GetFirstCruise(); c != nullptr; c = document->GetNextCruise())
        cruiseList_.AddString(EntryText(c->id, c->name));
    return 0;
}

void CPtzCruiseRunner::SelectCruiseEntry(int cruiseId)
{
    const std::string prefix = std::to_string(cruiseId);
    const std::vector<std::string> entries = CruiseEntries();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].compare(0, prefix.size(), prefix) == 0) {
            cruiseList_.SetCurSel(static_cast<int>(i));
            return;
        }
    }
}

void CPtzCruiseRunner::OnStartStopCruise()
{
    const WND_VIDEO_INFO* record = host_.Helper().Record(host_.Helper().SelectedWindow());
    CDataCenter* store = host_.Helper().Store();
    if (record == nullptr || store == nullptr)
        return;
    if (store->RunningCruise(record->cameraId.c_str()) == 0) {
        std::string text;
        const int selection = cruiseList_.GetCurSel();
        if (selection >= 0)
            cruiseList_.GetLBText(selection, text);
        // The text stays empty when nothing is selected, so this one test catches that case before
        // the preset dialog is hidden.
        if (text.empty()) {
            host_.Helper().MessageBox("please select an item!");
            return;
        }
        dialogs_.HidePresetDialog();
        StartCruise(record->cameraId, record->isDeviceId);
    } else {
        StopCruise(record->cameraId);
    }
    // A start that found no cruise leaves the button as the camera's state has it, not toggled.
    ShowCruiseState(record->cameraId);
}

// The list keeps texts, not ids, so the cruise number is read back from the selected entry. A
// start that fails is not reported here.
void CPtzCruiseRunner::StartCruise(const std::string& cameraId, int32_t isDeviceId)
{
    std::string text;
    const int selection = cruiseList_.GetCurSel();
    if (selection >= 0)
        cruiseList_.GetLBText(selection, text);
    StartCruiseById(cameraId, isDeviceId, EntryNumber(text));
}

bool CPtzCruiseRunner::StartCruiseById(const std::string& cameraId, int32_t isDeviceId, int cruiseId)
{
    CDataCenter* store = host_.Helper().Store();
    if (store == nullptr)
        return false;
    // Every check is made on the new copy before the old cruise is touched, so a failed start
    // leaves the camera's present cruise running.
    Run run;
    run.document = store->GetCruiseConfig(cameraId.c_str());
    if (!run.document)
        return false;
    run.cruise = run.document->FindCruise(cruiseId);
    if (run.cruise == nullptr)
        return false;
    PtzCruisePoint* first = run.cruise->GetFirstRunPoint();
    if (first == nullptr)
        return false;
    // Must come before the new records are written: StopCruise erases the camera's entries in both
    // maps and in the data store, and would take the new cruise's with them.
    StopCruise(cameraId);
    const PtzCruisePoint point = *first;
    // The move hands over the document's unique_ptr, not the document itself, so run.cruise still
    // points into it afterwards.
    running_[cameraId] = std::move(run);
    store->SetRunningCruise(cameraId.c_str(), cruiseId);
    const int timerId = NextCruiseTimerIdOf(&timerCounter_);
    timers_[timerId] = cameraId;
    RunCruiseStep(point, cameraId, timerId, isDeviceId);
    ShowCruiseState(cameraId);
    return true;
}

void CPtzCruiseRunner::RunCruiseStep(const PtzCruisePoint& point, const std::string& cameraId, int timerId,
                                     int32_t isDeviceId)
{
    LOGIC_COMMAND command = CPtzHelper::Request(
        LOT_Ptz_PresetGoto,
        records::PtzGotoPreset{.preset = point.code, .isDevice = isDeviceId, .kind = 2, .cameraId = cameraId});
    host_.Helper().Send(command);
    // A stay below a second (documents of the server can hold 0) would step without pause.
    CWnd& panel = host_.PanelWindow();
    if (panel.GetSafeHwnd() != 0)
        panel.SetTimer(static_cast<UINT_PTR>(timerId), static_cast<UINT>(CruiseStayMs(point.stay)));
}

// Does nothing for a camera that has no timer here; the data store's number then stays as it is.
// The id passed in must not be the string held in timers_, because that entry is erased and the id
// is still used after it.
void CPtzCruiseRunner::StopCruise(const std::string& cameraId)
{
    // Searched by value because the map is keyed by timer id. The first match is enough: a start
    // stops the camera's earlier cruise first, so a camera has one timer at most. The erase ends
    // the iterator, hence the return.
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->second != cameraId)
            continue;
        if (host_.PanelWindow().GetSafeHwnd() != 0)
            host_.PanelWindow().KillTimer(static_cast<UINT_PTR>(it->first));
        timers_.erase(it);
        running_.erase(cameraId);
        if (CDataCenter* store = host_.Helper().Store(); store != nullptr)
            store->RemoveRunningCruise(cameraId.c_str());
        ShowCruiseState(cameraId);
        return;
    }
}

void CPtzCruiseRunner::ShowCruiseState(const std::string& cameraId)
{
    const WND_VIDEO_INFO* record = host_.Helper().Record(host_.Helper().SelectedWindow());
    CDataCenter* store = host_.Helper().Store();
    if (record == nullptr || store == nullptr || record->cameraId != cameraId || !host_.IsPanelEnabled())
        return;
    const int running = store->RunningCruise(cameraId.c_str());
    host_.SetPressed(IDC_PTZ_START_CRUISE, running != 0);
    host_.SetText(IDC_PTZ_START_CRUISE, running != 0 ? "Stop" : "Start");
    if (running != 0)
        SelectCruiseEntry(running);
    if (startButton_.GetSafeHwnd() != 0)
        startButton_.Invalidate();
}

void CPtzCruiseRunner::OnCruiseTimer(UINT_PTR id)
{
    auto timer = timers_.find(static_cast<int>(id));
    if (timer == timers_.end())
        return;
    const std::string camera = timer->second;
    auto run = running_.find(camera);
    CDataCenter* store = host_.Helper().Store();
    if (run == running_.end() || store == nullptr || store->RunningCruise(camera.c_str()) == 0)
        return;
    // Stays differ from point to point, so the timer is ended here and RunCruiseStep sets it with
    // the next one's length.
    host_.PanelWindow().KillTimer(id);
    PtzCruisePoint* next = run->second.cruise->GetNextRunPoint();
    if (next == nullptr)
        return;
    // The device flag is not kept with the run: the first step uses the caller's, the later ones
    // ask the data store.
    RunCruiseStep(*next, camera, static_cast<int>(id), store->IsDeviceIPC(camera.c_str()));
}

void CPtzCruiseRunner::StopAll()
{
    CWnd& panel = host_.PanelWindow();
    for (const auto& [timerId, camera] : timers_)
        if (panel.GetSafeHwnd() != 0)
            panel.KillTimer(static_cast<UINT_PTR>(timerId));
    CDataCenter* store = host_.Helper().Store();
    // Keeps the camera ids beyond the clearing of running_, so the button can be refreshed once
    // this runner's records are empty.
    std::vector<std::string> stopped;
    for (const auto& [camera, run] : running_) {
        if (store != nullptr)
            store->RemoveRunningCruise(camera.c_str());
        stopped.push_back(camera);
    }
    timers_.clear();
    running_.clear();
    for (const std::string& camera : stopped)
        ShowCruiseState(camera);
}

// The pointer belongs to the run's document copy, so it must not be kept beyond a stop or a new
// start of that camera's cruise.
const PtzCruise* CPtzCruiseRunner::RunningCruiseOf(const std::string& cameraId) const
{
    auto run = running_.find(cameraId);
    return run != running_.end() ? run->second.cruise : nullptr;
}
