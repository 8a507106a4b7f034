// The media transport switch that the two echo probes drive: with the automatic setting, two bad
// measures in a row of the UDP probe (delay level 9) move the streams to TCP, and one good measure
// moves them back; the probe in force also gives the network delay level. A plain decision: the
// session stores what it says and tells the UI.
//
// Threads: not guarded; the session's thread.
#pragma once

#include <cstdint>

class CTransportSwitch {
public:
    static constexpr int32_t kUdpProbe = 0;
    static constexpr int32_t kTcpProbe = 1;
    static constexpr int32_t kBadLevel = 9;  // the delay level of a lost or very late probe
    // The media transport setting.
    static constexpr int32_t kAutomatic = 0;
    static constexpr int32_t kUdp = 1;
    static constexpr int32_t kTcp = 2;

    struct Outcome {
        bool storeLevel = false;  // the level is the network delay level now
        int32_t level = 0;
        int32_t newTcpFlag = -1;  // 0 or 1: the flag changes to it (the UI is told); -1 unchanged
    };

    // One probe's measure: probe kUdpProbe or kTcpProbe, its round trip (negative counts as 0),
    // the setting and the current TCP transport flag.
    Outcome OnProbe(int32_t probe, int64_t milliseconds, int32_t setting, int32_t tcpFlag);

private:
    int32_t badCount_ = 0;  // bad UDP measures in a row while on UDP
};
