// UTF-8 / UTF-16 conversion for files that come with a UTF-16 byte-order mark, and cutting UTF-8
// text into a fixed field at a character boundary.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qel {

// UTF-16 bytes (no mark) to UTF-8; an odd last byte is dropped, a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool littleEndian);
// UTF-8 text to UTF-16 bytes (no mark).
std::string Utf8ToUtf16(std::string_view text, bool littleEndian);
// The longest prefix of text of at most max bytes that does not split a character.
size_t Utf8CutLength(std::string_view text, size_t max);
// The first count characters (code points) of text.
std::string Utf8Prefix(std::string_view text, size_t count);

}  // namespace qel
