/*
 * Appends received bytes behind the unread ones and regains room lazily: consuming just advances
 * the read position, and the unread bytes move to the front when an append would otherwise run
 * past the end.
 */
#include "base/rtsp/rtspbuffer.h"

#include <cstring>

#include "base/log/clogger.h"

namespace {

constexpr char kLogDropped[] = "warning: drop rtsp data, due to length-exceed. ";  // the buffer's own text

}  // namespace

CRTSPBuffer::CRTSPBuffer()
{
    data_[0] = '\0';
}

int32_t CRTSPBuffer::append(const char* data, int32_t length)
{
    OV_Guard<OV_Mutex> guard(lock_);
    if (data == nullptr || length < 0)
        return -1;
    // One byte stays reserved for the closing zero: with 511000 written, 999 more fit in place and
    // 1000 do not.
    if (writePos_ + length > kSize - 1) {
        const int32_t unread = writePos_ - readPos_;
        if (unread + length > kSize - 1) {
            QEL_LOG(LOG_WARNING, "%s", kLogDropped);
            readPos_ = 0;
            writePos_ = 0;
            data_[0] = '\0';
            return -1;
        }
        std::memmove(data_, data_ + readPos_, static_cast<size_t>(unread));
        readPos_ = 0;
        writePos_ = unread;
    }
    std::memcpy(data_ + writePos_, data, static_cast<size_t>(length));
    writePos_ += length;
    data_[writePos_] = '\0';
    return 0;
}

int32_t CRTSPBuffer::consume(int32_t count)
{
    OV_Guard<OV_Mutex> guard(lock_);
    if (count < 0 || readPos_ + count >= kSize)
        return -1;
    readPos_ += count;
    return 0;
}
