// Recorded video of the simulated platform: the catalogue of the simulated devices' recording files,
// which the simulated CMS lists for record queries and names in its playback routes, and the
// stream of one playback that the simulated media server sends.
//
// Playback paths (the part of the media URL after the address): "/playback/CAMERA/file/NAME" for
// one recording file, "/playback/CAMERA/time/BEGIN-END" for the recordings of a time span (seconds
// since 1970); CAMERA is "DEVICE$CHANNEL" with a zero-based channel.
//
// A stream sends the recording's container frames in time order at `scale` times real time (4 by
// default; the gap between two recordings of a span is not waited for); PLAY may start it at a clock time
// ("clock=YYYYMMDDTHHMMSSZ-", local time) or at a byte offset in KB ("byte=N-"), and its end is reported once every
// frame has gone.
//
// A simulated day (SetDay) adds, per camera, a recording every few minutes from midnight to midnight
// with every record type in turn; each replays the camera's first recording file, over and over, with
// its frames' times moved to the recording's and, for a file with a label, its pictures redrawn at
// those times. A record query lists at most 500 recordings, the first
// ones from the query's start, so that clients page.
//
// Threads: CSimRecordings may be used from any thread; a stream belongs to the media server's.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tools/simplatform/simdevices.h"
#include "tools/simplatform/testpattern.h"

class CSimPlaybackStream {
public:
    static constexpr int32_t kDefaultScale = 4;

    // The frames, in order: (offset, length) into bytes, with each frame's time.
    struct Frame {
        size_t offset;
        uint32_t length;
        int64_t timeMs;
        bool moved = false;  // timeMs (and a fresh sequence) replace the frame's own
    };

    // A replayed frame's (moved) picture is redrawn as the test pattern of its new time with `label`
    // burnt in, so that a seek shows the moment sought; none: the clip's own picture. Frames not
    // moved go out as recorded.
    CSimPlaybackStream(std::shared_ptr<const std::vector<uint8_t>> bytes, std::vector<Frame> frames,
                       std::string label = {});

    // PLAY: a "Range" value ("clock=...", "byte=...", or empty to go on from where it stood) and a
    // "Scale" value (empty: unchanged).
    void Play(const std::string& range, const std::string& scale, int64_t nowMs);
    void Pause();
    // Appends the frames due at nowMs (at most maxFrames); true once every frame has been sent.
    bool Due(int64_t nowMs, std::vector<std::vector<uint8_t>>* out, int32_t maxFrames);
    bool Playing() const { return playing_; }
    size_t FrameCount() const { return frames_.size(); }
    void SetScale(int32_t scale) { scale_ = scale > 0 ? scale : kDefaultScale; }

private:
    std::shared_ptr<const std::vector<uint8_t>> bytes_;
    std::vector<Frame> frames_;
    size_t next_ = 0;
    bool playing_ = false;
    int32_t scale_ = kDefaultScale;
    int64_t mediaMs_ = 0;  // time played since the run started (scaled)
    int64_t lastMs_ = 0;
    int64_t streamMs_ = 0;  // when next_'s frame is due, from the run's first frame (gaps closed)
    std::string label_;
    CPatternStream pattern_;  // the replayed frames' pictures by their time
};

class CSimRecordings {
public:
    static constexpr size_t kMaxQueryEntries = 500;
    // Frames one stream holds at most (a replayed day is cut there).
    static constexpr size_t kMaxStreamFrames = 30000;
    // The CMS's record types of the simulated day, in turn.
    static constexpr uint8_t kDayTypes[] = {6, 3, 2, 4, 5, 7, 8};

    // The device recordings; with a day set, the day's recordings are added for every camera that has one.
    void Set(std::vector<SimRecordingFile> files);
    // A day of recordings from the local midnight before `day` (seconds since 1970): one every
    // `everySeconds`, each `lengthSeconds` long. Applies to the next Set.
    void SetDay(int64_t day, int32_t everySeconds, int32_t lengthSeconds);
    // The simulated day's recordings of the files' cameras.
    static std::vector<SimRecordingFile> DayOf(const std::vector<SimRecordingFile>& files, int64_t day,
                                               int32_t everySeconds, int32_t lengthSeconds);
    // The recordings of a camera overlapping [begin, end), as the CMS's 160-byte record entries.
    std::string QueryBody(const std::string& camera, uint32_t begin, uint32_t end);
    // Recordings as the CMS's 160-byte record entries, in the order given.
    static std::string EntriesBody(const std::vector<SimRecordingFile>& files);
    // Every recording listed (the devices' and the simulated day's).
    std::vector<SimRecordingFile> Files();
    static std::string FilePath(const std::string& camera, const std::string& name);
    static std::string TimePath(const std::string& camera, uint32_t begin, uint32_t end);
    // The stream of a playback path (the URL from "/playback/" on, a "?..." tail ignored); none for
    // a path that names no recording.
    std::unique_ptr<CSimPlaybackStream> Open(const std::string& path);
    // The scale new streams start with (a "media-scale N" control line).
    void SetScale(int32_t scale);

private:
    std::vector<SimRecordingFile> Of(const std::string& camera);

    std::mutex lock_;
    std::vector<SimRecordingFile> files_;  // guarded by lock_
    int32_t scale_ = CSimPlaybackStream::kDefaultScale;
    int64_t day_ = 0;  // guarded by lock_; 0: no simulated day
    int32_t dayEvery_ = 0;
    int32_t dayLength_ = 0;
};
