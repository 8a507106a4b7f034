#include "logic/login/logicdriver.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>

namespace {

// The callback's user value is 32 bits wide, so drivers are found by a number.
std::mutex g_registryLock;
std::map<int32_t, LogicDriver*> g_registry;
int32_t g_nextKey = 0;

// Requests are numbered across all drivers of the process: a driver made for a new attempt (a
// login after one that timed out) never takes for its own the late answer to an earlier driver's
// request, which the module gives when that request's connection goes.
std::atomic<int32_t> g_nextSeq{0};

}  // namespace

LogicDriver::LogicDriver(Module module, Observer observer) : logic_(std::move(module)), observer_(std::move(observer))
{
    {
        std::lock_guard<std::mutex> guard(g_registryLock);
        key_ = ++g_nextKey;
        g_registry[key_] = this;
    }
    logic_.setCallback(&LogicDriver::Callback, key_);
}

LogicDriver::~LogicDriver()
{
    logic_.setCallback(nullptr, 0);
    std::lock_guard<std::mutex> guard(g_registryLock);
    g_registry.erase(key_);
}

int LogicDriver::Callback(int32_t, LOGIC_MESSAGE* msg, int32_t userValue)
{
    if (msg == nullptr)
        return 0;
    LogicDriver* driver = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_registryLock);
        auto found = g_registry.find(userValue);
        if (found != g_registry.end())
            driver = found->second;
    }
    if (driver != nullptr)
        driver->OnMessage(*msg);
    return 0;
}

void LogicDriver::OnMessage(const LOGIC_MESSAGE& msg)
{
    if (observer_)
        observer_(msg);
    if (msg.kind != LK_RESPONSE)
        return;
    std::lock_guard<std::mutex> guard(lock_);
    if (awaitedId_ != 0 && msg.id == awaitedId_ && msg.seq == awaitedSeq_) {
        answer_ = msg;
        haveAnswer_ = true;
        answered_.notify_all();
    }
}

bool LogicDriver::Ask(LOGIC_COMMAND command, int32_t timeoutMs, LOGIC_MESSAGE* answer)
{
    return Ask(command, timeoutMs, answer, [this](const LOGIC_COMMAND& numbered) { logic_.post(numbered); });
}

bool LogicDriver::Ask(LOGIC_COMMAND command, int32_t timeoutMs, LOGIC_MESSAGE* answer, const Poster& post)
{
    command.kind = LK_REQUEST;
    {
        std::lock_guard<std::mutex> guard(lock_);
        command.seq = ++g_nextSeq;
        awaitedId_ = command.id;
        awaitedSeq_ = command.seq;
        haveAnswer_ = false;
    }
    post(command);
    std::memset(&command, 0, sizeof(command));
    std::unique_lock<std::mutex> guard(lock_);
    const bool got = answered_.wait_for(guard, std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0),
                                        [&] { return haveAnswer_; });
    awaitedId_ = 0;
    if (got && answer != nullptr)
        *answer = answer_;
    return got;
}
