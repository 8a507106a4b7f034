// The control bar's rules without windows: which buttons a playback window's record enables and
// how they show, the group of windows a button acts on, and the names and texts of snapshots
// and local recordings. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/video/wndvideoinfo.h"

namespace playbackcontrol {

// The thirteen buttons in skin order.
enum Button {
    kPause,
    kStart,
    kStop,
    kFast,
    kSlow,
    kHead,
    kTail,
    kNextFile,
    kOpenFile,
    kMute,
    kTagging,
    kRecord,
    kCapture,
    kButtonCount
};

inline constexpr int32_t kBusyNetwork = 2;
inline constexpr int32_t kBusyLocalFile = 3;
inline constexpr int32_t kPlaying = 1;
inline constexpr int32_t kPaused = 2;
inline constexpr int32_t kStepping = 4;
inline constexpr int kLastWindow = 35;

// How the buttons show for a record (none: every playback button off).
struct ButtonLook {
    bool enabled[kButtonCount] = {};
    int fixedState[kButtonCount] = {};  // only Mute and Record use it
    std::string fastTip = "Fast";
    std::string slowTip = "Slow";
    // The sound follows the selected window: -1 leave it, 0 stop every output, 1 play this window's.
    int sound = 0;
};
// talkRunning: a talk holds the sound output, and the bar leaves it alone.
ButtonLook LookOf(const WND_VIDEO_INFO* record, bool talkRunning);

// The tooltip of a speed other than normal: "%dX" above it, "1/%d" below.
std::string SpeedTip(int32_t speed);

// The windows a button acts on: with the selected record by time and synchronous, every window
// 0..3 playing by time in step; otherwise the selected window alone.
std::vector<int> GroupOf(int selected, const std::function<WND_VIDEO_INFO*(int)>& recordOf);

// A stream or clock time.
struct StreamTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
// A stream's time is usable when its year is after 1970 and its month and day are set.
bool IsUsableStreamTime(const StreamTime& t);
StreamTime LocalTimeOf(int64_t seconds);
// "%04d-%02d-%02d%02d:%02d:%02d", the local database's time form.
std::string RowTimeText(const StreamTime& t);
// A recording's file name "%04d%02d%02d%02d%02d%02d" (+ counter when above 0) + extension.
std::string RecordingName(const StreamTime& t, int counter, const char* extension);
// A finished recording's length text: KB rounded up by one, "%ld" of size / 1024 + 1.
std::string LengthText(int64_t bytes);

}  // namespace playbackcontrol
