// Synthetic camera pictures for the simulated devices: a moving test pattern with the camera's
// name, the time and a time strip burnt in (see patternlayout.h), encoded to H.264 (key frames with
// libavcodec, the pictures between them as copies), and a G.711 A-law tone for the audio beside it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/simplatform/patternlayout.h"

struct VideoProfile {
    const char* name;
    int32_t width;
    int32_t height;
    int32_t frameRate;
    int32_t bitRate;  // bits per second
};

// "d1" 704x576, "1080p" 1920x1080, "cif" 352x288, "qcif" 176x144; all 25 frames per second. Null
// for an unknown name.
const VideoProfile* FindVideoProfile(const std::string& name);

struct EncodedFrame {
    std::vector<uint8_t> data;  // one access unit, Annex B
    bool key = false;
};

// One I420 picture of the pattern: frame `index` of a clip whose first frame shows `startSeconds`
// (any size; the parts that do not fit are left out).
std::vector<uint8_t> DrawTestPattern(int32_t width, int32_t height, int32_t index, int32_t frameRate,
                                     const std::string& name, int64_t startSeconds);

// Encodes `seconds` of the pattern to H.264 as a live stream sends it (see CPatternStream), from the
// second startSeconds: a key frame every second, SPS and PPS in front of each. Empty with *error set
// when no encoder could be had.
std::vector<EncodedFrame> EncodeTestClip(const VideoProfile& profile, int32_t seconds, const std::string& name,
                                         int64_t startSeconds, std::string* error);

struct KeyPicture;

// A stream's pictures by its own time. At gives the picture of timeMs: its clock shows timeMs's
// second, its time strip timeMs itself, its motion the frame of timeMs in that second (motion restarts
// every ten minutes). The picture is a key frame (libavcodec, encoded on first use and kept a while,
// so streams of one camera share it) when the stream starts, when a second begins and when timeMs is
// neither the frame after the one before nor the same frame; any other is a P picture of copies of
// the one before (see h264copy.h), made in a few microseconds. The key frame of the coming second is encoded ahead on
// threads of their own ("pattern"). Null when no encoder could be had (Error() says why). One
// stream's thread only; every picture given must reach the decoder, or the stream must wait for its
// next key frame.
class CPatternStream {
public:
    const EncodedFrame* At(const VideoProfile& profile, const std::string& name, int64_t timeMs);
    const std::string& Error() const { return error_; }

private:
    std::string stream_;  // profile, rate and name of the pictures
    PatternLayout layout_;
    std::shared_ptr<const KeyPicture> key_;  // the last key frame, with its stream's parameters
    EncodedFrame picture_;                   // the last P picture
    int64_t second_ = 0;                     // of the last picture
    int32_t index_ = 0;                      // its frame in that second
    uint32_t sinceKey_ = 0;                  // pictures since key_
    int64_t lastMs_ = 0;
    int64_t stepMs_ = 0;  // between the last two pictures
    std::string error_;
};

// The profile of a picture size, null when none has it.
const VideoProfile* FindVideoProfileBySize(int32_t width, int32_t height);

// The picture of frame `index` of second `seconds` of a stream, before encoding (its strip showing the
// frame's time on the profile's rate).
std::vector<uint8_t> DrawPatternAt(const VideoProfile& profile, const std::string& name, int64_t seconds,
                                   int32_t index);
// The picture CPatternStream::At gives for timeMs, before encoding.
std::vector<uint8_t> DrawPatternAtTime(const VideoProfile& profile, const std::string& name, int64_t timeMs);

// One picture of the pattern as a JPEG file's bytes (an alarm picture); empty when no encoder could be
// had.
std::vector<uint8_t> EncodeTestJpeg(int32_t width, int32_t height, const std::string& name, int64_t seconds);

// A floor plan (walls and rooms on light paper) with `name` burnt in, as a JPEG file's bytes: the
// picture server's map pictures. Empty when no encoder could be had or the size is below 64 x 64.
std::vector<uint8_t> EncodeFloorPlanJpeg(int32_t width, int32_t height, const std::string& name);
// The same floor plan as an I420 picture (empty below 64 x 64); an empty name burns in nothing.
std::vector<uint8_t> DrawFloorPlan(int32_t width, int32_t height, const std::string& name);

// 40 ms of a 1 kHz tone as G.711 A-law (320 bytes at 8 kHz); it loops without a seam.
std::vector<uint8_t> ToneAlaw40ms();

// G.711 A-law of one 16-bit sample.
uint8_t LinearToAlaw(int16_t sample);
