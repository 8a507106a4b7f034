/*
 * Runs microphone captures: opening one picks a sample source, registers it under a handle and
 * starts a thread that reads fixed-length blocks and hands each to the callback. The source comes
 * from the installed factory, or else from ALSA, or else is silence. The thread keeps real time
 * itself unless the source waits for its samples. Closing takes the capture out of the registry,
 * stops and joins its thread, and only then closes the source. One lock guards the registry, the
 * handle counter and the factory.
 */
#include "platform/playsdk/audiocapture.h"

#include <alsa/asoundlib.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/log/clogger.h"
#include "base/ov_api/ov_file.h"
#include "platform/playsdk/pcmsink.h"

namespace {

// In bytes: at 16 bits and 8000 Hz the longest block lasts about 4.1 seconds.
constexpr int32_t kMaxBlockLength = 65536;
// A looped microphone file: 64 MiB is over half an hour of 16 kHz sound.
constexpr size_t kMaxSoundFileBytes = 64u << 20;
constexpr double kPi = 3.14159265358979323846;

// Later divisions rely on this check: the sources divide by bits / 8, and RunCapture divides by
// the bytes per second.
bool FormatSupported(int rate, int bits)
{
    return rate >= 1000 && rate <= 192000 && (bits == 8 || bits == 16);
}

// Writes one 16-bit sample at the source's width: 8-bit capture is unsigned.
void PutSample(uint8_t* data, int bits, int index, int16_t sample)
{
    if (bits == 8) {
        // Keeps the high byte and moves the zero level to 0x80: 0x1000 becomes 0x90 and -0x1000
        // becomes 0x70.
        data[index] = static_cast<uint8_t>((sample >> 8) + 0x80);
    } else {
        // Written byte by byte, low byte first, so the result does not depend on the machine's
        // byte order.
        data[2 * index] = static_cast<uint8_t>(sample & 0xFF);
        data[2 * index + 1] = static_cast<uint8_t>((sample >> 8) & 0xFF);
    }
}

class ToneSource : public IAudioCaptureSource {
public:
    // The amplitude must stay within 32767, or the peaks do not fit the 16-bit sample.
    ToneSource(double hz, int amplitude) : hz_(hz), amplitude_(amplitude) {}
    int open(int rate, int bits) override
    {
        if (!FormatSupported(rate, bits)) {
            return -1;
        }
        rate_ = rate;
        bits_ = bits;
        phase_ = 0;
        return 0;
    }
    int read(uint8_t* data, int length) override
    {
        const int count = length / (bits_ / 8);
        for (int i = 0; i < count; ++i) {
            // phase_ counts samples across reads, so the wave runs on smoothly from block to
            // block. For 1000 Hz at a rate of 8000, sample 2 is at sin(pi/2), the full amplitude.
            const double v = amplitude_ * std::sin(2.0 * kPi * hz_ * static_cast<double>(phase_++) / rate_);
            PutSample(data, bits_, i, static_cast<int16_t>(std::lround(v)));
        }
        return 0;
    }
    bool paced() const override { return false; }
    void close() override {}

private:
    double hz_;
    int amplitude_;
    int rate_ = 8000;
    int bits_ = 16;
    int64_t phase_ = 0;
};

class SilentSource : public IAudioCaptureSource {
public:
    int open(int rate, int bits) override
    {
        bits_ = bits;
        return FormatSupported(rate, bits) ? 0 : -1;
    }
    int read(uint8_t* data, int length) override
    {
        // Unsigned 8-bit sound rests at 0x80; zeros there would be the lowest level, not silence.
        std::memset(data, bits_ == 8 ? 0x80 : 0, static_cast<size_t>(length));
        return 0;
    }
    bool paced() const override { return false; }
    void close() override {}

private:
    int bits_ = 16;
};

class FileSource : public IAudioCaptureSource {
public:
    // The samples must not be empty, since read indexes them and takes a remainder by their count;
    // MakeFileCaptureSource ensures it. They are not resampled, so a 16 kHz file opened at 8000
    // plays at half speed.
    explicit FileSource(std::vector<int16_t> samples) : samples_(std::move(samples)) {}
    int open(int rate, int bits) override
    {
        bits_ = bits;
        next_ = 0;
        return FormatSupported(rate, bits) ? 0 : -1;
    }
    int read(uint8_t* data, int length) override
    {
        const int count = length / (bits_ / 8);
        for (int i = 0; i < count; ++i) {
            PutSample(data, bits_, i, samples_[next_]);
            // Loops across block borders: two samples a, b and blocks of five give a b a b a, and
            // the next block starts with b.
            next_ = (next_ + 1) % samples_.size();
        }
        return 0;
    }
    bool paced() const override { return false; }
    void close() override {}

private:
    std::vector<int16_t> samples_;
    size_t next_ = 0;
    int bits_ = 16;
};

// Each byte is widened before the shift, as a top byte of 0x80 or more would not fit a signed int
// when shifted by 24. The caller makes sure that four bytes are there.
uint32_t ReadLE32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

class AlsaSource : public IAudioCaptureSource {
public:
    ~AlsaSource() override { close(); }
    int open(int rate, int bits) override
    {
        if (!FormatSupported(rate, bits)) {
            return -1;
        }
        QuietAlsaMessages();
        if (snd_pcm_open(&pcm_, "default", SND_PCM_STREAM_CAPTURE, 0) < 0) {
            pcm_ = nullptr;
            return -1;
        }
        frameBytes_ = bits / 8;
        // One interleaved channel, with ALSA's resampling allowed so that a device with other
        // native rates can still open, and a latency of 200000 microseconds (0.2 s).
        if (snd_pcm_set_params(pcm_, bits == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE,
                               SND_PCM_ACCESS_RW_INTERLEAVED, 1, static_cast<unsigned>(rate), 1, 200000) < 0) {
            close();
            return -1;
        }
        return 0;
    }
    int read(uint8_t* data, int length) override
    {
        if (pcm_ == nullptr) {
            return -1;
        }
        snd_pcm_uframes_t frames = static_cast<snd_pcm_uframes_t>(length / frameBytes_);
        // snd_pcm_readi may deliver fewer frames than asked, so this goes on until the block is
        // full.
        while (frames > 0) {
            const snd_pcm_sframes_t done = snd_pcm_readi(pcm_, data, frames);
            if (done < 0) {
                // Recovers from an overrun, a suspend or an interrupted call and retries at the
                // same place in the block. Only an error that ALSA cannot recover from ends the
                // capture.
                if (snd_pcm_recover(pcm_, static_cast<int>(done), 1) < 0) {
                    return -1;
                }
                continue;
            }
            data += done * frameBytes_;
            frames -= static_cast<snd_pcm_uframes_t>(done);
        }
        return 0;
    }
    bool paced() const override { return true; }
    void close() override
    {
        // Clearing the pointer makes a second close harmless, which matters because the destructor
        // closes again after an explicit close.
        if (pcm_ != nullptr) {
            snd_pcm_drop(pcm_);
            snd_pcm_close(pcm_);
            pcm_ = nullptr;
        }
    }

private:
    snd_pcm_t* pcm_ = nullptr;
    int frameBytes_ = 2;
};

// One open capture: its source and the thread that reads blocks and calls back.
struct Capture {
    // The thread uses the source and the stop flag through a plain pointer, so it must be joined
    // before a Capture is destroyed.
    std::unique_ptr<IAudioCaptureSource> source;
    std::thread thread;
    std::atomic<bool> stop{false};
};

std::mutex& RegistryLock()
{
    static std::mutex lock;
    return lock;
}
std::map<int32_t, std::unique_ptr<Capture>>& Registry()
{
    static std::map<int32_t, std::unique_ptr<Capture>> captures;
    return captures;
}
int32_t g_nextHandle = 1;             // guarded by RegistryLock()
AudioCaptureSourceFactory g_factory;  // guarded by RegistryLock()

std::unique_ptr<IAudioCaptureSource> MakeSource()
{
    // Copied under the lock but run outside it, so a slow factory holds up no other capture and
    // one that calls SetAudioCaptureSourceFactory does not deadlock.
    AudioCaptureSourceFactory factory;
    {
        std::lock_guard<std::mutex> guard(RegistryLock());
        factory = g_factory;
    }
    return factory ? factory() : nullptr;
}

void RunCapture(Capture* capture, PsdkCaptureCallback callback, int32_t bits, int32_t rate, int32_t blockLength,
                void* user)
{
    std::vector<uint8_t> block(static_cast<size_t>(blockLength));
    const int64_t bytesPerSecond = static_cast<int64_t>(rate) * bits / 8;
    // For 320 bytes of 16-bit sound at 8000 Hz this is 320 * 1000000 / 16000 = 20000 microseconds.
    const auto blockTime = std::chrono::microseconds(blockLength * int64_t{1000000} / bytesPerSecond);
    auto due = std::chrono::steady_clock::now();
    const bool paced = capture->source->paced();
    while (!capture->stop.load()) {
        if (!paced) {
            // The due time advances by a fixed step instead of restarting from now, so time spent
            // in read and in the callback does not add up to drift. After a slow callback, late
            // blocks follow without a wait until the schedule is met again.
            due += blockTime;
            std::this_thread::sleep_until(due);
        }
        // Close may have come during the sleep; without this second check one more block would be
        // delivered. The sleep is not cut short, so closing can take about a block's time.
        if (capture->stop.load()) {
            break;
        }
        // After a failure the thread ends but the handle stays registered, so the owner still has
        // to close it.
        if (capture->source->read(block.data(), blockLength) != 0) {
            QEL_LOG(LOG_WARNING, "audio capture: the source failed; capture ends");
            break;
        }
        callback(block.data(), blockLength, user);
    }
}

}  // namespace

void SetAudioCaptureSourceFactory(AudioCaptureSourceFactory factory)
{
    std::lock_guard<std::mutex> guard(RegistryLock());
    g_factory = std::move(factory);
}

std::unique_ptr<IAudioCaptureSource> MakeToneCaptureSource(double hz, int amplitude)
{
    return std::make_unique<ToneSource>(hz, amplitude);
}

std::vector<int16_t> ReadCaptureSamples(const uint8_t* data, size_t size)
{
    if (data == nullptr) {
        return {};
    }
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0) {
        // The chunks after the 12-byte RIFF head, each length checked against what is left.
        size_t at = 12;
        const uint8_t* found = nullptr;
        size_t foundSize = 0;
        // Eight bytes must be left for a chunk's name and length, which also keeps size - at - 8
        // below from wrapping. Other chunks, the format too, are skipped unread, so the file must
        // already hold 16-bit mono samples.
        while (at + 8 <= size) {
            const size_t length = ReadLE32(data + at + 4);
            if (std::memcmp(data + at, "data", 4) == 0) {
                found = data + at + 8;
                // A data chunk that claims more than the file holds is cut to what is there.
                foundSize = std::min(length, size - at - 8);
                break;
            }
            if (length > size - at - 8) {
                break;
            }
            // Chunks are padded to an even length: one of 5 bytes takes 8 + 5 + 1 = 14. A 16-byte
            // format chunk at 12 puts the next at 36.
            at += 8 + length + (length & 1);
        }
        data = found;
        size = found != nullptr ? foundSize : 0;
    }
    // An odd last byte is dropped, and a wave file without a data chunk gives no samples.
    std::vector<int16_t> samples(size / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(data[2 * i] | data[2 * i + 1] << 8);
    }
    return samples;
}

std::unique_ptr<IAudioCaptureSource> MakeFileCaptureSource(const std::string& path)
{
    std::string bytes;
    const int error = OV_ReadFile(path, kMaxSoundFileBytes, &bytes);
    if (error != 0) {
        QEL_LOG(LOG_WARNING, "audio capture: cannot read the sound file %s: %s", path.c_str(), std::strerror(error));
        return nullptr;
    }
    std::vector<int16_t> samples = ReadCaptureSamples(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (samples.empty()) {
        return nullptr;
    }
    return std::make_unique<FileSource>(std::move(samples));
}

std::unique_ptr<IAudioCaptureSource> MakeSilentCaptureSource()
{
    return std::make_unique<SilentSource>();
}

std::unique_ptr<IAudioCaptureSource> MakeAlsaCaptureSource()
{
    return std::make_unique<AlsaSource>();
}

int32_t RDZ_OpenAudioCapture(PsdkCaptureCallback callback, int32_t bits, int32_t rate, int32_t blockLength,
                             int32_t reserved, void* user)
{
    // A block must hold at least one sample, which also rules out zero and negative lengths.
    if (callback == nullptr || reserved != 0 || !FormatSupported(rate, bits) || blockLength < bits / 8 ||
        blockLength > kMaxBlockLength) {
        return 0;
    }
    auto capture = std::make_unique<Capture>();
    capture->source = MakeSource();
    if (capture->source == nullptr || capture->source->open(rate, bits) != 0) {
        // Reached when no factory is set, when it returns null or when its source refuses the
        // format, so an unreadable sound file ends up here too.
        capture->source = nullptr;
        // The default: a microphone when there is one, else silence.
        auto alsa = MakeAlsaCaptureSource();
        if (alsa->open(rate, bits) == 0) {
            capture->source = std::move(alsa);
        } else {
            capture->source = MakeSilentCaptureSource();
            if (capture->source->open(rate, bits) != 0) {
                return 0;
            }
        }
    }
    // Taken before the move into the registry. The Capture stays at the same address there, so the
    // pointer is good until RDZ_CloseAudioCapture has joined the thread.
    Capture* raw = capture.get();
    int32_t handle = 0;
    {
        std::lock_guard<std::mutex> guard(RegistryLock());
        handle = g_nextHandle++;
        if (g_nextHandle <= 0) {
            g_nextHandle = 1;
        }
        Registry()[handle] = std::move(capture);
    }
    raw->thread = std::thread([raw, callback, bits, rate, blockLength, user] {
        pthread_setname_np(pthread_self(), "audio-capture");
        RunCapture(raw, callback, bits, rate, blockLength, user);
    });
    return handle;
}

// The callback must not call this for its own capture, because a thread cannot join itself.
int32_t RDZ_CloseAudioCapture(int32_t handle)
{
    std::unique_ptr<Capture> capture;
    {
        std::lock_guard<std::mutex> guard(RegistryLock());
        auto it = Registry().find(handle);
        if (it == Registry().end()) {
            return 0;
        }
        // Taken out under the lock, so a second close of the handle finds nothing and returns 0.
        // The join happens after the lock is released, so other captures can open and close
        // meanwhile.
        capture = std::move(it->second);
        Registry().erase(it);
    }
    capture->stop.store(true);
    if (capture->thread.joinable()) {
        capture->thread.join();
    }
    // Only after the join, as the thread may be inside read until then.
    capture->source->close();
    return 1;
}
