/*
 * Builds a catalogue of recordings and plays them back as timed container frames. Set fills the
 * list, adding the simulated day when SetDay came before it; QueryBody and Open both take their
 * copies through Of, so the work on them runs without the lock. Open reads the chosen files into
 * one shared buffer and makes a list of frames pointing into it by offset. The resulting stream
 * moves along that list: Play seeks and restarts the clocks, then Due is called repeatedly and
 * hands out what the scaled clock has reached. Frames marked as moved get a new time and sequence
 * number as they leave, so one clip can serve many recordings.
 */
#include "tools/simplatform/simplayback.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>

#include "base/ov_api/ov_file.h"
#include "platform/devsdk/devwire.h"
#include "platform/stream/streamframe.h"
#include "protocol/clientops2/recordentry.h"

namespace {

constexpr uint8_t kPlatformSource = 3;
constexpr int64_t kGapMs = 1000;  // a longer step between frames is a gap between recordings
// Stands in for a gap's length in Due, and in Open is the time left between a clip's last frame
// and its next pass.
constexpr int64_t kFrameMs = 40;

// The record type of the CMS's entries for a device record kind.
uint8_t EntryType(uint32_t kind)
{
    switch (kind) {
        case devwire::kRecordAlarm:
            return 2;
        case devwire::kRecordMotion:
            return 3;
        case devwire::kRecordManual:
            return 4;
        case devwire::kRecordCard:
            return 5;
        default:
            return 6;
    }
}

// "YYYYMMDDTHHMMSSZ" in local time, as the client writes it; -1 when it is not one.
int64_t ParseClock(const std::string& text)
{
    // The 15 characters needed are "YYYYMMDDTHHMMSS"; what follows, such as "Z-", is not looked
    // at.
    std::tm t{};
    if (text.size() < 15 || std::sscanf(text.c_str(), "%4d%2d%2dT%2d%2d%2d", &t.tm_year, &t.tm_mon, &t.tm_mday,
                                        &t.tm_hour, &t.tm_min, &t.tm_sec) != 6) {
        return -1;
    }
    // std::tm counts years from 1900 and months from 0, and a negative tm_isdst lets mktime work
    // out whether summer time applied.
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    t.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&t));
}

}  // namespace

CSimPlaybackStream::CSimPlaybackStream(std::shared_ptr<const std::vector<uint8_t>> bytes, std::vector<Frame> frames,
                                       std::string label)
    : bytes_(std::move(bytes)), frames_(std::move(frames)), label_(std::move(label))
{
}

// Seeks first, then starts a new run. A clock value that does not parse leaves the position alone,
// as an empty range does. A seek past the last frame leaves nothing to send, so the next Due
// reports the end.
void CSimPlaybackStream::Play(const std::string& range, const std::string& scale, int64_t nowMs)
{
    if (!scale.empty()) {
        SetScale(std::atoi(scale.c_str()));
    }
    if (range.rfind("clock=", 0) == 0) {
        const int64_t from = ParseClock(range.substr(6));
        if (from >= 0) {
            next_ = 0;
            // Lands on the first frame at or after the asked second; the range is in seconds, the
            // frames in milliseconds.
            while (next_ < frames_.size() && frames_[next_].timeMs < from * 1000) {
                ++next_;
            }
        }
    } else if (range.rfind("byte=", 0) == 0) {
        // strtoull stops at the dash, so "byte=2-" gives 2048. The offset counts in the stream's
        // joined buffer, and the seek lands on the first frame starting at or after it.
        const uint64_t from = std::strtoull(range.c_str() + 5, nullptr, 10) * 1024;
        next_ = 0;
        while (next_ < frames_.size() && frames_[next_].offset < from) {
            ++next_;
        }
    }
    // With both clocks at zero the first frame is due at once, and taking nowMs here keeps time
    // spent paused from counting as played.
    mediaMs_ = 0;
    lastMs_ = nowMs;
    streamMs_ = 0;
    playing_ = true;
}

void CSimPlaybackStream::Pause()
{
    playing_ = false;
}

// Compares two clocks: mediaMs_, the scaled time played, and streamMs_, the time at which the next
// frame is due. The end is tested before the playing flag, so a finished or empty stream reports
// true even while paused.
bool CSimPlaybackStream::Due(int64_t nowMs, std::vector<std::vector<uint8_t>>* out, int32_t maxFrames)
{
    if (next_ >= frames_.size()) {
        return true;
    }
    if (!playing_) {
        return false;
    }
    // At scale 4, 100 ms of real time adds 400 ms of media, which with frames 40 ms apart makes
    // those at 0, 40 and so on up to 400 due.
    mediaMs_ += (nowMs - lastMs_) * scale_;
    lastMs_ = nowMs;
    // Frames held back by maxFrames are not lost: mediaMs_ keeps its lead, so they are still due
    // at the next call.
    while (next_ < frames_.size() && maxFrames-- > 0 && streamMs_ <= mediaMs_) {
        const Frame& f = frames_[next_++];
        qelstream::FrameView view;
        size_t used = 0;
        // A moved frame has to be parsed to get a new header; if that fails it goes out as its
        // stored bytes, like one not moved.
        if (f.moved &&
            qelstream::ParseFrame(bytes_->data() + f.offset, f.length, &view, &used) == qelstream::ParseResult::Frame) {
            qelstream::FrameHeader header = view.header;
            header.timeMs = f.timeMs;
            // next_ has already stepped on, so the number is the frame's one-based place in the
            // list. It keeps rising where the clip's own numbers would start over with each pass.
            header.sequence = static_cast<uint32_t>(next_);
            const VideoProfile* profile = header.kind == qelstream::FrameKind::Video && !label_.empty()
                                              ? FindVideoProfileBySize(header.format1, header.format2)
                                              : nullptr;
            const EncodedFrame* timed = profile != nullptr ? pattern_.At(*profile, label_, f.timeMs) : nullptr;
            out->emplace_back();
            if (timed != nullptr) {
                // The key flag must describe the redrawn picture, which need not be a key frame
                // where the clip's was; the other flags stay.
                header.flags = static_cast<uint8_t>(timed->key ? (header.flags | qelstream::kFlagKeyFrame)
                                                               : (header.flags & ~qelstream::kFlagKeyFrame));
                qelstream::AppendFrame(out->back(), header, timed->data.data(),
                                       static_cast<uint32_t>(timed->data.size()));
            } else {
                qelstream::AppendFrame(out->back(), header, view.payload, view.header.length);
            }
        } else {
            out->emplace_back(bytes_->begin() + static_cast<std::ptrdiff_t>(f.offset),
                              bytes_->begin() + static_cast<std::ptrdiff_t>(f.offset + f.length));
        }
        if (next_ < frames_.size()) {
            // The time to the next frame; a gap between two recordings counts as one frame's time.
            const int64_t step = frames_[next_].timeMs - f.timeMs;
            // Frames at 0, 40 and 5000 ms fall due at 0, 40 and 80, since the step of 4960 is over
            // kGapMs. A step backwards counts as none, so that frame is due together with the one
            // before.
            streamMs_ += step < 0 ? 0 : (step > kGapMs ? kFrameMs : step);
        }
    }
    return next_ >= frames_.size();
}

void CSimRecordings::Set(std::vector<SimRecordingFile> files)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (day_ > 0) {
        // Built before the erase below, because a clip that the day replays may itself be among
        // those dropped.
        std::vector<SimRecordingFile> day = DayOf(files, day_, dayEvery_, dayLength_);
        // One camera records one thing at a time: a recording of the last hours that lies over one
        // of the day's gives way to it (else a query's count would hang on the time of day).
        std::erase_if(files, [&day](const SimRecordingFile& f) {
            // Spans are half-open, so a recording that ends just as one of the day's begins is
            // kept.
            return std::any_of(day.begin(), day.end(), [&f](const SimRecordingFile& d) {
                return d.deviceId == f.deviceId && d.channel == f.channel && d.start < f.end && f.start < d.end;
            });
        });
        files.insert(files.end(), day.begin(), day.end());
    }
    files_ = std::move(files);
}

// An interval of zero or less turns the day off. The length is held between 1 and the interval, so
// 400 seconds every 300 becomes 300 and a camera's day recordings never overlap; the inner max
// keeps the clamp's upper bound from falling below its lower one.
void CSimRecordings::SetDay(int64_t day, int32_t everySeconds, int32_t lengthSeconds)
{
    std::lock_guard<std::mutex> guard(lock_);
    day_ = everySeconds > 0 ? day : 0;
    dayEvery_ = everySeconds;
    dayLength_ = std::clamp(lengthSeconds, 1, std::max(everySeconds, 1));
}

// Takes the first usable clip of each camera and lays copies of it over the day. The copies keep
// the clip's path and label, by which Open finds and redraws the pictures.
std::vector<SimRecordingFile> CSimRecordings::DayOf(const std::vector<SimRecordingFile>& files, int64_t day,
                                                    int32_t everySeconds, int32_t lengthSeconds)
{
    std::vector<SimRecordingFile> out;
    if (everySeconds <= 0 || lengthSeconds <= 0) {
        return out;
    }
    std::time_t t = static_cast<std::time_t>(day);
    std::tm local{};
    localtime_r(&t, &local);
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    local.tm_isdst = -1;
    const int64_t midnight = static_cast<int64_t>(std::mktime(&local));
    std::vector<std::string> cameras;
    for (const SimRecordingFile& clip : files) {
        const std::string camera = clip.deviceId + "$" + std::to_string(clip.channel);
        // A clip without a positive length is passed over before its camera is noted, so a later
        // clip can still serve, and the division for the size below never has a zero divisor.
        if (std::find(cameras.begin(), cameras.end(), camera) != cameras.end() || clip.end <= clip.start) {
            continue;
        }
        cameras.push_back(camera);
        int32_t n = 0;
        // Only recordings that end by midnight plus 86400 seconds are made: 240 seconds every 300
        // gives 288, the last starting at 86100.
        for (int64_t start = midnight; start + lengthSeconds <= midnight + 86400; start += everySeconds, ++n) {
            SimRecordingFile f = clip;
            f.type = kDayTypes[static_cast<size_t>(n) % std::size(kDayTypes)];
            f.start = start;
            f.end = start + lengthSeconds;
            // The clip's bytes per second over the recording's length.
            f.size = clip.size * static_cast<uint64_t>(lengthSeconds) / static_cast<uint64_t>(clip.end - clip.start);
            // Added to the clip's frame times in Open; it is negative when the clip was recorded
            // later than this start.
            f.shiftMs = (start - clip.start) * 1000;
            char name[100];
            // The start second tells one camera's recordings apart, as Open looks them up by exact
            // name. Channel 0 is written as "ch01".
            std::snprintf(name, sizeof(name), "%s_ch%02d_day_%lld.rec", clip.deviceId.c_str(), clip.channel + 1,
                          static_cast<long long>(start));
            f.name = name;
            out.push_back(std::move(f));
        }
    }
    return out;
}

void CSimRecordings::SetScale(int32_t scale)
{
    std::lock_guard<std::mutex> guard(lock_);
    scale_ = scale > 0 ? scale : CSimPlaybackStream::kDefaultScale;
}

// "DEV$2" is channel 2 of DEV; without a dollar sign the whole text is the device and the channel
// is 0. Takes lock_ itself, so a caller must not already hold it.
std::vector<SimRecordingFile> CSimRecordings::Of(const std::string& camera)
{
    const size_t dollar = camera.find('$');
    const std::string device = camera.substr(0, dollar);
    const int32_t channel = dollar == std::string::npos ? 0 : std::atoi(camera.c_str() + dollar + 1);
    std::vector<SimRecordingFile> out;
    std::lock_guard<std::mutex> guard(lock_);
    for (const SimRecordingFile& f : files_) {
        if (f.deviceId == device && f.channel == channel) {
            out.push_back(f);
        }
    }
    return out;
}

std::string CSimRecordings::QueryBody(const std::string& camera, uint32_t begin, uint32_t end)
{
    std::vector<SimRecordingFile> found;
    for (SimRecordingFile& f : Of(camera)) {
        // A recording that only touches the span, ending at begin or starting at end, is left out.
        if (f.start < static_cast<int64_t>(end) && f.end > static_cast<int64_t>(begin)) {
            found.push_back(std::move(f));
        }
    }
    // The first ones from the query's start; the client asks again from after the last.
    std::stable_sort(found.begin(), found.end(),
                     [](const SimRecordingFile& a, const SimRecordingFile& b) { return a.start < b.start; });
    if (found.size() > kMaxQueryEntries) {
        found.resize(kMaxQueryEntries);
    }
    return EntriesBody(found);
}

std::vector<SimRecordingFile> CSimRecordings::Files()
{
    std::lock_guard<std::mutex> guard(lock_);
    return files_;
}

std::string CSimRecordings::EntriesBody(const std::vector<SimRecordingFile>& files)
{
    std::string body;
    for (const SimRecordingFile& f : files) {
        // Zeroed first, because the struct's raw bytes become the reply and unset fields would
        // otherwise carry stray memory.
        RECORD_FILE_ENTRY e{};
        e.source = kPlatformSource;
        // The day's recordings carry a type of their own; device recordings have 0 here and get
        // theirs from the kind.
        e.type = f.type != 0 ? f.type : EntryType(f.kind);
        e.beginTime = static_cast<uint32_t>(f.start);
        e.endTime = static_cast<uint32_t>(f.end);
        std::snprintf(e.fileName, sizeof(e.fileName), "%s", f.name.c_str());
        // Kilobytes, rounded up: 1025 bytes count as 2.
        e.fileLength = static_cast<int32_t>((f.size + 1023) / 1024);
        e.ssId = 1;
        std::snprintf(e.diskId, sizeof(e.diskId), "disk1");
        std::snprintf(e.deviceId, sizeof(e.deviceId), "%s", f.deviceId.c_str());
        e.channelNo = static_cast<uint32_t>(f.channel);
        body.append(reinterpret_cast<const char*>(&e), sizeof(e));
    }
    return body;
}

std::string CSimRecordings::FilePath(const std::string& camera, const std::string& name)
{
    return "/playback/" + camera + "/file/" + name;
}

std::string CSimRecordings::TimePath(const std::string& camera, uint32_t begin, uint32_t end)
{
    return "/playback/" + camera + "/time/" + std::to_string(begin) + "-" + std::to_string(end);
}

// Works in three steps: choose the recordings the path names, read each clip file once, then list
// the frames inside the asked span. Returns null when nothing is chosen; files that cannot be read
// are skipped, so a stream may also come back with no frames.
std::unique_ptr<CSimPlaybackStream> CSimRecordings::Open(const std::string& url)
{
    const size_t at = url.find("/playback/");
    if (at == std::string::npos) {
        return nullptr;
    }
    std::string path = url.substr(at + 10);
    path = path.substr(0, path.find('?'));
    const size_t slash = path.find('/');
    if (slash == std::string::npos) {
        return nullptr;
    }
    const std::string camera = path.substr(0, slash);
    const std::string rest = path.substr(slash + 1);
    std::vector<SimRecordingFile> chosen;
    // These bounds stay wide open for a file path, so all of the file's times pass; a time path
    // narrows them to its span.
    int64_t fromMs = 0;
    int64_t toMs = INT64_MAX;
    for (const SimRecordingFile& f : Of(camera)) {
        if (rest.rfind("file/", 0) == 0) {
            if (f.name == rest.substr(5)) {
                chosen.push_back(f);
            }
        } else if (rest.rfind("time/", 0) == 0) {
            // atoll stops at the dash, so "time/100-200" gives 100 here and 200 from the part
            // after it.
            const int64_t begin = std::atoll(rest.c_str() + 5);
            const size_t dash = rest.find('-', 5);
            const int64_t end = dash == std::string::npos ? begin : std::atoll(rest.c_str() + dash + 1);
            fromMs = begin * 1000;
            toMs = end * 1000;
            if (f.start < end && f.end > begin) {
                chosen.push_back(f);
            }
        }
    }
    if (chosen.empty()) {
        return nullptr;
    }
    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const SimRecordingFile& a, const SimRecordingFile& b) { return a.start < b.start; });
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    std::vector<CSimPlaybackStream::Frame> frames;
    // Holds each file's base in the buffer and its parsed frames, so a clip replayed by hundreds
    // of day recordings is read and stored once.
    std::map<std::string, std::pair<size_t, std::vector<CSimPlaybackStream::Frame>>> clips;  // by path
    for (const SimRecordingFile& f : chosen) {
        auto clip = clips.find(f.path);
        if (clip == clips.end()) {
            std::string text;
            if (OV_ReadFile(f.path, kSimRecordingMaxBytes, &text) != 0) {
                continue;
            }
            const size_t base = bytes->size();
            bytes->insert(bytes->end(), text.begin(), text.end());
            std::vector<CSimPlaybackStream::Frame> own;
            size_t pos = 0;
            while (pos < text.size()) {
                qelstream::FrameView view;
                size_t used = 0;
                // Parsing stops at the first bytes that are not a whole frame, keeping those
                // before it; the test for zero used bytes prevents an endless loop.
                if (qelstream::ParseFrame(bytes->data() + base + pos, text.size() - pos, &view, &used) !=
                        qelstream::ParseResult::Frame ||
                    used == 0) {
                    break;
                }
                // Offsets rather than pointers, since adding the next file may move the buffer.
                own.push_back({base + pos, static_cast<uint32_t>(used), view.header.timeMs, false});
                pos += used;
            }
            clip = clips.emplace(f.path, std::make_pair(base, std::move(own))).first;
        }
        const std::vector<CSimPlaybackStream::Frame>& own = clip->second.second;
        if (own.empty()) {
            continue;
        }
        if (f.shiftMs == 0) {
            for (const CSimPlaybackStream::Frame& fr : own) {
                if (fr.timeMs >= fromMs && fr.timeMs < toMs && frames.size() < kMaxStreamFrames) {
                    frames.push_back(fr);
                }
            }
            continue;
        }
        // A replayed clip: again and again, each pass after the last, until the recording's end.
        const int64_t span = std::max<int64_t>(own.back().timeMs - own.front().timeMs + kFrameMs, kFrameMs);
        const int64_t endMs = f.end * 1000;
        for (int64_t pass = 0; frames.size() < kMaxStreamFrames; ++pass) {
            const int64_t shift = f.shiftMs + pass * span;
            // Ends the passes once one would begin at or past the recording's end or the asked
            // span's end, whichever is earlier.
            if (own.front().timeMs + shift >= std::min(endMs, toMs)) {
                break;
            }
            for (const CSimPlaybackStream::Frame& fr : own) {
                const int64_t at = fr.timeMs + shift;
                if (at >= fromMs && at < toMs && at < endMs && frames.size() < kMaxStreamFrames) {
                    frames.push_back({fr.offset, fr.length, at, true});
                }
            }
        }
    }
    // The earliest recording's label serves the whole stream. The lock is taken only now, for
    // scale_, as Of has locked and released it by itself.
    auto stream = std::make_unique<CSimPlaybackStream>(std::move(bytes), std::move(frames), chosen.front().label);
    std::lock_guard<std::mutex> guard(lock_);
    stream->SetScale(scale_);
    return stream;
}
