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

// Runs anchor() and ours() alternately, rounds times each; each call measures itself and returns
// the seconds of the work it timed (so that untimed preparation can sit inside it).
template <typename Anchor, typename Ours>
InterleavedRatio InterleaveTimed(int rounds, Anchor&& anchor, Ours&& ours)
{
    anchor();  // warm both once
    ours();
    std::vector<double> ratios, anchors, oursTimes;
    for (int r = 0; r < rounds; ++r) {
        // Alternate which goes first, so neither always runs on a cache the other warmed.
        double a = 0, o = 0;
        if (r % 2 == 0) {
            a = anchor();
            o = ours();
        } else {
            o = ours();
            a = anchor();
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

// Runs anchor() and ours() alternately, rounds times each, every call repeated passes times.
template <typename Anchor, typename Ours>
InterleavedRatio Interleave(int rounds, int passes, Anchor&& anchor, Ours&& ours)
{
    auto timed = [passes](auto& work) {
        return [&work, passes] {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < passes; ++i)
                work();
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / passes;
        };
    };
    return InterleaveTimed(rounds, timed(anchor), timed(ours));
}

// Puts the ratio, its spread and the goal on the benchmark's line. With asCost set the ratio is
// our time / the anchor's (a cost multiple, lower is better) instead of our speed multiple.
inline void ReportRatio(benchmark::State& state, const InterleavedRatio& r, double goal, double perPassItems = 1,
                        bool asCost = false)
{
    state.counters["ratio"] = asCost ? 1 / r.median : r.median;
    state.counters["ratio_min"] = asCost ? 1 / r.high : r.low;
    state.counters["ratio_max"] = asCost ? 1 / r.low : r.high;
    state.counters["goal"] = goal;
    state.counters["anchor_ns"] = r.anchorSeconds * 1e9 / perPassItems;
    state.counters["ours_ns"] = r.oursSeconds * 1e9 / perPassItems;
}
