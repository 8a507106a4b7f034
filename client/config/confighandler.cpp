#include "client/config/confighandler.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "base/log/clogger.h"
#include "client/config/confighelpers.h"
#include "client/mainwnd/eventline.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/shell/clientconfig.h"
#include "client/shell/initlanguage.h"
#include "client/shell/uidepfun.h"
#include "logic/core/logicmdl.h"
#include "model/datastore/datacenter.h"
#include "model/documents/monitorproject.h"
#include "model/organization/tvwallorganization.h"
#include "ui/toolkit/messagedlg.h"

using namespace qel::config;

namespace {

std::mutex g_instanceLock;
CConfigHandler* g_instance = nullptr;

// The answer copies kept for waits; an answer nobody waits for is dropped beyond this many.
constexpr size_t kKeptAnswers = 16;

void CopyText(char (&target)[256], const std::string& text)
{
    std::snprintf(target, sizeof(target), "%s", text.c_str());
}

}  // namespace

CConfigHandler* CConfigHandler::GetInstance()
{
    std::lock_guard lock(g_instanceLock);
    if (g_instance == nullptr)
        g_instance = new CConfigHandler();
    return g_instance;
}

void CConfigHandler::ReleaseInstance()
{
    std::lock_guard lock(g_instanceLock);
    delete g_instance;
    g_instance = nullptr;
}

CConfigHandler::CConfigHandler() = default;

CConfigHandler::~CConfigHandler()
{
    if (emap_ != nullptr)
        emap_->Stop();
}

void CConfigHandler::SetEMapFetcher(std::unique_ptr<IEMapFetcher> fetcher)
{
    if (emap_ != nullptr)
        emap_->Stop();
    emap_ = std::move(fetcher);
}

int CConfigHandler::Send(LOGIC_COMMAND& command)
{
    if (sender_)
        return sender_(command);
    return CUIDepFun::GetInstance()->SendCommand(command);
}

CDataCenter* CConfigHandler::Store() const
{
    if (store_ != nullptr)
        return store_;
    CLogicMdl* logic = CClientConfig::GetInstance()->GetCurrentLogicMdl();
    return logic != nullptr ? logic->GetDataCenter() : nullptr;
}

void CConfigHandler::AddInfoLine(const std::string& text)
{
    CUIDepFun::GetInstance()->AddInfoText(text);
}

std::string CConfigHandler::SchemeName(uint32_t schemeId)
{
    std::string name;
    if (CDataCenter* store = Store()) {
        store->WithAlarmDocuments([&](const CDataCenter::AlarmDocuments& documents) {
            if (const AlarmSchemeInfo* scheme = documents.scheme.FindScheme(schemeId))
                name = scheme->name;
        });
    }
    return name;
}

int CConfigHandler::TimeOutOf(int index) const
{
    const int ms = CClientConfig::GetInstance()->m_TimeOuts[static_cast<size_t>(index)];
    return ms > 0 ? ms : kTimeOutKeys[index].defaultMs;
}

// ---- Requests that return at once ----

void CConfigHandler::RequestUpdateUrl()
{
    LOGIC_COMMAND command = NewCommand(LOT_Cms_QueryFile);
    Send(command);
}

void CConfigHandler::StartStatusPolling()
{
    LOGIC_COMMAND command = NewCommand(LOT_Cms_StartGrants, LK_NOTIFY);
    Send(command);
}

void CConfigHandler::NotifyOrganizationChanged()
{
    LOGIC_COMMAND command = NewCommand(LOT_Ui_RightsChanged, LK_NOTIFY);
    Send(command);
}

void CConfigHandler::RequestUserGroups()
{
    LOGIC_COMMAND command = NewCommand(LOT_Cms_GetUserGroups);
    Send(command);
}

void CConfigHandler::RequestGroupOrganization(int groupIndex)
{
    CDataCenter* store = Store();
    LOGIC_COMMAND command = NewCommand(LOT_Cms_GetOrganization);
    command.param[0] = store != nullptr ? store->UserGroupAt(groupIndex) : 0;
    command.param[1] = groupIndex;
    SetParam64(command, 6, 1);
    Send(command);
}

void CConfigHandler::SendGroupRequest(int32_t id, int32_t groupId)
{
    CDataCenter* store = Store();
    LOGIC_COMMAND command = NewCommand(id);
    command.param[0] = groupId;
    command.param[1] = (store != nullptr ? store->UserGroupCount() : 0) - 1;
    Send(command);
}

void CConfigHandler::RefetchGroupOrganization(int32_t groupId)
{
    SendGroupRequest(LOT_Cms_GetOrganization, groupId);
}

void CConfigHandler::RequestTvWallOrganization(int32_t groupId)
{
    SendGroupRequest(LOT_Cms_GetTvWallOrganization, groupId);
}

void CConfigHandler::RequestDeviceStatus()
{
    CDataCenter* store = Store();
    if (store == nullptr)
        return;
    // The ids are collected under the index lock and asked for after it.
    std::vector<std::string> devices;
    std::vector<std::string> decoders;
    store->ForEachDevice([&](const DEVICE_INFO& device) { devices.emplace_back(device.deviceId); });
    store->ForEachDecoder([&](const DECODER_INFO& decoder) { decoders.emplace_back(decoder.decoderId); });
    for (const std::string& id : devices) {
        LOGIC_COMMAND command = NewCommand(LOT_Cms_DeviceStatus);
        command.param[0] = 1;
        CopyText(command.text1, id);
        Send(command);
    }
    for (const std::string& id : decoders) {
        LOGIC_COMMAND command = NewCommand(LOT_Cms_DeviceStatus);
        command.param[0] = 2;
        CopyText(command.text1, id);
        Send(command);
    }
}

void CConfigHandler::SendAlarmOutControl(int32_t command, const std::string& deviceId, int32_t channel)
{
    LOGIC_COMMAND out = NewCommand(LOT_Alarm_ControlOut);
    out.param[0] = channel;
    out.param[1] = command;
    CopyText(out.text1, deviceId);
    Send(out);
}

void CConfigHandler::SendMatrixOutput(const std::string& decoderId, int32_t outputBits, int32_t taskId,
                                      const std::string& projectName, int)
{
    LOGIC_COMMAND command = NewCommand(LOT_Cms_StartMatrix);
    command.param[0] = outputBits;
    command.param[1] = taskId;
    CopyText(command.text1, decoderId);
    if (!projectName.empty()) {
        CopyText(command.text2, projectName);
        SetParam64(command, 4, 1);
    }
    Send(command);
    if (CDataCenter* store = Store())
        store->SetStatusBits(decoderId.c_str(), outputBits, 1);
}

void CConfigHandler::SendMatrixTask(const std::string& id, int32_t value, const char* body, int32_t bodyLength,
                                    int32_t firstNumber, int32_t secondNumber)
{
    LOGIC_COMMAND command = NewCommand(LOT_Cms_ControlMatrix);
    command.param[0] = value;
    CDataCenter* store = Store();
    if (body != nullptr && bodyLength > 0 && store != nullptr)
        command.param[1] = store->AddServerFileData(body, bodyLength);
    SetParam64(command, 4, firstNumber);
    SetParam64(command, 6, secondNumber);
    CopyText(command.text1, id);
    Send(command);
}

void CConfigHandler::SendMatrixClose(const std::string& decoderId, int32_t outputBits)
{
    LOGIC_COMMAND command = NewCommand(LOT_Cms_CloseMatrix);
    command.param[0] = outputBits;
    CopyText(command.text1, decoderId);
    Send(command);
    if (CDataCenter* store = Store())
        store->SetStatusBits(decoderId.c_str(), outputBits, 0);
}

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
    return emap_ != nullptr ? emap_->Refetch(answerCode) : -1;
}

// ---- Answers on the logic thread ----

int CConfigHandler::OnAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    (void)request;
    switch (answer.id) {
        case LOT_Cms_LoadData:
            OnAlarmSchemeAnswer(answer);
            return 0;
        case LOT_Cms_UploadMonitorScheme:
        case LOT_Cms_SaveData:
        case LOT_Cms_ChangePassword:
            OnAnswerCopy(answer);
            return 0;
        case LOT_Live_Snapshot:
            if (hooks_.captureDone)
                hooks_.captureDone(answer.result == 0);
            return 0;
        case LOT_Ptz_SaveCruise:
            if (hooks_.cruiseSaved)
                hooks_.cruiseSaved(answer);
            return 0;
        case LOT_Cms_GetMapDocument:
        case LOT_Cms_GetServerFile6:
        case LOT_Cms_GetServerFile7:
            if (emap_ != nullptr)
                emap_->OnAnswer(answer.id, answer);
            return 0;
        case LOT_Cms_GetServerFile5:
            if (hooks_.domainMapArrived)
                hooks_.domainMapArrived();
            return 0;
        case LOT_Cms_AlarmUpdate:
            if (hooks_.alarmUpdateArrived)
                hooks_.alarmUpdateArrived();
            return 0;
        default:
            return -1;
    }
}

void CConfigHandler::OnAnswerCopy(const LOGIC_COMMAND& answer)
{
    {
        std::lock_guard lock(answerLock_);
        answerCopy_ = answer;
        answers_[answer.seq] = answer;
        while (answers_.size() > kKeptAnswers)
            answers_.erase(answers_.begin());
    }
    answerCv_.notify_all();
}

bool CConfigHandler::WaitAnswer(int32_t seq, int ms, LOGIC_COMMAND* answer)
{
    std::unique_lock lock(answerLock_);
    const bool came =
        answerCv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return answers_.find(seq) != answers_.end(); });
    if (!came)
        return false;
    *answer = answers_[seq];
    answers_.erase(seq);
    return true;
}

bool CConfigHandler::AskContinue(unsigned int style)
{
    return ShowBox("Timeout! Continue to wait?", style) == IDYES;
}

// ---- Logic events on the UI thread ----

void CConfigHandler::OnLogicEvent(const LOGIC_COMMAND& event)
{
    switch (event.id) {
        case LOT_Ui_ConnectionState:
            if (event.param[0] == 0)
                OnCmsConnectionLost();
            break;
        case LOT_Ui_ReloginResult:
            if (event.param[0] == 0)
                OnRelogin();
            break;
        case LOT_Ui_GroupChanged:
            OnCmsMessageNotify(event);
            break;
        default:
            break;
    }
}

void CConfigHandler::OnCmsConnectionLost()
{
    if (CDataCenter* store = Store()) {
        store->SetCmsOnline(0);
        store->ClearStatus();
        store->ClearOrganizationIndex();
    }
    CClientConfig::GetInstance()->ClearOrganizationCopy();
    if (emap_ != nullptr)
        emap_->Stop();
}

void CConfigHandler::RetakeOrganization()
{
    CClientConfig* config = CClientConfig::GetInstance();
    config->ClearOrganizationCopy();
    config->CopyOrganization();
    if (CQelClientDlg* main = CQelClientDlg::MainWindow()) {
        main->ClearPanelData();
        main->ReloadPanelData();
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
}

void CConfigHandler::OnCmsMessageNotify(const LOGIC_COMMAND& event)
{
    AddInfoLine(FormatEventLine(event));
    CQelClientDlg* main = CQelClientDlg::MainWindow();
    switch (event.param[0]) {
        case FUN_USER_MODIFIED:
        case FUN_ORGANIZATION_MODIFIED_8:
        case FUN_ORGANIZATION_MODIFIED_9:
        case FUN_ORGANIZATION_MODIFIED_10:
        case FUN_ORGANIZATION_MODIFIED_29:
        case FUN_DECODER_MODIFIED_75:
        case FUN_DECODER_MODIFIED_77:
            QEL_LOG(LOG_INFO, "CConfigHandler::OnCmsMessageNotify Update_Entire_Group");
            RequestUserGroups();
            break;
        case FUN_USER_DELETED:
        case FUN_USER_LOCKED:
            ForceStop();
            break;
        case FUN_GROUP_MODIFIED:
            QEL_LOG(LOG_INFO, "CConfigHandler::OnCmsMessageNotify MODIFY_GROUP");
            RefetchGroupOrganization(event.param[1]);
            break;
        case FUN_GROUP_DELETED: {
            QEL_LOG(LOG_INFO, "CConfigHandler::OnCmsMessageNotify DELETE_GROUP");
            if (main != nullptr)
                main->ClearPanelData();
            CDataCenter* store = Store();
            bool anyLeft = false;
            if (store != nullptr) {
                store->RemoveOrganization(static_cast<uint32_t>(event.param[1]));
                anyLeft = store->RebuildOrganizationIndex() == 0;
            }
            CClientConfig* config = CClientConfig::GetInstance();
            config->ClearOrganizationCopy();
            if (!anyLeft) {
                ShowBox("User has no group now, please contact the adminstrator!", kStyleExclamation);
                break;
            }
            config->CopyOrganization();
            if (main != nullptr)
                main->ReloadPanelData();
            if (ui_.ptzRightsChanged)
                ui_.ptzRightsChanged();
            StartStatusPolling();
            NotifyOrganizationChanged();
            break;
        }
        case FUN_MAP_CHANGED_23:
        case FUN_MAP_CHANGED_24:
        case FUN_MAP_CHANGED_25:
            AddInfoLine(Tr("Electric map is changed, delete the current map and retrieve it!"));
            if (ui_.emapNotify)
                ui_.emapNotify(event);
            RestartEMapFetch();
            break;
        case FUN_TV_WALL_CHANGED_205:
        case FUN_TV_WALL_CHANGED_206:
        case FUN_TV_WALL_CHANGED_207:
            RequestTvWallOrganization(event.param[1]);
            break;
        default:
            break;
    }
}

void CConfigHandler::ForceStop()
{
    CClientConfig* config = CClientConfig::GetInstance();
    if (CDataCenter* store = Store())
        store->SetCmsOnline(0);
    if (config->m_RunningItem.state != 1 && ui_.stopMonitorRunner)
        ui_.stopMonitorRunner();
    if (ui_.closeAllWindows)
        ui_.closeAllWindows();
    if (CQelClientDlg* main = CQelClientDlg::MainWindow())
        main->HidePopupPanels();
    if (ui_.killBottomTimer)
        ui_.killBottomTimer();
    if (ui_.sleep)
        ui_.sleep(2000);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    if (CLogicMdl* logic = config->GetCurrentLogicMdl())
        logic->Stop();
}

// ---- Answers the main window passes on ----

void CConfigHandler::OnMainAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    switch (answer.id) {
        case LOT_Cms_GetUserGroups:
            OnUserGroupsAnswer(answer);
            break;
        case LOT_Cms_GetOrganization:
            OnOrganizationAnswer(request);
            break;
        case LOT_Cms_GetTvWallOrganization:
            OnTvWallOrganizationAnswer(answer);
            break;
        case LOT_Cms_StartMatrix:
            OnMatrixOutputAnswer(request, answer);
            break;
        case LOT_Cms_ControlMatrix:
            if (answer.result != 0)
                AddInfoLine(FormatEventLine(answer));
            break;
        case LOT_Cms_QueryFile:
            AddInfoLine(FormatEventLine(answer));
            break;
        default:
            break;
    }
}

void CConfigHandler::NoGroupLeft()
{
    ShowBox("User has no group now, please contact the adminstrator!", kStyleExclamation);
}

void CConfigHandler::OnUserGroupsAnswer(const LOGIC_COMMAND& answer)
{
    if (answer.result == 0) {
        RequestGroupOrganization(0);
        return;
    }
    if (CQelClientDlg* main = CQelClientDlg::MainWindow())
        main->ClearPanelData();
    if (CDataCenter* store = Store()) {
        const int32_t none[CDataCenter::kMaxGroups] = {};
        store->ClearOrganizations();
        store->ClearOrganizationIndex();
        store->SetUserGroups(none, 0);
    }
    CClientConfig::GetInstance()->ClearOrganizationCopy();
    NotifyOrganizationChanged();
    NoGroupLeft();
}

void CConfigHandler::OnOrganizationAnswer(const LOGIC_COMMAND& request)
{
    CDataCenter* store = Store();
    const int64_t chain = GetParam64(request, 6);
    const int32_t groups = store != nullptr ? store->UserGroupCount() : 0;
    if (chain == 1 && request.param[1] + 1 < groups) {
        RequestGroupOrganization(request.param[1] + 1);
        return;
    }
    OnOrganizationComplete();
}

void CConfigHandler::OnOrganizationComplete()
{
    if (CDataCenter* store = Store()) {
        store->RemoveOrganizationsNotIn();
        store->RebuildOrganizationIndex();
    }
    RetakeOrganization();
    StartStatusPolling();
    NotifyOrganizationChanged();
    RequestDeviceStatus();
    AddInfoLine(Tr("retrieve the organization success!"));
    if (ui_.ptzRightsChanged)
        ui_.ptzRightsChanged();
    if (ui_.reloadTvWallEditors)
        ui_.reloadTvWallEditors();
}

void CConfigHandler::OnTvWallOrganizationAnswer(LOGIC_COMMAND answer)
{
    CDataCenter* store = Store();
    SERVER_FILE_BODY body;
    if (store == nullptr || store->GetServerFileData(answer.param[6], &body) != 0) {
        answer.result = 1;
        return;
    }
    const int32_t groupId = answer.param[0];
    auto organization = std::make_unique<TVWallOrganization>();
    const char* text = body.data != nullptr ? body.data.get() : "";
    if (organization->Parse(text) == 0) {
        CClientConfig::GetInstance()->SetTvWallOrganization(groupId, std::move(organization));
        ReloadTvWalls();
    } else {
        QEL_LOG(LOG_WARNING, "TV-wall organisation of group %d does not parse", groupId);
    }
    store->RemoveServerFileData(answer.param[6]);
}

void CConfigHandler::ReloadTvWalls()
{
    CClientConfig::GetInstance()->RebuildTvWalls();
    if (ui_.reloadTvWallEditors)
        ui_.reloadTvWallEditors();
    if (ui_.reloadDeviceTrees)
        ui_.reloadDeviceTrees(1);
}

void CConfigHandler::OnMatrixOutputAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    CDataCenter* store = Store();
    if (answer.result != 0) {
        if (store != nullptr)
            store->SetStatusBits(request.text1, request.param[0], 0);
        AddInfoLine(FormatEventLine(answer));
    }
    if (store == nullptr)
        return;
    // The temporary TV-wall scheme is tidied whatever the result.
    XMLMonitorSchemeParser& scheme = store->m_tvWallSchemeTemp;
    if (GetParam64(request, 4) == 1) {
        if (MonitorProject* project = scheme.FindProject(request.text2)) {
            std::vector<int32_t> tasks;
            for (MonitorProjectTask* entry = project->GetFirstTask(); entry != nullptr; entry = project->GetNextTask())
                tasks.push_back(entry->taskId);
            for (int32_t task : tasks)
                scheme.DeleteTaskById(task);
        }
        scheme.DeleteProject(request.text2);
    } else {
        scheme.DeleteTaskById(request.param[1]);
    }
}
