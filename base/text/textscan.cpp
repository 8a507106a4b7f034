/*
 * Finds characters and pieces in terminated texts and copies parts of them into caller-owned
 * buffers. The copy functions get their bounds from the index finders, whose -1 stands for both a
 * missing match and a null text, and leave the bounded write to OV_CopyString and OV_CopyStringN.
 * Nothing is kept between calls.
 */
#include "base/text/textscan.h"

#include <cstring>

#include "base/ov_api/ov_string.h"

int FindCharIndex(const char* text, char c)
{
    if (text == nullptr)
        return -1;
    const char* p = std::strchr(text, c);
    // strchr also finds the terminator, so a search for '\0' is turned into "absent" here.
    return (p == nullptr || c == '\0') ? -1 : static_cast<int>(p - text);
}

int FindNthCharIndex(int n, const char* text, char c)
{
    if (text == nullptr || n <= 0)
        return -1;
    int seen = 0;
    for (int i = 0; text[i] != '\0'; ++i)
        if (text[i] == c && ++seen == n)
            return i;
    return -1;
}

int FindSubstringIndex(const char* text, const char* piece)
{
    if (text == nullptr || piece == nullptr)
        return -1;
    const char* p = std::strstr(text, piece);
    return p == nullptr ? -1 : static_cast<int>(p - text);
}

char* CopyRange(const char* text, int start, int end, char* dest, size_t size)
{
    if (dest == nullptr)
        return dest;
    const int len = text == nullptr ? 0 : static_cast<int>(std::strlen(text));
    if (start < 0)
        start = 0;
    // Clamping end to the length also handles a start beyond the text: end is then not above
    // start, and the result is empty.
    if (end > len)
        end = len;
    if (text == nullptr || end <= start) {
        OV_CopyString(dest, "", size);
        return dest;
    }
    OV_CopyStringN(dest, size, text + start, static_cast<size_t>(end - start));
    return dest;
}

int32_t ParseDecimal(const char* text)
{
    uint32_t value = 0;
    if (text == nullptr)
        return 0;
    // The sum is unsigned, so too many digits wrap instead of overflowing a signed value:
    // "4294967295" gives -1. A leading sign or blank stops the loop at once and gives 0.
    for (const char* p = text; *p >= '0' && *p <= '9'; ++p)
        value = value * 10u + static_cast<uint32_t>(*p - '0');
    return static_cast<int32_t>(value);
}

int CopyToken(const char* text, char separator, char* dest, size_t size)
{
    if (text == nullptr) {
        OV_CopyString(dest, "", size);
        return 0;
    }
    const int s = FindCharIndex(text, separator);
    const int c = FindSubstringIndex(text, "\r\n");
    int end = static_cast<int>(std::strlen(text));
    if (s >= 0 && s < end)
        end = s;
    if (c >= 0 && c < end)
        end = c;
    OV_CopyStringN(dest, size, text, static_cast<size_t>(end));
    return 0;
}

int CopyNthField(const char* text, char separator, int n, char* dest, size_t size)
{
    // The field starts one past separator n - 1. For n = 1 the finder returns -1, which makes the
    // start 0; too few separators give the same -1 and so the first field.
    const int p = FindNthCharIndex(n - 1, text, separator) + 1;
    return CopyToken(text == nullptr ? nullptr : text + p, separator, dest, size);
}

int CopyAfterChar(const char* text, char c, char* dest, size_t size)
{
    const int b = FindCharIndex(text, c);
    // The result is 0 with or without a match, so a caller that must tell them apart has to preset
    // dest.
    if (b >= 0)
        OV_CopyString(dest, text + b + 1, size);
    return 0;
}

int CopyBeforeChar(const char* text, char c, char* dest, size_t size)
{
    const int b = FindCharIndex(text, c);
    if (b >= 0)
        OV_CopyStringN(dest, size, text, static_cast<size_t>(b));
    return 0;
}

int CopyHead(const char* text, char* dest, size_t size)
{
    const int e = FindSubstringIndex(text, "\r\n\r\n");
    if (e <= 0)
        return -1;
    // The 4 keeps the CR LF CR LF itself in the copy: for "A: b" before it, e is 4 and 8
    // characters are copied.
    OV_CopyStringN(dest, size, text, static_cast<size_t>(e) + 4);
    return 0;
}

char* TrimWhitespace(char* text)
{
    if (text == nullptr)
        return text;
    auto isSpace = [](char ch) {
        return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\b' || ch == '\f';
    };
    size_t len = std::strlen(text);
    // The end is trimmed first, so len is final when the start is searched and a text of blanks
    // only leaves nothing to move.
    while (len > 0 && isSpace(text[len - 1]))
        text[--len] = '\0';
    size_t start = 0;
    while (start < len && isSpace(text[start]))
        ++start;
    // The ranges overlap, hence memmove; the extra 1 brings the terminator along.
    if (start > 0)
        std::memmove(text, text + start, len - start + 1);
    return text;
}
