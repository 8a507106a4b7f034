// Test and benchmark clips made with libavcodec: synthetic pictures and their H.264 access
// units (libx264; lossless on request, so decoded pixels equal the source pixels).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct TestPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> i420;  // Y, U, V planes
};

// A flat picture of one colour.
TestPicture MakeFlatPicture(int width, int height, uint8_t y, uint8_t u, uint8_t v);
// Moving bars and a moving square: a clip that a codec has to work for.
TestPicture MakePatternPicture(int width, int height, int index);
// The moving pattern with sensor-like grain that changes every picture: a clip that costs a
// decoder about what a camera's does.
TestPicture MakeCameraPicture(int width, int height, int index);
// One access unit (Annex-B) per picture, a key picture every gop pictures.
std::vector<std::vector<uint8_t>> EncodeH264(const std::vector<TestPicture>& pictures, int fps, bool lossless,
                                             int gop = 25);
// A record file's bytes as the devices keep it: the stream head (H.264 at the pictures' size and
// rate, starting at startMs), then one container video frame per picture (lossless), timed from
// startMs at fps, a key picture every gop.
std::vector<uint8_t> MakeRecordClip(const std::vector<TestPicture>& pictures, int fps, int64_t startMs, int gop = 25);

// The same encoder a picture at a time, for clips too long to hold: each call hands back the
// access units that became ready (none, one, or more after finish). Throws std::runtime_error
// when libx264 is missing or refuses the size.
class H264ClipEncoder {
public:
    H264ClipEncoder(int width, int height, int fps, bool lossless, int gop = 25);
    ~H264ClipEncoder();
    H264ClipEncoder(const H264ClipEncoder&) = delete;
    H264ClipEncoder& operator=(const H264ClipEncoder&) = delete;

    std::vector<std::vector<uint8_t>> encode(const TestPicture& picture);
    // The units still held back by the encoder.
    std::vector<std::vector<uint8_t>> finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};
