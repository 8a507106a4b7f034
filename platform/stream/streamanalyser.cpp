/*
 * Both families of analyser calls are thin layers over CStreamReader. Creating an analyser puts it
 * into one handle table shared by the two families; the input calls feed bytes to its reader, and
 * the get calls take one frame from it and translate the header into the family's own record. A
 * caller feeds, fetches until -1, feeds again and destroys the handle at the end. Records point
 * into the reader's memory, so use one up before the handle's next call.
 */
#include "platform/stream/streamanalyser.h"

#include <time.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/stream/streamreader.h"

namespace {

using qelstream::CStreamReader;
using qelstream::FrameKind;
using qelstream::FrameView;
using qelstream::ReadResult;

struct Analyser {
    Analyser() : reader(CStreamReader::Mode::Resync) {}
    CStreamReader reader;
    uint32_t bufferSize = 0;  // 0: unbounded
};

// Handles of both analysers; an analyser is used by one thread at a time, so only the table is locked.
class AnalyserTable {
public:
    int32_t Add(std::unique_ptr<Analyser> analyser)
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Wraps before next_++ could overflow, so handles run from 1 to INT32_MAX - 1 and never
        // equal the -1 error value.
        if (next_ == INT32_MAX) {
            next_ = 1;
        }
        const int32_t handle = next_++;
        table_[handle] = std::move(analyser);
        return handle;
    }
    // The pointer is used after the lock is released and stays valid only until the handle is
    // removed, so no thread may destroy a handle another is using.
    Analyser* Find(int32_t handle)
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto it = table_.find(handle);
        return it == table_.end() ? nullptr : it->second.get();
    }
    int32_t Remove(int32_t handle)
    {
        // Declared before the guard and so destroyed after it: the analyser is freed with the lock
        // already released, and calls on other handles do not wait for that.
        std::unique_ptr<Analyser> gone;
        std::lock_guard<std::mutex> guard(lock_);
        auto it = table_.find(handle);
        if (it == table_.end()) {
            return -1;
        }
        gone = std::move(it->second);
        table_.erase(it);
        return 0;
    }

private:
    std::mutex lock_;
    std::map<int32_t, std::unique_ptr<Analyser>> table_;
    int32_t next_ = 1;
};

AnalyserTable& Table()
{
    static AnalyserTable table;
    return table;
}

}  // namespace

int32_t Zervane_Create(int32_t flags, int32_t* handle)
{
    if (flags != 0 || handle == nullptr) {
        return -1;
    }
    *handle = Table().Add(std::make_unique<Analyser>());
    return 0;
}

int32_t Zervane_Destroy(int32_t handle)
{
    return Table().Remove(handle);
}

int32_t Zervane_InputData(int32_t handle, const uint8_t* data, int32_t length)
{
    Analyser* a = Table().Find(handle);
    // A negative length must stop here, since the cast to size_t below would turn -1 into a huge
    // count. Null data is accepted with length 0.
    if (a == nullptr || length < 0 || (length > 0 && data == nullptr)) {
        return -1;
    }
    return a->reader.Feed(data, static_cast<size_t>(length)) ? 0 : -1;
}

int32_t Zervane_GetNextFrame(int32_t handle, ZERVANE_FRAME_INFO* info)
{
    Analyser* a = Table().Find(handle);
    FrameView frame;
    // Next comes last, so a null info takes no frame from the reader.
    if (a == nullptr || info == nullptr || a->reader.Next(&frame) != ReadResult::Frame) {
        return -1;
    }
    const qelstream::FrameHeader& h = frame.header;
    std::memset(info, 0, sizeof(*info));
    info->frameKind = static_cast<int32_t>(h.kind);
    info->frameSubKind = h.kind == FrameKind::Video ? (h.keyFrame() ? 0 : 1) : 0;
    info->codec = static_cast<int32_t>(h.codec);
    info->headerLength = static_cast<int32_t>(qelstream::kFrameHeaderSize);
    info->payloadLength = static_cast<int32_t>(h.length);
    info->frameLength = static_cast<int32_t>(qelstream::kFrameHeaderSize + h.length);
    info->present = 1;
    info->sequence = static_cast<int32_t>(h.sequence);
    info->width = h.format1;
    info->height = h.format2;
    info->timeMs = h.timeMs;
    info->timeSeconds = static_cast<uint32_t>(h.timeMs / 1000);
    info->milliseconds = static_cast<int32_t>(h.timeMs % 1000);
    info->payload = frame.payload;
    info->excluded = (h.flags & qelstream::kFlagExcluded) != 0 ? 1 : 0;
    return 0;
}

int32_t HIKANA_CreateStreamEx(uint32_t bufferSize, const uint8_t* head)
{
    qelstream::StreamHead parsed;
    // The head is only checked and its fields are dropped. No length is passed, so the caller must
    // supply 40 readable bytes.
    if (bufferSize == 0 || head == nullptr || !qelstream::DecodeStreamHead(head, qelstream::kStreamHeadSize, &parsed)) {
        return -1;
    }
    auto a = std::make_unique<Analyser>();
    a->bufferSize = bufferSize;
    return Table().Add(std::move(a));
}

int32_t HIKANA_InputData(int32_t handle, const uint8_t* data, uint32_t length)
{
    Analyser* a = Table().Find(handle);
    if (a == nullptr || (length > 0 && data == nullptr)) {
        return -1;
    }
    // The vendor's analyser has a fixed buffer: refuse input while it is full of unread bytes.
    if (a->reader.pending() + length >
        a->bufferSize + static_cast<size_t>(qelstream::kFrameHeaderSize) + qelstream::kMaxPayload) {
        // For a bufferSize of 0x100000 the limit is 1048576 + 32 + 8388608 = 9437216 bytes. The
        // room for one largest frame lets a frame bigger than bufferSize still be completed.
        return -1;
    }
    return a->reader.Feed(data, length) ? 0 : -1;
}

int32_t HIKANA_GetOnePacketEx(int32_t handle, HIKANA_PACKET* packet)
{
    Analyser* a = Table().Find(handle);
    FrameView frame;
    if (a == nullptr || packet == nullptr || a->reader.Next(&frame) != ReadResult::Frame) {
        return -1;
    }
    const qelstream::FrameHeader& h = frame.header;
    std::memset(packet, 0, sizeof(*packet));
    switch (h.kind) {
        case FrameKind::Video:
            packet->packetType = h.keyFrame() ? HIKANA_PACKET_KEY_FRAME : HIKANA_PACKET_VIDEO;
            break;
        case FrameKind::Audio:
            packet->packetType = HIKANA_PACKET_AUDIO;
            break;
        case FrameKind::Analytics:
            packet->packetType = HIKANA_PACKET_ANALYTICS;
            break;
    }
    packet->codec = static_cast<int32_t>(h.codec);
    packet->packetSize = qelstream::kFrameHeaderSize + h.length;
    const time_t seconds = static_cast<time_t>(h.timeMs / 1000);
    struct tm local {};
    // Uses the process's time zone, so these fields change with TZ. tm_year counts from 1900 and
    // tm_mon from 0, hence the additions below.
    localtime_r(&seconds, &local);
    packet->year = local.tm_year + 1900;
    packet->month = local.tm_mon + 1;
    packet->day = local.tm_mday;
    packet->hour = local.tm_hour;
    packet->minute = local.tm_min;
    packet->second = local.tm_sec;
    packet->millisecond = static_cast<int32_t>(h.timeMs % 1000);
    packet->sequence = h.sequence;
    // The header lies directly in front of the payload, so stepping back 32 bytes gives the whole
    // frame as one run of packetSize bytes.
    packet->packetData = frame.payload - qelstream::kFrameHeaderSize;
    return 0;
}

int32_t HIKANA_Destroy(int32_t handle)
{
    return Table().Remove(handle);
}
