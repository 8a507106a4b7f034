// Follows the frame container through a stream handed over in pieces of any size, so that a
// recording can begin where a video key frame begins. Bytes that do not form a frame header (the
// stream head in front of the frames, damage) are stepped over until a header is found.
//
// Threads: none of its own; its owner serialises the calls (the player lock).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CStreamFrameWalk {
public:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    // Walks over the whole piece. With wantKeyFrame, returns the offset in the piece at which the
    // first video key frame it holds begins, and *carried holds that frame's first header bytes
    // when they came with earlier pieces (written before the piece from the offset on; empty
    // otherwise); kNone when the piece begins no key frame (or none was wanted).
    size_t walk(const uint8_t* data, size_t size, bool wantKeyFrame, std::vector<uint8_t>* carried);

    // Whether a video frame has been walked: before one, no group of pictures has begun.
    bool videoSeen() const { return videoSeen_; }

private:
    // A header found at data: the payload that follows is skipped; true for a video key frame.
    bool enter(const uint8_t* data);

    std::vector<uint8_t> held_;  // the start of a header cut by the end of the last piece (< 32 bytes)
    uint64_t payloadLeft_ = 0;   // bytes of the current frame's payload still to come
    bool videoSeen_ = false;
};
