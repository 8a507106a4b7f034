// Synthetic camera pictures for the simulated devices: a moving test pattern with the camera's
// name and the time burnt in (a small built-in bitmap font), encoded to H.264 with libavcodec, and
// a G.711 A-law tone for the audio beside it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

// One I420 picture of the pattern: frame `index` of a clip whose first frame shows `startSeconds`.
std::vector<uint8_t> DrawTestPattern(int32_t width, int32_t height, int32_t index, int32_t frameRate,
                                     const std::string& name, int64_t startSeconds);

// Encodes `seconds` of the pattern to H.264 with a key frame every second (SPS and PPS in front of
// each). Empty with *error set when no encoder could be had.
std::vector<EncodedFrame> EncodeTestClip(const VideoProfile& profile, int32_t seconds, const std::string& name,
                                         int64_t startSeconds, std::string* error);

// The pattern by a stream's own time: the second `seconds` as one group of pictures (a key frame,
// then the rest of the second), its clock showing that second and its motion going on from the
// second before, so live pictures tick and a seek shows the moment sought. Groups are encoded on
// first use and the latest kept, so the streams of one camera share them. Null with *error set when
// no encoder could be had. Thread-safe.
std::shared_ptr<const std::vector<EncodedFrame>> PatternSecond(const VideoProfile& profile, const std::string& name,
                                                               int64_t seconds, std::string* error);
// A stream's pictures by its own time: At gives the frame of the group of timeMs's second at its
// place in that second (the key frame on the second), holding the group between calls. Null when
// no encoder could be had. One stream's thread only.
class CPatternStream {
public:
    const EncodedFrame* At(const VideoProfile& profile, const std::string& name, int64_t timeMs);

private:
    std::shared_ptr<const std::vector<EncodedFrame>> group_;
    std::string key_;  // profile, name and second of group_
};

// The profile of a picture size, null when none has it.
const VideoProfile* FindVideoProfileBySize(int32_t width, int32_t height);

// The picture frame `index` of that group shows, before encoding.
std::vector<uint8_t> DrawPatternAt(const VideoProfile& profile, const std::string& name, int64_t seconds,
                                   int32_t index);

// One picture of the pattern as a JPEG file's bytes (an alarm picture); empty when no encoder could be
// had.
std::vector<uint8_t> EncodeTestJpeg(int32_t width, int32_t height, const std::string& name, int64_t seconds);

// A floor plan (walls and rooms on light paper) with `name` burnt in, as a JPEG file's bytes: the
// picture server's map pictures. Empty when no encoder could be had or the size is below 64 x 64.
std::vector<uint8_t> EncodeFloorPlanJpeg(int32_t width, int32_t height, const std::string& name);

// 40 ms of a 1 kHz tone as G.711 A-law (320 bytes at 8 kHz); it loops without a seam.
std::vector<uint8_t> ToneAlaw40ms();

// G.711 A-law of one 16-bit sample.
uint8_t LinearToAlaw(int16_t sample);
