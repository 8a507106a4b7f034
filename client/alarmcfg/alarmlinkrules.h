// The decisions of the video and output linkage dialogs without their windows: the checks of the
// settings (stay, preset, window) and of a link or an unlink, each giving the message the dialog
// shows (empty: it may go ahead), and the window an "auto" link takes. Messages are untranslated;
// the dialogs translate them. Plain data, any thread.
#pragma once

#include <string>
#include <vector>

namespace alarmlinkrules {

inline constexpr int kMinStay = 10;     // seconds
inline constexpr int kMaxStay = 43200;  // 12 hours
inline constexpr int kNoPreset = 255;
inline constexpr int kMinPreset = 1;
inline constexpr int kMaxPreset = 128;
inline constexpr int kLastWindow = 254;  // a policy's window is one byte, 255 excluded

// The stay edit's text (digits only): empty when it passes, with *stay set.
std::string CheckStay(const std::string& text, int* stay);
// The preset edit's text: empty text is no preset (kNoPreset); else 1..128.
std::string CheckPreset(const std::string& text, int* preset);

// What the video dialog's settings hold: the edits' texts, the window box's selection (0 "auto",
// n window n - 1, -1 none) and the windows the entry's policies use.
struct VideoSettings {
    std::string stay;
    std::string preset;
    int windowIndex = 0;
    std::vector<int> usedWindows;
};
struct VideoValues {
    std::string message;  // empty: the settings pass
    int stay = 0;
    int preset = kNoPreset;
};
// Stay, then preset, then the window, in that order.
VideoValues CheckVideoSettings(const VideoSettings& settings);

// The smallest window no policy uses; -1 when that is beyond the alarm windows (maxWindows) or
// beyond what a policy can hold.
int AutoWindow(const std::vector<int>& usedWindows, int maxWindows);

// The source tree's selection as a link target.
enum class Target {
    Nothing,      // no item selected
    Unknown,      // an item that is no node of the organisation
    IpcDevice,    // a device that is a camera itself
    Channel,      // a channel of a device
    AlarmOutput,  // an alarm output of a device
    Other,        // a department, a recorder, ...
};

struct VideoLink {
    Target target = Target::Nothing;
    bool liveRight = false;  // the camera's device grants the live view for it
    VideoSettings settings;
    bool linked = false;  // the entry already has a policy for the camera
    int maxWindows = 0;
};
struct VideoLinkDecision {
    std::string message;  // empty: add the policy
    int window = -1;      // the policy's window (from 0)
    int stay = 0;
    int preset = kNoPreset;
};
VideoLinkDecision DecideVideoLink(const VideoLink& link);

// An output link: the target, the stay edit's text, whether the entry has the action already.
struct OutputLinkDecision {
    std::string message;
    int stay = 0;
};
OutputLinkDecision DecideOutputLink(Target target, const std::string& stayText, bool linked);

// "<<" on the linked tree: onLink is whether the selected item is a link's root item (its detail
// line is not). video: the video dialog, else the output dialog.
std::string CheckUnlink(bool onLink, bool video);

}  // namespace alarmlinkrules
