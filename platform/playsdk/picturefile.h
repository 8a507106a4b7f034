// Snapshot files of a planar 4:2:0 picture: JPEG through libavcodec, BMP written by hand; and PNG
// files of drawn RGB pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The picture is width x height luma bytes and two quarter-size chroma planes, U first unless
// vuOrder. Both return false when the picture is short or the file cannot be written. Every file
// written here takes its name only once it is whole (a failed write leaves none).
bool WriteJpegFile(const unsigned char* picture, size_t size, int width, int height, bool vuOrder, int quality,
                   const std::string& path);
bool WriteBmpFile(const unsigned char* picture, size_t size, int width, int height, bool vuOrder,
                  const std::string& path);
// The same file images in memory.
bool EncodeJpeg(const unsigned char* picture, size_t size, int width, int height, bool vuOrder, int quality,
                std::vector<uint8_t>* out);
bool EncodeBmp(const unsigned char* picture, size_t size, int width, int height, bool vuOrder,
               std::vector<uint8_t>* out);
// A picture of 0xAARRGGBB pixels (stride pixels a row, alpha ignored) as a PNG file, for looking at
// what was drawn; false when the picture is empty or the file cannot be written.
bool WritePngFile(const uint32_t* pixels, int width, int height, int stride, const std::string& path);
