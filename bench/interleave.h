// Measures our code against an anchor on a shared, noisy machine: the two run in alternation,
// round after round, on the same work, so that both see the same load. Each round gives a ratio;
// the benchmark reports their median and spread.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

struct InterleavedRatio {
    double median = 0;  // anchor time / our time: our speed as a multiple of the anchor's
    double low = 0;
    double high = 0;
    double anchorSeconds = 0;  // median time of one pass
    double oursSeconds = 0;
};

// Runs anchor() and ours() alternately, rounds times each, every call repeated passes times.
template <typename Anchor, typename Ours>
InterleavedRatio Interleave(int rounds, int passes, Anchor&& anchor, Ours&& ours)
{
    using Clock = std::chrono::steady_clock;
    auto time = [passes](auto& work) {
        const auto start = Clock::now();
        for (int i = 0; i < passes; ++i)
            work();
        return std::chrono::duration<double>(Clock::now() - start).count() / passes;
    };
    anchor();  // warm both once
    ours();
    std::vector<double> ratios, anchors, oursTimes;
    for (int r = 0; r < rounds; ++r) {
        // Alternate which goes first, so neither always runs on a cache the other warmed.
        double a = 0, o = 0;
        if (r % 2 == 0) {
            a = time(anchor);
            o = time(ours);
        } else {
            o = time(ours);
            a = time(anchor);
        }
        ratios.push_back(a / o);
        anchors.push_back(a);
        oursTimes.push_back(o);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    InterleavedRatio result;
    result.median = median(ratios);
    result.low = *std::min_element(ratios.begin(), ratios.end());
    result.high = *std::max_element(ratios.begin(), ratios.end());
    result.anchorSeconds = median(anchors);
    result.oursSeconds = median(oursTimes);
    return result;
}

// Puts the ratio, its spread and the goal on the benchmark's line.
inline void ReportRatio(benchmark::State& state, const InterleavedRatio& r, double goal, double perPassItems = 1)
{
    state.counters["ratio"] = r.median;
    state.counters["ratio_min"] = r.low;
    state.counters["ratio_max"] = r.high;
    state.counters["goal"] = goal;
    state.counters["anchor_ns"] = r.anchorSeconds * 1e9 / perPassItems;
    state.counters["ours_ns"] = r.oursSeconds * 1e9 / perPassItems;
}
