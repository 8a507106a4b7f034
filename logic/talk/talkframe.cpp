/*
 * Turns one captured audio block into the bytes a talk sends, and reads such bytes back.
 * BuildTalkFrame chooses by codec type: PCM, G.711 and AMR payloads go behind an 8-byte head,
 * while other types are copied as they are. On the way back ParseTalkFrame checks the head and
 * fills a view, which DecodeTalkPayload expands to 16-bit samples. The view points into the
 * received bytes, so they must stay alive and unchanged until decoding is done. Nothing is kept
 * here between calls; the AMR encoder comes in through the settings.
 */
#include "logic/talk/talkframe.h"

#include <algorithm>
#include <cstring>

#include "logic/amr/amrencode.h"
#include "logic/talk/g711.h"

namespace {

constexpr uint8_t kHeadMagic[4] = {0x00, 0x00, 0x01, 0xF0};
constexpr uint8_t kHeadByte5 = 0x02;

size_t EncodeG711(bool aLaw, const uint8_t* block, size_t length, uint8_t* send)
{
    // The cap of 65528 keeps the frame inside the send buffer and the count inside the head's
    // 16-bit length. A 1280-byte block gives 640 codes and a 648-byte frame.
    const size_t count = std::min(length / 2, kTalkMaxPayload);
    uint8_t* payload = send + kTalkFrameHeadSize;
    for (size_t i = 0; i < count; ++i) {
        int16_t sample;
        // Copying the two bytes avoids any alignment demand on block; the sample is read in the
        // host's byte order.
        std::memcpy(&sample, block + 2 * i, sizeof sample);
        payload[i] = aLaw ? g711::EncodeALaw(sample) : g711::EncodeMuLaw(sample);
    }
    WriteTalkFrameHead(send, aLaw ? TALK_FRAME_G711A : TALK_FRAME_G711U, static_cast<uint16_t>(count));
    return count + kTalkFrameHeadSize;
}

// Encodes only the first kAmrFrameSamples samples; what follows them in the block is ignored, so a
// longer block has to be handed in piece by piece. The encoder is not tested for null here:
// dropping the block then rests on the encode call returning less than 1.
size_t EncodeAmr(void* encoder, const uint8_t* block, size_t length, uint8_t* send)
{
    int16_t samples[kAmrFrameSamples];
    if (length < sizeof samples)
        return 0;
    std::memcpy(samples, block, sizeof samples);
    // The encoder writes straight behind the space left for the head, which can be filled in only
    // once the payload's size is known.
    const int32_t n = AMR_Encode_Frame(encoder, samples, send + kTalkFrameHeadSize, kTalkAmrMode, kTalkAmrFormat);
    if (n < 1)
        return 0;
    WriteTalkFrameHead(send, TALK_FRAME_AMR, static_cast<uint16_t>(n));
    return static_cast<size_t>(n) + kTalkFrameHeadSize;
}

// Lets ParseTalkFrame cast the received byte to TalkFrameCode knowing that it is one of the listed
// values.
bool IsKnownCode(uint8_t code)
{
    switch (code) {
        case TALK_FRAME_PCM8:
        case TALK_FRAME_G711U:
        case TALK_FRAME_PCM:
        case TALK_FRAME_G711A:
        case TALK_FRAME_AMR:
            return true;
        default:
            return false;
    }
}

}  // namespace

int TalkCaptureLength(int32_t codecType)
{
    switch (codecType) {
        case TALK_CODEC_G711A:
        case TALK_CODEC_AMR:
        case TALK_CODEC_G722:
            // In bytes: 640 samples of 16 bits, or four AMR frames of 160 samples.
            return 1280;
        case TALK_CODEC_G711U:
        case TALK_CODEC_G726:
        case TALK_CODEC_102:
            return 320;
        default:
            return 1024;
    }
}

void WriteTalkFrameHead(uint8_t* head, TalkFrameCode code, uint16_t payloadLength)
{
    std::memcpy(head, kHeadMagic, sizeof kHeadMagic);
    head[4] = code;
    head[5] = kHeadByte5;
    head[6] = static_cast<uint8_t>(payloadLength & 0xFF);
    head[7] = static_cast<uint8_t>(payloadLength >> 8);
}

size_t BuildTalkFrame(const TalkEncodeSettings& settings, uint8_t* block, size_t length, uint8_t* send)
{
    if (block == nullptr || send == nullptr)
        return 0;
    switch (settings.codecType) {
        case TALK_CODEC_PCM:
        case TALK_CODEC_PCM_ALT: {
            // The payload length travels in 16 bits and must fit the send buffer.
            if (length > kTalkMaxPayload || length > 0xFFFF)
                return 0;
            const bool eightBit = settings.bitsPerSample == 8;
            // Adding 0x80 modulo 256 maps signed to unsigned, so 0xFF (-1) becomes 0x7F. It
            // changes the caller's block, and building from the same block twice would undo the
            // shift.
            if (eightBit)
                for (size_t i = 0; i < length; ++i)
                    block[i] = static_cast<uint8_t>(block[i] + 0x80);
            WriteTalkFrameHead(send, eightBit ? TALK_FRAME_PCM8 : TALK_FRAME_PCM, static_cast<uint16_t>(length));
            std::memcpy(send + kTalkFrameHeadSize, block, length);
            return length + kTalkFrameHeadSize;
        }
        case TALK_CODEC_G711A:
            return EncodeG711(true, block, length, send);
        case TALK_CODEC_AMR:
            return EncodeAmr(settings.amrEncoder, block, length, send);
        case TALK_CODEC_G711U:
            return EncodeG711(false, block, length, send);
        default:
            // With no head to make room for, the block may fill the whole send buffer.
            if (length > kTalkSendBufferSize)
                return 0;
            std::memcpy(send, block, length);
            return length;
    }
}

bool ParseTalkFrame(const uint8_t* data, size_t size, TalkFrameView* frame, size_t* consumed)
{
    if (data == nullptr || frame == nullptr || size < kTalkFrameHeadSize)
        return false;
    if (std::memcmp(data, kHeadMagic, sizeof kHeadMagic) != 0 || data[5] != kHeadByte5 || !IsKnownCode(data[4]))
        return false;
    const size_t length = static_cast<size_t>(data[6]) | static_cast<size_t>(data[7]) << 8;
    // The size check above keeps this subtraction from wrapping. Bytes after the payload are
    // allowed, and consumed tells where they start.
    if (length > size - kTalkFrameHeadSize)
        return false;
    frame->code = static_cast<TalkFrameCode>(data[4]);
    frame->payload = data + kTalkFrameHeadSize;
    frame->length = length;
    if (consumed != nullptr)
        *consumed = kTalkFrameHeadSize + length;
    return true;
}

int DecodeTalkPayload(const TalkFrameView& frame, int16_t* out, size_t maxSamples)
{
    if (out == nullptr || frame.payload == nullptr)
        return -1;
    switch (frame.code) {
        case TALK_FRAME_G711A:
        case TALK_FRAME_G711U: {
            // A payload longer than out is cut to maxSamples, and the return value is the only
            // sign of it.
            const size_t n = std::min(frame.length, maxSamples);
            if (frame.code == TALK_FRAME_G711A)
                g711::DecodeALaw(frame.payload, n, out);
            else
                g711::DecodeMuLaw(frame.payload, n, out);
            return static_cast<int>(n);
        }
        case TALK_FRAME_PCM8: {
            const size_t n = std::min(frame.length, maxSamples);
            // 0x80 becomes 0, 0xFF becomes 127 << 8 = 32512 and 0x00 becomes -32768.
            for (size_t i = 0; i < n; ++i)
                out[i] = static_cast<int16_t>((frame.payload[i] - 0x80) << 8);
            return static_cast<int>(n);
        }
        case TALK_FRAME_PCM: {
            if (frame.length % 2 != 0)
                return -1;
            const size_t n = std::min(frame.length / 2, maxSamples);
            std::memcpy(out, frame.payload, n * 2);
            return static_cast<int>(n);
        }
        default:
            return -1;
    }
}
