// Types that the two player-SDK front ends share with their callers.
#pragma once

#include <cstdint>

// What a decode callback gets with each decoded picture or sound block.
struct PSDK_FRAME_INFO {
    int32_t width;   // 0 for sound
    int32_t height;  // 0 for sound
    int32_t stamp;   // milliseconds
    int32_t type;    // PsdkFrameType
    int32_t rate;    // pictures per second, or the sample rate of sound
};

enum PsdkFrameType {
    PSDK_FRAME_YUV422 = 1,   // packed 4:2:2, two bytes per pixel
    PSDK_FRAME_I420 = 3,     // planar 4:2:0
    PSDK_FRAME_PCM8 = 100,   // 8-bit sound
    PSDK_FRAME_PCM16 = 101,  // 16-bit sound
};

// A decoded 4:2:0 picture by its planes, Y, U, V in this order whatever order the port delivers
// contiguous pictures in; valid during the call only.
struct PSDK_PICTURE_PLANES {
    const uint8_t* plane[3];
    int32_t stride[3];
};

// Called on the port's decoding thread.
using PsdkDecodeCallback = void (*)(long port, char* data, long size, PSDK_FRAME_INFO* info, long reserved1,
                                    long reserved2);
// Takes the port's pictures by their planes in place of the decode callback (which still gets the
// sound): the decoder's picture is handed as it is, without a contiguous copy of its own.
using PsdkPictureCallback = void (*)(long port, const PSDK_PICTURE_PLANES* planes, PSDK_FRAME_INFO* info, void* user);
// Analytics elements of the stream, handed on as they arrive (ivsframes.h): (data, data type, element
// size, total length of the elements, action, user value); data holds the port ahead of the elements.
using PsdkIvsCallback = void (*)(char* data, long kind, long elementSize, long length, long stamp, long user);
// A played file reached its end.
using PsdkFileEndCallback = void (*)(long port, void* user);
// The index of an opened file is ready.
using PsdkFileRefCallback = void (*)(long port, void* user);
class CDrawContext;
// Draws over a picture the port shows in its window, before it is shown.
using PsdkDrawCallback = void (*)(long port, CDrawContext* dc, long user);

// Stream open modes (SetStreamOpenMode, before the stream is opened): a live stream shows the
// newest pictures it has and drops stale ones before decoding when it falls behind; a file stream
// (a recording fed as a stream) delivers every picture. A stream opens live unless told otherwise.
constexpr long kPsdkStreamLive = 0;
constexpr long kPsdkStreamFile = 1;
// Source buffer a stream is opened with by the player.
constexpr long kPsdkDefaultSourceBuffer = 0x100000;
// Size of the stream head that describes a stream.
constexpr int kPsdkHeadSize = 40;
