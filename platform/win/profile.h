// Profile (INI) files with the semantics the client's settings, skin and language files rely on:
// section and key names are compared without regard to ASCII case, the first matching section
// and the first matching key in it win, names and values are trimmed, one pair of matching quotes
// around a value is stripped, a value is cut to the buffer size - 1 (at a character boundary) and
// an integer value is read from its leading digits. Files are UTF-8; a file starting with a UTF-16
// byte-order mark is read as UTF-16. A write keeps every other line in place and in order and
// replaces the file atomically (written beside it, then renamed), in the file's own encoding.
//
// File names go through ResolvePath: "\" becomes "/" and an existing file is found whatever the
// case of its name. Every function may be called from any thread; writes are serialised in the
// process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Copies the value of key in section into out (at most size - 1 bytes and a terminator) and
// returns the number of bytes copied. A missing key gives the default (its trailing blanks
// removed; null is empty). A null key lists the section's key names, a null section lists the
// section names, each with a terminator and the list with one more; a list that does not fit is
// cut and returns size - 2.
uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* out,
                                 uint32_t size, const char* fileName);

// The value's leading decimal number (after blanks, with an optional sign); 0 when the value does
// not start with one, the default when the key is missing or its value empty.
int GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* fileName);

// Sets key in section to value; a null value deletes the key, a null key deletes the section.
// The file is created when it does not exist (its folder must). False when the file could not be
// written or section is null.
bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName);

namespace qel::profile {

// The whole-string form of GetPrivateProfileString, without a size limit.
std::string ReadString(const std::string& fileName, const std::string& section, const std::string& key,
                       const std::string& defaultValue = {});
// Section names in file order (each once, first spelling).
std::vector<std::string> SectionNames(const std::string& fileName);

}  // namespace qel::profile
