#include "platform/playsdk/waveout.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "base/utils/ov_event.h"

// The owner polls the done flag without the device's lock (as it would on the platform).
static void MarkDone(WAVEHDR* header)
{
    __atomic_store_n(&header->dwFlags, (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE, __ATOMIC_RELEASE);
}

struct WaveOutDevice {
    // A header handed to the sink whose sound has not all been played yet.
    struct Written {
        WAVEHDR* header;
        int64_t end;  // the sink's byte count at the header's last byte
    };

    std::unique_ptr<IPcmSink> sink;
    OV_Event* event = nullptr;
    int64_t bytesPerSecond = 0;
    int pieceBytes = 0;  // handed over at a time, so headers finished meanwhile are seen
    std::mutex lock;
    std::condition_variable wake;     // work queued, or stop
    std::condition_variable settled;  // the header being played was handed over
    std::deque<WAVEHDR*> queue;       // guarded by lock
    std::deque<Written> written;      // guarded by lock
    WAVEHDR* playing = nullptr;       // guarded by lock
    bool abortPlaying = false;        // guarded by lock: a reset, hand no more of it over
    bool stop = false;                // guarded by lock
    int64_t handed = 0;               // bytes handed to the sink; the device's thread only
    std::thread thread;

    void Signal()
    {
        if (event != nullptr) {
            event->Set();
        }
    }

    // Marks done the handed-over headers whose sound has been played. Requires lock.
    void FinishPlayed()
    {
        if (written.empty()) {
            return;
        }
        const int64_t played = sink->played();
        bool any = false;
        while (!written.empty() && (played < 0 || written.front().end <= played)) {
            MarkDone(written.front().header);
            written.pop_front();
            any = true;
        }
        if (any) {
            Signal();
        }
    }

    // How long until the oldest handed-over header should have played. Requires lock.
    std::chrono::milliseconds UntilNextFinish()
    {
        const int64_t played = std::max<int64_t>(sink->played(), 0);
        const int64_t left = written.front().end - played;
        const int64_t ms = bytesPerSecond > 0 ? left * 1000 / bytesPerSecond : 1;
        return std::chrono::milliseconds(std::clamp<int64_t>(ms, 1, 50));
    }

    void Run()
    {
        pthread_setname_np(pthread_self(), "waveout");
        std::unique_lock<std::mutex> guard(lock);
        for (;;) {
            FinishPlayed();
            if (stop) {
                return;
            }
            if (queue.empty()) {
                if (written.empty()) {
                    wake.wait(guard, [this] { return stop || !queue.empty(); });
                } else {
                    wake.wait_for(guard, UntilNextFinish(), [this] { return stop || !queue.empty(); });
                }
                continue;
            }
            WAVEHDR* header = queue.front();
            queue.pop_front();
            playing = header;
            abortPlaying = false;
            const auto* data = reinterpret_cast<const uint8_t*>(header->lpData);
            const int64_t length = header->dwBufferLength;
            int64_t at = 0;
            while (at < length && !abortPlaying) {
                const int piece = static_cast<int>(std::min<int64_t>(pieceBytes, length - at));
                guard.unlock();
                sink->write(data + at, piece);
                guard.lock();
                handed += piece;
                at += piece;
                FinishPlayed();
            }
            playing = nullptr;
            if (abortPlaying) {
                MarkDone(header);
                Signal();
            } else {
                written.push_back(Written{header, handed});
            }
            settled.notify_all();
        }
    }
};

namespace {

std::mutex factoryLock;
std::function<std::unique_ptr<IPcmSink>()> sinkFactory;  // guarded by factoryLock

// One 1280-byte block (40 ms of 16-bit mono sound at 16 kHz) may be ahead of what plays.
constexpr int kAheadBytes = 1280;

bool FormatOk(const WAVEFORMATEX* f)
{
    return f != nullptr && f->wFormatTag == WAVE_FORMAT_PCM &&
           PcmFormatSupported(f->nChannels, static_cast<int>(f->nSamplesPerSec), f->wBitsPerSample) &&
           f->nBlockAlign == f->nChannels * f->wBitsPerSample / 8;
}

}  // namespace

void SetWaveOutSinkFactory(std::function<std::unique_ptr<IPcmSink>()> factory)
{
    std::lock_guard<std::mutex> guard(factoryLock);
    sinkFactory = std::move(factory);
}

uint32_t waveOutOpen(HWAVEOUT* out, uint32_t deviceId, const WAVEFORMATEX* format, uintptr_t callback, uintptr_t,
                     uint32_t flags)
{
    if (deviceId != WAVE_MAPPER && deviceId != 0) {
        return MMSYSERR_BADDEVICEID;
    }
    if (!FormatOk(format)) {
        return WAVERR_BADFORMAT;
    }
    if ((flags & WAVE_FORMAT_QUERY) != 0) {
        return MMSYSERR_NOERROR;
    }
    if (out == nullptr) {
        return MMSYSERR_INVALPARAM;
    }
    if (flags != 0 && flags != CALLBACK_EVENT) {
        return MMSYSERR_INVALFLAG;
    }
    std::unique_ptr<IPcmSink> sink;
    {
        std::lock_guard<std::mutex> guard(factoryLock);
        sink = sinkFactory ? sinkFactory() : MakeDefaultPcmSink(kAheadBytes);
    }
    if (!sink || sink->open(format->nChannels, static_cast<int>(format->nSamplesPerSec), format->wBitsPerSample) != 0) {
        return MMSYSERR_ERROR;
    }
    auto device = new WaveOutDevice;
    device->sink = std::move(sink);
    device->bytesPerSecond = static_cast<int64_t>(format->nSamplesPerSec) * format->nBlockAlign;
    // 10 ms of sound, whole sample frames; a sink that cannot tell what it has played takes each
    // header whole (a header is done once taken then anyway).
    const int tenMs = static_cast<int>(device->bytesPerSecond / 100 / format->nBlockAlign) * format->nBlockAlign;
    device->pieceBytes = device->sink->played() < 0 ? INT_MAX : std::max<int>(format->nBlockAlign, tenMs);
    device->event = (flags & CALLBACK_EVENT) == CALLBACK_EVENT ? reinterpret_cast<OV_Event*>(callback) : nullptr;
    device->thread = std::thread([device] { device->Run(); });
    *out = device;
    return MMSYSERR_NOERROR;
}

uint32_t waveOutClose(HWAVEOUT device)
{
    if (device == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    {
        std::lock_guard<std::mutex> guard(device->lock);
        if (!device->queue.empty() || device->playing != nullptr || !device->written.empty()) {
            return WAVERR_STILLPLAYING;
        }
        device->stop = true;
    }
    device->wake.notify_all();
    device->thread.join();
    device->sink->close();
    delete device;
    return MMSYSERR_NOERROR;
}

uint32_t waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, uint32_t size)
{
    if (device == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    if (header == nullptr || size < sizeof(WAVEHDR) || header->lpData == nullptr) {
        return MMSYSERR_INVALPARAM;
    }
    std::lock_guard<std::mutex> guard(device->lock);
    header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

uint32_t waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, uint32_t size)
{
    if (device == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    if (header == nullptr || size < sizeof(WAVEHDR)) {
        return MMSYSERR_INVALPARAM;
    }
    std::lock_guard<std::mutex> guard(device->lock);
    if ((header->dwFlags & WHDR_INQUEUE) != 0) {
        return WAVERR_STILLPLAYING;
    }
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

uint32_t waveOutWrite(HWAVEOUT device, WAVEHDR* header, uint32_t size)
{
    if (device == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    if (header == nullptr || size < sizeof(WAVEHDR)) {
        return MMSYSERR_INVALPARAM;
    }
    {
        std::lock_guard<std::mutex> guard(device->lock);
        if ((header->dwFlags & WHDR_PREPARED) == 0) {
            return WAVERR_UNPREPARED;
        }
        if ((header->dwFlags & WHDR_INQUEUE) != 0) {
            return MMSYSERR_INVALPARAM;
        }
        header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
        device->queue.push_back(header);
    }
    device->wake.notify_all();
    return MMSYSERR_NOERROR;
}

uint32_t waveOutReset(HWAVEOUT device)
{
    if (device == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    std::unique_lock<std::mutex> guard(device->lock);
    for (WAVEHDR* header : device->queue) {
        MarkDone(header);
    }
    device->queue.clear();
    for (const WaveOutDevice::Written& w : device->written) {
        MarkDone(w.header);
    }
    device->written.clear();
    device->abortPlaying = true;
    device->settled.wait(guard, [device] { return device->playing == nullptr; });
    device->Signal();
    return MMSYSERR_NOERROR;
}
