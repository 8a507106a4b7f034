/*
 * Loads a wave file into memory and feeds its samples to ALSA or to a timed loop that takes its
 * place. Play ends the previous thread, resolves, reads and parses the file, then moves the
 * samples into a new thread that executes Run. stop_ carries the request to end into that thread;
 * playing_ and framesPlayed_ carry its progress back. Run never takes lock_, so Play and Stop can
 * join the thread while they hold it.
 */
#include "platform/win/playsound.h"

#include <alsa/asoundlib.h>
#include <pthread.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "base/log/clogger.h"
#include "base/ov_api/ov_file.h"
#include "platform/win/filepath.h"
#include "platform/win/programfolder.h"

namespace qel {

namespace {

// Builds the value from single bytes, so neither alignment nor the host's byte order matters: 40
// 1F 00 00 gives 0x1F40, which is 8000. The casts come before the shifts so that a high top byte
// isn't shifted into an int's sign bit.
uint32_t Le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// ALSA's library writes its complaints (no card, no configuration) on standard error, once per
// open; they go to the log at the finest level instead.
void AlsaMessage(const char* file, int line, const char*, int, const char*, ...)
{
    QEL_LOG(LOG_FINE, "sound: ALSA message at %s:%d", file, line);
}

void QuietAlsa()
{
    // A function-local static is initialised once, even with several threads, so later calls do
    // nothing.
    static const bool quiet = snd_lib_error_set_handler(AlsaMessage) == 0;
    (void)quiet;
}

// A machine without a sound card says so once, not at every alarm.
std::atomic<bool> g_toldNoDevice{false};

constexpr size_t kMaxFileBytes = 64u << 20;  // an alarm sound, not a recording

}  // namespace

bool ParseWave(const uint8_t* data, size_t size, WaveFormat* format, size_t* samplesOffset, size_t* samplesSize)
{
    if (data == nullptr || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return false;
    WaveFormat fmt;
    bool haveFormat = false;
    size_t pos = 12;
    // The condition keeps the 8-byte chunk header inside the data, so available below can't wrap
    // around.
    while (pos + 8 <= size) {
        const uint8_t* chunk = data + pos;
        uint32_t length = Le32(chunk + 4);
        size_t body = pos + 8;
        size_t available = size - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // The offsets count the chunk's own 8-byte header: the format tag is at 8 and the bits
            // per sample end at 23, hence at least 16 bytes of body.
            if (length < 16 || available < 16 || Le16(chunk + 8) != 1)
                return false;
            fmt.channels = Le16(chunk + 10);
            fmt.sampleRate = Le32(chunk + 12);
            fmt.bitsPerSample = Le16(chunk + 22);
            if ((fmt.channels != 1 && fmt.channels != 2) || (fmt.bitsPerSample != 8 && fmt.bitsPerSample != 16) ||
                fmt.sampleRate == 0 || fmt.sampleRate > 384000)
                return false;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The frame size comes from the format, so a "data" chunk that stands before "fmt "
            // can't be cut to whole frames and is refused.
            if (!haveFormat)
                return false;
            size_t frame = static_cast<size_t>(fmt.channels) * (fmt.bitsPerSample / 8);
            // For 16-bit stereo a frame is 4 bytes: a length of 1000 with 403 bytes left gives
            // 403, then 400.
            size_t bytes = length < available ? length : available;
            bytes -= bytes % frame;
            *format = fmt;
            *samplesOffset = body;
            *samplesSize = bytes;
            return true;
        }
        // Chunks are padded to an even length.
        size_t next = static_cast<size_t>(length) + (length & 1);
        // A chunk that claims more than is left ends the search, which also keeps pos from passing
        // size.
        if (next > available)
            return false;
        pos = body + next;
    }
    return false;
}

CSoundPlayer::CSoundPlayer(bool useDevice) : useDevice_(useDevice) {}

CSoundPlayer::~CSoundPlayer()
{
    // Run uses this object's members, and destroying a std::thread that is still joinable would
    // end the program.
    Stop();
}

bool CSoundPlayer::Play(const std::string& file, bool loop)
{
    std::lock_guard<std::mutex> guard(lock_);
    // The old thread is joined before anything is reset, so it can't change playing_ or
    // framesPlayed_ for the new sound.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    playing_ = false;
    framesPlayed_ = 0;

    // A relative name ("sound/alarm.wav", as the alarm documents give it) lies in the program folder.
    const std::string path = ResolveIn(ProgramFolder(), file);
    std::string text;
    if (const int error = OV_ReadFile(path, kMaxFileBytes, &text); error != 0) {
        QEL_LOG(LOG_WARNING, "sound %s can't be read: %s", file.c_str(), std::strerror(error));
        return false;
    }
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    WaveFormat format;
    size_t offset = 0, length = 0;
    // A sound without samples is refused as well: looped, Run would spin without ever waiting.
    if (!ParseWave(bytes.data(), bytes.size(), &format, &offset, &length) || length == 0) {
        QEL_LOG(LOG_WARNING, "sound %s is not a PCM wave file", file.c_str());
        return false;
    }
    std::vector<uint8_t> samples(bytes.begin() + static_cast<ptrdiff_t>(offset),
                                 bytes.begin() + static_cast<ptrdiff_t>(offset + length));
    // Both flags are set before the thread starts. A stop_ left true would end Run at once, and
    // setting playing_ later could overwrite the false that a short sound has already stored.
    stop_ = false;
    playing_ = true;
    thread_ = std::thread(&CSoundPlayer::Run, this, std::move(samples), format, loop);
    return true;
}

void CSoundPlayer::Stop()
{
    std::lock_guard<std::mutex> guard(lock_);
    // Run looks at stop_ between chunks, so the join waits for the chunk in hand.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    playing_ = false;
}

void CSoundPlayer::Run(std::vector<uint8_t> samples, WaveFormat format, bool loop)
{
    pthread_setname_np(pthread_self(), "sound");
    snd_pcm_t* pcm = nullptr;
    if (useDevice_)
        QuietAlsa();
    if (useDevice_ && snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) == 0) {
        snd_pcm_format_t sampleFormat = format.bitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
        // The last two arguments allow ALSA to resample a rate the card lacks and ask for a
        // latency of 200000 microseconds.
        if (snd_pcm_set_params(pcm, sampleFormat, SND_PCM_ACCESS_RW_INTERLEAVED, format.channels, format.sampleRate, 1,
                               200000) != 0) {
            snd_pcm_close(pcm);
            pcm = nullptr;
        }
    }
    // exchange returns the old value, so only the first caller in the process logs the line.
    if (useDevice_ && pcm == nullptr && !g_toldNoDevice.exchange(true))
        QEL_LOG(LOG_WARNING, "sound: no sound output device; the sound plays silently");
    const size_t frameBytes = static_cast<size_t>(format.channels) * (format.bitsPerSample / 8);
    const size_t totalFrames = samples.size() / frameBytes;
    // At 8000 Hz a chunk is 160 frames. Rates below 50 Hz would give 0 and never advance, hence
    // the minimum of 1.
    const size_t chunkFrames = format.sampleRate / 50 > 0 ? format.sampleRate / 50 : 1;  // 20 ms
    auto next = std::chrono::steady_clock::now();
    do {
        for (size_t at = 0; at < totalFrames && !stop_;) {
            size_t frames = totalFrames - at < chunkFrames ? totalFrames - at : chunkFrames;
            if (pcm != nullptr) {
                snd_pcm_sframes_t written = snd_pcm_writei(pcm, samples.data() + at * frameBytes, frames);
                // A successful recovery counts as 0 frames written, so the same chunk is offered
                // again.
                if (written < 0)
                    written = snd_pcm_recover(pcm, static_cast<int>(written), 1) == 0 ? 0 : -1;
                if (written < 0) {
                    // The device went away: the rest plays into the silent sink.
                    snd_pcm_close(pcm);
                    pcm = nullptr;
                    // Restarts the clock; with the old start time the sleeps would return at once
                    // until the deadlines had caught up.
                    next = std::chrono::steady_clock::now();
                    continue;
                }
                // The device may take fewer frames than offered; only those taken move the
                // position.
                frames = static_cast<size_t>(written);
            } else {
                // Adds to a fixed deadline rather than sleeping for a span, so late wake-ups don't
                // add up. 160 frames at 8000 Hz add 20000 microseconds.
                next += std::chrono::microseconds(frames * 1000000 / format.sampleRate);
                std::this_thread::sleep_until(next);
            }
            at += frames;
            framesPlayed_ += frames;
        }
    } while (loop && !stop_);
    if (pcm != nullptr) {
        // After a stop the queued samples are thrown away; at the natural end drain waits until
        // they have been heard.
        if (stop_)
            snd_pcm_drop(pcm);
        else
            snd_pcm_drain(pcm);
        snd_pcm_close(pcm);
    }
    playing_ = false;
}

}  // namespace qel
