// Scanning helpers for the text protocols: find characters and pieces in 8-bit texts and copy
// pieces into fixed-size buffers. Indexes count bytes from 0; every copy is bounded by the
// destination size and terminated.
#pragma once

#include <cstddef>
#include <cstdint>

// Index of the first occurrence, -1 when absent.
int FindCharIndex(const char* text, char c);
// Index of the n-th occurrence (n from 1), -1 when there are fewer (and for n <= 0).
int FindNthCharIndex(int n, const char* text, char c);
// Index where piece first occurs, -1 when absent.
int FindSubstringIndex(const char* text, const char* piece);
// Copies the characters from start up to before end; returns dest.
char* CopyRange(const char* text, int start, int end, char* dest, size_t size);
// Decimal digits to a 32-bit value; stops at the first character that is not a digit.
int32_t ParseDecimal(const char* text);
// Copies the text up to the separator or the end of the line (CR LF), whichever comes first;
// a text with neither is copied whole. Returns 0.
int CopyToken(const char* text, char separator, char* dest, size_t size);
// Copies field n (from 1) of a text split by separator, ending like CopyToken. Returns 0.
int CopyNthField(const char* text, char separator, int n, char* dest, size_t size);
// Copies what follows the first c; leaves dest untouched when c is absent. Returns 0.
int CopyAfterChar(const char* text, char c, char* dest, size_t size);
// Copies what precedes the first c; leaves dest untouched when c is absent. Returns 0.
int CopyBeforeChar(const char* text, char c, char* dest, size_t size);
// Copies the text up to and including the first empty line ("\r\n\r\n"); -1 (dest untouched)
// when there is none or it starts the text.
int CopyHead(const char* text, char* dest, size_t size);
// Removes blanks, tabs, CR, LF, backspace and form feed from both ends, in place.
char* TrimWhitespace(char* text);
