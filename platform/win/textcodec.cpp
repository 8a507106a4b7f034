/*
 * Converts between UTF-16 bytes and UTF-8 through code points, and finds cut positions in UTF-8
 * text. Both directions replace broken input they detect with U+FFFD and go on, so neither reports
 * an error. The cutting functions rely on continuation bytes having the form 10xxxxxx.
 */
#include "platform/win/textcodec.h"

#include <cstdint>

namespace qel {

namespace {

// The lead byte carries the top bits and each following byte six more: U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Writes the bytes by shifting, so the result does not depend on the machine's own byte order:
// 0x20AC gives AC 20 in little-endian form, else 20 AC.
void AppendUnit(std::string& out, uint16_t unit, bool littleEndian)
{
    char lo = static_cast<char>(unit & 0xFF);
    char hi = static_cast<char>(unit >> 8);
    out += littleEndian ? lo : hi;
    out += littleEndian ? hi : lo;
}

}  // namespace

std::string Utf16ToUtf8(std::string_view bytes, bool littleEndian)
{
    std::string out;
    out.reserve(bytes.size());
    auto unitAt = [&](size_t i) {
        uint8_t a = static_cast<uint8_t>(bytes[i]);
        uint8_t b = static_cast<uint8_t>(bytes[i + 1]);
        return static_cast<uint16_t>(littleEndian ? (a | b << 8) : (b | a << 8));
    };
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        uint32_t u = unitAt(i);
        // A high surrogate needs a whole second unit behind it, hence i + 3. D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. If the second unit is no low surrogate, only
        // the first is replaced and the second is read again by itself.
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
            uint32_t low = unitAt(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        AppendUtf8(out, (u >= 0xD800 && u < 0xE000) ? 0xFFFD : u);
    }
    return out;
}

std::string Utf8ToUtf16(std::string_view text, bool littleEndian)
{
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        uint8_t c = static_cast<uint8_t>(text[i]);
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            len = 0;
        }
        // Only one byte is skipped after a bad lead or a cut-off sequence, so decoding picks up at
        // the next byte. A text ending in E2 82 gives two U+FFFD.
        if (len == 0 || i + len > text.size()) {
            cp = 0xFFFD;
            len = 1;
        } else {
            for (size_t k = 1; k < len; ++k)
                cp = (cp << 6) | (static_cast<uint8_t>(text[i + k]) & 0x3F);
        }
        i += len;
        // Beyond 16 bits a pair is needed: 0x1F600 leaves 0xF600, which splits into D83D and DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            AppendUnit(out, static_cast<uint16_t>(0xD800 + (cp >> 10)), littleEndian);
            AppendUnit(out, static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)), littleEndian);
        } else {
            AppendUnit(out, static_cast<uint16_t>(cp), littleEndian);
        }
    }
    return out;
}

size_t Utf8CutLength(std::string_view text, size_t max)
{
    if (text.size() <= max)
        return text.size();
    // text[n] is the first byte left out, and it exists because the text is longer than max. For
    // 61 C3 A9 and max 2 it is A9, a continuation, so the cut moves back to 1.
    size_t n = max;
    while (n > 0 && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

std::string Utf8Prefix(std::string_view text, size_t count)
{
    size_t i = 0;
    while (i < text.size() && count > 0) {
        ++i;
        // Takes the rest of the character along, so i always rests on a boundary or the end.
        while (i < text.size() && (static_cast<uint8_t>(text[i]) & 0xC0) == 0x80)
            ++i;
        --count;
    }
    return std::string(text.substr(0, i));
}

}  // namespace qel
