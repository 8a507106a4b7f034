// Messages per second through the logic module's router, UI to processor and back, and what one
// hop of the 608-byte message costs (the copy alone, and a queue put plus take).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "logic/core/logicmdl.h"
#include "logic/test/logicundertest.h"

namespace {

std::atomic<int64_t> g_answers{0};

int CountAnswer(int32_t, LOGIC_MESSAGE*, int32_t)
{
    g_answers.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

// Answers every request at once with result 0, as a processor that handles it itself would.
class EchoProcessor : public CProcessorBase {
public:
    explicit EchoProcessor(CProcessorBase* parent) : CProcessorBase(parent, "bench-echo") {}
    ~EchoProcessor() override { stop(); }

protected:
    int32_t OnRequest(const LOGIC_MESSAGE& m) override
    {
        Parent()->PutMessage(BuildResponse(m, 0));
        return 0;
    }
};

LOGIC_COMMAND Command(int32_t id)
{
    LOGIC_COMMAND c;
    std::memset(&c, 0, sizeof(c));
    c.id = id;
    return c;
}

// Posts a burst of `range(0)` commands and waits for every answer through the callback. Code
// 1602 goes to a processor on its own thread, 1402 to one on the manager's thread, 2450 is
// answered by the router itself (result 2).
void RoundTrip(benchmark::State& state, int32_t code)
{
    LogicUnderTest logic(1);
    CLogicMdlImp* imp = logic.Imp();
    imp->InstallProcessor(LM_CMS, std::make_unique<EchoProcessor>(imp));
    imp->InstallProcessor(LM_PTZ, std::make_unique<EchoProcessor>(imp));
    logic.SetCallback(CountAnswer, 0);
    logic.Start();
    const int64_t burst = state.range(0);
    const LOGIC_COMMAND cmd = Command(code);
    for (auto _ : state) {
        g_answers.store(0);
        for (int64_t i = 0; i < burst; ++i) {
            logic.PostRequest(cmd);
        }
        while (g_answers.load(std::memory_order_relaxed) < burst) {
        }
    }
    logic.Stop();
    state.SetItemsProcessed(state.iterations() * burst);
}

void BM_RouterOwnThreadProcessor(benchmark::State& state)
{
    RoundTrip(state, LOT_Cms_Login);
}
void BM_RouterManagedProcessor(benchmark::State& state)
{
    RoundTrip(state, LOT_Ptz_QueryPoint);
}
void BM_RouterUnhandledCode(benchmark::State& state)
{
    RoundTrip(state, 2450);
}
BENCHMARK(BM_RouterOwnThreadProcessor)->Arg(1)->Arg(1000)->UseRealTime();
BENCHMARK(BM_RouterManagedProcessor)->Arg(1)->Arg(1000)->UseRealTime();
BENCHMARK(BM_RouterUnhandledCode)->Arg(1)->Arg(1000)->UseRealTime();

// The copy of one message by value, as every hop makes it.
void BM_MessageCopy(benchmark::State& state)
{
    std::vector<LOGIC_MESSAGE> from(64);
    std::vector<LOGIC_MESSAGE> to(64);
    for (LOGIC_MESSAGE& m : from) {
        std::memset(&m, 1, sizeof(m));
    }
    size_t i = 0;
    for (auto _ : state) {
        to[i & 63] = from[(i + 1) & 63];
        benchmark::DoNotOptimize(to[i & 63]);
        ++i;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sizeof(LOGIC_MESSAGE)));
}
BENCHMARK(BM_MessageCopy);

// One hop without threads: PutMessage (copy into the queue under its lock) and DispatchOne (copy
// out, hand to the handler).
class Sink : public CProcessorBase {
public:
    Sink() : CProcessorBase(nullptr, "bench-sink") {}
};

void BM_QueueHop(benchmark::State& state)
{
    Sink sink;
    LOGIC_MESSAGE m;
    std::memset(&m, 0, sizeof(m));
    m.kind = LK_NOTIFY;
    for (auto _ : state) {
        sink.PutMessage(m);
        sink.DispatchOne();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QueueHop);

}  // namespace
