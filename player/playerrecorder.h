// CPlayerRecorder: a player's own record file of the stream it is fed (the second vendor's ports;
// the first vendor's SDK records for itself): the record file of the player SDKs (CRecordFile), the
// stream's head going before the first input written, in a folder made for it. Called under the
// player lock.
#pragma once

#include <cstddef>
#include <string>

#include "platform/stream/streamframewalk.h"

class CPlayerRecorder {
public:
    // Creates the file (and its missing folders); -1 when a recording runs or the file cannot be
    // made.
    int start(const std::string& file, long port);
    void stop();
    // An accepted piece: followed always, written while recording from the first key frame on, the
    // head before the first bytes written; a failed write ends the recording.
    void feed(const unsigned char* bytes, size_t len, const char* head, size_t headSize, long port);

private:
    CRecordFile file_;
};
