// The microphone stand-in reads sound files the operator names: any bytes must give samples from
// inside the file only.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/playsdk/audiocapture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<int16_t> samples = ReadCaptureSamples(data, size);
    if (samples.size() > size / 2)
        std::abort();
    volatile int32_t sum = 0;
    for (int16_t s : samples)
        sum = sum + s;
    return 0;
}
