#include "logic/talk/g711.h"

#include <array>

namespace g711 {
namespace {

// A-law of a 12-bit magnitude, alternate bits inverted and the sign bit set (positive code).
constexpr uint8_t ALawOfMagnitude(int m)
{
    constexpr int kSegmentEnds[8] = {0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};
    int seg = 0;
    while (seg < 8 && m > kSegmentEnds[seg])
        ++seg;
    if (seg >= 8)
        return 0x7F ^ 0xD5;
    int code = seg << 4;
    code |= seg < 2 ? (m >> 1) & 0x0F : (m >> seg) & 0x0F;
    return static_cast<uint8_t>(code ^ 0xD5);
}

// mu-law of a 14-bit magnitude with the bias of 33, all bits inverted (positive code).
constexpr uint8_t MuLawOfMagnitude(int m)
{
    constexpr int kClip = 8159;
    constexpr int kBias = 33;
    constexpr int kSegmentEnds[8] = {0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF};
    m = (m > kClip ? kClip : m) + kBias;
    int seg = 0;
    while (seg < 8 && m > kSegmentEnds[seg])
        ++seg;
    if (seg >= 8)
        return 0x7F ^ 0xFF;
    return static_cast<uint8_t>(((seg << 4) | ((m >> (seg + 1)) & 0x0F)) ^ 0xFF);
}

// Indexed by |v| >> 4: the 13-bit value v >> 3 has a 12-bit magnitude whose lowest bit never changes
// the code.
constexpr std::array<uint8_t, 2048> kALaw = [] {
    std::array<uint8_t, 2048> t{};
    for (int i = 0; i < 2048; ++i)
        t[i] = ALawOfMagnitude(i << 1);
    return t;
}();

// Indexed by (|v| - 4) >> 3: such a run of 8 magnitudes maps to the 14-bit values 1 + 2i and 2 + 2i,
// which always share a code.
constexpr std::array<uint8_t, 4096> kMuLaw = [] {
    std::array<uint8_t, 4096> t{};
    for (int i = 0; i < 4096; ++i)
        t[i] = MuLawOfMagnitude(1 + 2 * i);
    return t;
}();

constexpr int Magnitude(int16_t v)
{
    return v < 0 ? (v == INT16_MIN ? 32767 : -v) : v;
}

}  // namespace

uint8_t EncodeALaw(int16_t sample)
{
    const uint8_t mask = sample < 0 ? 0x7F : 0xFF;
    return kALaw[Magnitude(sample) >> 4] & mask;
}

uint8_t EncodeMuLaw(int16_t sample)
{
    const uint8_t mask = sample < 0 ? 0x7F : 0xFF;
    const int m = Magnitude(sample);
    if (m < 4)
        return 0xFF & mask;
    return kMuLaw[(m - 4) >> 3] & mask;
}

int16_t DecodeALaw(uint8_t code)
{
    const int a = code ^ 0x55;
    const int seg = (a & 0x70) >> 4;
    int t = (a & 0x0F) << 4;
    if (seg == 0)
        t += 8;
    else
        t = (t + 0x108) << (seg - 1);
    return static_cast<int16_t>((a & 0x80) != 0 ? t : -t);
}

int16_t DecodeMuLaw(uint8_t code)
{
    const int u = ~code & 0xFF;
    const int t = ((((u & 0x0F) << 3) + 0x84) << ((u & 0x70) >> 4)) - 0x84;
    return static_cast<int16_t>((u & 0x80) != 0 ? -t : t);
}

void EncodeALaw(const int16_t* samples, size_t count, uint8_t* out)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = EncodeALaw(samples[i]);
}

void EncodeMuLaw(const int16_t* samples, size_t count, uint8_t* out)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = EncodeMuLaw(samples[i]);
}

void DecodeALaw(const uint8_t* codes, size_t count, int16_t* out)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = DecodeALaw(codes[i]);
}

void DecodeMuLaw(const uint8_t* codes, size_t count, int16_t* out)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = DecodeMuLaw(codes[i]);
}

}  // namespace g711
