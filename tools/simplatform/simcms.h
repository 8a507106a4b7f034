// The simulated central management server: speaks RUD as the server side of the client's CMS
// operations on 127.0.0.1, with the echo reflectors on port + 1 (UDP) and port + 2 (TCP), and can
// inject faults for tests (close the connections, refuse with a status, stay silent, split or
// merge what it sends, stop the UDP reflector).
//
// Threads: one. The owner calls Poll() in a loop and Control() between polls; every socket
// callback runs inside Poll(). Its log lines (one per request received) go to standard output.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/net/covelaecho.h"
#include "base/net/tptcpserver.h"
#include "protocol/stream/icmdlistener.h"
#include "tools/simplatform/simcmsanswers.h"
#include "tools/simplatform/simcmsconfig.h"
#include "tools/simplatform/simcmsconsole.h"
#include "tools/simplatform/simconnections.h"
#include "tools/simplatform/simdecoders.h"

class CCmdStreamParser;
class RUDMessage;
class RUDMessageResponse;
class RUDMessageRequest;

class CSimRecordings;
class CSimPtzStore;
class CSimAlarmLog;

// The CMS keeps the connections (their faults and modes, what it pushes, what it received) and
// the decoders; its directory and answers are CSimCmsAnswers', its control lines CSimCmsConsole's.
class CSimCms : public ITPListener, private ISimCmsWire {
public:
    explicit CSimCms(const SimCmsConfig& config);
    ~CSimCms() override;
    CSimCms(const CSimCms&) = delete;
    CSimCms& operator=(const CSimCms&) = delete;

    // Listens; 0, or -1 when a port could not be had.
    int32_t Start();
    int32_t Port() const { return port_; }
    // The media server's port the media routes name (0: the CMS port + 5). Any thread.
    void SetMediaPort(int32_t port) { answers_.SetMediaPort(port); }
    int32_t MediaPort() const { return answers_.MediaPort(); }
    // The picture server's port the generated map documents name. Any thread.
    void SetPicturePort(int32_t port) { answers_.SetPicturePort(port); }
    // The recordings record queries list and playback routes name (see simplayback.h); before Start.
    // Without them a record query lists none.
    void SetRecordings(std::shared_ptr<CSimRecordings> recordings) { answers_.SetRecordings(std::move(recordings)); }
    // The cameras' presets (listed by cuQueryPoint) and cruise documents (cuSaveCruise keeps,
    // cuLoadCruise serves); before Start. Without one every camera has none.
    void SetPtzStore(std::shared_ptr<CSimPtzStore> store) { answers_.SetPtzStore(std::move(store)); }
    // The alarm log cuQueryAlarm and cuRecQueryByAlarm answer from (the DMSs add to it); before
    // Start. Without one the CMS keeps a log of its own, filled only by control lines.
    void SetAlarmLog(std::shared_ptr<CSimAlarmLog> log) { answers_.SetAlarmLog(std::move(log)); }
    // One round over the CMS socket (waiting up to waitMs) and both reflectors.
    void Poll(int32_t waitMs);

    // A control line: "close", "login-status CODE [COUNT]", "status OP CODE [COUNT]",
    // "silent OP", "unsilent OP", "cut OP" (the next answer of OP: half of it written, then its
    // connection closed), "split N" (0 off), "merge on|off", "udp-echo on|off",
    // "filesvr-url URL" (the file-server list's LAN address; "-" the usual one),
    // "grant-dms DEVICE LIST" (the DMS address list the grants of DEVICE name; "-" the usual one),
    // and requests of the CMS's own to every client: "notify CODE [PARAM1 [PARAM2 [MSG1 [MSG2]]]]"
    // (a function message), "system-alarm ID TYPE SUBTYPE LEVEL TIME STATUS", "tag-types ID:NAME...",
    // "sync-time STEP TIME", "cruise-doc CAMERA TEXT" (the cruise document cuLoadCruise serves for
    // CAMERA "DEVICE$CHANNEL": the rest of the line, as it stands). "tag-types" also replaces the
    // list each login is followed by (by default three types). "tag-fill COUNT CAMERA [wide] [negative]" and
    // "alarm-fill COUNT DEVICE TYPE NUMBER [wide]" add generated tags and alarms (see simtags.h and
    // simalarmlog.h). The clients' answers are kept as "answer:OP" for
    // ReceivedOf. The decoders' lines "decoder-state ID" and "decoder-fault ID refuse CODE|silent|
    // offline|none" go to Decoders(). Returns false for a line it does not know.
    bool Control(const std::string& line);

    // ITPListener (the CMS socket)
    int32_t onData(int32_t id, int32_t connection, const char* data, int32_t length) override;
    int32_t onClose(int32_t id, int32_t connection) override;
    int32_t onConnect(int32_t id, int32_t connection, const char* address, int32_t port) override;
    int32_t onSendDataAck(int32_t id, int32_t connectionId, int32_t sendId, int32_t bytesSent) override;
    int32_t onSendQueue(int32_t, int32_t, int32_t, int32_t) override { return 0; }
    int32_t onTimeout(int32_t, int32_t) override { return 0; }

    // The requests of operation `op` (by name) received so far: request target and body, in
    // order of arrival. Safe from any thread.
    struct Received {
        std::string uri;
        std::string body;
    };
    std::vector<Received> ReceivedOf(const std::string& op) const;
    // The simulated decoders the matrix requests reach (see simdecoders.h).
    CSimDecoders& Decoders() override { return decoders_; }

    // A request parsed from one connection (called by that connection's reader).
    void OnRequest(int32_t connection, RUDMessage* request, const char* body, int32_t length);

private:
    struct Connection;
    struct Fault {
        int32_t status = 0;
        int32_t count = 0;  // answers still refused; -1 for every one
    };

    int32_t Listen(int32_t port);

    // ISimCmsWire: what the console changes.
    const std::string& Address() const override { return config_.address; }
    // Closes every client's connection ("close").
    void CloseConnections() override;
    void SetFault(const std::string& op, int32_t status, int32_t count) override;
    void SetSilent(const std::string& op, bool silent) override;
    void SetCut(const std::string& op) override { cut_.insert(op); }
    void SetSplit(int32_t bytes) override { split_ = bytes; }
    void SetMerge(bool on) override { merge_ = on; }
    void SetUdpEcho(bool on) override;
    void PushToClients(RUDMessageRequest* request) override { PushTo(-1, request, {}); }
    void SetTagTypes(std::vector<std::pair<int32_t, std::string>> types) override;

    // The request's log lines.
    void LogRequest(const char* name, RUDMessage* request, const std::string& text, int32_t length);
    // The simulated decoders' part of a matrix request (any other request: nothing); false when a
    // fault keeps it unanswered. status: the decoder's refusal, 0 when it took the request.
    bool DecodersTake(RUDMessage* request, const std::string& text, int32_t* status);
    void Reply(int32_t connection, RUDMessageResponse* response, const std::string& largeBody);
    // The bytes of an answer with its body; empty when it cannot be encoded.
    std::string Encoded(RUDMessageResponse* response, const std::string& rawBody);
    // To one connection, or to all with -1.
    void PushTo(int32_t connection, RUDMessageRequest* request, const std::string& body);
    void PushTagTypes(int32_t connection);
    void Queue(int32_t connection, std::string bytes);
    void Flush(int32_t connection);
    void StartUdpEcho();
    bool TakeFault(const std::string& op, int32_t* status);

    const SimCmsConfig config_;
    int32_t port_ = 0;
    std::vector<std::pair<int32_t, std::string>> tagTypes_;  // sent after each login
    std::unique_ptr<TPTCPServer> server_;
    std::unique_ptr<COvelaEcho> udpEcho_;
    std::unique_ptr<COvelaEcho> tcpEcho_;
    bool udpEchoOn_ = true;
    SimConnections<Connection> connections_;
    std::map<std::string, Fault> faults_;  // by operation name
    CSimDecoders decoders_;
    std::set<std::string> silent_;
    std::set<std::string> cut_;  // operations whose next answer is cut short
    int32_t split_ = 0;
    bool merge_ = false;
    mutable std::mutex receivedLock_;
    std::map<std::string, std::vector<Received>> received_;  // guarded by receivedLock_
    uint32_t pushSeq_ = 1;

    // After the decoders, which the answers are handed.
    CSimCmsAnswers answers_;
    CSimCmsConsole console_;
};
