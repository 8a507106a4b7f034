// Talk audio frames: the 8-byte head and its payload, built from one captured block and parsed back.
#pragma once

#include <cstddef>
#include <cstdint>

// Codec types of a talk; the types above 4 pass the captured block through without a head.
enum TalkCodecType : int32_t {
    TALK_CODEC_PCM = 0,
    TALK_CODEC_PCM_ALT = 1,
    TALK_CODEC_G711A = 2,
    TALK_CODEC_AMR = 3,
    TALK_CODEC_G711U = 4,
    TALK_CODEC_G726 = 5,
    TALK_CODEC_G722 = 101,
    TALK_CODEC_102 = 102,
};

// Codec codes in byte 4 of the head.
enum TalkFrameCode : uint8_t {
    TALK_FRAME_PCM8 = 7,
    TALK_FRAME_G711U = 10,
    TALK_FRAME_PCM = 12,
    TALK_FRAME_G711A = 14,
    TALK_FRAME_AMR = 20,
};

constexpr size_t kTalkFrameHeadSize = 8;
constexpr size_t kTalkSendBufferSize = 65536;
constexpr size_t kTalkMaxPayload = kTalkSendBufferSize - kTalkFrameHeadSize;
constexpr int kTalkAmrMode = 6;    // 10.2 kbit/s
constexpr int kTalkAmrFormat = 0;  // storage frames

// How the capture is encoded: the codec type, the capture's sample width, and the process-wide AMR
// encoder (may be null; AMR blocks are then dropped).
struct TalkEncodeSettings {
    int32_t codecType = TALK_CODEC_PCM;
    int32_t bitsPerSample = 8;
    void* amrEncoder = nullptr;
};

// The block length asked of the microphone capture for a codec type.
int TalkCaptureLength(int32_t codecType);

// Writes the head: 00 00 01 F0, the codec code, 02, the payload length (little endian).
void WriteTalkFrameHead(uint8_t* head, TalkFrameCode code, uint16_t payloadLength);

// Builds in send (kTalkSendBufferSize bytes) what one captured block is sent as, and returns its byte
// count; 0 means the block is dropped. 8-bit PCM is shifted to unsigned in the block itself.
size_t BuildTalkFrame(const TalkEncodeSettings& settings, uint8_t* block, size_t length, uint8_t* send);

// A received talk frame: its codec code and its payload inside the received bytes.
struct TalkFrameView {
    TalkFrameCode code = TALK_FRAME_PCM8;
    const uint8_t* payload = nullptr;
    size_t length = 0;
};

// Reads one frame from the start of data. False for a short or foreign head, an unknown codec code, or
// a payload length beyond the bytes given. consumed (optional) receives head + payload length.
bool ParseTalkFrame(const uint8_t* data, size_t size, TalkFrameView* frame, size_t* consumed = nullptr);

// Decodes a PCM or G.711 payload to 16-bit samples (out holds maxSamples); returns the sample count,
// or -1 for AMR or an odd 16-bit PCM payload. 8-bit PCM is unsigned with 0x80 as zero.
int DecodeTalkPayload(const TalkFrameView& frame, int16_t* out, size_t maxSamples);
