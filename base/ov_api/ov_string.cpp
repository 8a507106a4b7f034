/*
 * Bounded string helpers where size counts the whole buffer, terminator included. They cut text
 * that does not fit and return the number of characters written, not the length that was wanted.
 */
#include "base/ov_api/ov_string.h"

#include <cstdio>
#include <cstring>

int OV_AppendString(char* dest, const char* src, size_t size)
{
    if (dest == nullptr || src == nullptr || size == 0)
        return 0;
    size_t used = 0;
    while (used < size - 1 && dest[used] != '\0')
        ++used;
    // No terminator lies within the buffer, so there is no end to append to. The text is closed at
    // the last byte.
    if (dest[used] != '\0') {
        dest[size - 1] = '\0';
        return 0;
    }
    int appended = 0;
    while (used < size - 1 && *src != '\0') {
        dest[used++] = *src++;
        ++appended;
    }
    dest[used] = '\0';
    return appended;
}

int OV_CopyString(char* dest, const char* src, size_t size)
{
    if (dest == nullptr)
        return 0;
    if (src == nullptr || size <= 1) {
        if (size >= 1)
            dest[0] = '\0';
        return 0;
    }
    const size_t n = strnlen(src, size - 1);
    // memmove allows source and destination to overlap.
    std::memmove(dest, src, n);
    dest[n] = '\0';
    return static_cast<int>(n);
}

int OV_CopyStringN(char* dest, size_t size, const char* src, size_t srcLen)
{
    // Limits the copy to srcLen characters: 3 with a size of 10 becomes a size of 4.
    if (srcLen < size)
        size = srcLen + 1;
    return OV_CopyString(dest, src, size);
}

int OV_FormatStringV(char* dest, int size, const char* format, va_list args)
{
    if (size < 1 || dest == nullptr)
        return -1;
    const int n = vsnprintf(dest, static_cast<size_t>(size), format, args);
    if (n >= 0 && n <= size - 1)
        return n;
    dest[size - 1] = '\0';
    return size - 1;
}

int OV_FormatString(char* dest, int size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = OV_FormatStringV(dest, size, format, args);
    va_end(args);
    return n;
}
