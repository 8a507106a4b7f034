// One session with a device management server (DMS), logic module 5 under its own key: the TCP
// connection to the first reachable of up to four addresses, registration with the grant's token,
// heartbeats, the PTZ, preset, lens, positioning, lock and alarm-output requests, and what the DMS
// sends of its own accord (device alarms and messages, device status, PTZ-lock notices).
//
// Threads: everything runs on the session's own thread (its dispatch, the TCP client's poll with
// every callback and timer). The data store is reached under its own locks.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "logic/core/deadlines.h"
#include "logic/core/logiccodes.h"
#include "logic/core/logicmdlimp.h"
#include "logic/core/processorbase.h"
#include "logic/ivs/ivsalarmpicthread.h"
#include "logic/session/servercommmdlbase.h"
#include "platform/devsdk/cfgrules.h"

class RUDMessage;
class RUDMessageRequest;

enum DmsTimer : int32_t {
    DMS_TIMER_HEARTBEAT = 2001,
};

class CDMSCommMdl : public CProcessorBase, public CServerCommMdlBase {
public:
    static constexpr int32_t kHeartbeatMs = 40000;
    // As the CMS session's (logic/core/deadlines.h).
    static constexpr int32_t kAnswerTimeoutMs = kServerAnswerTimeoutMs;
    static constexpr uint32_t kIdlePollMs = 10;
    static constexpr int32_t kDeviceMessageType = 8;
    static constexpr int32_t kIvsTypeBase = 100;          // an analytics alarm's type: 100 + its event
    static constexpr int32_t kFaceRecognitionType = 279;  // its picture follows; kept, not announced
    static constexpr int32_t kIvsAlarmType = 101;
    static constexpr int32_t kMaxIvsChannel = 256;  // zero-based; higher channels have no analytics key

    // key: the session's key in the logic module; addresses: the list the session was made for.
    CDMSCommMdl(CLogicMdlImp* logic, int64_t key, const DmsAddressSet& addresses);
    ~CDMSCommMdl() override;

    int run() override;

    // ITPListener: the connection's loss and the heartbeat timer.
    int32_t onClose(int32_t id, int32_t connection) override;
    int32_t onTimeout(int32_t timerId, int32_t userValue) override;
    // ICmdListener: answers and requests from the DMS.
    int onMessage(int32_t connectionId, int32_t socket, RUDMessage* message) override;
    int onLargeMessage(int32_t connectionId, int32_t socket, RUDMessage* message, char* body) override;

    const DmsAddressSet& Addresses() const { return addresses_; }
    uint32_t Token() const { return token_; }
    // The answer time-out of every DMS session (ms); 0 or less puts kAnswerTimeoutMs back.
    static void SetAnswerTimeoutMs(int32_t ms);
    // The heartbeat period of sessions connected from now on (ms); 0 or less puts kHeartbeatMs back.
    static void SetHeartbeatMs(int32_t ms);
    // The analytics rules of a rule answer's body: a count byte, read unsigned (1-255), then the
    // rule list in the bytes after it, parsed by the configuration library into rule records (int32
    // type, int32 data length, data) for count rules at most. The count (rules holds the records
    // parsed), 0 for an empty body or a count of 0, -1 when the list does not parse.
    static int32_t ParseRuleBlob(const char* body, int32_t length, std::vector<uint8_t>* rules);
    // The analytics channel key of a device's zero-based channel: the device id and the one-based
    // channel number in three digits; empty past the highest channel.
    static std::string IvsChannelKey(const char* deviceId, int32_t channel);

protected:
    int32_t OnRequest(const LOGIC_MESSAGE& msg) override;
    int32_t OnResponse(const LOGIC_MESSAGE&, const LOGIC_MESSAGE&) override { return -1; }
    int32_t OnNotify(const LOGIC_MESSAGE& msg) override;

private:
    int32_t SendAndKeep(RUDMessageRequest* request, const LOGIC_MESSAGE& msg);
    int32_t SendOnly(RUDMessageRequest* request);
    void FillRequest(RUDMessageRequest* request);
    void Post(LOGIC_MESSAGE msg);
    LOGIC_MESSAGE Notice(int32_t code, int32_t dstModule) const;
    // A request the DMS will not answer (timed out, or its connection lost or closed with the
    // session): its requester is answered with the result.
    void GiveUp(const RUD_IN_FLIGHT& sent, int32_t result) override;

    int32_t HandleConnect(const LOGIC_MESSAGE& msg);
    int32_t HandlePtz(const LOGIC_MESSAGE& msg);
    int32_t HandleCamera(const LOGIC_MESSAGE& msg);
    int32_t HandleSit(const LOGIC_MESSAGE& msg);
    int32_t HandlePreset(const LOGIC_MESSAGE& msg);
    int32_t HandleLock(const LOGIC_MESSAGE& msg, bool keep);
    int32_t HandlePrepared(const LOGIC_MESSAGE& msg);
    int32_t HandleControlOut(const LOGIC_MESSAGE& msg);

    int32_t HandleIvsRule(const LOGIC_MESSAGE& msg);
    int32_t HandleIvsPicture(const LOGIC_MESSAGE& msg);
    // Writes an alarm picture answer's picture and analytics data into the picture folder's "IVS"
    // folder; false when the body does not parse or a write fails.
    bool SaveIvsPicture(RUDMessage* message, const char* body, int32_t length);
    void OnAnswer(RUDMessage* message, const char* body, int32_t length);
    void OnDmsRequest(RUDMessage* message, const char* body, int32_t length);
    void OnIvsAlarm(RUDMessage* message, const char* body, int32_t length);
    void OnIvsAlarmPicture(const char* body, int32_t length);
    void ReplyTo(RUDMessage* request);

    DmsAddressSet addresses_;
    uint32_t token_ = 0;
    std::atomic<int32_t> heartbeatTimer_{-1};
    int64_t connectTime_ = 0;
    std::unique_ptr<IVS_ALARM_RECORD> lastIvsAlarm_;
    std::unique_ptr<CIVSAlarmPicThread> pictureThread_;
};

// Splits "addr:port|addr:port|..." into at most four entries (an address longer than 19 characters
// or a port outside 1..65535 leaves its entry empty). The number of usable entries.
int32_t ParseDmsAddressList(const char* text, DmsAddressSet* out);
