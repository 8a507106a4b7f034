/*
 * Reads and writes single keys of a settings file through the profile functions, naming the file
 * on each call and keeping no values in memory. The text, number and colour readers go through
 * Text, and WriteInt goes through WriteText; only Int has its own profile call.
 */
#include "client/shell/settingsfile.h"

#include <cstdio>
#include <cstdlib>

#include "client/shell/uihelpers.h"
#include "platform/win/profile.h"

std::optional<std::string> CSettingsFile::Text(const char* section, const char* key, const char* defaultValue,
                                               unsigned int size) const
{
    std::string buffer(size, '\0');
    const uint32_t n = GetPrivateProfileString(section, key, defaultValue, buffer.data(), size, fileName_.c_str());
    if (n == 0)
        return std::nullopt;
    // Cuts the buffer to the characters read, dropping the unused zero bytes.
    buffer.resize(n);
    return buffer;
}

int CSettingsFile::Int(const char* section, const char* key, int defaultValue) const
{
    return GetPrivateProfileInt(section, key, defaultValue, fileName_.c_str());
}

void CSettingsFile::TextInt(const char* section, const char* key, int& target) const
{
    // The empty default lets a missing key leave target as it was; text that does not start with a
    // number gives 0.
    if (auto text = Text(section, key, ""))
        target = std::atoi(text->c_str());
}

void CSettingsFile::Colour(const char* section, const char* key, const char* defaultValue, COLORREF& target) const
{
    if (auto text = Text(section, key, defaultValue))
        target = ParseColorText(text->data());
}

bool CSettingsFile::WriteText(const char* section, const char* key, const std::string& value) const
{
    return WritePrivateProfileString(section, key, value.c_str(), fileName_.c_str());
}

bool CSettingsFile::WriteInt(const char* section, const char* key, int value) const
{
    // The longest 32-bit value, -2147483648, takes 11 characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%i", value);
    return WriteText(section, key, text);
}
