// Copies of logic records kept under a number until their taker comes: the requests waiting for
// their answers and the events waiting for the UI thread. A copy goes when it is taken, when the
// session it belongs to ends (Clear), or once it has waited kCopyLifetimeMs: the logic module
// answers every request within its own deadline (the time-out answer included), so a copy older
// than that waits for an answer that will not come (a command the module never answers). Copies
// age on the logic module's deadline clock; every call of the store first lets go of those whose
// lifetime has passed. Any thread; guarded by lock_.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "logic/core/deadlines.h"
#include "logic/core/logicmessage.h"
#include "logic/core/records/commandcopy.h"

class CLogicRecordStore {
public:
    // Longer than the logic module's own deadline of a pending request, so that the time-out answer
    // finds its copy (logic/core/deadlines.h).
    static constexpr int64_t kCopyLifetimeMs = kWindowCopyLifetimeMs;

    // clockMs: the time in ms that copies age by (the deadline clock, DeadlineNowMs, unless a test
    // hands its own).
    explicit CLogicRecordStore(std::function<int64_t()> clockMs = nullptr);

    // Keeps a copy under the next number (the first is 1), returned; with numberSeq the record's
    // sequence field is set to that number first.
    int Keep(LOGIC_COMMAND& record, bool numberSeq);
    // Copies the record kept under the number out and forgets it; -1 (out untouched) when none is.
    int Take(int number, LOGIC_COMMAND& out);
    // Forgets every copy kept (their takers will not come); the number forgotten. Numbering goes
    // on, so a number given before never names a later copy.
    size_t Clear();
    // The copies kept now.
    size_t Size();

private:
    // Lets go of the copies whose lifetime has passed at now; lock_ held.
    void DropExpired(int64_t now);

    struct Copy {
        records::CommandCopy record;  // without the zero bytes that end its texts
        int64_t keptMs;
    };
    std::function<int64_t()> clockMs_;
    std::mutex lock_;
    std::map<int, Copy> records_;  // by number, so the oldest come first
    int last_ = 0;
};
