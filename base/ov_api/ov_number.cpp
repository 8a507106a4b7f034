/*
 * One scanner turns blanks, sign, prefix and digits into a sign, a 64-bit magnitude and an
 * overflow mark, and the public parsers narrow that result to their own type. They check the range
 * on the magnitude before applying the sign, so a number too large saturates instead of wrapping.
 * The end pointer is stored before those checks, so a saturated number still reports where its
 * digits stopped.
 */
#include "base/ov_api/ov_number.h"

#include <cctype>
#include <cstdint>
#include <limits>

namespace {

struct Scan {
    bool negative = false;
    bool overflow = false;  // magnitude above the 64-bit range
    bool any = false;
    uint64_t magnitude = 0;
    const char* end = nullptr;
};

int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // Larger than the highest base, 36, so the terminator and punctuation end the digit loop
    // without a separate test.
    return 99;
}

// The common part of the strto* family: blanks, sign, prefix, digits.
Scan scan(const char* text, int base)
{
    Scan s;
    s.end = text;
    if (text == nullptr || base < 0 || base == 1 || base > 36)
        return s;
    const char* p = text;
    // The cast matters: isspace is undefined for a negative char value.
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    if (*p == '+' || *p == '-') {
        s.negative = *p == '-';
        ++p;
    }
    // The prefix counts only when a hex digit follows. Otherwise "0xg" reads as the digit 0 and
    // end is left at the "x".
    if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digitValue(p[2]) < 16) {
        p += 2;
        base = 16;
    } else if (base == 0) {
        base = p[0] == '0' ? 8 : 10;
    }
    const uint64_t max = std::numeric_limits<uint64_t>::max();
    for (; digitValue(*p) < base; ++p) {
        const unsigned d = static_cast<unsigned>(digitValue(*p));
        s.any = true;
        // Tests before multiplying, so the magnitude cannot wrap. In base 10, 1844674407370955161
        // may still take a 5 but not a 6. The loop goes on after an overflow so that end passes
        // the remaining digits.
        if (s.magnitude > (max - d) / static_cast<uint64_t>(base))
            s.overflow = true;
        else
            s.magnitude = s.magnitude * static_cast<uint64_t>(base) + d;
    }
    if (s.any)
        s.end = p;
    return s;
}

void setEnd(char** end, const Scan& s)
{
    if (end != nullptr)
        *end = const_cast<char*>(s.end);
}

}  // namespace

uint32_t OV_StrToUL(const char* text, char** end, int base)
{
    const Scan s = scan(text, base);
    setEnd(end, s);
    if (s.overflow || s.magnitude > 0xFFFFFFFFull)
        return 0xFFFFFFFFu;
    const uint32_t v = static_cast<uint32_t>(s.magnitude);
    return s.negative ? static_cast<uint32_t>(0u - v) : v;
}

int32_t OV_StrToL(const char* text, char** end, int base)
{
    const Scan s = scan(text, base);
    setEnd(end, s);
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    if (s.negative) {
        if (s.overflow || s.magnitude > static_cast<uint64_t>(kMax) + 1)
            return kMin;
        // Negated in 64 bits because 2147483648, allowed here, has no positive int32_t form.
        return static_cast<int32_t>(-static_cast<int64_t>(s.magnitude));
    }
    if (s.overflow || s.magnitude > static_cast<uint64_t>(kMax))
        return kMax;
    return static_cast<int32_t>(s.magnitude);
}

int32_t OV_Atoi(const char* text)
{
    return OV_StrToL(text, nullptr, 10);
}

uint64_t OV_StrToUI64(const char* text, char** end, int base)
{
    const Scan s = scan(text, base);
    setEnd(end, s);
    if (s.overflow)
        return std::numeric_limits<uint64_t>::max();
    return s.negative ? 0ull - s.magnitude : s.magnitude;
}

int64_t OV_StrToI64(const char* text, char** end, int base)
{
    const Scan s = scan(text, base);
    setEnd(end, s);
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    if (s.negative) {
        if (s.overflow || s.magnitude > static_cast<uint64_t>(kMax) + 1)
            return kMin;
        // Unsigned subtraction lets the magnitude 2^63 become the minimum without a signed
        // overflow.
        return static_cast<int64_t>(0ull - s.magnitude);
    }
    if (s.overflow || s.magnitude > static_cast<uint64_t>(kMax))
        return kMax;
    return static_cast<int64_t>(s.magnitude);
}
