/*
 * Plays PCM blocks through one of three sinks: one that only keeps a clock, one that writes to
 * ALSA's default device, and one that picks between those two at each open. The caller opens a
 * sink, then writes blocks; write itself holds the caller back, by sleeping or by ALSA's blocking
 * call, so the writer needs no timer. The clock sink and the ALSA sink count accepted bytes in
 * written_ and get the played position by subtracting what is still queued. Until an open
 * succeeds, write returns -1.
 */
#include "platform/playsdk/pcmsink.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "base/log/clogger.h"

bool PcmFormatSupported(int channels, int rate, int bits)
{
    return channels >= 1 && channels <= 2 && rate >= 1000 && rate <= 192000 && (bits == 8 || bits == 16);
}

namespace {

// Takes blocks at the pace a card would play them: the play-out end moves by each block's
// duration, and a writer waits while more than aheadBytes are ahead.
class SilentSink : public IPcmSink {
public:
    explicit SilentSink(int aheadBytes) : aheadBytes_(aheadBytes) {}
    int open(int channels, int rate, int bits) override
    {
        if (!PcmFormatSupported(channels, rate, bits)) {
            return -1;
        }
        bytesPerSecond_ = static_cast<int64_t>(channels) * rate * bits / 8;
        end_ = Clock::now();
        written_ = 0;
        return 0;
    }
    int write(const uint8_t*, int length) override
    {
        if (bytesPerSecond_ <= 0) {
            return -1;
        }
        // The allowed lead as time: 8000 bytes ahead at 16000 bytes per second (8000 Hz, mono, 16
        // bits) give 500 ms. The product is taken in 64 bits before the division.
        auto limit = std::chrono::microseconds(static_cast<int64_t>(aheadBytes_) * 1000000 / bytesPerSecond_);
        auto now = Clock::now();
        // After a pause the end lies in the past. Without moving it up to now, the idle time would
        // count as credit and the next blocks would pass unpaced.
        if (end_ < now) {
            end_ = now;
        }
        end_ += std::chrono::microseconds(static_cast<int64_t>(length) * 1000000 / bytesPerSecond_);
        written_ += length;
        // The block is already counted here, so the writer wakes when exactly the limit is left
        // ahead.
        if (end_ - now > limit) {
            std::this_thread::sleep_until(end_ - limit);
        }
        return 0;
    }
    void close() override { bytesPerSecond_ = 0; }
    // What is still ahead of the play-out end has not been played yet.
    int64_t played() override
    {
        // After close the rate is 0, and everything taken counts as played.
        if (bytesPerSecond_ <= 0) {
            return written_;
        }
        const auto now = Clock::now();
        // With 16000 bytes written at 16000 bytes per second and the end 250 ms away, 4000 bytes
        // are pending and 12000 have played.
        const int64_t aheadUs =
            end_ > now ? std::chrono::duration_cast<std::chrono::microseconds>(end_ - now).count() : 0;
        return std::max<int64_t>(0, written_ - aheadUs * bytesPerSecond_ / 1000000);
    }

private:
    using Clock = std::chrono::steady_clock;
    const int aheadBytes_;
    int64_t bytesPerSecond_ = 0;
    int64_t written_ = 0;
    Clock::time_point end_;
};

// ALSA's library reports through our log, not on standard error.
void alsaError(const char* file, int line, const char*, int, const char*, ...)
{
    QEL_LOG(LOG_FINE, "sound: ALSA message at %s:%d", file, line);
}

class AlsaSink : public IPcmSink {
public:
    explicit AlsaSink(int aheadBytes) : aheadBytes_(aheadBytes) {}
    ~AlsaSink() override { close(); }
    int open(int channels, int rate, int bits) override
    {
        if (!PcmFormatSupported(channels, rate, bits)) {
            return -1;
        }
        // Done before the open, so that what ALSA reports about a missing device already goes to
        // the log.
        QuietAlsaMessages();
        if (snd_pcm_open(&pcm_, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) {
            pcm_ = nullptr;
            return -1;
        }
        frameBytes_ = channels * bits / 8;
        written_ = 0;
        // Buffer time from bytes: 8000 bytes at 8000 Hz with 2-byte frames give 500000
        // microseconds. The format check above keeps the divisor above zero.
        unsigned latencyUs =
            static_cast<unsigned>(static_cast<int64_t>(aheadBytes_) * 1000000 / (int64_t{rate} * frameBytes_));
        if (snd_pcm_set_params(pcm_, bits == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE,
                               SND_PCM_ACCESS_RW_INTERLEAVED, static_cast<unsigned>(channels),
                               static_cast<unsigned>(rate), 1, latencyUs) < 0) {
            close();
            return -1;
        }
        return 0;
    }
    int write(const uint8_t* data, int length) override
    {
        if (pcm_ == nullptr) {
            return -1;
        }
        // Only whole frames are written: of 10 bytes with 4-byte frames, 8 are played and the last
        // 2 are dropped.
        snd_pcm_uframes_t frames = static_cast<snd_pcm_uframes_t>(length / frameBytes_);
        while (frames > 0) {
            snd_pcm_sframes_t done = snd_pcm_writei(pcm_, data, frames);
            if (done < 0) {
                // An underrun or a suspend is repaired and the same frames are tried again; data
                // and written_ have not moved, so nothing is skipped or counted twice.
                if (snd_pcm_recover(pcm_, static_cast<int>(done), 1) < 0) {
                    return -1;
                }
                continue;
            }
            frames -= static_cast<snd_pcm_uframes_t>(done);
            data += done * frameBytes_;
            written_ += done * frameBytes_;
        }
        return 0;
    }
    // What the card still holds (its delay) has not been heard yet.
    int64_t played() override
    {
        if (pcm_ == nullptr) {
            return written_;
        }
        snd_pcm_sframes_t delay = 0;
        if (snd_pcm_delay(pcm_, &delay) < 0 || delay < 0) {
            return written_;  // an underrun: everything written has played
        }
        return std::max<int64_t>(0, written_ - static_cast<int64_t>(delay) * frameBytes_);
    }
    void close() override
    {
        if (pcm_ != nullptr) {
            // Drop discards the queued sound, so close does not wait for it to play out.
            snd_pcm_drop(pcm_);
            snd_pcm_close(pcm_);
            pcm_ = nullptr;
        }
    }

private:
    const int aheadBytes_;
    snd_pcm_t* pcm_ = nullptr;
    int frameBytes_ = 1;
    int64_t written_ = 0;
};

// Tries the card anew at each open, so a card that appears later is used after a close and open.
// Before open and after close there is no inner sink, and write and played return -1.
class DefaultSink : public IPcmSink {
public:
    explicit DefaultSink(int aheadBytes) : aheadBytes_(aheadBytes) {}
    int open(int channels, int rate, int bits) override
    {
        auto alsa = std::make_unique<AlsaSink>(aheadBytes_);
        if (alsa->open(channels, rate, bits) == 0) {
            inner_ = std::move(alsa);
            return 0;
        }
        if (!warned_) {
            QEL_LOG(LOG_INFO, "sound: no sound card, sound is consumed silently");
            warned_ = true;
        }
        inner_ = std::make_unique<SilentSink>(aheadBytes_);
        return inner_->open(channels, rate, bits);
    }
    int write(const uint8_t* data, int length) override { return inner_ ? inner_->write(data, length) : -1; }
    int64_t played() override { return inner_ ? inner_->played() : -1; }
    void close() override
    {
        if (inner_) {
            inner_->close();
            inner_.reset();
        }
    }

private:
    const int aheadBytes_;
    std::unique_ptr<IPcmSink> inner_;
    bool warned_ = false;
};

}  // namespace

std::unique_ptr<IPcmSink> MakeSilentPcmSink(int aheadBytes)
{
    return std::make_unique<SilentSink>(aheadBytes);
}

std::unique_ptr<IPcmSink> MakeAlsaPcmSink(int aheadBytes)
{
    return std::make_unique<AlsaSink>(aheadBytes);
}

std::unique_ptr<IPcmSink> MakeDefaultPcmSink(int aheadBytes)
{
    return std::make_unique<DefaultSink>(aheadBytes);
}

void QuietAlsaMessages()
{
    // A function-local static runs its initializer once, even when several threads come here first
    // together.
    static const bool quiet = snd_lib_error_set_handler(alsaError) == 0;
    (void)quiet;
}
