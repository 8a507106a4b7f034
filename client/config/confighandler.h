// The client's exchange of user data with the central management server through the logic
// module: the organisation chain, TV-wall organisations, device status, alarm-output and TV-wall
// commands, the CMS's notifications about changed users, groups, organisations and maps, and the
// user documents that wait for their answers (alarm-scheme parts, uploads, the password change).
//
// The handler coordinates its parts: the channel (commands, data store, information line), the
// request table, the answer waits, the alarm-scheme fetch, the user documents and the TV-wall copy.
// It reaches the main window only through the host it is handed.
//
// Threads: OnAnswer (and OnAlarmSchemeAnswer) run on the logic thread inside the logic callback and
// post what touches a window to the UI thread; everything else on the UI thread. The waiting
// operations block the UI thread until the answer or their time-out.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "client/config/alarmschemefetch.h"
#include "client/config/answerwaits.h"
#include "client/config/configchannel.h"
#include "client/config/confighandlerhost.h"
#include "client/config/configrequests.h"
#include "client/config/tvwallcopy.h"
#include "client/config/userdocuments.h"
#include "logic/core/cmsfunctioncodes.h"
#include "logic/core/logicmessage.h"

class CDataCenter;
class MonitorProject;
class MonitorTask;

// The e-map XML fetcher of the alarms part: it fetches the three map documents (answers 1619,
// 1621, 1622) on its own thread.
class IEMapFetcher {
public:
    virtual ~IEMapFetcher() = default;
    virtual void FetchAll() = 0;
    // -1 for a code that is not a map answer.
    virtual int Refetch(int answerCode) = 0;
    virtual void Stop() = 0;
    // Logic thread.
    virtual void OnAnswer(int answerCode, const LOGIC_COMMAND& answer) = 0;
    // What the fetch of the answer code came to, for the information line; whether it arrived.
    virtual std::string StatusText(int answerCode) = 0;
    virtual bool Arrived(int answerCode) = 0;
};

class CConfigHandler {
public:
    // The program's handler, made on first use; a test or a tool may own handlers of its own.
    static CConfigHandler* GetInstance();
    static void ReleaseInstance();
    CConfigHandler();
    ~CConfigHandler();
    CConfigHandler(const CConfigHandler&) = delete;
    CConfigHandler& operator=(const CConfigHandler&) = delete;

    // Where commands go (the main window's SendCommand unless a driver or test sets another).
    using CommandSender = CConfigChannel::CommandSender;
    void SetCommandSender(CommandSender sender) { channel_.SetCommandSender(std::move(sender)); }
    // The data store (the current logic module's unless set).
    void SetDataStore(CDataCenter* store) { channel_.SetDataStore(store); }
    // The context the handler works in: its configuration, language and main-window way (null,
    // the default: the program's own). It outlives the handler.
    void SetContext(const ClientContext* context) { channel_.SetContext(context); }
    // The main window's services; none (the default) leaves the panels alone.
    void SetHost(IConfigHandlerHost* host) { host_ = host; }
    void SetEMapFetcher(std::unique_ptr<IEMapFetcher> fetcher);
    IEMapFetcher* EMapFetcher() const { return emap_.get(); }

    // Answers the logic thread hands to other windows (each may be empty), run on the UI thread;
    // except the snapshot's, cruiseSaved, domainMapArrived and alarmUpdateArrived, which the video
    // grid's, the cruise dialog's, the e-map window's and the handling dialogs' waits take on the
    // logic thread itself (the UI thread is blocked in those waits).
    struct AnswerHooks {
        std::function<void(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)> captureDone;  // 1011
        std::function<void(const LOGIC_COMMAND& answer)> cruiseSaved;  // 1405, the PTZ panel
        std::function<void()> domainMapArrived;                        // 1620, the e-map window
        // 1626, the information centre's handling answer: 0, or the refusal's result and its text.
        std::function<void(int result, const std::string& text)> alarmUpdateArrived;
    };
    AnswerHooks& Hooks() { return hooks_; }
    // Operations of other windows the handler calls on the UI thread (each may be empty).
    struct UiHooks {
        std::function<void()> ptzRightsChanged;
        std::function<void()> reloadTvWallEditors;
        std::function<void(int flag)> reloadDeviceTrees;
        std::function<void(const LOGIC_COMMAND& event)> emapNotify;
        std::function<void()> stopMonitorRunner;
        std::function<void()> closeAllWindows;
        std::function<void()> killBottomTimer;
        std::function<void(int ms)> sleep;
        // A relogin succeeded: the operator is logged in again (after the organisation is taken).
        std::function<void()> loggedInAgain;
    };
    UiHooks& Ui() { return ui_; }

    // ---- Requests that return at once (CConfigRequests) ----
    void RequestUpdateUrl() { requests_.RequestUpdateUrl(); }
    void StartStatusPolling() { requests_.StartStatusPolling(); }
    void NotifyOrganizationChanged() { requests_.NotifyOrganizationChanged(); }
    void RequestUserGroups() { requests_.RequestUserGroups(); }
    void RequestGroupOrganization(int groupIndex) { requests_.RequestGroupOrganization(groupIndex); }
    void RefetchGroupOrganization(int32_t groupId) { requests_.RefetchGroupOrganization(groupId); }
    void RequestTvWallOrganization(int32_t groupId) { requests_.RequestTvWallOrganization(groupId); }
    void RequestDeviceStatus() { requests_.RequestDeviceStatus(); }
    void SendAlarmOutControl(int32_t command, const std::string& deviceId, int32_t channel)
    {
        requests_.SendAlarmOutControl(command, deviceId, channel);
    }
    void SendMatrixOutput(const std::string& decoderId, int32_t outputBits, int32_t taskId,
                          const std::string& projectName, int /*unused*/ = 0)
    {
        requests_.SendMatrixOutput(decoderId, outputBits, taskId, projectName);
    }
    // A task of the pending decoder tasks to the outputs of the mask (bit n: output n).
    void SendMatrixOutput(const std::string& matrixId, int32_t channelMask, int32_t taskId)
    {
        requests_.SendMatrixOutput(matrixId, channelMask, taskId, "");
    }
    void SendMatrixTask(const std::string& id, int32_t value, const char* body, int32_t bodyLength, int32_t firstNumber,
                        int32_t secondNumber)
    {
        requests_.SendMatrixTask(id, value, body, bodyLength, firstNumber, secondNumber);
    }
    void SendMatrixClose(const std::string& decoderId, int32_t outputBits)
    {
        requests_.SendMatrixClose(decoderId, outputBits);
    }
    int RestartEMapFetch();
    int RefetchEMap(int answerCode);

    // ---- The three entry points of answers and events ----
    // Logic thread: 0, or -1 for a code that is not handed over here.
    int OnAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);
    void OnLogicEvent(const LOGIC_COMMAND& event);
    void OnMainAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);

    // ---- User documents that wait for their answers (CAlarmSchemeFetch, CUserDocuments) ----
    // 1 when sent without waiting or answered with result 0, else 0.
    int FetchAlarmScheme(uint32_t schemeId, int part, bool wait, bool showErrors, int /*unused*/ = 10000)
    {
        return schemes_.Fetch(schemeId, part, wait, showErrors);
    }
    void ResetAlarmSchemeFetch(uint32_t schemeId) { schemes_.Reset(schemeId); }
    void OnAlarmSchemeAnswer(LOGIC_COMMAND answer) { schemes_.OnAnswer(answer); }
    // 1 when the server accepted the document, else 0.
    int UploadUserFile(int kind, void* /*owner*/, uint32_t schemeId) { return documents_.Upload(kind, schemeId); }
    // 1 on success, else 0.
    int ChangePassword(const std::string& oldPassword, const std::string& newPassword)
    {
        return documents_.ChangePassword(oldPassword, newPassword);
    }

    // ---- The TV-wall copy (CTvWallCopy) ----
    // Copies a monitor project into the data store's pending decoder tasks under a new numeric
    // name (written to name): every task once, every entry again. 0 when a task device could be
    // resolved, else 1.
    int CopyToTvWallScheme(MonitorProject& source, std::string* name) { return tvWall_.CopyProject(source, name); }
    // Fills the device id, channel number and device type of every item of the task. 0 when an
    // item was resolved, else 1.
    int FillTaskDeviceInfo(MonitorTask& task) { return tvWall_.FillTaskDeviceInfo(task); }

    // Bookkeeping seen by tests: the state of a part key, the progress of a scheme (0 absent).
    int PartState(uint32_t key) { return schemes_.PartState(key); }
    int SchemeProgress(uint32_t schemeId) { return schemes_.Progress(schemeId); }

private:
    CDataCenter* Store() const { return channel_.Store(); }

    void OnCmsConnectionLost();
    void OnRelogin();
    // The organisation copy taken again and the main window's organisation panels refilled.
    void RetakeOrganization();
    void OnCmsMessageNotify(const LOGIC_COMMAND& event);
    void OnGroupDeleted(int32_t groupId);
    void ForceStop();
    void OnUserGroupsAnswer(const LOGIC_COMMAND& answer);
    void OnOrganizationAnswer(const LOGIC_COMMAND& request);
    void OnOrganizationComplete();
    void OnTvWallOrganizationAnswer(const LOGIC_COMMAND& answer);
    void OnMatrixOutputAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);
    void ReloadTvWalls();
    void NoGroupLeft();

    CConfigChannel channel_;
    CConfigRequests requests_{channel_};
    CAnswerWaits waits_;
    CAlarmSchemeFetch schemes_{channel_, waits_};
    CUserDocuments documents_{channel_, waits_};
    CTvWallCopy tvWall_{channel_};
    IConfigHandlerHost* host_ = nullptr;
    std::unique_ptr<IEMapFetcher> emap_;
    AnswerHooks hooks_;
    UiHooks ui_;
};
