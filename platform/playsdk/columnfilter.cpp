#include "platform/playsdk/columnfilter.h"

#include <algorithm>
#include <cstddef>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QEL_COLUMNFILTER_SSSE3 1
#endif

namespace {
#if QEL_COLUMNFILTER_SSSE3
bool HasSsse3()
{
    static const bool has = __builtin_cpu_supports("ssse3") != 0;
    return has;
}
#endif
}  // namespace

ColumnFilter::ColumnFilter(int sourceWidth, int width) : sourceWidth_(sourceWidth), width_(width)
{
    if (sourceWidth <= 0 || width <= 0) {
        sourceWidth_ = width_ = 0;
        return;
    }
    left_.resize(static_cast<size_t>(width));
    right_.resize(static_cast<size_t>(width));
    // Positions in 16.16 fixed point: a reduction centres output i on source (i + 0.5) * step - 0.5,
    // an enlargement maps the ends onto the ends.
    int64_t position = 0, step = 0;
    if (width <= sourceWidth) {
        step = (static_cast<int64_t>(sourceWidth) << 16) / width;
        position = step / 2 - 32768;
    } else if (sourceWidth > 1 && width > 1) {
        step = (static_cast<int64_t>(sourceWidth - 1) << 16) / (width - 1);
    }
    for (int i = 0; i < width; ++i, position += step) {
        const int64_t at = position < 0 ? 0 : position;
        int64_t left = at >> 16;
        int64_t weight = ((at & 0xFFFF) + 512) >> 10;  // to the nearest 64th
        if (weight == 64) {
            ++left;
            weight = 0;
        }
        if (left >= sourceWidth - 1) {
            left = sourceWidth - 1;
            weight = 0;
        }
        left_[static_cast<size_t>(i)] = static_cast<int32_t>(left);
        right_[static_cast<size_t>(i)] = static_cast<uint8_t>(weight);
    }
    // Groups of eight outputs whose samples lie within sixteen bytes of the row: each group from
    // its first output's sample, or from the row's last sixteen near its end; a last group ends at
    // the last output (it repeats outputs of the one before). A group whose samples spread wider
    // (a reduction of more than about twice) gets base -1.
    if (width < 8 || sourceWidth < 16) {
        return;
    }
    groups_.resize(static_cast<size_t>((width + 7) / 8));
    for (size_t g = 0; g < groups_.size(); ++g) {
        Group& group = groups_[g];
        const size_t first = std::min(8 * g, static_cast<size_t>(width - 8));
        group.first = static_cast<int32_t>(first);
        group.base = std::min(left_[first], sourceWidth - 16);
        for (size_t j = 0; j < 8; ++j) {
            const size_t i = first + j;
            const int a = left_[i] - group.base;
            const int b = a + (right_[i] != 0 ? 1 : 0);
            if (b > 15) {
                group.base = -1;
                break;
            }
            group.pairs[2 * j] = static_cast<uint8_t>(a);
            group.pairs[2 * j + 1] = static_cast<uint8_t>(b);
            group.weights[2 * j] = static_cast<int8_t>(64 - right_[i]);
            group.weights[2 * j + 1] = static_cast<int8_t>(right_[i]);
        }
    }
}

void ColumnFilter::applyOneByOne(const uint8_t* source, uint8_t* out, int from, int to) const
{
    for (int i = from; i < to; ++i) {
        const int left = left_[static_cast<size_t>(i)];
        const int weight = right_[static_cast<size_t>(i)];
        const int a = source[left];
        const int b = weight != 0 ? source[left + 1] : a;
        out[i] = static_cast<uint8_t>((a * (64 - weight) + b * weight + 32) >> 6);
    }
}

#if QEL_COLUMNFILTER_SSSE3
namespace {
// The groups' outputs; a group without a base is left to the caller's one-by-one path (returns
// how many groups were done before the first such one, so the caller resumes there).
__attribute__((target("ssse3"))) size_t ApplyGroups(const uint8_t* source, uint8_t* out,
                                                    const ColumnFilter::Group* groups, size_t count)
{
    const __m128i round = _mm_set1_epi16(32);
    size_t g = 0;
    for (; g < count && groups[g].base >= 0; ++g) {
        const ColumnFilter::Group& group = groups[g];
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + group.base));
        const __m128i pairs = _mm_shuffle_epi8(bytes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(group.pairs)));
        const __m128i mixed =
            _mm_maddubs_epi16(pairs, _mm_loadu_si128(reinterpret_cast<const __m128i*>(group.weights)));
        const __m128i rounded = _mm_srli_epi16(_mm_add_epi16(mixed, round), 6);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + group.first), _mm_packus_epi16(rounded, rounded));
    }
    return g;
}
}  // namespace
#endif

void ColumnFilter::apply(const uint8_t* source, uint8_t* out) const
{
    int done = 0;
#if QEL_COLUMNFILTER_SSSE3
    if (HasSsse3()) {
        const Group* const groups = groups_.data();
        size_t g = 0;
        while (g < groups_.size()) {
            g += ApplyGroups(source, out, groups + g, groups_.size() - g);
            if (g < groups_.size()) {
                applyOneByOne(source, out, groups[g].first, groups[g].first + 8);
                ++g;
            }
        }
        done = groups_.empty() ? 0 : width_;
    }
#endif
    applyOneByOne(source, out, done, width_);
}

void ColumnFilter::apply(const uint8_t* source, int sourceStride, uint8_t* out, int stride, int height) const
{
    for (int y = 0; y < height; ++y) {
        apply(source + static_cast<std::ptrdiff_t>(y) * sourceStride, out + static_cast<std::ptrdiff_t>(y) * stride);
    }
}
