#include "platform/playsdk/columnfilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/test/guarded_bytes.h"

namespace {

struct Widths {
    int source, width;
};
// Reductions a little and almost twice (grid cells after halving), exactly twice, more than twice
// (mixed one by one), enlargements, the same width, and rows too short to mix eight at a time.
const Widths kWidths[] = {{704, 478}, {352, 238},  {176, 119}, {352, 358}, {176, 179}, {704, 352}, {705, 353},
                          {704, 200}, {704, 1438}, {352, 719}, {704, 704}, {64, 63},   {17, 9},    {16, 8},
                          {15, 7},    {9, 40},     {5, 3},     {2, 1},     {1, 5},     {3, 3},     {40, 2}};

std::string Name(const Widths& w)
{
    return std::to_string(w.source) + " -> " + std::to_string(w.width);
}

// Where output i lies in the source: a reduction centres each output on the part it covers, an
// enlargement maps the first and last outputs onto the first and last samples.
double Position(const Widths& w, int i)
{
    double at = 0;
    if (w.width <= w.source) {
        at = (i + 0.5) * w.source / w.width - 0.5;
    } else if (w.source > 1 && w.width > 1) {
        at = static_cast<double>(i) * (w.source - 1) / (w.width - 1);
    }
    return std::clamp(at, 0.0, static_cast<double>(w.source - 1));
}

// A row that ends where readable memory ends.
std::vector<uint8_t> Filter(const Widths& w, const std::vector<uint8_t>& row)
{
    const GuardedBytes guarded(row);
    std::vector<uint8_t> out(static_cast<size_t>(w.width) + 1, 0xA5);
    ColumnFilter(w.source, w.width).apply(guarded.data(), out.data());
    EXPECT_EQ(out.back(), 0xA5) << "written past the row";
    out.pop_back();
    return out;
}

TEST(ColumnFilter, KeepsFlatRowsExact)
{
    for (const Widths& w : kWidths) {
        SCOPED_TRACE(Name(w));
        for (const int level : {0, 16, 128, 235, 255}) {
            const std::vector<uint8_t> out = Filter(w, std::vector<uint8_t>(static_cast<size_t>(w.source), level));
            ASSERT_EQ(out, std::vector<uint8_t>(static_cast<size_t>(w.width), level));
        }
    }
}

// Each output is the mix of the two samples around its position: on a smooth row of random
// slopes, within one level of that mix computed exactly, at every output, so every output lies
// where it belongs and none is skipped or written twice with another's value.
TEST(ColumnFilter, MixesTheTwoSamplesAroundEachOutputsPosition)
{
    std::srand(7);
    for (const Widths& w : kWidths) {
        SCOPED_TRACE(Name(w));
        std::vector<uint8_t> row(static_cast<size_t>(w.source));
        int level = 128;
        for (uint8_t& sample : row) {
            level = std::clamp(level + std::rand() % 33 - 16, 0, 255);
            sample = static_cast<uint8_t>(level);
        }
        const std::vector<uint8_t> out = Filter(w, row);
        for (int i = 0; i < w.width; ++i) {
            const double at = Position(w, i);
            const int left = static_cast<int>(at);
            const int right = std::min(left + 1, w.source - 1);
            const double exact = row[left] + (at - left) * (row[right] - row[left]);
            ASSERT_LE(std::abs(out[static_cast<size_t>(i)] - exact), 1.0) << "output " << i;
        }
    }
}

TEST(ColumnFilter, FiltersEveryRowOfAPlane)
{
    const Widths w{352, 238};
    const int height = 5, sourceStride = 360, stride = 240;
    std::vector<uint8_t> plane(static_cast<size_t>(sourceStride) * height);
    for (int y = 0; y < height; ++y) {
        std::fill_n(plane.begin() + static_cast<std::ptrdiff_t>(y) * sourceStride, w.source, 40 * y + 10);
    }
    std::vector<uint8_t> out(static_cast<size_t>(stride) * height, 0);
    ColumnFilter(w.source, w.width).apply(plane.data(), sourceStride, out.data(), stride, height);
    for (int y = 0; y < height; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(std::count(out.begin() + static_cast<std::ptrdiff_t>(y) * stride,
                             out.begin() + static_cast<std::ptrdiff_t>(y) * stride + w.width, 40 * y + 10),
                  w.width);
        EXPECT_EQ(out[static_cast<size_t>(y) * stride + w.width], 0);  // the row's padding untouched
    }
}

}  // namespace
