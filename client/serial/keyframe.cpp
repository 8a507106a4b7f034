/*
 * Builds and cuts apart byte frames that open with a start byte, carry their length and close with
 * an 8-bit sum. The parser gathers one frame at a time in buffer_, over as many Feed() calls as it
 * takes, first up to the header and then to the length the header names. A finished frame is
 * handed on or counted as dropped, and the buffer is emptied either way. The caller reports silent
 * reads through Idle(), which discards a frame left half read.
 */
#include "client/serial/keyframe.h"

#include <algorithm>

std::vector<uint8_t> EncodeKeyFrame(uint8_t code, uint8_t parameter, const std::vector<uint8_t>& payload)
{
    // The length has to fit one byte: of a 300-byte payload the first 255 go out.
    const size_t length = std::min<size_t>(payload.size(), 255);
    // Start, code, parameter, length, the payload and the sum, in one allocation.
    std::vector<uint8_t> frame;
    frame.reserve(length + 5);
    frame.push_back(kKeyFrameStart);
    frame.push_back(code);
    frame.push_back(parameter);
    frame.push_back(static_cast<uint8_t>(length));
    frame.insert(frame.end(), payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(length));
    uint8_t sum = 0;
    for (uint8_t byte : frame)
        sum = static_cast<uint8_t>(sum + byte);
    frame.push_back(sum);
    return frame;
}

void CKeyFrameParser::Feed(const uint8_t* data, size_t size, std::vector<KeyFrame>& frames)
{
    size_t at = 0;
    while (at < size) {
        if (buffer_.empty()) {
            // Skip to the next start byte; what comes before it belongs to no frame.
            const uint8_t* start = std::find(data + at, data + size, kKeyFrameStart);
            if (start == data + size)
                return;
            at = static_cast<size_t>(start - data);
        }
        // Byte 3, the length, can be read only once four bytes are held, so the header is asked
        // for first. A length of 1 then gives 4 + 1 + 1 = 6. Taking no more than this leaves the
        // next frame's bytes in data.
        const size_t want = buffer_.size() < kKeyFrameHeader ? kKeyFrameHeader : kKeyFrameHeader + buffer_[3] + 1;
        const size_t take = std::min(want - buffer_.size(), size - at);
        buffer_.insert(buffer_.end(), data + at, data + at + take);
        at += take;
        if (buffer_.size() < kKeyFrameHeader || buffer_.size() < kKeyFrameHeader + buffer_[3] + 1)
            continue;
        uint8_t sum = 0;
        // Stops before the last byte, which is the sum to compare with.
        for (size_t i = 0; i + 1 < buffer_.size(); ++i)
            sum = static_cast<uint8_t>(sum + buffer_[i]);
        if (sum == buffer_.back()) {
            KeyFrame frame;
            frame.code = buffer_[1];
            frame.parameter = buffer_[2];
            frame.payload.assign(buffer_.begin() + kKeyFrameHeader, buffer_.end() - 1);
            frames.push_back(std::move(frame));
        } else {
            ++dropped_;
        }
        buffer_.clear();
    }
}

void CKeyFrameParser::Idle()
{
    if (!buffer_.empty()) {
        ++dropped_;
        buffer_.clear();
    }
}
