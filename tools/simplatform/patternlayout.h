// The simulated cameras' test pattern, drawn in 16x16 blocks so that every part of it moves as whole
// blocks from one picture to the next (see h264copy.h): a gradient that moves 4 pixels left a picture
// over eight colour bands, a white square that bounces a block a picture, the camera's name in a black
// box at the top left, the clock (the picture's second) in a black box above a time strip at the
// bottom.
//
// The time strip carries the picture's own time for machines: 42 cells, each a square of k x k blocks
// (k = 1, or the picture's width / 704 when larger), filled left to right and row after row from the
// strip's top block row, as many a row as (width / 16) / k; the strip's rows end at the last whole
// block row (height / 16). Cell 0 is white, cell 1 black (the marks to tell the two apart); cells 2-33
// are the time in milliseconds since 1970 modulo 2^32, most significant bit first (white for 1); cells
// 34-41 are a CRC-8 (polynomial 0x07, from zero) of those four bytes, most significant first. White is
// luma 235, black 16, both without colour.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/simplatform/h264copy.h"

constexpr int32_t kStripCells = 42;

// Where the parts are, in 16x16 blocks.
struct PatternLayout {
    int32_t width = 0;  // the picture, in pixels
    int32_t height = 0;
    int32_t cols = 0;  // blocks across and down, the last ones partly outside the picture
    int32_t rows = 0;
    int32_t scale = 1;  // of the 5x7 font
    int32_t nameCols = 0;
    int32_t nameRows = 0;
    int32_t clockTop = 0;
    int32_t clockCols = 0;
    int32_t clockRows = 0;
    int32_t stripTop = -1;  // -1: no strip (a picture too small for it)
    int32_t cell = 1;       // blocks a cell's side
    int32_t cellsPerRow = 0;
    int32_t stripRows = 0;  // block rows
    int32_t square = 0;     // side in blocks; 0: none
    int32_t travelTop = 0;  // the block rows the square moves in
    int32_t travelRows = 0;
};

PatternLayout LayoutPattern(int32_t width, int32_t height, const std::string& name);

// The square's top left block in the picture of motion index `index`.
void PatternSquareAt(const PatternLayout& layout, int64_t index, int32_t* col, int32_t* row);

// One I420 picture (width x height, planes packed) of the pattern: motion index `index`, the clock
// showing `clockSeconds`, the strip `stripMs`.
std::vector<uint8_t> DrawPattern(const PatternLayout& layout, const std::string& name, int64_t index,
                                 int64_t clockSeconds, int64_t stripMs);

// The moves that make the picture of motion index `to` with strip `stripMs` from the picture of `from`
// (one a block, raster order); false when the layout has no strip or a block finds nothing to copy.
bool PatternMoves(const PatternLayout& layout, int64_t from, int64_t to, int64_t stripMs,
                  std::vector<BlockMove>* moves);

// The strip's time read from a picture of width x height shown at shownWidth x shownHeight (scaled to
// it); luma(x, y) gives a shown pixel's luma. False when the marks are not told apart or the CRC does
// not hold.
bool ReadPatternStrip(int32_t width, int32_t height, int32_t shownWidth, int32_t shownHeight,
                      const std::function<int32_t(int32_t x, int32_t y)>& luma, uint32_t* timeMs);

// The low 32 bits of a time in milliseconds, as the strip carries it, and the age of a strip's time
// at nowMs (negative when the strip is ahead).
inline uint32_t StripTime(int64_t ms)
{
    return static_cast<uint32_t>(static_cast<uint64_t>(ms) & 0xFFFFFFFFu);
}
inline int64_t StripAge(uint32_t strip, int64_t nowMs)
{
    return static_cast<int32_t>(StripTime(nowMs) - strip);
}

// Text in white on a black band (grey in the chroma planes) of an I420 picture.
void DrawPatternText(uint8_t* picture, int32_t width, int32_t height, int32_t x0, int32_t y0, int32_t scale,
                     const std::string& text);
