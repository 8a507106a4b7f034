/*
 * Turns a playback window's record into what the bar shows and acts on, and stream times into
 * names and texts. LookOf starts with every button off and switches them on step by step, taking a
 * changed speed's text from SpeedTip; GroupOf reads the records through a callback, so neither
 * needs a real window. Nothing is kept between calls: a result depends on the arguments alone,
 * save in LocalTimeOf, which also follows the process's time zone.
 */
#include "client/playback/playbackcontrolrules.h"

#include <cstdio>
#include <ctime>

namespace playbackcontrol {

std::string SpeedTip(int32_t speed)
{
    char text[16];
    // Whole-number division: with 1024 as normal speed, 4096 gives "4X" and 256 gives "1/4".
    // Normal speed itself, zero and negative values fall through to the empty text.
    if (speed > kNormalSpeed)
        std::snprintf(text, sizeof(text), "%dX", speed / kNormalSpeed);
    else if (speed > 0 && speed < kNormalSpeed)
        std::snprintf(text, sizeof(text), "1/%d", kNormalSpeed / speed);
    else
        return {};
    return text;
}

ButtonLook LookOf(const WND_VIDEO_INFO* r, bool talkRunning)
{
    ButtonLook look;
    look.enabled[kOpenFile] = true;
    if (r == nullptr || (r->busy != kBusyNetwork && r->busy != kBusyLocalFile)) {
        look.fixedState[kRecord] = 0;
        look.fixedState[kMute] = 3;  // the disabled image
        look.sound = talkRunning ? -1 : 0;
        return look;
    }
    look.sound = talkRunning ? -1 : (r->audioOn != 0 ? 1 : 0);
    look.fixedState[kMute] = r->audioOn != 0 ? 0 : 1;
    look.enabled[kMute] = true;
    look.enabled[kCapture] = true;
    look.enabled[kRecord] = true;
    look.fixedState[kRecord] = r->localRecord != 0 ? 1 : 0;
    // A paused window returns here, so the speed tips and the local file rules further down never
    // apply to it.
    if (r->playState == kPaused) {
        look.enabled[kStart] = look.enabled[kStop] = true;
        look.enabled[kTagging] = r->busy == kBusyNetwork;
        return look;
    }
    look.enabled[kPause] = true;
    if (r->playSpeed != kNormalSpeed) {
        look.enabled[kStart] = true;
        look.fastTip = look.slowTip = SpeedTip(r->playSpeed);
    }
    // Has to follow the line that enables Pause, because stepping takes it back.
    if (r->playState == kStepping) {
        look.enabled[kStart] = true;
        look.enabled[kPause] = false;
    }
    if (r->busy == kBusyLocalFile) {
        look.enabled[kRecord] = false;
        look.enabled[kHead] = true;
    }
    look.enabled[kStop] = look.enabled[kFast] = look.enabled[kSlow] = look.enabled[kTail] = true;
    look.enabled[kTagging] = r->busy == kBusyNetwork;
    look.enabled[kNextFile] = r->busy == kBusyLocalFile || (r->busy == kBusyNetwork && r->byTime == 0);
    return look;
}

std::vector<int> GroupOf(int selected, const std::function<WND_VIDEO_INFO*(int)>& recordOf)
{
    WND_VIDEO_INFO* r = recordOf(selected);
    if (r == nullptr)
        return {};
    if (r->byTime == 0 || r->synchronous == 0)
        return {selected};
    std::vector<int> group;
    // The selected window gets no special place: with window 4 selected and in step, the group is
    // still drawn from 0..3 alone.
    for (int w = 0; w < 4; ++w) {
        WND_VIDEO_INFO* other = recordOf(w);
        if (other != nullptr && other->busy == kBusyNetwork && other->byTime != 0 && other->synchronous != 0)
            group.push_back(w);
    }
    return group;
}

bool IsUsableStreamTime(const StreamTime& t)
{
    return t.year > 1970 && t.month != 0 && t.day != 0;
}

StreamTime LocalTimeOf(int64_t seconds)
{
    const time_t value = static_cast<time_t>(seconds);
    struct tm parts {};
    if (localtime_r(&value, &parts) == nullptr)
        return {};
    // tm_year counts from 1900 and tm_mon from 0, so 112 and 2 become 2012 and 3.
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}

std::string RowTimeText(const StreamTime& t)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

std::string RecordingName(const StreamTime& t, int counter, const char* extension)
{
    char text[96];
    // The counter follows the seconds without a separator: second 03 with counter 1 ends in "031".
    if (counter > 0)
        std::snprintf(text, sizeof(text), "%04d%02d%02d%02d%02d%02d%d%s", t.year, t.month, t.day, t.hour, t.minute,
                      t.second, counter, extension);
    else
        std::snprintf(text, sizeof(text), "%04d%02d%02d%02d%02d%02d%s", t.year, t.month, t.day, t.hour, t.minute,
                      t.second, extension);
    return text;
}

std::string LengthText(int64_t bytes)
{
    return std::to_string(bytes / 1024 + 1);
}

}  // namespace playbackcontrol
