// A bilinear filter along the rows of an 8-bit plane: each row of source width resampled to the
// destination width, each output the mix of the two source samples around its position, weighed
// in 64ths (a flat row stays exact). Positions as libyuv's bilinear scaling places them, so the
// filter pairs with libyuv's filter between rows: a reduction centres each output on the part of
// the row it covers, an enlargement puts the first and last outputs on the first and last samples.
// The mixes are computed eight at a time with byte shuffles where the processor has them (SSSE3);
// outputs whose samples lie near the row's end are computed one by one, so no byte past a row is
// read.
//
// Threads: a filter is built once for its widths and then only read; any thread may apply it.
#pragma once

#include <cstdint>
#include <vector>

class ColumnFilter {
public:
    ColumnFilter() = default;
    ColumnFilter(int sourceWidth, int width);

    int sourceWidth() const { return sourceWidth_; }
    int width() const { return width_; }

    // One row: width() outputs from sourceWidth() samples.
    void apply(const uint8_t* source, uint8_t* out) const;
    // height rows of a plane.
    void apply(const uint8_t* source, int sourceStride, uint8_t* out, int stride, int height) const;

    // Eight outputs from first on, from the sixteen bytes at base (-1: none, they are mixed one by
    // one): the byte pairs to mix, and their weights.
    struct Group {
        int32_t first = 0;
        int32_t base = 0;
        uint8_t pairs[16] = {};
        int8_t weights[16] = {};
    };

private:
    void applyOneByOne(const uint8_t* source, uint8_t* out, int from, int to) const;

    int sourceWidth_ = 0, width_ = 0;
    std::vector<int32_t> left_;   // per output: the source sample on its left
    std::vector<uint8_t> right_;  // per output: the weight of the sample after it, 0..63
    std::vector<Group> groups_;   // every output, eight at a time (none for fewer than 8 or 16)
};
