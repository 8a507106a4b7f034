// What a session has sent and still awaits an answer for: one entry per RUD sequence number with
// the request's operation, who asked (the logic message its answer goes back to, when anyone
// waits) and when it went out. Answers take their entry by sequence and operation; entries that no
// answer takes in time are taken out by the time-out, and all of them when the connection goes;
// their requesters are answered then.
//
// Threads: not guarded; the owning session's thread only, except Size, which any thread may read.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "logic/core/logicmessage.h"

struct RUD_IN_FLIGHT {
    uint32_t sequence = 0;
    int32_t operation = 0;
    bool hasRequester = false;  // false: sent and forgotten (heartbeats, stop notices)
    LOGIC_MESSAGE requester{};
    int64_t sentMs = 0;
};

class CInFlightTable {
public:
    static constexpr int32_t kMatched = 0;
    static constexpr int32_t kNotAwaited = -1;
    static constexpr int32_t kStrayAnswer = -2;

    // Keeps a sent request; requester may be null (nobody waits for the answer). A request with
    // the same sequence replaces the older entry.
    void Add(uint32_t sequence, int32_t operation, const LOGIC_MESSAGE* requester, int64_t nowMs);
    // The entry an answer of this sequence and operation takes: kMatched (out filled, the entry
    // gone), kNotAwaited (no entry), or kStrayAnswer (another operation's answer with a colliding
    // number: the entry stays for its own answer).
    int32_t Take(uint32_t sequence, int32_t operation, RUD_IN_FLIGHT* out);
    // The connection went: no answer can come any more. Moves every entry into taken, in sequence
    // order.
    void TakeAll(std::vector<RUD_IN_FLIGHT>* taken);
    // Moves every entry sent timeoutMs or longer before nowMs into expired, in sequence order.
    void TakeExpired(int64_t nowMs, int64_t timeoutMs, std::vector<RUD_IN_FLIGHT>* expired);
    // The number of entries as the owning thread last left them; any thread may read it.
    size_t Size() const { return size_.load(); }

private:
    // Publishes the number of entries after a change.
    void Counted() { size_.store(entries_.size()); }

    std::map<uint32_t, RUD_IN_FLIGHT> entries_;
    std::atomic<size_t> size_{0};
};
