// CPlayerRecorder: a player's own record file of the stream it is fed (the second vendor's ports;
// the first vendor's SDK records for itself). It follows every accepted piece's frames and writes
// from the next video key frame on, the stream's head first where the player asks for it. Called
// under the player lock.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "platform/stream/streamframewalk.h"

class CPlayerRecorder {
public:
    CPlayerRecorder() = default;
    ~CPlayerRecorder() { stop(); }
    CPlayerRecorder(const CPlayerRecorder&) = delete;
    CPlayerRecorder& operator=(const CPlayerRecorder&) = delete;

    // Creates the file (and its missing folders); -1 when a recording runs or the file cannot be
    // made. With headFirst, the stream's head goes before the first bytes written.
    int start(const std::string& file, bool headFirst, long port);
    void stop();
    // An accepted piece: followed always, written while recording from the first key frame on; a
    // failed write ends the recording.
    void feed(const unsigned char* bytes, size_t len, const char* head, size_t headSize, long port);

private:
    FILE* file_ = nullptr;
    bool headPending_ = false;
    // The accepted input's frames; a new record file waits for the next video key frame.
    CRecordStart recordStart_;
};

// Creates every missing folder of a file path (the part of it within 255 characters).
void MakePlayerFolders(const std::string& path);
