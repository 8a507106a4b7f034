/*
 * Gathers talk audio in a fixed buffer and hands it to the play callback, first as one block and
 * then payload by payload, with OnPayload calling Shift just before each hand-over.
 */
#include "logic/talk/talkprebuffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

CTalkPrebuffer::CTalkPrebuffer(bool unsignedPcm, PlayFn play) : unsignedPcm_(unsignedPcm), play_(std::move(play)) {}

void CTalkPrebuffer::Shift(uint8_t* data, size_t length) const
{
    if (!unsignedPcm_)
        return;
    for (size_t i = 0; i < length; ++i)
        data[i] = static_cast<uint8_t>(data[i] + 0x80);
}

void CTalkPrebuffer::OnPayload(uint8_t* data, size_t length)
{
    if (data == nullptr || length == 0)
        return;
    if (collecting_) {
        if (count_ < kThreshold) {
            // count_ is at most 1199 here, so the free room is at least 1801 and the subtraction
            // cannot wrap.
            const size_t take = std::min(length, kCapacity - count_);
            std::memcpy(buffer_.data() + count_, data, take);
            count_ += take;
            return;
        }
        Shift(buffer_.data(), count_);
        if (play_)
            play_(buffer_.data(), count_);
        collecting_ = false;
        count_ = 0;
        return;
    }
    Shift(data, length);
    if (play_)
        play_(data, length);
}
