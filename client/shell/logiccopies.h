// The UI's copies of logic records: each request the main window sends, kept under its sequence
// number until its answer takes it (or the session ends), and each event posted to the main
// window, kept under its key until the UI thread takes it. Any thread: each store has its own lock.
#pragma once

#include "client/shell/logicrecordstore.h"
#include "logic/core/logicmessage.h"

class CLogicCopies {
public:
    // Gives the record the next sequence number and keeps a copy under it.
    void StoreRequest(LOGIC_COMMAND& record) { requests_.Keep(record, true); }
    // Copies the stored request out and forgets it; -1 (record untouched) when not stored.
    int TakeRequest(int seq, LOGIC_COMMAND& out) { return requests_.Take(seq, out); }
    // The session the stored requests were sent in has ended (the main window logs out): their
    // answers will not be taken, and every stored request goes.
    void EndRequestSession() { requests_.Clear(); }
    // Keeps a copy of the event under the next key, returned.
    int StoreEvent(const LOGIC_COMMAND& record);
    int TakeEvent(int key, LOGIC_COMMAND& out) { return events_.Take(key, out); }

private:
    CLogicRecordStore requests_;
    CLogicRecordStore events_;
};
