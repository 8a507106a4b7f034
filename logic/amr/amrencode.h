// The three AMR-NB encoder exports: 8 kHz speech, 160 samples a frame, three output packings.
#pragma once

#include <cstdint>

#define QEL_AMR_EXPORT extern "C" __attribute__((visibility("default")))

// Results of the exports. The error codes lie above 0x7FFFFFFF, so callers that read the result as a
// signed 32-bit value see them as negative and every byte count as positive.
enum AmrEncodeCode : uint32_t {
    AMR_ENCODE_OK = 0,
    AMR_ENCODE_BAD_MODE = 0xB1222001u,
    AMR_ENCODE_BAD_FORMAT = 0xB1222002u,
    AMR_ENCODE_NO_ENCODER = 0xB1222011u,
    AMR_ENCODE_NO_INPUT = 0xB1222012u,
    AMR_ENCODE_NO_OUTPUT = 0xB1222013u,
    AMR_ENCODE_INIT_FAILED = 0xB1222101u,
    AMR_ENCODE_ENCODER_FAILED = 0xB1222102u,
};

// Modes 0-7 are 4.75 ... 12.2 kbit/s; mode 8 sends a silence descriptor when one is due.
enum AmrEncodeMode : int32_t {
    AMR_MODE_MR475 = 0,
    AMR_MODE_MR515 = 1,
    AMR_MODE_MR59 = 2,
    AMR_MODE_MR67 = 3,
    AMR_MODE_MR74 = 4,
    AMR_MODE_MR795 = 5,
    AMR_MODE_MR102 = 6,
    AMR_MODE_MR122 = 7,
    AMR_MODE_DTX = 8,
};

// Packings: 0 the octet-aligned storage frame (one header byte), 1 three header bytes before the
// storage bits, 2 IF2 (frame type in the low nibble of the first byte, bits following).
enum AmrEncodeFormat : int32_t { AMR_FORMAT_STORAGE = 0, AMR_FORMAT_HEADER3 = 1, AMR_FORMAT_IF2 = 2 };

constexpr int kAmrFrameSamples = 160;
constexpr int kAmrMaxFrameBytes = 34;  // the largest packing: 12.2 kbit/s with three header bytes

// Creates an encoder into *handle (set to null first). Only the low 16 bits of dtx count.
QEL_AMR_EXPORT int32_t AMR_Encode_Init(void** handle, int32_t dtx);
// Encodes 160 samples into out (at least kAmrMaxFrameBytes); returns the bytes written or an
// error code. The samples are masked to their top 13 bits in place.
QEL_AMR_EXPORT int32_t AMR_Encode_Frame(void* encoder, int16_t* speech, uint8_t* out, int32_t mode, int32_t format);
// Frees the encoder in *handle and empties it; harmless on a null or empty variable.
QEL_AMR_EXPORT int32_t AMR_Encode_Exit(void** handle);
