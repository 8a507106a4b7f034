// One settings file read and written key by key through the profile functions, as the client's
// settings are: texts up to a size (256 unless stated), integers, colours of "r,g,b" text.
#pragma once

#include <optional>
#include <string>

#include "platform/ui/wintypes.h"

class CSettingsFile {
public:
    explicit CSettingsFile(std::string fileName) : fileName_(std::move(fileName)) {}

    // The text of a key, or none when the read gave no text (missing without a default, or empty).
    std::optional<std::string> Text(const char* section, const char* key, const char* defaultValue,
                                    unsigned int size = 256) const;
    int Int(const char* section, const char* key, int defaultValue) const;
    // A "text as int" key: target is set only when the read gave text.
    void TextInt(const char* section, const char* key, int& target) const;
    // A colour key: target is set only when the read gave text.
    void Colour(const char* section, const char* key, const char* defaultValue, COLORREF& target) const;
    bool WriteText(const char* section, const char* key, const std::string& value) const;
    // Writes the value as decimal text.
    bool WriteInt(const char* section, const char* key, int value) const;
    const std::string& Name() const { return fileName_; }

private:
    std::string fileName_;
};
