// CDevClient: the engine under both device-SDK stand-ins. Each login is one TCP connection to the
// device with a reader thread (the "SDK thread") that takes the answers and runs the stream and
// disconnect call-backs. Streams of a login are multiplexed on its connection.
//
// Call-back guarantee: once StopStream (or Logout) has returned, no call-back for that stream runs
// or will run, unless the stop was asked from inside a call-back of the same connection (then the
// running call-back is the last one). So an owner frees what a call-back uses after the stop returns.
//
// Called from inside a call-back, a request cannot wait for its answer (it would come through the
// calling thread): it is sent and taken as done, and a control's value reads 0.
//
// Thread-safe: every method may be called from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/devsdk/devwire.h"

namespace devsdk {

class CDevLink;

// Failures that are not the device's answer.
enum LocalStatus : uint32_t {
    kConnectFailed = 100,
    kNoAnswer = 101,  // the device did not answer in time
    kLost = 102,      // the connection went away
    kBadHandle = 103,
};

struct LoginInfo {
    uint32_t channels = 0;
    uint32_t startChannel = 0;
    std::string serial;
};

// Stream call-backs get the stream handle first.
using DataFn = std::function<void(int32_t stream, uint32_t dataType, const uint8_t* data, uint32_t length)>;
using PosFn = std::function<void(int32_t stream, int64_t total, int64_t position)>;
using LostFn = std::function<void(int32_t login, const std::string& address, int32_t port)>;

// Time-outs of every client (connect, and the wait for an answer). Tests shorten them and put the
// defaults back when done.
inline constexpr int32_t kDefaultConnectMs = 3000;
inline constexpr int32_t kDefaultAnswerMs = 5000;
void SetTimeouts(int32_t connectMs, int32_t answerMs);
// How long a connection with a live stream may stay silent before it counts as lost (the device
// sends its frames without pause).
constexpr int32_t kSilenceMs = 15000;

class CDevClient {
public:
    // firstHandle: the first login and stream handle (the SDKs differ in whether 0 is valid).
    CDevClient(devwire::Dialect dialect, int32_t firstHandle);
    ~CDevClient();
    CDevClient(const CDevClient&) = delete;
    CDevClient& operator=(const CDevClient&) = delete;

    // Runs on a thread of its own when a login's connection is lost (not on Logout): closed by the
    // device, broken, or silent for the silence limit while a live stream runs.
    void SetLostFn(LostFn fn);

    // A login handle, or -1 with *status set (a devwire::Status or a LocalStatus).
    int32_t Login(const std::string& address, int32_t port, const std::string& user, const std::string& password,
                  LoginInfo* info, uint32_t* status);
    bool Logout(int32_t login);
    // The login exists and its connection is up.
    bool IsLoggedIn(int32_t login);

    // Record query; waits at most timeoutMs (<= 0: the answer time-out).
    bool Query(int32_t login, uint32_t channel, uint32_t kind, int64_t start, int64_t end, const std::string& card,
               uint32_t max, int32_t timeoutMs, std::vector<devwire::RecordItem>* out, uint32_t* status);

    // Starts a stream; `params` is the request body after the stream id. A stream handle, or -1.
    int32_t StartStream(int32_t login, devwire::MsgType type, const std::vector<uint8_t>& params, DataFn data,
                        PosFn pos, int64_t* total, uint32_t* status);
    // Sets or replaces the data call-back; data that came before the first one is handed over now.
    bool SetDataFn(int32_t stream, DataFn data);
    bool StopStream(int32_t stream);
    // A play control; *out (may be null) receives the answer's value.
    bool Control(int32_t stream, devwire::PlayCommand command, int64_t value, int64_t* out, uint32_t* status);

    // Logs out every login.
    void Cleanup();

private:
    struct Stream {
        int32_t login = 0;
        uint32_t wireId = 0;
        devwire::MsgType stopType = devwire::MsgType::LiveStop;
    };
    std::shared_ptr<CDevLink> LinkOf(int32_t login);
    // The link a stream runs on and its wire id, or null.
    std::shared_ptr<CDevLink> LinkOfStream(int32_t stream, uint32_t* wireId);
    int32_t NextHandle();

    devwire::Dialect dialect_;
    int32_t firstHandle_;
    LostFn lostFn_;  // guarded by lock_
    std::mutex lock_;
    int32_t nextHandle_;                                   // guarded by lock_
    std::map<int32_t, std::shared_ptr<CDevLink>> logins_;  // guarded by lock_
    std::map<int32_t, Stream> streams_;                    // guarded by lock_
};

}  // namespace devsdk
