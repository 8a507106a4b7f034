// Copies of logic records kept under a number until their taker comes: the requests waiting for
// their answers and the events waiting for the UI thread. A copy goes when it is taken, or when
// the session it belongs to ends (Clear). Any thread; guarded by lock_.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>

#include "logic/core/logicmessage.h"

class CLogicRecordStore {
public:
    // Keeps a copy under the next number (the first is 1), returned; with numberSeq the record's
    // sequence field is set to that number first.
    int Keep(LOGIC_COMMAND& record, bool numberSeq);
    // Copies the record kept under the number out and forgets it; -1 (out untouched) when none is.
    int Take(int number, LOGIC_COMMAND& out);
    // Forgets every copy kept (their takers will not come); the number forgotten. Numbering goes
    // on, so a number given before never names a later copy.
    size_t Clear();

private:
    std::mutex lock_;
    std::map<int, LOGIC_COMMAND> records_;
    int last_ = 0;
};
