#include "platform/playsdk/containerdemux.h"

std::unique_ptr<IMediaDemux> ProbeContainerDemux(const uint8_t*, size_t, const uint8_t*, size_t)
{
    return nullptr;
}

bool IsStreamHead(const uint8_t*, size_t)
{
    return false;
}
