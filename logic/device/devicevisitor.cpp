/*
 * Keeps the part of a device visitor that does not depend on the maker: playback and live entries
 * by handle, busy marks per channel, the time of last activity, and delivery of stream data to
 * listeners. Started streams enter through AddPlayback or AddLive, their data runs through
 * DeliverPlayback or DeliverLive into Deliver, and RemovePlayback or RemoveLive takes the entry
 * out once its stream has stopped. A thread-local pointer ties delivery to removal: it tells a
 * removal that it runs inside the entry's own call-back, so that Deliver does the freeing.
 */
#include "logic/device/devicevisitor.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>

#include "base/ov_api/ov_string.h"

namespace {

std::atomic<DeviceVisitorClock> g_clock{nullptr};

// The entry whose call-back runs on this thread (a stop from inside it must not free it).
thread_local const void* t_inCallback = nullptr;

}  // namespace

void SetDeviceVisitorClock(DeviceVisitorClock clock)
{
    g_clock = clock;
}

int64_t DeviceVisitorNow()
{
    const DeviceVisitorClock clock = g_clock.load();
    return clock != nullptr ? clock() : static_cast<int64_t>(std::time(nullptr));
}

int64_t DeviceVisitorMsToNextSecond()
{
    if (g_clock.load() != nullptr) {
        return -1;
    }
    const int64_t ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // The result stays within 1..1000: exactly on a second (ms % 1000 is 0) it is 1000, and at 999
    // it is 1, so a waiting caller never gets 0.
    return 1000 - ms % 1000;
}

CDeviceVisitor::CDeviceVisitor(int32_t makerType, const char* deviceId, const char* address, int32_t port,
                               const char* user, const char* password, int32_t flag)
    : port_(port), lastActivity_(DeviceVisitorNow()), makerType_(makerType), flag_(flag)
{
    OV_CopyString(deviceId_, deviceId != nullptr ? deviceId : "");
    OV_CopyString(address_, address != nullptr ? address : "");
    OV_CopyString(user_, user != nullptr ? user : "");
    OV_CopyString(password_, password != nullptr ? password : "");
}

CDeviceVisitor::~CDeviceVisitor()
{
    // Wipe the password from memory that goes back to the heap.
    std::memset(password_, 0, sizeof(password_));
}

void CDeviceVisitor::ReleasePlaybackChannel(PlaybackEntry* entry)
{
    if (entry->channel >= 0 && entry->channel < kChannels) {
        playbackBusy_[entry->channel] = 0;
    }
}

void CDeviceVisitor::ReleaseRealPlayChannel(LiveEntry* entry)
{
    if (entry->channel >= 0 && entry->channel < kChannels) {
        liveBusy_[entry->channel] = 0;
    }
}

bool CDeviceVisitor::PlaybackBusy(int32_t channel) const
{
    // A channel outside 0..255 reads as not busy, matching AddPlayback, which stores such an entry
    // without marking anything.
    return channel >= 0 && channel < kChannels && playbackBusy_[channel] != 0;
}

bool CDeviceVisitor::LiveBusy(int32_t channel) const
{
    return channel >= 0 && channel < kChannels && liveBusy_[channel] != 0;
}

void CDeviceVisitor::AddPlayback(std::unique_ptr<PlaybackEntry> entry)
{
    OV_Guard<OV_Mutex> guard(playbackLock_);
    if (entry->channel >= 0 && entry->channel < kChannels) {
        playbackBusy_[entry->channel] = 1;
    }
    const int32_t handle = entry->handle;
    // The handle is the map key, so adding an entry under a handle still present replaces and
    // frees the earlier one.
    playbacks_[handle] = std::move(entry);
}

void CDeviceVisitor::AddLive(std::unique_ptr<LiveEntry> entry)
{
    OV_Guard<OV_Mutex> guard(liveLock_);
    if (entry->channel >= 0 && entry->channel < kChannels) {
        liveBusy_[entry->channel] = 1;
    }
    const int32_t handle = entry->handle;
    lives_[handle] = std::move(entry);
}

void CDeviceVisitor::TouchIfIdle()
{
    // Both locks, always the playback lock first.
    OV_Guard<OV_Mutex> p(playbackLock_);
    OV_Guard<OV_Mutex> l(liveLock_);
    // The time moves only when the last stream of either kind has gone, so the idle period counts
    // from the end of streaming; while a stream is open, IsIdle is false anyway.
    if (playbacks_.empty() && lives_.empty()) {
        lastActivity_ = DeviceVisitorNow();
    }
}

int32_t CDeviceVisitor::RemovePlayback(int32_t handle)
{
    std::unique_ptr<PlaybackEntry> entry;
    {
        OV_Guard<OV_Mutex> guard(playbackLock_);
        auto it = playbacks_.find(handle);
        if (it == playbacks_.end()) {
            return -1;
        }
        entry = std::move(it->second);
        playbacks_.erase(it);
        ReleasePlaybackChannel(entry.get());
    }
    TouchIfIdle();
    // Inside the entry's own call-back, Deliver still uses the entry after the listener returns,
    // so ownership passes to it through the flag. On any other path the unique_ptr frees the entry
    // on return, outside the locks.
    if (t_inCallback == entry.get()) {
        entry->releasedInCallback = true;
        entry.release();  // freed by the call-back when it returns
    }
    return 0;
}

int32_t CDeviceVisitor::RemoveLive(int32_t handle)
{
    std::unique_ptr<LiveEntry> entry;
    {
        OV_Guard<OV_Mutex> guard(liveLock_);
        auto it = lives_.find(handle);
        if (it == lives_.end()) {
            return -1;
        }
        entry = std::move(it->second);
        lives_.erase(it);
        ReleaseRealPlayChannel(entry.get());
    }
    TouchIfIdle();
    if (t_inCallback == entry.get()) {
        entry->releasedInCallback = true;
        entry.release();
    }
    return 0;
}

void CDeviceVisitor::FreeEntries()
{
    OV_Guard<OV_Mutex> p(playbackLock_);
    OV_Guard<OV_Mutex> l(liveLock_);
    playbacks_.clear();
    lives_.clear();
    std::memset(playbackBusy_, 0, sizeof(playbackBusy_));
    std::memset(liveBusy_, 0, sizeof(liveBusy_));
}

bool CDeviceVisitor::IsIdle()
{
    OV_Guard<OV_Mutex> p(playbackLock_);
    OV_Guard<OV_Mutex> l(liveLock_);
    return playbacks_.empty() && lives_.empty();
}

void CDeviceVisitor::NotifyDisconnect()
{
    OV_Guard<OV_Mutex> p(playbackLock_);
    OV_Guard<OV_Mutex> l(liveLock_);
    // A listener may stop its stream from inside: tell from copies of the lists.
    std::vector<IDevPlaybackListener*> players;
    for (const auto& [handle, entry] : playbacks_) {
        if (entry->listener != nullptr) {
            players.push_back(entry->listener);
        }
    }
    std::vector<IDevMonitorListener*> watchers;
    for (const auto& [handle, entry] : lives_) {
        if (entry->listener != nullptr) {
            watchers.push_back(entry->listener);
        }
    }
    // Both locks stay held during these calls, and the raw listener pointers must remain valid
    // until the loops end.
    for (IDevPlaybackListener* listener : players) {
        listener->OnDeviceDisconnect(kDisconnectReasonLost);
    }
    for (IDevMonitorListener* listener : watchers) {
        listener->OnConnectionLost(kDisconnectReasonLost);
    }
}

template <class Entry, class Fn>
int32_t CDeviceVisitor::Deliver(Entry* entry, int32_t handle, uint32_t dataType, const uint8_t* data, uint32_t length,
                                Fn call)
{
    if (entry == nullptr || entry->listener == nullptr) {
        return 0;
    }
    // A head is stored and not passed on. A later head overwrites the earlier one in the same
    // buffer, and one of length 0 switches the stream back to unprefixed delivery.
    if (dataType == DELIVERED_HEAD) {
        if (!entry->head) {
            entry->head = std::make_unique<uint8_t[]>(kHeadBufferSize);
        }
        const uint32_t n = length < static_cast<uint32_t>(kMaxHeadLength) ? length : kMaxHeadLength;
        std::memcpy(entry->head.get(), data, n);
        entry->headLength = static_cast<int32_t>(n);
        return -1;
    }
    // The previous value is put back afterwards, so a delivery nested in another entry's call-back
    // leaves the outer mark intact.
    const void* outer = t_inCallback;
    t_inCallback = entry;
    if (entry->headLength == 0) {
        entry->lastResult = call(handle, data, static_cast<int32_t>(length));
    } else {
        // The head stays at the front of the piece and only the part behind it is rewritten. With
        // a 40-byte head, room is 10200, so 25000 bytes go out as 10200, 10200 and 4600 bytes of
        // data. The cap on headLength keeps room at 1024 or more, so the loop advances.
        const uint32_t room = static_cast<uint32_t>(kPieceSize - entry->headLength);
        entry->piece.resize(kPieceSize);
        std::memcpy(entry->piece.data(), entry->head.get(), static_cast<size_t>(entry->headLength));
        // The flag is tested before each piece, so a listener that stops its stream gets no
        // further pieces of this block.
        for (uint32_t at = 0; at < length && !entry->releasedInCallback;) {
            const uint32_t n = length - at < room ? length - at : room;
            std::memcpy(entry->piece.data() + entry->headLength, data + at, n);
            entry->lastResult = call(handle, entry->piece.data(), entry->headLength + static_cast<int32_t>(n));
            at += n;
        }
    }
    t_inCallback = outer;
    // The removal has already taken the entry out of its map and given up ownership, so this is
    // the last use of it.
    if (entry->releasedInCallback) {
        delete entry;
        return 0;
    }
    return entry->lastResult == 0 ? 1 : 0;
}

int32_t CDeviceVisitor::DeliverPlayback(PlaybackEntry* entry, int32_t handle, uint32_t dataType, const uint8_t* data,
                                        uint32_t length)
{
    return Deliver(entry, handle, dataType, data, length, [entry](int32_t h, const uint8_t* d, int32_t n) {
        return entry->listener->OnPlaybackData(h, d, n);
    });
}

int32_t CDeviceVisitor::DeliverLive(LiveEntry* entry, int32_t handle, uint32_t dataType, const uint8_t* data,
                                    uint32_t length)
{
    return Deliver(entry, handle, dataType, data, length,
                   [entry](int32_t h, const uint8_t* d, int32_t n) { return entry->listener->OnMonitorData(h, d, n); });
}
