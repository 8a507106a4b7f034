#include "logic/amr/amrencode.h"

#include <opencore-amrnb/interf_enc.h>

#include <algorithm>
#include <array>
#include <new>

namespace {

struct AmrEncoder {
    void* speech = nullptr;  // the library's encoder with its SID synchronisation state
    int dtx = 0;
};

// Speech bits of each storage frame type: modes 0-7, then SID (8); no data (15) carries none.
constexpr std::array<int, 9> kFrameBits = {95, 103, 118, 134, 148, 159, 204, 244, 39};
constexpr int kFrameTypeSid = 8;
constexpr int kFrameTypeNoData = 15;
constexpr int16_t kHomingSample = 0x0008;

int BitsOf(int frameType)
{
    return frameType <= kFrameTypeSid ? kFrameBits[frameType] : 0;
}

int32_t Code(AmrEncodeCode code)
{
    return static_cast<int32_t>(code);
}

bool IsHomingFrame(const int16_t* speech)
{
    return std::all_of(speech, speech + kAmrFrameSamples, [](int16_t s) { return s == kHomingSample; });
}

// The bit at position i (0 = first) of the storage frame's speech bits, which are MSB first.
int StorageBit(const uint8_t* bits, int i)
{
    return (bits[i >> 3] >> (7 - (i & 7))) & 1;
}

// IF2: the frame type fills the low nibble of the first byte; the speech bits follow from bit 4 of that
// byte, each byte filled from its least significant bit up.
int PackIf2(const uint8_t* storage, int frameType, uint8_t* out)
{
    const int bits = BitsOf(frameType);
    const int bytes = (4 + bits + 7) / 8;
    std::fill(out, out + bytes, uint8_t{0});
    out[0] = static_cast<uint8_t>(frameType & 0x0F);
    for (int i = 0; i < bits; ++i) {
        const int pos = 4 + i;
        out[pos >> 3] |= static_cast<uint8_t>(StorageBit(storage + 1, i) << (pos & 7));
    }
    return bytes;
}

// Three header bytes, then the storage frame's speech bytes as they are.
int PackHeader3(const uint8_t* storage, int storageBytes, int frameType, int mode, uint8_t* out)
{
    if (frameType == kFrameTypeNoData) {
        out[0] = 0xF0;
        return 1;
    }
    out[0] = frameType == kFrameTypeSid ? 0x88 : static_cast<uint8_t>((frameType << 4) | 0x08 | (mode & 7));
    out[1] = static_cast<uint8_t>(mode << 5);
    out[2] = 0x00;
    std::copy(storage + 1, storage + storageBytes, out + 3);
    return storageBytes + 2;
}

}  // namespace

int32_t AMR_Encode_Init(void** handle, int32_t dtx)
{
    if (handle == nullptr)
        return Code(AMR_ENCODE_INIT_FAILED);
    *handle = nullptr;
    auto* encoder = new (std::nothrow) AmrEncoder;
    if (encoder == nullptr)
        return Code(AMR_ENCODE_INIT_FAILED);
    encoder->dtx = (dtx & 0xFFFF) != 0 ? 1 : 0;
    encoder->speech = Encoder_Interface_init(encoder->dtx);
    if (encoder->speech == nullptr) {
        delete encoder;
        return Code(AMR_ENCODE_INIT_FAILED);
    }
    *handle = encoder;
    return Code(AMR_ENCODE_OK);
}

int32_t AMR_Encode_Frame(void* handle, int16_t* speech, uint8_t* out, int32_t mode, int32_t format)
{
    auto* encoder = static_cast<AmrEncoder*>(handle);
    if (encoder == nullptr || encoder->speech == nullptr)
        return Code(AMR_ENCODE_NO_ENCODER);
    if (speech == nullptr)
        return Code(AMR_ENCODE_NO_INPUT);
    if (out == nullptr)
        return Code(AMR_ENCODE_NO_OUTPUT);
    if (mode < AMR_MODE_MR475 || mode > AMR_MODE_DTX)
        return Code(AMR_ENCODE_BAD_MODE);
    if (format < AMR_FORMAT_STORAGE || format > AMR_FORMAT_IF2)
        return Code(AMR_ENCODE_BAD_FORMAT);

    const bool homing = IsHomingFrame(speech);
    // The caller sees its samples masked to 13 bits; the library works on its own copy, which it
    // pre-processes in place.
    std::array<int16_t, kAmrFrameSamples> work;
    for (int i = 0; i < kAmrFrameSamples; ++i) {
        speech[i] = static_cast<int16_t>(speech[i] & 0xFFF8);
        work[i] = speech[i];
    }

    std::array<uint8_t, kAmrMaxFrameBytes> storage{};
    const int storageBytes =
        Encoder_Interface_Encode(encoder->speech, static_cast<Mode>(mode), work.data(), storage.data(), 0);
    const int frameType = (storage[0] >> 3) & 0x0F;
    int32_t result = Code(AMR_ENCODE_ENCODER_FAILED);
    if (storageBytes >= 1 && (frameType <= kFrameTypeSid || frameType == kFrameTypeNoData) &&
        storageBytes == 1 + (BitsOf(frameType) + 7) / 8) {
        switch (format) {
            case AMR_FORMAT_STORAGE:
                std::copy(storage.begin(), storage.begin() + storageBytes, out);
                result = storageBytes;
                break;
            case AMR_FORMAT_HEADER3:
                result = PackHeader3(storage.data(), storageBytes, frameType, mode, out);
                break;
            default:
                result = PackIf2(storage.data(), frameType, out);
                break;
        }
    }

    if (homing) {
        // A homing frame returns the encoder to its initial state once it has been coded.
        void* fresh = Encoder_Interface_init(encoder->dtx);
        if (fresh != nullptr) {
            Encoder_Interface_exit(encoder->speech);
            encoder->speech = fresh;
        }
    }
    return result;
}

int32_t AMR_Encode_Exit(void** handle)
{
    if (handle == nullptr || *handle == nullptr)
        return Code(AMR_ENCODE_OK);
    auto* encoder = static_cast<AmrEncoder*>(*handle);
    if (encoder->speech != nullptr)
        Encoder_Interface_exit(encoder->speech);
    delete encoder;
    *handle = nullptr;
    return Code(AMR_ENCODE_OK);
}
