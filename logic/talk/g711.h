// G.711 A-law and mu-law for talk audio: table-driven encoders (one lookup per sample) and decoders.
#pragma once

#include <cstddef>
#include <cstdint>

namespace g711 {

// A sample is coded as sign and magnitude: a negative sample takes the code of its magnitude with
// bit 7 cleared, and -32768 counts as -32767.
uint8_t EncodeALaw(int16_t sample);
uint8_t EncodeMuLaw(int16_t sample);

int16_t DecodeALaw(uint8_t code);
int16_t DecodeMuLaw(uint8_t code);

// Encodes count samples into count bytes.
void EncodeALaw(const int16_t* samples, size_t count, uint8_t* out);
void EncodeMuLaw(const int16_t* samples, size_t count, uint8_t* out);
// Decodes count codes into count samples.
void DecodeALaw(const uint8_t* codes, size_t count, int16_t* out);
void DecodeMuLaw(const uint8_t* codes, size_t count, int16_t* out);

}  // namespace g711
