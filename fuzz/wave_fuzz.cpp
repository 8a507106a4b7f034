// Sound files come from the program folder and the operator's choice: any bytes must give a
// bounded answer inside the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/win/playsound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qel::WaveFormat format;
    size_t offset = 0, length = 0;
    if (qel::ParseWave(data, size, &format, &offset, &length)) {
        if (offset > size || length > size - offset || format.channels == 0)
            std::abort();
        volatile uint8_t sum = 0;
        for (size_t i = 0; i < length; ++i)
            sum = static_cast<uint8_t>(sum + data[offset + i]);
    }
    return 0;
}
