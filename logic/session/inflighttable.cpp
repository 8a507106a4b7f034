/*
 * Keeps requests that await an answer in a map by sequence number, until a matching answer, the
 * time-out or the clearing of the table takes them out. Changes end by publishing the new size, so
 * another thread may briefly read the previous one.
 */
#include "logic/session/inflighttable.h"

void CInFlightTable::Add(uint32_t sequence, int32_t operation, const LOGIC_MESSAGE* requester, int64_t nowMs)
{
    RUD_IN_FLIGHT& entry = entries_[sequence];
    // Clears a replaced entry, so its old requester does not stay when the new request has none.
    entry = RUD_IN_FLIGHT{};
    entry.sequence = sequence;
    entry.operation = operation;
    entry.sentMs = nowMs;
    if (requester != nullptr) {
        entry.hasRequester = true;
        entry.requester = *requester;
    }
    Counted();
}

int32_t CInFlightTable::Take(uint32_t sequence, int32_t operation, RUD_IN_FLIGHT* out)
{
    auto it = entries_.find(sequence);
    if (it == entries_.end()) {
        return kNotAwaited;
    }
    if (it->second.operation != operation) {
        return kStrayAnswer;
    }
    if (out != nullptr) {
        *out = it->second;
    }
    entries_.erase(it);
    Counted();
    return kMatched;
}

void CInFlightTable::TakeAll(std::vector<RUD_IN_FLIGHT>* taken)
{
    for (auto& item : entries_) {
        taken->push_back(item.second);
    }
    entries_.clear();
    Counted();
}

void CInFlightTable::TakeExpired(int64_t nowMs, int64_t timeoutMs, std::vector<RUD_IN_FLIGHT>* expired)
{
    for (auto it = entries_.begin(); it != entries_.end();) {
        // Sent at 1000 with a time-out of 500, an entry goes at 1500, not at 1499.
        if (nowMs - it->second.sentMs >= timeoutMs) {
            if (expired != nullptr) {
                expired->push_back(it->second);
            }
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    Counted();
}
