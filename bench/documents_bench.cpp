// The monitor scheme near its 1 MiB text limit: what a CMS upload (ToString) and a delivery
// (ParseString) cost.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "model/documents/xmlmonitorschemeparser.h"

namespace {

// 64 windows per task with channels carrying every optional attribute, until the text is close
// to the limit.
void FillNearLimit(XMLMonitorSchemeParser* doc, std::vector<char>* buffer, int* length)
{
    doc->osd.enable = 1;
    for (int t = 0;; ++t) {
        char name[32];
        std::snprintf(name, sizeof(name), "tour %d", t);
        MonitorTask* task = doc->AddTask(name, 64);
        task->CreateWindows(64);
        for (int w = 0; w < 64; ++w) {
            for (int c = 0; c < 4; ++c) {
                char id[32];
                std::snprintf(id, sizeof(id), "dev%04d$%d", t * 64 + w, c);
                MonitorTaskItem* item = task->GetWindow(w)->AddItem(id, c & 1, 10, -1);
                std::snprintf(item->deviceId, sizeof(item->deviceId), "dev%04d", t * 64 + w);
                item->number = c;
                item->deviceType = 2;
                std::snprintf(item->text, sizeof(item->text), "Entrance camera %d", c);
                std::snprintf(item->deviceInfo, sizeof(item->deviceInfo), "10.0.%d.%d:8000", t, w);
            }
        }
        MonitorProject* project = doc->AddProject(name);
        project->AddTask(task->id, 1700000000 + t, 0);
        if (doc->ToString(buffer->data(), length) != 0 || *length > XMLMonitorSchemeParser::kTextLimit - 80000) {
            doc->DeleteTask(name);
            doc->DeleteProject(name);
            doc->ToString(buffer->data(), length);
            return;
        }
    }
}

void BM_MonitorSchemeToString(benchmark::State& state)
{
    XMLMonitorSchemeParser doc;
    std::vector<char> buffer(XMLMonitorSchemeParser::kTextLimit);
    int length = 0;
    FillNearLimit(&doc, &buffer, &length);
    for (auto _ : state) {
        benchmark::DoNotOptimize(doc.ToString(buffer.data(), &length));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length);
    state.counters["text_bytes"] = length;
}
BENCHMARK(BM_MonitorSchemeToString)->Unit(benchmark::kMillisecond);

void BM_MonitorSchemeParseString(benchmark::State& state)
{
    XMLMonitorSchemeParser doc;
    std::vector<char> buffer(XMLMonitorSchemeParser::kTextLimit);
    int length = 0;
    FillNearLimit(&doc, &buffer, &length);
    XMLMonitorSchemeParser target;
    for (auto _ : state) {
        benchmark::DoNotOptimize(target.ParseString(buffer.data()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length);
    state.counters["text_bytes"] = length;
}
// Large texts are parsed on a worker thread, so the time that counts is the wall time.
BENCHMARK(BM_MonitorSchemeParseString)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
