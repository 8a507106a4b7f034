// The control keyboard's serial line brings any bytes: cut into reads of any size (with silent
// reads between), they must give only whole frames with their sums right, hold at most one frame,
// and every frame must pass through the keys' rules in each context without harm.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "client/serial/keyframe.h"
#include "client/serial/serialkeyboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int context = data[0] % 4;
    const size_t step = static_cast<size_t>(data[1] % 64) + 1;
    data += 2;
    size -= 2;
    CKeyFrameParser parser;
    CSerialKeyboard keyboard;
    keyboard.SetContext(context, 1, {2, 3, 4});
    for (size_t at = 0; at < size; at += step) {
        const size_t n = size - at < step ? size - at : step;
        std::vector<KeyFrame> frames;
        parser.Feed(data + at, n, frames);
        if (n < step)
            parser.Idle();
        if (parser.Pending() >= kKeyFrameMax)
            std::abort();
        for (const KeyFrame& frame : frames) {
            if (frame.payload.size() > 255)
                std::abort();
            const std::vector<uint8_t> again = EncodeKeyFrame(frame.code, frame.parameter, frame.payload);
            if (again.size() != kKeyFrameHeader + frame.payload.size() + 1)
                std::abort();
            keyboard.OnFrame(frame);
            if (keyboard.Digits().size() > 16)
                std::abort();
        }
    }
    return 0;
}
