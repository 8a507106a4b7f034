/*
 * Plays the device's end of a talk: builds and parses the talk URL, takes the client's audio apart
 * and makes the tone sent back. OnBytes() gathers stream bytes into whole packets, OnPayload()
 * decodes each one's frame and keeps the samples, and Report() finds their strongest frequency
 * with DominantFrequency(). Due() runs apart from that path, on its own clock and counters, and
 * hands out the return audio in 20 ms blocks.
 */
#include "tools/simplatform/simtalk.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "logic/talk/g711.h"
#include "logic/talk/talkframe.h"
#include "platform/stream/streamframe.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr size_t kRtpTcpHeader = 20;  // 12 bytes of RTP header and the one-word length extension
constexpr size_t kMaxPacket = 65536;
constexpr int32_t kReturnAmplitude = 6000;

uint32_t ReadLE32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

void SimTalkRoute(char* out, size_t size, const char* address, int32_t port, const char* device, int32_t channel)
{
    if (channel >= 0) {
        std::snprintf(out, size, "rtsp://%s:%d/talk/%s$%d", address, port, device, channel);
    } else {
        std::snprintf(out, size, "rtsp://%s:%d/talk/%s", address, port, device);
    }
}

bool ParseSimTalkUrl(const std::string& url, std::string* target)
{
    // The 6 below skips "/talk/" itself: a URL ending in "/talk/D7$2?x=1" gives "D7$2". One
    // without that part leaves *target untouched.
    const size_t at = url.find("/talk/");
    if (at == std::string::npos) {
        return false;
    }
    *target = url.substr(at + 6);
    *target = target->substr(0, target->find('?'));
    return !target->empty();
}

double DominantFrequency(const int16_t* samples, size_t count, int32_t rate)
{
    if (samples == nullptr || count < 64 || rate <= 0) {
        return 0;
    }
    double best = 0;
    // Below any real power, so the first frequency tried is taken: silence reports 100 Hz, not 0.
    // Equal powers keep the lower one.
    double bestPower = -1;
    for (double hz = 100; hz < rate / 2.0; hz += 10) {
        const double coefficient = 2 * std::cos(2 * kPi * hz / rate);
        double s1 = 0;
        double s2 = 0;
        for (size_t i = 0; i < count; ++i) {
            // One resonator step per sample, tuned to hz; the last two states are all the power
            // needs.
            const double s = samples[i] + coefficient * s1 - s2;
            s2 = s1;
            s1 = s;
        }
        const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
        if (power > bestPower) {
            bestPower = power;
            best = hz;
        }
    }
    return best;
}

CSimTalkSink::CSimTalkSink(std::string target, bool vendor) : target_(std::move(target)), vendor_(vendor) {}

void CSimTalkSink::OnBytes(const uint8_t* data, size_t length)
{
    if (broken_ || data == nullptr) {
        return;
    }
    buffer_.insert(buffer_.end(), data, data + length);
    size_t at = 0;
    while (buffer_.size() - at >= kRtpTcpHeader) {
        const uint8_t* packet = buffer_.data() + at;
        // The extension's word, little-endian, counts the whole packet with its 20 header bytes.
        const uint32_t total = ReadLE32(packet + 16);
        // Version 2 with the extension, and a length that covers the header and fits.
        if ((packet[0] & 0xD0) != 0x90 || total < kRtpTcpHeader || total > kMaxPacket) {
            // Without a good length the next packet's start cannot be found, so all later bytes
            // are ignored too.
            broken_ = true;
            buffer_.clear();
            return;
        }
        if (buffer_.size() - at < total) {
            break;
        }
        OnPayload(packet + kRtpTcpHeader, total - kRtpTcpHeader);
        at += total;
    }
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(at));
}

void CSimTalkSink::OnPayload(const uint8_t* payload, size_t length)
{
    TalkFrameView frame;
    if (!ParseTalkFrame(payload, length, &frame)) {
        ++badFrames_;
        return;
    }
    ++frames_;
    lastCode_ = frame.code;
    // Frames past the limit still count and set the codec, but are not decoded.
    if (samples_.size() >= kMaxKeptSamples) {
        return;
    }
    int16_t decoded[4096];
    const int n = DecodeTalkPayload(frame, decoded, sizeof decoded / sizeof decoded[0]);
    if (n > 0) {
        // With 79900 samples kept, a frame of 160 gives only its first 100.
        const size_t take = std::min(static_cast<size_t>(n), kMaxKeptSamples - samples_.size());
        samples_.insert(samples_.end(), decoded, decoded + take);
    }
}

std::vector<std::vector<uint8_t>> CSimTalkSink::Due(int64_t nowMs)
{
    std::vector<std::vector<uint8_t>> out;
    if (startMs_ < 0) {
        startMs_ = nowMs;
    }
    const int32_t rate = vendor_ ? 16000 : 8000;
    const size_t count = static_cast<size_t>(rate * kReturnBlockMs / 1000);
    // The first block is due at once: at 45 ms, 45 / 20 + 1 = 3 blocks should be out. At most 5 go
    // per call; later calls catch up, as blocksSent_ counts only blocks made.
    while (blocksSent_ < (nowMs - startMs_) / kReturnBlockMs + 1 && out.size() < 5) {
        ++blocksSent_;
        std::vector<int16_t> tone(count);
        for (int16_t& sample : tone) {
            // phase_ runs on across blocks, so the sine has no jump where they join.
            sample = static_cast<int16_t>(
                std::lround(kReturnAmplitude * std::sin(2 * kPi * kSimTalkReturnHz * phase_++ / rate)));
        }
        if (vendor_) {
            std::vector<uint8_t> pcm(count * 2);
            std::memcpy(pcm.data(), tone.data(), pcm.size());
            out.push_back(std::move(pcm));
            continue;
        }
        std::vector<uint8_t> codes(count);
        g711::EncodeALaw(tone.data(), count, codes.data());
        qelstream::FrameHeader h;
        h.kind = qelstream::FrameKind::Audio;
        h.codec = qelstream::Codec::G711A;
        h.sequence = sequence_++;
        // This block is already counted, so the first one is stamped 20, not 0.
        h.timeMs = blocksSent_ * kReturnBlockMs;
        h.format1 = 8000;
        h.format2 = 1;
        out.push_back(qelstream::EncodeFrame(h, codes.data(), static_cast<uint32_t>(codes.size())));
    }
    return out;
}

std::string CSimTalkSink::Report() const
{
    // The first two seconds tell the tone.
    const size_t analysed = std::min(samples_.size(), static_cast<size_t>(2 * kSimTalkRate));
    char line[256];
    std::snprintf(line, sizeof line, "talk %s: %lld frame(s), %zu sample(s), codec %d, tone %.0f Hz", target_.c_str(),
                  static_cast<long long>(frames_), samples_.size(), lastCode_,
                  DominantFrequency(samples_.data(), analysed, static_cast<int32_t>(kSimTalkRate)));
    return line;
}
