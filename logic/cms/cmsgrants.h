// CCmsGrants: the CMS session's device grants and DMS routes. In passes every 10 s it asks the CMS
// for a grant on every device of the organisation, routes each granted device to a DMS session
// (one per address set), and asks again for the devices of a DMS session that fails or goes.
// A pass keeps at most kInFlight of its requests unanswered: the next device of the pass is asked
// for as an answer comes, so a site of tens of thousands of devices never queues a request per
// device at once. A pass not through its walk at the next tick goes on from where it stopped (a new
// walk from the first device starts once it is through); a request still unanswered at a tick no
// longer holds its place.
//
// Threads: the CMS session's thread only, except the two counts, which any thread may read.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "logic/cms/cmslink.h"
#include "logic/core/logicmessage.h"

class CLogicMdlImp;
class RUDMessage;

class CCmsGrants {
public:
    static constexpr int32_t kPassMs = 10000;
    static constexpr size_t kInFlight = 64;

    // logic: the logic module (not owned); timerValue: the user value of the pass timer.
    CCmsGrants(ICmsLink& link, CLogicMdlImp* logic, int32_t timerValue);
    CCmsGrants(const CCmsGrants&) = delete;
    CCmsGrants& operator=(const CCmsGrants&) = delete;

    // Every device of the organisation is to be asked for; the pass timer runs.
    void Start();
    // One tick: a walk still under way goes on; otherwise a new walk asks for up to the store's
    // GrantPerNum + 1 devices, in device-id order. At most kInFlight of its requests are
    // unanswered at a time.
    void Pass();
    // A grant of a door controller, alarm host or PE device asked for by a requester (the status
    // right alone); 1 for an unknown one.
    int32_t AskFor(const LOGIC_MESSAGE& msg);
    // A grant answer that no requester waits for.
    void OnAnswer(RUDMessage* message);
    // A grant request of the cycle that got no answer, given up with result: LR_TIMED_OUT, the
    // session's answer time-out, counts as a failure and the walk asks for the next device;
    // LR_CONNECTION_LOST, its connection went, counts as none and asks for nothing more on a
    // connection that is gone. Either way its device goes back to the to-grant list. An answer
    // that comes later finds no pending grant: a success is cancelled.
    void OnUnanswered(uint32_t sequence, int32_t result);
    // A DMS session's answer to its connect request; a DMS connection that is gone.
    void OnDmsConnectAnswer(const LOGIC_MESSAGE& answer);
    void OnDmsGone(int64_t key);
    // A DMS moved: the connection with exactly the addresses after the first "|" of text goes,
    // and its devices are asked for again.
    void OnDmsMoved(const char* text);
    // The device's route goes and it is asked for again (the CMS says its grant changed).
    void OnDeviceMoved(const std::string& deviceId);
    // Every grant ends: the timer stops, the lists empty, every route is taken out and its grant
    // cancelled. The cycle starts again with the next Start.
    void ResetAll();
    // The connection is gone: the timer stops and the lists are forgotten (the routes are the
    // caller's).
    void Forget();
    // A new connection replaced the one the timer ran on.
    void TimerGone();

    // The devices to ask for and the grants awaiting their answers, as the session's thread last
    // left them.
    size_t ToGrantCount() const { return toGrantCount_.load(); }
    size_t PendingCount() const { return pendingCount_.load(); }

private:
    struct Entry {
        int64_t requestTime = 0;  // seconds, when the last grant request went out
        int32_t failures = 0;     // refused and timed-out answers so far
        int32_t lastResult = 0;   // LR_HTTP_STATUS after a refusal, else the result it was given up with
        int32_t lastStatus = 0;
    };
    // Asks for the pass's next devices while fewer than kInFlight of its requests are unanswered.
    void Fill();
    // Nothing of a pass is under way any more.
    void EndPass();
    int32_t Send(const std::string& deviceId);
    void SendCancel(uint32_t session);
    // Takes the routes of a DMS connection out of the store and asks for their devices again;
    // cancel: also ends each route's grant on the server.
    void RegrantRoutesOf(int64_t key, bool cancel);
    void StopTimer();
    // Publishes the two counts after a change of their lists.
    void Counted();

    ICmsLink& link_;
    CLogicMdlImp* logic_;
    int32_t timerValue_;
    int32_t timer_ = -1;
    std::map<std::string, Entry> toGrant_;                       // by device id
    std::map<uint32_t, std::pair<std::string, Entry>> pending_;  // by RUD sequence
    // The pass under way: devices it may still walk, the last device id it walked (none before the
    // first) and the sequences of its requests still unanswered.
    int32_t passLeft_ = 0;
    bool passStarted_ = false;
    std::string passLast_;
    std::set<uint32_t> passInFlight_;
    std::atomic<size_t> toGrantCount_{0};
    std::atomic<size_t> pendingCount_{0};
};
