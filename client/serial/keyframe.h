// The control keyboard's key frames as they come off the serial line: 0xA8, code, parameter,
// length L, L payload bytes, then the 8-bit sum of the four header bytes and the payload.
// CKeyFrameParser cuts frames out of the bytes each poll reads. No Qt; one thread uses a parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr uint8_t kKeyFrameStart = 0xA8;
inline constexpr size_t kKeyFrameHeader = 4;
inline constexpr size_t kKeyFrameMax = kKeyFrameHeader + 255 + 1;

struct KeyFrame {
    uint8_t code = 0;
    uint8_t parameter = 0;
    std::vector<uint8_t> payload;
};

// The frame as the keyboard sends it (the emulator and the tests build frames with it).
std::vector<uint8_t> EncodeKeyFrame(uint8_t code, uint8_t parameter, const std::vector<uint8_t>& payload = {});

class CKeyFrameParser {
public:
    // Takes the bytes of one read and appends every whole frame they complete to frames. Bytes
    // before a start byte are skipped; a frame whose sum is wrong is dropped whole, and reading
    // goes on after it.
    void Feed(const uint8_t* data, size_t size, std::vector<KeyFrame>& frames);
    // A read that brought nothing: a frame begun and not finished by now is dropped (the sender
    // stopped inside it), so that the next frame is not read as its rest.
    void Idle();
    // Bytes held of an unfinished frame (never more than one frame).
    size_t Pending() const { return buffer_.size(); }
    // Frames dropped for a wrong sum or for stopping inside, since the start.
    size_t Dropped() const { return dropped_; }

private:
    std::vector<uint8_t> buffer_;
    size_t dropped_ = 0;
};
