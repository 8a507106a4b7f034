// A map picture as the picture server sends it, loaded by the map control's own loader: any bytes
// give a picture within the bound or none, never an overrun.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "mapctrl/mappicture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The loader reads files, as the control does: one file of this process, written anew.
    static const std::string path = "/tmp/map_picture_fuzz." + std::to_string(::getpid());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    const bool written = std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written)
        return 0;
    int width = 0;
    int height = 0;
    if (IsMapPicture(path, &width, &height) &&
        (width <= 0 || height <= 0 || int64_t{width} * height > kMaxMapPicturePixels))
        __builtin_trap();
    std::remove(path.c_str());
    return 0;
}
