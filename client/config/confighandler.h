// The client's exchange of user data with the central management server through the logic
// module: the organisation chain, TV-wall organisations, device status, alarm-output and TV-wall
// commands, the CMS's notifications about changed users, groups, organisations and maps, and the
// user documents that wait for their answers (alarm-scheme parts, uploads, the password change).
//
// Threads: OnAnswer (and OnAlarmSchemeAnswer) run on the logic thread inside the logic callback;
// everything else on the UI thread. The waiting operations block the UI thread until the answer
// or their time-out.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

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

// The kinds of user documents UploadUserFile sends.
enum UserFileKind : int {
    UF_MonitorScheme = 0,
    UF_AlarmGlobal = 1,
    UF_AlarmEnable = 2,
    UF_AlarmLink = 3,
    UF_AlarmSchemeList = 4,
    UF_AudioGroups = 5,
    UF_AlarmMatrix = 6,
    UF_Unused = 7,
    UF_Favorites = 8,
    UF_TvWallScheme = 9,
    UF_TvWallAlarmLink = 10,
};

class CConfigHandler {
public:
    static CConfigHandler* GetInstance();
    static void ReleaseInstance();
    ~CConfigHandler();
    CConfigHandler(const CConfigHandler&) = delete;
    CConfigHandler& operator=(const CConfigHandler&) = delete;

    // Where commands go (the main window's SendCommand unless a driver or test sets another).
    using CommandSender = std::function<int(LOGIC_COMMAND& command)>;
    void SetCommandSender(CommandSender sender) { sender_ = std::move(sender); }
    // The data store (the current logic module's unless set).
    void SetDataStore(CDataCenter* store) { store_ = store; }
    void SetEMapFetcher(std::unique_ptr<IEMapFetcher> fetcher);
    IEMapFetcher* EMapFetcher() const { return emap_.get(); }

    // Answers the logic thread hands to other windows (each may be empty).
    struct AnswerHooks {
        std::function<void(bool success)> captureDone;                 // 1011, the video grid
        std::function<void(const LOGIC_COMMAND& answer)> cruiseSaved;  // 1405, the PTZ panel
        std::function<void()> domainMapArrived;                        // 1620, the e-map window
        std::function<void()> alarmUpdateArrived;                      // 1626, the information centre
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
    };
    UiHooks& Ui() { return ui_; }

    // ---- Requests that return at once ----
    void RequestUpdateUrl();
    void StartStatusPolling();
    void NotifyOrganizationChanged();
    void RequestUserGroups();
    void RequestGroupOrganization(int groupIndex);
    void RefetchGroupOrganization(int32_t groupId);
    void RequestTvWallOrganization(int32_t groupId);
    void RequestDeviceStatus();
    void SendAlarmOutControl(int32_t command, const std::string& deviceId, int32_t channel);
    void SendMatrixOutput(const std::string& decoderId, int32_t outputBits, int32_t taskId,
                          const std::string& projectName, int unused = 0);
    void SendMatrixTask(const std::string& id, int32_t value, const char* body, int32_t bodyLength, int32_t firstNumber,
                        int32_t secondNumber);
    void SendMatrixClose(const std::string& decoderId, int32_t outputBits);
    int RestartEMapFetch();
    int RefetchEMap(int answerCode);

    // ---- The three entry points of answers and events ----
    // Logic thread: 0, or -1 for a code that is not handed over here.
    int OnAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);
    void OnLogicEvent(const LOGIC_COMMAND& event);
    void OnMainAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);

    // ---- User documents that wait for their answers ----
    // 1 when sent without waiting or answered with result 0, else 0.
    int FetchAlarmScheme(uint32_t schemeId, int part, bool wait, bool showErrors, int unused = 10000);
    void ResetAlarmSchemeFetch(uint32_t schemeId);
    void OnAlarmSchemeAnswer(LOGIC_COMMAND answer);
    // 1 when the server accepted the document, else 0.
    int UploadUserFile(int kind, void* owner, uint32_t schemeId);
    // 1 on success, else 0.
    int ChangePassword(const std::string& oldPassword, const std::string& newPassword);

    // Copies a monitor project into the data store's temporary TV-wall scheme under a new numeric
    // name (written to name): every task once, every entry again. 0 when a task device could be
    // resolved, else 1.
    int CopyToTvWallScheme(MonitorProject& source, std::string* name);
    // Fills the device id, channel number and device type of every item of the task (the device
    // address with UseProxy, the department and device names with the OSD on). 0 when an item was
    // resolved, else 1.
    int FillTaskDeviceInfo(MonitorTask& task);

    // Bookkeeping seen by tests: the state of a part key, the progress of a scheme (0 absent).
    int PartState(uint32_t key);
    int SchemeProgress(uint32_t schemeId);

private:
    CConfigHandler();
    int Send(LOGIC_COMMAND& command);
    // A request about one user group: the group id and the group count - 1.
    void SendGroupRequest(int32_t id, int32_t groupId);
    CDataCenter* Store() const;
    void AddInfoLine(const std::string& text);
    std::string SchemeName(uint32_t schemeId);

    void OnAnswerCopy(const LOGIC_COMMAND& answer);
    // Waits at most ms for the answer of the request numbered seq (an answer that came before the
    // wait counts; one of another request does not); true when it came.
    bool WaitAnswer(int32_t seq, int ms, LOGIC_COMMAND* answer);
    // Asks whether to go on waiting after a time-out (style 0x24 or 0x34); true for yes.
    bool AskContinue(unsigned int style);
    int TimeOutOf(int index) const;

    void OnCmsConnectionLost();
    void OnRelogin();
    // The organisation copy taken again and the main window's organisation panels refilled.
    void RetakeOrganization();
    void OnCmsMessageNotify(const LOGIC_COMMAND& event);
    void ForceStop();
    void OnUserGroupsAnswer(const LOGIC_COMMAND& answer);
    void OnOrganizationAnswer(const LOGIC_COMMAND& request);
    void OnOrganizationComplete();
    void OnTvWallOrganizationAnswer(LOGIC_COMMAND answer);
    void OnMatrixOutputAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);
    void ReloadTvWalls();
    void NoGroupLeft();

    CommandSender sender_;
    CDataCenter* store_ = nullptr;
    std::unique_ptr<IEMapFetcher> emap_;
    AnswerHooks hooks_;
    UiHooks ui_;

    // The answer wait: the answer copy, a generation count of answers and the waiting flag.
    std::mutex answerLock_;
    std::condition_variable answerCv_;
    LOGIC_COMMAND answerCopy_{};
    std::map<int32_t, LOGIC_COMMAND> answers_;  // copies by request number, taken by the wait
    int waiting_ = 0;

    std::mutex partLock_;
    std::map<uint32_t, int> partStates_;
    std::map<uint32_t, int> schemeProgress_;
};
