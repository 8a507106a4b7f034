// Named access to the fields of the stored playback requests that the playback window fills and the
// playback processor reads and writes back (download file name, counts, the resumed download's
// last frame). The store keeps the records with their fields unnamed; these helpers give them the
// meaning the window and the processor agree on.
#pragma once

#include <cstdint>
#include <memory>

#include "logic/core/records/playbackrecords.h"
#include "model/datastore/datastorerecords.h"

namespace playbackreq {

// A start's stored request as the start read it from the store, the one time it is read: by file
// (file modes) or by time (the others; the other pointer stays empty). The start, the route and
// SETUP answers and the download set-up all work from it; what the processor writes back goes to
// the store as well as into a new copy here.
struct Stored {
    std::shared_ptr<const PLAYBACK_FILE_REQUEST> file;
    std::shared_ptr<const PLAYBACK_TIME_REQUEST> time;

    bool Found() const { return file != nullptr || time != nullptr; }
    // The record the file request chose (its index checked at the start).
    const RECORD_FILE_ENTRY& Chosen() const { return file->files[static_cast<size_t>(file->fileIndex)]; }
};

// What the CMS asks the server for, into a route request: the id (31 characters at most), the
// is-device flag and the source, with the chosen record (by file) or the span (by time).
inline void DescribeRoute(const Stored& request, records::CmsStartPlayback* route)
{
    if (request.file != nullptr) {
        const RECORD_FILE_ENTRY& chosen = request.Chosen();
        route->id = records::Bounded(request.file->id, sizeof(request.file->id) - 1);
        route->isDevice = request.file->wholeDevice != 0 ? 1 : 0;
        route->source = chosen.source;
        route->ssId = static_cast<int32_t>(chosen.ssId);
        route->handle = static_cast<int32_t>(chosen.handle);
        route->diskId = records::Bounded(chosen.diskId, sizeof(chosen.diskId));
        route->fileName = records::Bounded(chosen.fileName, sizeof(chosen.fileName));
    } else if (request.time != nullptr) {
        route->id = records::Bounded(request.time->id, sizeof(request.time->id) - 1);
        route->isDevice = request.time->wholeDevice != 0 ? 1 : 0;
        route->source = request.time->source & 0xFF;
        // The server's times are unsigned 32-bit: the low words travel.
        route->begin = static_cast<int32_t>(request.time->beginTime);
        route->end = static_cast<int32_t>(request.time->endTime);
    }
}

inline int64_t Join(int32_t low, int32_t high)
{
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) |
                                static_cast<uint32_t>(low));
}

inline void Split(int64_t value, int32_t* low, int32_t* high)
{
    *low = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value) & 0xFFFFFFFFu));
    *high = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value) >> 32));
}

// ---- by file ----
inline int32_t Window(const PLAYBACK_FILE_REQUEST& r)
{
    return r.window;
}
inline void SetWindow(PLAYBACK_FILE_REQUEST& r, int32_t window)
{
    r.window = window;
}
inline int32_t Direct(const PLAYBACK_FILE_REQUEST& r)
{
    return r.visitor;
}
inline void SetDirect(PLAYBACK_FILE_REQUEST& r, int32_t direct)
{
    r.visitor = direct;
}
inline int64_t SpanStart(const PLAYBACK_FILE_REQUEST& r)
{
    return Join(r.value4[0], r.value4[1]);
}
inline int64_t SpanEnd(const PLAYBACK_FILE_REQUEST& r)
{
    return Join(r.value4[2], r.value4[3]);
}
inline void SetSpan(PLAYBACK_FILE_REQUEST& r, int64_t start, int64_t end)
{
    Split(start, &r.value4[0], &r.value4[1]);
    Split(end, &r.value4[2], &r.value4[3]);
}
inline int32_t Written(const PLAYBACK_FILE_REQUEST& r)
{
    return r.value5[0];
}
inline void SetWritten(PLAYBACK_FILE_REQUEST& r, int32_t bytes)
{
    r.value5[0] = bytes;
}
inline int32_t Received(const PLAYBACK_FILE_REQUEST& r)
{
    return r.value5[1];
}
inline void SetReceived(PLAYBACK_FILE_REQUEST& r, int32_t bytes)
{
    r.value5[1] = bytes;
}

// ---- by time ----
inline int32_t SizeKb(const PLAYBACK_TIME_REQUEST& r)
{
    return r.value1[0];
}
inline void SetSizeKb(PLAYBACK_TIME_REQUEST& r, int32_t kb)
{
    r.value1[0] = kb;
}
inline int32_t Direct(const PLAYBACK_TIME_REQUEST& r)
{
    return r.value1[1];
}
inline void SetDirect(PLAYBACK_TIME_REQUEST& r, int32_t direct)
{
    r.value1[1] = direct;
}
inline int32_t Channel(const PLAYBACK_TIME_REQUEST& r)
{
    return r.channel;
}
inline void SetChannel(PLAYBACK_TIME_REQUEST& r, int32_t channel)
{
    r.channel = channel;
}
inline int32_t Window(const PLAYBACK_TIME_REQUEST& r)
{
    return r.handle;
}
inline void SetWindow(PLAYBACK_TIME_REQUEST& r, int32_t window)
{
    r.handle = window;
}
inline int64_t SpanStart(const PLAYBACK_TIME_REQUEST& r)
{
    return r.value3[0];
}
inline int64_t SpanEnd(const PLAYBACK_TIME_REQUEST& r)
{
    return r.value3[1];
}
inline void SetSpan(PLAYBACK_TIME_REQUEST& r, int64_t start, int64_t end)
{
    r.value3[0] = start;
    r.value3[1] = end;
}
inline int64_t LastFrameTime(const PLAYBACK_TIME_REQUEST& r)
{
    return Join(r.value4[0], r.value4[1]);
}
inline int32_t FrameSequence(const PLAYBACK_TIME_REQUEST& r)
{
    return r.value4[2];
}
inline int32_t ReceivedEstimate(const PLAYBACK_TIME_REQUEST& r)
{
    return r.value4[3];
}
inline int32_t FileSize(const PLAYBACK_TIME_REQUEST& r)
{
    return r.value4[4];
}
inline void SetResumeScan(PLAYBACK_TIME_REQUEST& r, int64_t lastFrameTime, int32_t sequence, int32_t fileSize)
{
    Split(lastFrameTime, &r.value4[0], &r.value4[1]);
    r.value4[2] = sequence;
    r.value4[4] = fileSize;
}
inline void SetReceivedEstimate(PLAYBACK_TIME_REQUEST& r, int32_t bytes)
{
    r.value4[3] = bytes;
}

// The bytes of a span already received when the download stopped at lastFrame: the span's size in
// KB shared out by time. 64-bit throughout; an empty or reversed span gives 0.
inline int64_t ResumeEstimate(int64_t lastFrame, int64_t start, int64_t end, int64_t sizeKb)
{
    if (end <= start) {
        return 0;
    }
    return (lastFrame - start) * sizeKb * 1024 / (end - start);
}

}  // namespace playbackreq
