// CCmsRequestTable: the CMS session's requests: the route of each logic code to its handler, and
// what each handler checks in the data store and sends through the session (kept in flight with
// its requester, or sent and forgotten for the notifications). It keeps the login's credentials.
//
// Threads: the CMS session's thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "logic/cms/cmslink.h"
#include "logic/core/logicmessage.h"

// Result codes of the CMS operations beyond the shared ones.
enum CmsResult : int32_t {
    CMS_RESULT_NO_PLAYBACK_CHANNEL = 8,
    CMS_RESULT_WRITE_FAILED = 15,
    CMS_RESULT_FILESVR = 17,
    CMS_RESULT_EMPTY_FILE = 23,
    CMS_RESULT_NO_DEPARTMENT = 25,
};

class CCmsGrants;
class ICmsStore;

class CCmsRequestTable {
public:
    // All not owned; they outlive the table.
    CCmsRequestTable(ICmsLink& link, ICmsStore* store, CCmsGrants& grants);
    CCmsRequestTable(const CCmsRequestTable&) = delete;
    CCmsRequestTable& operator=(const CCmsRequestTable&) = delete;

    // Runs the handler of msg's code: false when the session takes no such request. *result: 0
    // when sent (its answer comes later), else the result to answer at once.
    bool Handle(const LOGIC_MESSAGE& msg, int32_t* result);

    // Notifications that send a request and drop its answer.
    void SendStopVideo(const LOGIC_MESSAGE& msg);
    void SendStopPlayBack(const LOGIC_MESSAGE& msg);
    void SendStopTalk(const LOGIC_MESSAGE& msg);
    void SendLogout();

    // The password a password change confirmed (up to 63 characters).
    void KeepPassword(const char* password);
    // Clears the password texts that an answer to 1602 or 1614 copied from its request.
    static void WipeSecrets(LOGIC_MESSAGE& answer);

private:
    using Handler = int32_t (CCmsRequestTable::*)(const LOGIC_MESSAGE& msg);
    struct Route {
        int32_t code;
        Handler handler;
    };
    static const Route kRoutes[];

    int32_t HandleLogin(const LOGIC_MESSAGE& msg);
    int32_t HandleUserGroups(const LOGIC_MESSAGE& msg);
    int32_t HandleGetFile(const LOGIC_MESSAGE& msg);
    int32_t HandleUploadMonitor(const LOGIC_MESSAGE& msg);
    int32_t HandleLoadData(const LOGIC_MESSAGE& msg);
    int32_t HandleSaveData(const LOGIC_MESSAGE& msg);
    int32_t HandleDeviceStatus(const LOGIC_MESSAGE& msg);
    int32_t HandleRequestVideo(const LOGIC_MESSAGE& msg);
    int32_t HandleChangePassword(const LOGIC_MESSAGE& msg);
    int32_t HandleStartMatrix(const LOGIC_MESSAGE& msg);
    int32_t HandleControlMatrix(const LOGIC_MESSAGE& msg);
    int32_t HandleCloseMatrix(const LOGIC_MESSAGE& msg);
    int32_t HandleStartTalk(const LOGIC_MESSAGE& msg);
    int32_t HandleAlarmUpdate(const LOGIC_MESSAGE& msg);
    int32_t HandleFunMessage(const LOGIC_MESSAGE& msg);
    int32_t HandleQueryFile(const LOGIC_MESSAGE& msg);
    int32_t HandlePtzPoint(const LOGIC_MESSAGE& msg);
    int32_t HandleQueryRecord(const LOGIC_MESSAGE& msg);
    int32_t HandleQueryAlarm(const LOGIC_MESSAGE& msg);
    int32_t HandleRecordByAlarm(const LOGIC_MESSAGE& msg);
    int32_t HandleQueryTag(const LOGIC_MESSAGE& msg);
    int32_t HandleAlarmCount(const LOGIC_MESSAGE& msg);
    int32_t HandleStartPlayback(const LOGIC_MESSAGE& msg);
    int32_t HandleSaveTag(const LOGIC_MESSAGE& msg);
    int32_t HandleSaveCruise(const LOGIC_MESSAGE& msg);
    int32_t HandleGrant(const LOGIC_MESSAGE& msg);
    // The camera id of a kept record: "%s$0" of a device id, else "%s$%d" of the channel's device
    // and number; false for an unknown channel.
    bool CameraIdOf(const char* id, int32_t direct, char* out, size_t size);

    ICmsLink& link_;
    ICmsStore* store_;
    CCmsGrants& grants_;
    char userName_[64] = {};
    char password_[64] = {};
};
