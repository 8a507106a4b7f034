// The IVS overlay state (which windows show IVS rules and loci for which channel) is kept by the
// logic module; the data store only forwards to it. The logic module hands its implementation
// to the store with CDataCenter::SetIvsOverlay; until then the forwards report unknown channels.
#pragma once

#include <cstdint>

class IIvsOverlay {
public:
    virtual ~IIvsOverlay() = default;

    // Forgets one window's state of the channel (window nonzero) or the whole channel. 0, or -1
    // when the channel is unknown.
    virtual int32_t RemoveChannel(const char* channelKey, int32_t window) = 0;
    // kind 1 sets the first display flag, 2 the second, 3 both, another kind nothing. False for
    // no key or an unknown channel.
    virtual bool SetDisplayFlag(const char* channelKey, bool value, int32_t kind) = 0;
    // kind 1 reads the first flag, 2 and 3 the second; another kind leaves value untouched.
    // False for no key, no output or an unknown channel.
    virtual bool GetDisplayFlag(const char* channelKey, bool* value, int32_t kind) = 0;
};
