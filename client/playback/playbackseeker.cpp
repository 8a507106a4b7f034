/*
 * Moves playbacks that run by time to another moment and reports the moment being played. A seek
 * may be put off with a timer, whose handler then carries it out with the time stored last. Within
 * the same recorded file a seek command is enough; for another file the playback is stopped with
 * that file's index, and a playback without files is stopped and started again under a new number.
 * Each seek carried out also notes its tick, which keeps GetPlayedTime silent for a short while,
 * so that the old position is not reported as the new one.
 */
#include "client/playback/playbackseeker.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <memory>

#include "base/log/clogger.h"
#include "base/ov_api/ov_string.h"
#include "client/playback/playbackfields.h"
#include "client/playback/playbackstarter.h"
#include "client/shell/datastoreeventtext.h"
#include "client/shell/eventtext.h"
#include "client/shell/initlanguage.h"
#include "client/shell/mainwindowservices.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/logiccodes.h"
#include "logic/core/logicmdl.h"
#include "logic/playback/decodechannel.h"
#include "logic/playback/playbackrequests.h"
#include "model/datastore/querystore.h"
#include "model/organization/rightcodes.h"
#include "platform/ui/gdi.h"
#include "platform/videownd/videowndctrl.h"
#include "platform/videownd/videowndids.h"
#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/skincommon.h"

using playbackrules::kGridWindows;

void CPlaybackSeeker::SeekPlayByTime(int hour, int minute, int second, bool useTimer)
{
    const int selected = host_.Grid().SelectedWindow();
    WND_VIDEO_INFO* sel = host_.Record(selected);
    if (sel == nullptr || sel->busy != 2 || sel->byTime == 0 || links_.queries == nullptr)
        return;
    // Calls made while the timer runs only replace the stored time and do not restart it. If
    // 10:00:00 and then 10:05:00 arrive before it fires, there is one seek, to 10:05:00.
    if (useTimer) {
        pendingHour_ = hour;
        pendingMinute_ = minute;
        pendingSecond_ = second;
        if (!seekTimer_) {
            seekTimer_ = true;
            if (host_.Client().startTimer)
                host_.Client().startTimer(IPlaybackWindowHost::kSeekTimer, IPlaybackWindowHost::kSeekTimerMs);
            else if (host_.Window().GetSafeHwnd() != 0)
                host_.Window().SetTimer(IPlaybackWindowHost::kSeekTimer, IPlaybackWindowHost::kSeekTimerMs, nullptr);
        }
        return;
    }
    // The selected window's start time is the base for the clock time, and this one target serves
    // all the windows moved below, which keeps synchronous ones together.
    const int64_t target = playbackrules::SeekTargetOf(hour, minute, second, sel->startTime);
    std::vector<int> windows;
    // The windows are gathered before any is touched, because the loop below changes the very
    // fields tested here. Windows whose play has not started are left out.
    if (sel->synchronous != 0) {
        for (int w = 0; w < kGridWindows; ++w) {
            const WND_VIDEO_INFO* r = host_.Record(w);
            if (r != nullptr && r->busy == 2 && r->byTime != 0 && r->synchronous != 0 && r->playStarted != 0)
                windows.push_back(w);
        }
    } else if (sel->playStarted != 0) {
        windows.push_back(selected);
    }
    for (int w : windows) {
        WND_VIDEO_INFO* r = host_.Record(w);
        if (r->overFiles != 0) {
            auto request = links_.queries->GetFilePlayback(r->playNumber);
            if (!request)
                continue;
            const int file =
                playbackrules::FindFileForTime(request->files, target, static_cast<uint8_t>(r->fileRecordType));
            // When no file fits the target, this window plays on unchanged and the others are
            // still moved.
            if (file < 0)
                continue;
            r->seekTime = target;
            // With file 2 playing, a target in file 2 sends a seek, while one in file 3 stops the
            // playback and hands 3 to the stop.
            if (file != request->fileIndex) {
                QEL_LOG(LOG_INFO, "QelClient seektime stopPlayback[%ld]", static_cast<long>(r->playNumber));
                starter_.StopPlayback(r->playNumber, false, file);
            } else {
                starter_.SendSeek(r->playNumber, target, r->endTime, w);
                // Until this is set again, GetPlayedTime returns false for the window.
                r->seekAnswered = 0;
            }
            continue;
        }
        auto held = links_.queries->GetTimePlayback(r->playNumber);
        if (!held)
            continue;
        // Working on a copy leaves the held request unchanged, and the copy can still be used
        // after the stop below. Only its begin time and number change; the end stays.
        PLAYBACK_TIME_REQUEST copy = *held;
        copy.beginTime = target;
        lastPlayedTime_ = target;
        // Going through uint32_t keeps the low 32 bits and widens them without a sign, so the
        // value stored is never negative.
        if (CDecodeChannel* channel = host_.ChannelOf(w))
            channel->SetUserData(static_cast<int64_t>(
                static_cast<uint32_t>(playbackrules::SnapToSegment(links_.timeLine->Segments(), target))));
        // r points at the live record, so its fields are saved before the stop and put back from
        // this copy, whatever the stop does to them.
        const WND_VIDEO_INFO kept = *r;
        QEL_LOG(LOG_INFO, "QelClient seektime stopPlayback[%ld]", static_cast<long>(r->playNumber));
        starter_.StopTimePlayback(r->playNumber, false);
        const int32_t id = host_.NextNumber();
        r->recordQuerySeq = kept.recordQuerySeq;
        r->cameraId = kept.cameraId;
        r->isDeviceId = kept.isDeviceId;
        r->synchronous = kept.synchronous;
        r->byTime = kept.byTime;
        r->audioOn = kept.audioOn;
        r->endTime = kept.endTime;
        r->playNumber = id;
        r->startTime = target;
        r->busy = 2;
        r->playState = 1;
        r->playSpeed = kNormalSpeed;
        copy.playbackId = id;
        // The request is filed under the new number before the start command carrying that number
        // goes out, so it can already be looked up by then.
        links_.queries->SetTimePlayback(id, copy);
        starter_.SendPlay(LOT_Play_Start, id, IPlaybackWindowHost::kByTime, 0, w, false);
    }
    lastSeekTick_ = host_.Client().tick ? host_.Client().tick() : 1;
    // 0 means that no quiet time is running, so a tick that happens to be 0 is stored as 1.
    if (lastSeekTick_ == 0)
        lastSeekTick_ = 1;
}

// The three outputs are written only when true is returned.
bool CPlaybackSeeker::GetPlayedTime(int* hour, int* minute, int* second)
{
    const int window = host_.Grid().SelectedWindow();
    WND_VIDEO_INFO* r = host_.Record(window);
    if (r == nullptr || r->byTime == 0 || r->seekAnswered == 0)
        return false;
    if (lastSeekTick_ != 0) {
        // Without a tick source the quiet time counts as just over, so the played time is not held
        // back for good.
        const uint32_t now =
            host_.Client().tick ? host_.Client().tick() : lastSeekTick_ + IPlaybackWindowHost::kSeekQuietMs;
        // The unsigned difference stays right when the tick wraps: from 4294967290 to 10 it is 16.
        if (now - lastSeekTick_ < IPlaybackWindowHost::kSeekQuietMs)
            return false;
        lastSeekTick_ = 0;
    }
    CDecodeChannel* channel = host_.ChannelOf(window);
    if (channel == nullptr)
        return false;
    int64_t played = playbackrules::ChannelPlayedTime(*channel, window);
    if (played <= 0)
        return false;
    // A second read twice in a row is moved on by one: with 100 returned last and 100 read again,
    // 101 is returned and kept.
    if (played == lastPlayedTime_)
        ++played;
    lastPlayedTime_ = played;
    std::time_t t = static_cast<std::time_t>(played);
    std::tm local{};
    localtime_r(&t, &local);
    // A time that falls in 1970 or earlier, such as 3600, is refused as no real position; so is
    // the zeroed structure left by a failed conversion.
    if (local.tm_year + 1900 <= 1970 || local.tm_mday == 0)
        return false;
    *hour = local.tm_hour;
    *minute = local.tm_min;
    *second = local.tm_sec;
    return true;
}

void CPlaybackSeeker::RestoreSpeed(int window)
{
    WND_VIDEO_INFO* r = host_.Record(window);
    // A saved speed equal to the normal one means there is nothing to restore.
    if (r == nullptr || r->savedSpeed == kNormalSpeed)
        return;
    const int steps = playbackrules::SpeedSteps(r->savedSpeed);
    CDecodeChannel* channel = host_.ChannelOf(window);
    // The sign gives the direction and the size the number of calls: 2 calls Fast twice, -1 calls
    // Slow once. The first call that returns 0 ends the loop.
    for (int i = 0; channel != nullptr && i < std::abs(steps); ++i) {
        if ((steps > 0 ? channel->Fast(window) : channel->Slow(window)) == 0)
            break;
    }
    r->playSpeed = r->savedSpeed;
    // Clearing the saved speed makes a second call do nothing.
    r->savedSpeed = kNormalSpeed;
    if (window == host_.Grid().SelectedWindow())
        links_.controlBar->ShowSpeed(r->playSpeed);
}

void CPlaybackSeeker::CancelPendingSeek()
{
    if (host_.Client().killTimer && seekTimer_)
        host_.Client().killTimer(IPlaybackWindowHost::kSeekTimer);
    // The stored time is left behind, but the next timed seek overwrites it; with the flag
    // cleared, that seek starts a timer again.
    seekTimer_ = false;
}

void CPlaybackSeeker::OnSeekTimer()
{
    // A window timer repeats until it is killed, so it is stopped first to make this a single
    // shot.
    if (host_.Client().killTimer)
        host_.Client().killTimer(IPlaybackWindowHost::kSeekTimer);
    else if (host_.Window().GetSafeHwnd() != 0)
        host_.Window().KillTimer(IPlaybackWindowHost::kSeekTimer);
    seekTimer_ = false;
    // Passing false carries out the seek instead of storing it again. The selected window is
    // looked up anew, so the one selected now is moved, not the one selected when the time was
    // stored.
    SeekPlayByTime(pendingHour_, pendingMinute_, pendingSecond_, false);
}
