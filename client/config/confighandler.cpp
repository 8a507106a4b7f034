/*
 * Turns answers and events of the logic module into changes of the data store, the organisation
 * copy, the e-map fetch and the windows, and sends the requests that follow. OnAnswer runs on the
 * logic thread and ends waits or calls hooks; OnLogicEvent and OnMainAnswer run on the UI thread
 * and drive the longer flows. An organisation load is such a flow: the group list's answer asks
 * for the first group, its answer for the next, and the last one rebuilds the index, retakes the
 * copy and refills the panels. Host, e-map fetcher and hooks are optional, and a flow goes on
 * without a missing one.
 */
#include "client/config/confighandler.h"

#include <cassert>
#include <chrono>
#include <thread>
#include <vector>

#include "base/log/clogger.h"
#include "client/config/confighelpers.h"
#include "client/shell/answererror.h"
#include "client/shell/initlanguage.h"
#include "client/shell/logicmodules.h"
#include "client/shell/monitorrunstate.h"
#include "client/shell/organizationcopy.h"
#include "client/shell/tvwalldocuments.h"
#include "logic/core/logicmdl.h"
#include "logic/core/records/records.h"
#include "model/datastore/datacenter.h"
#include "model/documents/monitorproject.h"
#include "model/organization/tvwallorganization.h"
#include "platform/ui/cwnd.h"

using namespace qel::config;

namespace {

// Covers making and deleting the instance, not the use of the pointer GetInstance hands out, so
// ReleaseInstance belongs after the last use.
std::mutex g_instanceLock;
CConfigHandler* g_instance = nullptr;

}  // namespace

CConfigHandler* CConfigHandler::GetInstance()
{
    std::lock_guard lock(g_instanceLock);
    if (g_instance == nullptr)
        g_instance = new CConfigHandler();
    return g_instance;
}

// Deleting null does nothing, so a release without an instance, or a second one, is harmless. The
// pointer is reset so that a later GetInstance makes a new handler, which starts without host,
// hooks or fetcher.
void CConfigHandler::ReleaseInstance()
{
    std::lock_guard lock(g_instanceLock);
    delete g_instance;
    g_instance = nullptr;
}

CConfigHandler::CConfigHandler() = default;

CConfigHandler::~CConfigHandler()
{
    // Stopped here while the whole handler still exists: hooks_ and ui_ are declared after emap_
    // and would be destroyed before it.
    if (emap_ != nullptr)
        emap_->Stop();
}

// Takes ownership. The old fetcher is stopped before the assignment deletes it, and the new one
// stays idle until RestartEMapFetch. Null leaves the handler without a fetcher.
void CConfigHandler::SetEMapFetcher(std::unique_ptr<IEMapFetcher> fetcher)
{
    if (emap_ != nullptr)
        emap_->Stop();
    emap_ = std::move(fetcher);
}

// Ends the fetch in progress before asking for the maps again. The result is 1 even without a
// fetcher, so it does not tell whether a fetch began.
int CConfigHandler::RestartEMapFetch()
{
    if (emap_ != nullptr) {
        emap_->Stop();
        emap_->FetchAll();
    }
    return 1;
}

int CConfigHandler::RefetchEMap(int answerCode)
{
    // Without a fetcher the result is -1, the same value a fetcher gives for a code that is not a
    // map answer.
    return emap_ != nullptr ? emap_->Refetch(answerCode) : -1;
}

// ---- Answers on the logic thread ----

int CConfigHandler::OnAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    (void)request;
    // A 0 means the code belongs here, not that the answer succeeded or that a hook was set to
    // take it.
    switch (answer.id) {
        case LOT_Cms_LoadData:
            OnAlarmSchemeAnswer(answer);
            return 0;
        case LOT_Cms_UploadMonitorScheme:
        case LOT_Cms_SaveData:
        case LOT_Cms_ChangePassword:
            // Kept whatever the result, because the operation blocked on waits_ reads the refusal
            // from the answer itself.
            waits_.Keep(answer);
            return 0;
        case LOT_Live_Snapshot:
            if (hooks_.captureDone)
                hooks_.captureDone(request, answer);
            return 0;
        case LOT_Ptz_SaveCruise:
            // Here, on the logic thread: the cruise dialog holds the UI thread while it waits for
            // this answer, so an answer posted to the UI thread would only arrive after the wait.
            if (hooks_.cruiseSaved)
                hooks_.cruiseSaved(answer);
            return 0;
        case LOT_Cms_GetMapDocument:
        case LOT_Cms_GetServerFile6:
        case LOT_Cms_GetServerFile7:
            // LOT_Cms_GetServerFile5 is not among the fetcher's codes; it goes to domainMapArrived
            // below.
            if (emap_ != nullptr)
                emap_->OnAnswer(answer.id, answer);
            return 0;
        case LOT_Cms_GetServerFile5:
            // Here, on the logic thread: the e-map window holds the UI thread while it waits for
            // this answer, so an answer posted to the UI thread would only arrive after the wait.
            if (hooks_.domainMapArrived)
                hooks_.domainMapArrived();
            return 0;
        case LOT_Cms_AlarmUpdate:
            // Here, on the logic thread: a handling dialog holds the UI thread while it waits.
            if (hooks_.alarmUpdateArrived) {
                // The answer keeps the request's alarm type where a talk's answer names its audio
                // format: only the result and the server's error number make the text.
                LOGIC_COMMAND refusal = answer;
                // The type is cleared in a copy, since the answer itself is const. Write puts the
                // changed record back into refusal, from which the text is made.
                records::CmsAlarmUpdate update = records::CmsAlarmUpdate::Read(answer);
                update.type = 0;
                update.Write(refusal);
                // An accepted update passes an empty text and skips the formatting; a refusal's
                // text is translated through the handler's context.
                const std::string text =
                    answer.result == LR_OK
                        ? std::string()
                        : FormatAnswerError(refusal, [this](const std::string& t) { return channel_.Context().Tr(t); });
                hooks_.alarmUpdateArrived(answer.result, text);
            }
            return 0;
        default:
            return -1;
    }
}

// ---- Logic events on the UI thread ----

void CConfigHandler::OnLogicEvent(const LOGIC_COMMAND& event)
{
    assert(qel::ui::IsUiThread());
    switch (event.id) {
        case LOT_Ui_ConnectionState:
            // Only state 0, the loss, is acted on. A connection that comes back changes nothing
            // until the relogin result arrives.
            if (records::ConnectionState::Read(event).state == 0)
                OnCmsConnectionLost();
            break;
        case LOT_Ui_ReloginResult:
            if (records::ReloginResult::Read(event).failed == 0)
                OnRelogin();
            break;
        case LOT_Ui_GroupChanged:
            OnCmsMessageNotify(event);
            break;
        default:
            break;
    }
}

// Takes the client offline and drops status, index and copy, but does not clear the store's
// organisations. OnRelogin counts on that: it rebuilds the index from them without asking the
// server for the groups again.
void CConfigHandler::OnCmsConnectionLost()
{
    if (CDataCenter* store = Store()) {
        store->SetCmsOnline(0);
        store->ClearStatus();
        store->ClearOrganizationIndex();
    }
    channel_.Context().OrganizationCopy().Clear();
    if (emap_ != nullptr)
        emap_->Stop();
}

// Both callers rebuild the store's index first. The copy is renewed before the panels reload, so
// that they do not refill while the old copy is still in place.
void CConfigHandler::RetakeOrganization()
{
    COrganizationCopy& copy = channel_.Context().OrganizationCopy();
    copy.Clear();
    copy.Copy(Store());
    if (host_ != nullptr) {
        host_->ClearPanelData();
        host_->ReloadPanelData();
    }
}

void CConfigHandler::OnRelogin()
{
    CDataCenter* store = Store();
    if (store != nullptr) {
        store->SetCmsOnline(1);
        store->RebuildOrganizationIndex();
    }
    RetakeOrganization();
    StartStatusPolling();
    RequestDeviceStatus();
    RestartEMapFetch();
    // Comes last, so the hook finds the client online and the organisation already retaken.
    if (ui_.loggedInAgain)
        ui_.loggedInAgain();
}

void CConfigHandler::OnCmsMessageNotify(const LOGIC_COMMAND& event)
{
    // The information line is written for every notification, including codes the switch below
    // ignores.
    channel_.AddInfoLine(channel_.EventLine(event));
    const records::CmsFunctionNote note = records::CmsFunctionNote::Read(event);
    switch (note.code) {
        case FUN_USER_MODIFIED:
        case FUN_ORGANIZATION_MODIFIED_8:
        case FUN_ORGANIZATION_MODIFIED_9:
        case FUN_ORGANIZATION_MODIFIED_10:
        case FUN_ORGANIZATION_MODIFIED_29:
        case FUN_DECODER_MODIFIED_75:
        case FUN_DECODER_MODIFIED_77:
            QEL_LOG(LOG_INFO, "CConfigHandler::OnCmsMessageNotify Update_Entire_Group");
            // Starts the load from the beginning: the answer reaches OnUserGroupsAnswer, which
            // asks for the groups one after another.
            RequestUserGroups();
            break;
        case FUN_USER_DELETED:
        case FUN_USER_LOCKED:
            ForceStop();
            break;
        case FUN_GROUP_MODIFIED:
            QEL_LOG(LOG_INFO, "CConfigHandler::OnCmsMessageNotify MODIFY_GROUP");
            // Asks for this group alone, with chain 0, so its answer goes straight to
            // OnOrganizationComplete.
            RefetchGroupOrganization(note.value);
            break;
        case FUN_GROUP_DELETED:
            QEL_LOG(LOG_INFO, "CConfigHandler::OnCmsMessageNotify DELETE_GROUP");
            OnGroupDeleted(note.value);
            break;
        case FUN_MAP_CHANGED_23:
        case FUN_MAP_CHANGED_24:
        case FUN_MAP_CHANGED_25:
            channel_.AddInfoLine(
                channel_.Context().Tr("Electric map is changed, delete the current map and retrieve it!"));
            if (ui_.emapNotify)
                ui_.emapNotify(event);
            RestartEMapFetch();
            break;
        case FUN_TV_WALL_CHANGED_205:
        case FUN_TV_WALL_CHANGED_206:
        case FUN_TV_WALL_CHANGED_207:
            RequestTvWallOrganization(note.value);
            break;
        default:
            break;
    }
}

// Clears the panels before the store loses the group they may still show, which is why
// RetakeOrganization is not used here. The rest of the flow runs only if another group remains.
void CConfigHandler::OnGroupDeleted(int32_t groupId)
{
    if (host_ != nullptr)
        host_->ClearPanelData();
    CDataCenter* store = Store();
    bool anyLeft = false;
    if (store != nullptr) {
        store->RemoveOrganization(static_cast<uint32_t>(groupId));
        // A result of 0 counts as groups remaining. If the deleted group was the only one, or
        // there is no store, anyLeft is false: the copy stays empty, no request is sent and the
        // user sees the box.
        anyLeft = store->RebuildOrganizationIndex() == 0;
    }
    COrganizationCopy& copy = channel_.Context().OrganizationCopy();
    copy.Clear();
    if (!anyLeft) {
        NoGroupLeft();
        return;
    }
    copy.Copy(store);
    if (host_ != nullptr)
        host_->ReloadPanelData();
    if (ui_.ptzRightsChanged)
        ui_.ptzRightsChanged();
    StartStatusPolling();
    NotifyOrganizationChanged();
}

// Shuts the client's server work down in a fixed order: offline first, then the runner, windows,
// popup panels and timer, and after a pause the logic module.
void CConfigHandler::ForceStop()
{
    if (CDataCenter* store = Store())
        store->SetCmsOnline(0);
    // State 1 is the state with no run to stop, so the hook is not called then.
    if (channel_.Context().MonitorRun().RunningItem().state != 1 && ui_.stopMonitorRunner)
        ui_.stopMonitorRunner();
    if (ui_.closeAllWindows)
        ui_.closeAllWindows();
    if (host_ != nullptr)
        host_->HidePopupPanels();
    if (ui_.killBottomTimer)
        ui_.killBottomTimer();
    // Without the hook the UI thread itself sleeps for two seconds before the logic module is
    // stopped.
    if (ui_.sleep)
        ui_.sleep(2000);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    if (CLogicMdl* logic = channel_.Context().LogicModules().GetCurrentLogicMdl())
        logic->Stop();
}

// ---- Answers the main window passes on ----

void CConfigHandler::OnMainAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    assert(qel::ui::IsUiThread());
    switch (answer.id) {
        case LOT_Cms_GetUserGroups:
            OnUserGroupsAnswer(answer);
            break;
        case LOT_Cms_GetOrganization:
            // Passes the request, since only that tells the group's place in the chain. The result
            // is not looked at, so a group that failed does not halt the load.
            OnOrganizationAnswer(request);
            break;
        case LOT_Cms_GetTvWallOrganization:
            OnTvWallOrganizationAnswer(answer);
            break;
        case LOT_Cms_StartMatrix:
            OnMatrixOutputAnswer(request, answer);
            break;
        case LOT_Cms_ControlMatrix:
            if (answer.result != LR_OK)
                channel_.AddInfoLine(channel_.EventLine(answer));
            break;
        case LOT_Cms_QueryFile:
            channel_.AddInfoLine(channel_.EventLine(answer));
            break;
        default:
            break;
    }
}

void CConfigHandler::NoGroupLeft()
{
    channel_.ShowBox("User has no group now, please contact the adminstrator!", kStyleExclamation);
}

// A refused group list is treated as having no groups: panels, organisations, index, group list
// and copy are emptied, and the change is announced before the box appears.
void CConfigHandler::OnUserGroupsAnswer(const LOGIC_COMMAND& answer)
{
    if (answer.result == LR_OK) {
        RequestGroupOrganization(0);
        return;
    }
    if (host_ != nullptr)
        host_->ClearPanelData();
    if (CDataCenter* store = Store()) {
        const int32_t none[CDataCenter::kMaxGroups] = {};
        store->ClearOrganizations();
        store->ClearOrganizationIndex();
        store->SetUserGroups(none, 0);
    }
    channel_.Context().OrganizationCopy().Clear();
    NotifyOrganizationChanged();
    NoGroupLeft();
}

void CConfigHandler::OnOrganizationAnswer(const LOGIC_COMMAND& request)
{
    CDataCenter* store = Store();
    const records::CmsGroupFile asked = records::CmsGroupFile::Read(request);
    const int32_t groups = store != nullptr ? store->UserGroupCount() : 0;
    // With two groups, the answer for index 0 gives 1 < 2 and asks for index 1; the answer for
    // index 1 gives 2 < 2, false, and completes. A request with chain 0 completes at once, as does
    // a missing store, which counts as 0 groups.
    if (asked.chain == 1 && asked.groupIndex + 1 < groups) {
        RequestGroupOrganization(asked.groupIndex + 1);
        return;
    }
    OnOrganizationComplete();
}

void CConfigHandler::OnOrganizationComplete()
{
    if (CDataCenter* store = Store()) {
        // Removal comes before the rebuild, so the index is made from the organisations that
        // remain.
        store->RemoveOrganizationsNotIn();
        store->RebuildOrganizationIndex();
    }
    RetakeOrganization();
    StartStatusPolling();
    NotifyOrganizationChanged();
    RequestDeviceStatus();
    channel_.AddInfoLine(channel_.Context().Tr("retrieve the organization success!"));
    if (ui_.ptzRightsChanged)
        ui_.ptzRightsChanged();
    if (ui_.reloadTvWallEditors)
        ui_.reloadTvWallEditors();
}

// The answer carries only the key of a body held in the store. If no body is found the walls stay
// as they are; if it does not parse they stay too, with a warning in the log.
void CConfigHandler::OnTvWallOrganizationAnswer(const LOGIC_COMMAND& answer)
{
    CDataCenter* store = Store();
    SERVER_FILE_BODY body;
    const records::CmsTvWallFile file = records::CmsTvWallFile::Read(answer);
    const auto fileKey = static_cast<int32_t>(file.fileKey);
    if (store == nullptr || store->GetServerFileData(fileKey, &body) != 0)
        return;
    const int32_t groupId = file.groupId;
    auto organization = std::make_unique<TVWallOrganization>();
    const char* text = body.data != nullptr ? body.data.get() : "";
    if (organization->Parse(text) == 0) {
        channel_.Context().TvWalls().SetTvWallOrganization(groupId, std::move(organization));
        ReloadTvWalls();
    } else {
        QEL_LOG(LOG_WARNING, "TV-wall organisation of group %d does not parse", groupId);
    }
    // Reached whether or not the text parsed, so a body that was read does not stay in the store.
    store->RemoveServerFileData(fileKey);
}

void CConfigHandler::ReloadTvWalls()
{
    // The walls are rebuilt first because the editors and device trees reload from the result.
    channel_.Context().TvWalls().RebuildTvWalls();
    if (ui_.reloadTvWallEditors)
        ui_.reloadTvWallEditors();
    if (ui_.reloadDeviceTrees)
        ui_.reloadDeviceTrees(1);
}

void CConfigHandler::OnMatrixOutputAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    CDataCenter* store = Store();
    const records::CmsStartMatrix start = records::CmsStartMatrix::Read(request);
    if (answer.result != LR_OK) {
        // The bits were set when the start was sent, so a failure takes them back: outputs 0x5
        // clears bits 0 and 2 of that decoder.
        if (store != nullptr)
            store->SetStatusBits(start.decoderId.c_str(), start.outputs, 0);
        channel_.AddInfoLine(channel_.EventLine(answer));
    }
    if (store == nullptr)
        return;
    // The pending decoder tasks are tidied whatever the result.
    store->WithPendingDecoderTasks([&](XMLMonitorSchemeParser& scheme) {
        if (start.byProject == 1) {
            if (MonitorProject* project = scheme.FindProject(start.project.c_str())) {
                // The ids are gathered first, so the project's task cursor is not in use while
                // tasks are deleted. A task listed three times gives its id three times, and the
                // repeated deletes must find nothing.
                std::vector<int32_t> tasks;
                for (MonitorProjectTask* entry = project->GetFirstTask(); entry != nullptr;
                     entry = project->GetNextTask())
                    tasks.push_back(entry->taskId);
                for (int32_t task : tasks)
                    scheme.DeleteTaskById(task);
            }
            // Deleted after its tasks, since their ids are read from the project's entries.
            scheme.DeleteProject(start.project.c_str());
        } else {
            scheme.DeleteTaskById(start.taskId);
        }
    });
}
