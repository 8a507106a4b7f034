// The value rules of the local settings pages without their windows: what a page takes from a key
// of the settings file or of the defaults file, and the check of the PTZ time-out before it is
// saved (the message it gives, untranslated). Plain data, any thread.
#pragma once

#include <string>

namespace localsetrules {

inline constexpr int kDefaultPtzTimeout = 30;  // seconds
inline constexpr int kMaxPtzTimeout = 3600;

// "MediaTransProto": 0 auto, 1 UDP, 2 TCP; anything else is auto.
int TransportIndex(int value);
// "StreamType" 1 (major) is the combo's first entry; anything else its second (accessory).
int StreamIndex(int streamType);
// "PictureType" as read: 0 BMP; anything else JPG (1).
int PictureType(int value);

// "PTZTimeout" as read: the settings file's below 1 is the default; the defaults file's also
// above the maximum.
int ReadPtzTimeout(int value, bool defaults);
// The edit's text on Save: a time-out of 1..3600 passes; another gives the message and the default.
struct PtzTimeoutCheck {
    std::string message;  // empty: the text passes
    int timeout = kDefaultPtzTimeout;
};
PtzTimeoutCheck CheckPtzTimeout(const std::string& text);

}  // namespace localsetrules
