// The receive buffer of the RTSP transport: 512000 bytes with a read and a write position; the
// unread bytes lie between them and a zero byte always follows them, so the text parser can run
// over them in place. Append and consume are guarded by the buffer's own lock.
#pragma once

#include <cstdint>

#include "base/ov_api/ov_mutex.h"

class CRTSPBuffer {
public:
    static constexpr int32_t kSize = 512000;

    CRTSPBuffer();
    CRTSPBuffer(const CRTSPBuffer&) = delete;
    CRTSPBuffer& operator=(const CRTSPBuffer&) = delete;

    // 0; or -1 when the bytes do not fit even after moving the unread bytes to the front: then a
    // warning is printed and every buffered byte is dropped.
    int32_t append(const char* data, int32_t length);
    // 0; -1 for a negative count or one that would leave the buffer.
    int32_t consume(int32_t count);
    const char* getReadPointer() const { return data_ + readPos_; }
    int32_t getDataLength() const { return writePos_ - readPos_; }

private:
    char data_[kSize];
    int32_t readPos_ = 0;
    int32_t writePos_ = 0;
    OV_Mutex lock_;
};
