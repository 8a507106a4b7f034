// Received talk audio: frames read one after the other from the bytes, their payloads decoded, and the
// bytes fed to the playout prebuffer as payloads.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "logic/talk/talkframe.h"
#include "logic/talk/talkprebuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::vector<int16_t> samples(kTalkMaxPayload);
    size_t offset = 0;
    TalkFrameView frame;
    size_t consumed = 0;
    while (offset < size && ParseTalkFrame(data + offset, size - offset, &frame, &consumed)) {
        if (frame.payload + frame.length > data + size)
            __builtin_trap();
        const int n = DecodeTalkPayload(frame, samples.data(), samples.size());
        if (n > static_cast<int>(samples.size()))
            __builtin_trap();
        offset += consumed;
    }

    size_t played = 0;
    CTalkPrebuffer prebuffer(size % 2 == 0, [&played](uint8_t*, size_t length) { played += length; });
    std::vector<uint8_t> copy(data, data + size);
    for (size_t at = 0; at < copy.size(); at += 700) {
        const size_t length = copy.size() - at < 700 ? copy.size() - at : 700;
        prebuffer.OnPayload(copy.data() + at, length);
        if (prebuffer.Collected() > CTalkPrebuffer::kCapacity)
            __builtin_trap();
    }
    return 0;
}
