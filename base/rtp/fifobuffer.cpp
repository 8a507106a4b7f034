/*
 * Appends at _writePos and releases at _readPos under one lock, leaving the space freed by consume
 * unused until a write no longer fits at the end and slides the unread bytes down.
 */
#include "base/rtp/fifobuffer.h"

#include <cstring>

#include "base/log/ov_dailylogger.h"

CFIFOBuffer::CFIFOBuffer()
{
    std::memset(buffer_, 0, sizeof(buffer_));
}

int32_t CFIFOBuffer::write(const char* data, int32_t count)
{
    if (count < 0 || (data == nullptr && count > 0))
        return -1;
    OV_Guard<OV_Mutex> guard(lock_);
    // One byte is kept for the terminating zero.
    if (_writePos + count > kSize - 1) {
        // Unread and new bytes together must fit in 262143; otherwise the new bytes are lost along
        // with the unread ones.
        if (_writePos + count - _readPos > kSize - 1) {
            OV_GetLogger()->log(__FILE__, __LINE__, 1, "fifo buffer overflow, len %d, _readPos %d, _writePos %d", count,
                                _readPos, _writePos);
            _readPos = 0;
            _writePos = 0;
            buffer_[0] = 0;
            return -1;
        }
        // The two ranges overlap when more bytes are unread than _readPos has passed, hence
        // memmove.
        std::memmove(buffer_, buffer_ + _readPos, static_cast<size_t>(_writePos - _readPos));
        _writePos -= _readPos;
        _readPos = 0;
    }
    if (count > 0)
        std::memcpy(buffer_ + _writePos, data, static_cast<size_t>(count));
    _writePos += count;
    buffer_[_writePos] = 0;
    return 0;
}

int32_t CFIFOBuffer::consume(int32_t count)
{
    OV_Guard<OV_Mutex> guard(lock_);
    // Consuming past the written bytes would hand the reader stale bytes as new ones.
    if (count < 0 || count > _writePos - _readPos)
        return -1;
    _readPos += count;
    return 0;
}
