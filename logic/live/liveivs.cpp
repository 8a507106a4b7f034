#include "logic/live/liveivs.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>

#include "logic/ivs/ivsdrawhooks.h"
#include "model/datastore/datacenter.h"

namespace {

constexpr int kLiveVideoFlag = 1;

}  // namespace

std::string LiveIvsChannelKey(CDataCenter& store, const char* cameraId, bool deviceFlag)
{
    if (cameraId == nullptr) {
        return {};
    }
    char key[64] = {};
    if (deviceFlag) {
        auto device = std::make_unique<DEVICE_INFO>();
        if (store.GetDeviceInfo(cameraId, device.get()) != 0) {
            return {};
        }
        CDataCenter::MakeIvsChannelKey(key, sizeof(key), 0, device->deviceId);
        return key;
    }
    CHANNEL_INFO channel{};
    if (store.GetChannelInfo(cameraId, &channel) != 0) {
        return {};
    }
    CDataCenter::MakeIvsChannelKey(key, sizeof(key), channel.number, channel.deviceId);
    return key;
}

void LiveOnIvsData(char* data, long kind, long elementSize, long length, long fifth, long user)
{
    if (data == nullptr || length < 0) {
        return;
    }
    // The buffer holds the decoder port ahead of the length bytes of elements.
    GetIvsLogic().OnIvsData(reinterpret_cast<const uint8_t*>(data), sizeof(int32_t) + static_cast<size_t>(length),
                            static_cast<int32_t>(kind), static_cast<int32_t>(elementSize), static_cast<int32_t>(length),
                            static_cast<int32_t>(fifth), static_cast<int32_t>(user));
}

void LiveOnDrawPlayer(OvelaHdc dc, long user)
{
    const auto* entry = reinterpret_cast<const LIVE_IVS_WINDOW*>(user);
    if (dc == nullptr || entry == nullptr) {
        return;
    }
    IvsDrawChannelOnSurface(dc, entry->channelKey, kLiveVideoFlag);
}
