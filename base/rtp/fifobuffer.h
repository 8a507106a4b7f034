// The byte queue in which an RTP-over-TCP session collects the stream until whole packets can be
// taken out: one linear buffer with a read and a write position, unread bytes moved to the start
// when an append would run past the end, and a zero byte always kept after the written bytes.
#pragma once

#include <cstdint>

#include "base/ov_api/ov_mutex.h"

class CFIFOBuffer {
public:
    static constexpr int32_t kSize = 0x40000;

    CFIFOBuffer();
    virtual ~CFIFOBuffer() = default;
    CFIFOBuffer(const CFIFOBuffer&) = delete;
    CFIFOBuffer& operator=(const CFIFOBuffer&) = delete;

    // Appends the bytes: 0, or -1 on overflow (logged; everything unread is then dropped) or a
    // negative count.
    int32_t write(const char* data, int32_t count);
    // First unread byte; valid until the next write. Reader's thread only, no lock.
    char* getData() { return buffer_ + _readPos; }
    int32_t getLength() const { return _writePos - _readPos; }
    // Moves the read position on: 0, or -1 (nothing changed) for a negative count or one above
    // the unread length.
    int32_t consume(int32_t count);

private:
    char buffer_[kSize];
    int32_t _readPos = 0;
    int32_t _writePos = 0;
    OV_Mutex lock_;  // guards the positions and bytes for write and consume
};
