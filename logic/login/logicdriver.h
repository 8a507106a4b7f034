// A logic module driven synchronously, for the headless driver, the engine tests and the login
// window: Ask posts one command and waits for its answer. Every message the module reports also
// goes to an observer, on the logic module's thread, before a waiting Ask sees it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "logic/core/logicmdl.h"

class LogicDriver {
public:
    using Observer = std::function<void(const LOGIC_MESSAGE&)>;

    // What the driver uses of a logic module: the facade's calls.
    struct Module {
        std::function<int32_t(LogicCallback, int32_t)> setCallback;
        std::function<int32_t(const LOGIC_COMMAND&)> post;
        std::function<CDataCenter*()> store;
    };
    // Takes the module's callback (the module must outlive the driver). Any module with the
    // facade's SetCallback, PostRequest and GetDataCenter: the facade, or a test's module.
    template <class Logic>
    explicit LogicDriver(Logic* logic, Observer observer = {})
        : LogicDriver(
              Module{[logic](LogicCallback callback, int32_t value) { return logic->SetCallback(callback, value); },
                     [logic](const LOGIC_COMMAND& command) { return logic->PostRequest(command); },
                     [logic] { return logic->GetDataCenter(); }},
              std::move(observer))
    {
    }
    LogicDriver(Module module, Observer observer);
    // Withdraws the callback; a call in progress is waited for.
    ~LogicDriver();
    LogicDriver(const LogicDriver&) = delete;
    LogicDriver& operator=(const LogicDriver&) = delete;

    // Posts the command as a request with the process's next request number (shared by every
    // driver, so no driver takes another's late answer for its own) and waits up to timeoutMs for
    // the answer of that id and number. False on time-out (answer untouched).
    // The driver's copy of the command is wiped before returning (it may hold a password).
    bool Ask(LOGIC_COMMAND command, int32_t timeoutMs, LOGIC_MESSAGE* answer);
    // The same with the numbered command handed to `post` instead of the facade (a test that
    // stands in for a processor sends straight to the module it addresses).
    using Poster = std::function<void(const LOGIC_COMMAND&)>;
    bool Ask(LOGIC_COMMAND command, int32_t timeoutMs, LOGIC_MESSAGE* answer, const Poster& post);

    CDataCenter* Store() { return logic_.store(); }

private:
    static int Callback(int32_t serverKey, LOGIC_MESSAGE* msg, int32_t userValue);
    void OnMessage(const LOGIC_MESSAGE& msg);

    Module logic_;
    Observer observer_;
    int32_t key_ = 0;  // the callback's user value: this driver in the registry

    std::mutex lock_;
    std::condition_variable answered_;
    int32_t awaitedId_ = 0;  // 0 while no Ask waits
    int32_t awaitedSeq_ = 0;
    bool haveAnswer_ = false;
    LOGIC_MESSAGE answer_{};
};
