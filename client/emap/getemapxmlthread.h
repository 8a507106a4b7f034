// Fetches the electronic-map documents from the CMS without blocking the UI: one pass on its own
// thread submits the request, waits for the answer that the configuration handler hands over from
// the logic thread, and wakes the main window with its timer of the kind. Three kinds share the
// state: the map (answer 1619, timer 1000), the door map (1621, 1004) and the PE-device map (1622,
// 1005). A pass asks only for the map; the other two are completed by the same operations when
// a caller asks for them.
//
// Threads: Fetch on the worker; OnAnswer on the logic thread; everything else on the UI thread.
// The request and answer records are shared under one lock; the flags are atomics read by the UI
// after the worker's timer message.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "base/utils/threadbase.h"
#include "client/config/confighandler.h"
#include "client/shell/clientcontext.h"
#include "logic/core/logicmessage.h"

class ClientContext;

class CGetEMapXmlThread : public ThreadBase, public IEMapFetcher {
public:
    static constexpr int kTimerMap = 1000;
    static constexpr int kTimerDoorMap = 1004;
    static constexpr int kTimerPeDeviceMap = 1005;
    static constexpr int kWaits = 10;

    // What the thread reaches; every member may be empty (none sends nothing, starts no timer).
    struct Services {
        // The client context the services were made from (null in a test that gives none).
        const ClientContext* context = nullptr;
        // Numbers the request and submits it (the main window's SendCommand); any thread. It must
        // not hand the answer back before it returns on the same thread.
        std::function<int(LOGIC_COMMAND& command)> send;
        // Starts the main window's timer of the kind (period 0); called on the worker thread.
        std::function<void(int timerId)> startTimer;
        // One wait for the answer in milliseconds ("Get_Emap_Inside"); 500 when empty.
        std::function<int()> waitMs;
        Translator translate;
    };

    explicit CGetEMapXmlThread(Services services);
    ~CGetEMapXmlThread() override;

    // The services of the running client: the main window's SendCommand, the settings' wait and
    // the language set (the main window's owner adds the timer).
    static Services DefaultServices(const ClientContext& context);

    bool start() override;
    bool stop() override;
    int run() override;

    // ---- IEMapFetcher ----
    void FetchAll() override;
    int Refetch(int answerCode) override;
    void Stop() override { stop(); }
    void OnAnswer(int answerCode, const LOGIC_COMMAND& answer) override;
    // UI thread, on the pass's timer: the pass is over, and its thread is joined here.
    std::string StatusText(int answerCode) override
    {
        JoinEndedPass();
        return GetResultText(answerCode);
    }
    bool Arrived(int answerCode) override { return IsFetched(answerCode) == 1; }

    int IsFetched(int answerCode) const;
    std::string GetResultText(int answerCode) const;
    // The kind's request as sent (its sequence number); a cleared record for an unknown code.
    LOGIC_COMMAND Request(int answerCode) const;
    // Whether the kind has been fetched since the last FetchAll.
    bool Fetched(int answerCode) const;

private:
    struct Kind {
        int code = 0;
        int timer = 0;
        const char* success = "";
        const char* failure = "";
        std::atomic<bool> fetched{false};
        std::atomic<int> timedOut{0};
        LOGIC_COMMAND request{};  // under lock_
        LOGIC_COMMAND answer{};   // under lock_
    };
    Kind* Find(int answerCode);
    const Kind* Find(int answerCode) const;
    void Fetch(Kind& kind);
    // Joins the thread of a pass that has returned (UI thread); a running pass is left alone.
    void JoinEndedPass();
    // Waits at most ms for the event; true when it was set (it is reset again).
    bool WaitEvent(int ms);
    void ResetEvent();
    std::string Translate(const std::string& text) const;

    Services services_;
    std::array<Kind, 3> kinds_;
    mutable std::mutex lock_;
    std::condition_variable signal_;
    bool event_ = false;         // under lock_
    bool eventCreated_ = false;  // under lock_
    std::atomic<int> stopFlag_{0};
};
