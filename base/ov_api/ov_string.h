// Bounded string functions. Every copy into a fixed-size text field goes through them; sizes
// count bytes including the terminator, and the destination is terminated whenever it exists and
// its size is at least 1. None of them fails.
#pragma once

#include <cstdarg>
#include <cstddef>

// Appends the source after the text in the destination; returns the characters appended.
int OV_AppendString(char* dest, const char* src, size_t size);
// Copies at most size-1 characters; returns the characters copied.
int OV_CopyString(char* dest, const char* src, size_t size);
// Copies at most min(srcLen, size-1) characters, stopping at a terminator in the source.
int OV_CopyStringN(char* dest, size_t size, const char* src, size_t srcLen);
// printf into size bytes; returns the length written (size-1 when cut), -1 for a size below 1.
int OV_FormatString(char* dest, int size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int OV_FormatStringV(char* dest, int size, const char* format, va_list args);

// Copies into a fixed array, deducing its size.
template <size_t N>
int OV_CopyString(char (&dest)[N], const char* src)
{
    return OV_CopyString(dest, src, N);
}
