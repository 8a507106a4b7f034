#include "platform/playsdk/psdkport.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "base/log/clogger.h"
#include "platform/playsdk/mediadecoder.h"
#include "platform/playsdk/mediademux.h"

namespace {

constexpr int kMaxSpeed = 4;

}  // namespace

PsdkPort::PsdkPort(long port) : port_(port) {}

PsdkPort::~PsdkPort()
{
    closeFile();
    closeStream();
    std::unique_lock<std::mutex> lock(lock_);
    if (!joinRetired(lock)) {
        retired_.detach();  // destroyed from its own callback: nothing of the port is used after it
    }
}

bool PsdkPort::openStream(const uint8_t* head, size_t headSize, long sourceBuffer)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (open_ || sourceBuffer <= 0) {
        return false;
    }
    // A new playback, with what was set for it and nothing of the one before.
    playback_ = Playback(std::exchange(next_, PlaybackSettings{}));
    playback_.head.assign(head, head + (head != nullptr ? headSize : 0));
    playback_.capacity = sourceBuffer;
    open_ = true;
    return true;
}

void PsdkPort::stopDecoder(std::unique_lock<std::mutex>& lock)
{
    stopDecode_ = true;
    changed_.notify_all();
    paceWake_.notify_all();
    playing_ = false;
    if (decodeThread_.joinable()) {
        if (decodeThread_.get_id() == std::this_thread::get_id()) {
            // Asked from one of the port's own callbacks: the thread cannot join itself. It ends
            // when the callback returns (stopDecode_ stays set); the next play or close joins it.
            retired_ = std::move(decodeThread_);
            return;
        }
        std::thread thread = std::move(decodeThread_);
        lock.unlock();
        thread.join();
        lock.lock();
    }
    // On a decoding thread of this port already stopped, the stop stays asked: it must end.
    if (!joinRetired(lock) || decodingPort_ == this) {
        return;
    }
    stopDecode_ = false;
    forgetPending();
}

bool PsdkPort::joinRetired(std::unique_lock<std::mutex>& lock)
{
    if (!retired_.joinable()) {
        return true;
    }
    if (retired_.get_id() == std::this_thread::get_id()) {
        return false;
    }
    std::thread thread = std::move(retired_);
    lock.unlock();
    thread.join();
    lock.lock();
    return true;
}

void PsdkPort::forgetPending()
{
    // The decoding thread is gone: the units it had taken go with it.
    pending_.clear();
    pendingVideo_ = 0;
    playback_.source.forgetPending();
}

void PsdkPort::releaseDecoding()
{
    decoder_.reset();
    demux_.reset();
    unit_ = MediaUnit();
    std::vector<MediaUnit>().swap(spareUnits_);
    std::deque<MediaUnit>().swap(pending_);
    std::vector<Chunk>().swap(taken_);
    std::vector<Chunk>().swap(spares_);
    std::vector<uint8_t>().swap(probe_);
    std::vector<uint8_t>().swap(probeHead_);
    std::vector<uint8_t>().swap(out_);
    std::vector<uint32_t>().swap(rgb_);
}

bool PsdkPort::closeStream()
{
    std::unique_lock<std::mutex> lock(lock_);
    // The port's owner is done with it: what it set for a stream it did not open goes too.
    next_ = PlaybackSettings{};
    if (!open_) {
        return false;
    }
    stopFileReader(lock);
    stopDecoder(lock);
    open_ = false;
    if (!decodeThread_.joinable() && !retired_.joinable()) {
        // Closed from another thread: nothing decodes any more. A decoding thread closed from its
        // own callback lets go of them itself as it ends.
        releaseDecoding();
    }
    // The playback ends: its recording is closed, and everything it set goes with it.
    playback_.record.stop();
    playback_ = Playback();
    return true;
}

bool PsdkPort::isOpen() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return open_;
}

void PsdkPort::setChromaOrderVU(bool vu)
{
    std::lock_guard<std::mutex> guard(lock_);
    vuOrder_ = vu;
}

bool PsdkPort::setDecodeCallback(PsdkDecodeCallback callback)
{
    std::lock_guard<std::mutex> guard(lock_);
    callback_ = callback;
    return true;
}

bool PsdkPort::setPictureCallback(PsdkPictureCallback callback, void* user)
{
    std::lock_guard<std::mutex> guard(lock_);
    planes_ = callback;
    planesUser_ = user;
    return true;
}

bool PsdkPort::setIvsCallback(PsdkIvsCallback callback, long user)
{
    std::lock_guard<std::mutex> guard(lock_);
    ivs_ = callback;
    ivsUser_ = user;
    return true;
}

bool PsdkPort::setFileEndCallback(PsdkFileEndCallback callback, void* user)
{
    std::lock_guard<std::mutex> guard(lock_);
    fileEnd_ = callback;
    fileEndUser_ = user;
    return true;
}

bool PsdkPort::play(uint32_t window)
{
    std::unique_lock<std::mutex> lock(lock_);
    if (!open_) {
        return false;
    }
    if (decodingPort_ == this && decodeThread_.get_id() != std::this_thread::get_id()) {
        // A decoding thread stopped from its own callback ends when the callback returns; it
        // cannot start the port again (the next thread would take the decoder it still uses).
        QEL_LOG(LOG_WARNING, "playsdk: port %ld played again from its own stopped callback", port_);
        return false;
    }
    if (!decodeThread_.joinable() && retired_.joinable()) {
        // A thread stopped from its own callback owns the decoder until it has ended.
        joinRetired(lock);
        stopDecode_ = false;
        forgetPending();
        if (!open_) {
            return false;
        }
    }
    playback_.window = window;
    // Play plays at normal speed, unpaused, with no frame step pending: a fast or slow play, a
    // pause or a step from before does not go on (the control bar's Play shows normal speed after
    // it).
    playback_.speed = 0;
    playback_.paused = false;
    playback_.steps = 0;
    if (!decodeThread_.joinable()) {
        demux_.reset();
        decoder_ = std::make_unique<MediaDecoder>();
        decoder_->setRoomCallback(&PsdkPort::pictureRoomReturned, this);
        roomWaitStart_ = 0;
        probe_.clear();
        showDue_ = 0;
        droppedInRun_ = false;
        skipToKey_ = skipAfterKey_ = false;
        stopDecode_ = false;
        decodeThread_ = std::thread(&PsdkPort::decodeLoop, this);
    }
    playing_ = true;
    changed_.notify_all();
    return true;
}

bool PsdkPort::stop()
{
    std::unique_lock<std::mutex> lock(lock_);
    if (!open_) {
        return false;
    }
    stopDecoder(lock);
    return true;
}

bool PsdkPort::pause(bool on)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (!open_) {
        return false;
    }
    playback_.paused = on;
    playback_.steps = 0;
    changed_.notify_all();
    paceWake_.notify_all();
    return true;
}

bool PsdkPort::fast()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (!open_) {
        return false;
    }
    playback_.speed = std::min(playback_.speed + 1, kMaxSpeed);
    return true;
}

bool PsdkPort::slow()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (!open_) {
        return false;
    }
    playback_.speed = std::max(playback_.speed - 1, -kMaxSpeed);
    return true;
}

int PsdkPort::speed() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return open_ ? playback_.speed : 0;
}

int64_t PsdkPicturePeriodMs(int rate, int speed)
{
    const int64_t period = 1000 / std::max(rate, 1);
    return speed >= 0 ? period >> speed : period << -speed;
}

bool PsdkPort::inputData(const uint8_t* data, size_t size)
{
    if (data == nullptr && size > 0) {
        return false;
    }
    std::lock_guard<std::mutex> guard(lock_);
    if (!open_ || static_cast<long>(size) > playback_.capacity - playback_.source.held()) {
        return false;
    }
    if (size == 0) {
        return true;
    }
    playback_.source.queue.push_back(takeChunk(data, size));
    playback_.source.queued += static_cast<long>(size);
    changed_.notify_all();
    return true;
}

long PsdkPort::sourceBufferRemain() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return open_ ? playback_.source.held() : 0;
}

bool PsdkPort::resetSourceBuffer()
{
    std::lock_guard<std::mutex> guard(lock_);
    playback_.source.clearQueue();
    if (playback_.source.pendingBytes > 0) {
        // The decoding thread drops the units it took before it decodes another.
        playback_.source.discardPending = true;
        playback_.source.pendingBytes = 0;
    }
    changed_.notify_all();
    return open_;
}

bool PsdkPort::setVolume(uint16_t volume)
{
    std::lock_guard<std::mutex> guard(lock_);
    volume_ = volume;
    return true;
}

uint16_t PsdkPort::volume() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return volume_;
}

bool PsdkPort::setColor(int brightness, int contrast, int saturation, int hue)
{
    std::lock_guard<std::mutex> guard(lock_);
    settings().colour = PictureColour{brightness, contrast, saturation, hue};
    return true;
}

bool PsdkPort::getColor(int* brightness, int* contrast, int* saturation, int* hue) const
{
    if (brightness == nullptr || contrast == nullptr || saturation == nullptr || hue == nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> guard(lock_);
    const PictureColour& colour = settings().colour;
    *brightness = colour.brightness;
    *contrast = colour.contrast;
    *saturation = colour.saturation;
    *hue = colour.hue;
    return true;
}

bool PsdkPort::pictureSize(long* width, long* height) const
{
    if (width == nullptr || height == nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> guard(lock_);
    if (playback_.lastWidth <= 0) {
        return false;
    }
    *width = playback_.lastWidth;
    *height = playback_.lastHeight;
    return true;
}

bool PsdkPort::playSound()
{
    std::lock_guard<std::mutex> guard(lock_);
    playback_.sound = open_;
    return open_;
}

bool PsdkPort::stopSound()
{
    std::lock_guard<std::mutex> guard(lock_);
    playback_.sound = false;
    return true;
}

bool PsdkPort::soundOn() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return playback_.sound;
}

uint64_t PsdkPort::decodedPictures() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return decoded_;
}

uint64_t PsdkPort::droppedPictures() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return dropped_;
}

bool PsdkPort::setFileRefCallback(PsdkFileRefCallback callback, void* user)
{
    std::lock_guard<std::mutex> guard(lock_);
    fileRef_ = callback;
    fileRefUser_ = user;
    return true;
}

bool PsdkPort::setDrawCallback(PsdkDrawCallback callback, long user)
{
    std::lock_guard<std::mutex> guard(lock_);
    draw_ = callback;
    drawUser_ = user;
    return true;
}

bool PsdkPort::setStreamOpenMode(long mode)
{
    std::lock_guard<std::mutex> guard(lock_);
    settings().openMode = mode;
    return true;
}

bool PsdkPort::setDecoderSetting(long value)
{
    std::lock_guard<std::mutex> guard(lock_);
    decoderSetting_ = value;
    return true;
}

size_t PsdkPort::pictureBuffers() const
{
    return decoder_ ? decoder_->pictureBuffers() : 0;
}

bool PsdkPort::holdsDecoder() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return decoder_ != nullptr;
}

bool PsdkPort::setPictureHold(int pictures)
{
    if (pictures < 0) {
        return false;
    }
    std::lock_guard<std::mutex> guard(lock_);
    settings().pictureHold = pictures;
    changed_.notify_all();
    return true;
}

bool PsdkPort::oneByOne()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (!open_) {
        return false;
    }
    playback_.paused = true;
    ++playback_.steps;
    changed_.notify_all();
    paceWake_.notify_all();
    return true;
}

bool PsdkPort::refresh()
{
    std::vector<uint8_t> picture;
    int width = 0;
    int height = 0;
    if (!lastPicture(&picture, &width, &height)) {
        return false;
    }
    show(picture, width, height);
    return true;
}

long PsdkPort::bufferValue(long kind) const
{
    std::lock_guard<std::mutex> guard(lock_);
    return kind == 1 ? playback_.source.held() : 0;
}

int64_t PsdkPort::playedMs() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return playback_.playedMs;
}

int64_t PsdkPort::playedUtcMs() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return playback_.baseUtcMs > 0 ? playback_.baseUtcMs + playback_.playedMs : 0;
}

namespace {
std::mutex portsLock;
std::map<std::pair<int, long>, std::unique_ptr<PsdkPort>> ports;  // guarded by portsLock
}  // namespace

void PsdkForEachPort(PsdkVendor vendor, void (*fn)(PsdkPort&))
{
    std::vector<PsdkPort*> list;
    {
        std::lock_guard<std::mutex> guard(portsLock);
        for (auto& [key, port] : ports) {
            if (key.first == static_cast<int>(vendor)) {
                list.push_back(port.get());
            }
        }
    }
    for (PsdkPort* port : list) {
        fn(*port);
    }
}

PsdkPort* PsdkFindPort(PsdkVendor vendor, long port)
{
    if (port < 0 || port >= kPsdkMaxPorts) {
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(portsLock);
    auto& slot = ports[{static_cast<int>(vendor), port}];
    if (!slot) {
        slot = std::make_unique<PsdkPort>(port);
        slot->setChromaOrderVU(vendor == PsdkVendor::kSecond);
    }
    return slot.get();
}
