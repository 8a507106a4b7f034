// A map picture as the map control takes it: one loader for the pictures it shows and for the
// downloads it keeps, so a picture that is kept is one the map can show.
#pragma once

#include <cstdint>
#include <string>

class QImage;

// The most pixels a map picture may have. The map keeps its picture at 4 bytes a pixel (and the
// overview a copy of it); 32 Mi pixels is 128 MiB, what the picture decoder itself allows for a
// picture at that depth. Held here too, the bound is the same whatever depth the file is stored in
// and whichever decoder reads it.
constexpr int64_t kMaxMapPicturePixels = int64_t{32} << 20;

// Loads the picture file at path into picture (RGB32). False, picture untouched, for a file that
// cannot be read, holds no picture the decoder reads whole, or has more pixels than the bound
// (refused from its header where the format tells its size before decoding).
bool LoadMapPicture(const std::string& path, QImage* picture);
// Whether the file at path loads as a map picture (as above), with its size when it does: the
// check a download is kept by.
bool IsMapPicture(const std::string& path, int* width = nullptr, int* height = nullptr);
