// A simulated device management server (DMS) on 127.0.0.1: registers clients (cuConnectToDMS),
// answers heartbeats, PTZ, lens, preset, positioning, PTZ-lock and alarm-output requests (200, or
// 524 (531 for the lock itself) naming the user who holds a camera), and pushes device alarms, status changes and
// PTZ-lock notices to its registered clients, scripted by control lines.
//
// Threads: one. The owner calls Poll() in a loop and Control() between polls; every socket callback
// runs inside Poll(). ReceivedOf may be called from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/net/tptcpserver.h"
#include "tools/simplatform/simconnections.h"

class RUDMessage;
class RUDMessageRequest;
class CSimPtzStore;
class CSimAlarmLog;

class CSimDms : public ITPListener {
public:
    // name: how its lines call it ("dms1").
    explicit CSimDms(std::string name, std::string address = "127.0.0.1");
    ~CSimDms() override;
    CSimDms(const CSimDms&) = delete;
    CSimDms& operator=(const CSimDms&) = delete;

    // Listens on port (0: a free one); 0, or -1.
    int32_t Start(int32_t port = 0);
    int32_t Port() const { return port_; }
    const std::string& Name() const { return name_; }
    void Poll(int32_t waitMs);
    // Where the presets it stores (cuPrePoint type 2) and deletes (type 3) are kept, shared with
    // the CMS that lists them; before Start. Without one presets are only answered.
    void SetPtzStore(std::shared_ptr<CSimPtzStore> store) { ptzStore_ = std::move(store); }
    // The CMS's alarm log, which the alarms of the `alarm` line (not device messages) join.
    void SetAlarmLog(std::shared_ptr<CSimAlarmLog> log) { alarmLog_ = std::move(log); }
    // Routine requests (heartbeats, and the analytics rule query a client sends for every camera it
    // opens) get a line each only when verbose; the others always do. ReceivedOf keeps them all.
    void SetVerbose(bool verbose) { verbose_ = verbose; }

    // Control lines; false for a line it does not know:
    //   alarm DEVICE TYPE CHANNEL [LEVEL] [STATE]
    //                                       a cuAlarm to every registered client (STATE 1, the
    //                                       default, begins the alarm, 0 or any other byte ends it)
    //   status DEVICE 0|1                   a cuDeviceStatus
    //   ptz-lock CAMERA USER [LEVEL]        CAMERA ("DEVICE" or "DEVICE$CHANNEL") is held by USER
    //                                       at LEVEL (default 5): its PTZ requests are refused
    //                                       with 524 (the lock request with 531) naming USER and
    //                                       LEVEL (a name past 63 bytes is cut there, as a
    //                                       DMS's answer field cuts it); USER "-" frees it
    //   ptz-notify DEVICE CHANNEL USER      a cuPtzNotify
    //   ivs-alarm DEVICE EVENT CHANNEL SEQ  a cuIVSAlarm of that event code (type 100 + EVENT) whose
    //                                       event names the rule "fence" and object 7
    //   ivs-picture DEVICE SEQ              a cuIVSAlarmPic: the "IVSPIC" header and a JPEG
    //   ivs-face DEVICE CHANNEL SEQ CANDIDATES
    //                                       a face alarm (cuIVSAlarm of type 379) with CANDIDATES
    //                                       (0 to 5) candidates, then its cuIVSAlarmPic carrying the
    //                                       face and the candidates' pictures (SimFaceEventMessages)
    //   ivs-rules COUNT                     the count byte of the rule answers (two rules follow;
    //                                       default 2)
    //   dms-close                           closes every client connection
    //   dms-status OP CODE                  answers operation OP with CODE (0 clears)
    //   dms-silent OP, dms-unsilent OP      leaves the requests of OP unanswered, or answers them
    //                                       again
    //   dms-cut OP                          the next answer of OP: half of it written, then its
    //                                       connection closed
    bool Control(const std::string& line);

    // The connections registered by cuConnectToDMS. Any thread.
    size_t RegisteredCount() const;
    // The requests of operation `op` (by name) received so far, as their decoded objects' main
    // fields in "k=v" text. Any thread.
    std::vector<std::string> ReceivedOf(const std::string& op) const;
    // The state an alarm output ("DEVICE$NUMBER", number from 0) was last switched to by a
    // client's cuControlOut: 1 on, 0 off, -1 never switched. Any thread.
    int32_t OutputState(const std::string& output) const;

    // ITPListener
    int32_t onData(int32_t id, int32_t connection, const char* data, int32_t length) override;
    int32_t onClose(int32_t id, int32_t connection) override;
    int32_t onConnect(int32_t id, int32_t connection, const char* address, int32_t port) override;
    int32_t onSendDataAck(int32_t id, int32_t connectionId, int32_t sendId, int32_t bytesSent) override;
    int32_t onSendQueue(int32_t, int32_t, int32_t, int32_t) override { return 0; }
    int32_t onTimeout(int32_t, int32_t) override { return 0; }

    void OnRequest(int32_t connection, RUDMessage* message);

private:
    struct Connection;
    // largeBody: a body of 8192 bytes or more, sent after the header block.
    void Send(int32_t connection, RUDMessage* message, const std::string* largeBody = nullptr);
    // The bytes of a message (and its large body); empty when it cannot be encoded.
    static std::string Encoded(RUDMessage* message, const std::string* largeBody);
    void Push(RUDMessageRequest* request, const std::string& body = {});
    struct LockHolderEntry {
        std::string user;
        uint8_t level = 0;
    };
    // Who holds the lock of device id and channel, or null.
    const LockHolderEntry* LockHolder(const std::string& device, uint32_t channel) const;

    std::string name_;
    std::string address_;
    int32_t port_ = 0;
    std::unique_ptr<TPTCPServer> server_;
    SimConnections<Connection> connections_;
    std::map<std::string, LockHolderEntry> locks_;  // camera -> holder
    std::map<std::string, int32_t> statusFaults_;   // operation -> status
    std::set<std::string> silent_;                  // operations left unanswered
    std::set<std::string> cut_;                     // operations whose next answer is cut short
    uint32_t nextSession_ = 7000;
    std::atomic<size_t> registered_{0};  // kept by the polling thread, read by any
    int32_t ruleCountByte_ = 2;
    bool verbose_ = false;
    uint32_t pushSeq_ = 1;
    mutable std::mutex receivedLock_;
    std::map<std::string, std::vector<std::string>> received_;  // guarded by receivedLock_
    std::map<std::string, bool> outputs_;                       // output -> on; guarded by receivedLock_
    std::shared_ptr<CSimPtzStore> ptzStore_;
    std::shared_ptr<CSimAlarmLog> alarmLog_;
};

// The body of the answer to a channel's analytics rules: the count byte (countByte, whatever the
// records behind it), then two rule records, "fence" (a cross line) and "door" (a region), placed
// clear of the camera's name, its clock and its time strip.
std::string SimIvsRuleBlob(uint8_t countByte);

// Which of count simulated DMSs serves a device: the number after the last "_" of its id ("dev1_3":
// 3) modulo count; 0 for ids without one.
size_t SimDmsIndexOf(const std::string& deviceId, size_t count);
