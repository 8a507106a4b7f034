/*
 * Vets a picture name byte by byte, then builds from it both a percent-encoded URL and an
 * unencoded local path.
 */
#include "mapctrl/picturepath.h"

#include <cstring>

bool IsSafePictureName(const char* name)
{
    // The substring test also refuses names such as "a..b.jpg".
    if (name == nullptr || name[0] == '\0' || std::strcmp(name, ".") == 0 || std::strstr(name, "..") != nullptr)
        return false;
    for (const char* p = name; *p != '\0'; ++p) {
        // Unsigned, so that UTF-8 bytes from 0x80 up don't turn negative where char is signed and
        // fail the control character test.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\')
            return false;
    }
    return true;
}

int MakePictureFetch(const char* imgRoot, const char* imgPath, const char* name, std::string* url,
                     std::string* localPath)
{
    if (!IsSafePictureName(name) || imgPath == nullptr || imgPath[0] == '\0')
        return -1;
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char* p = name; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~';
        if (plain) {
            encoded += static_cast<char>(c);
        } else {
            // One escape per byte, high half first: a space (0x20) gives "%20".
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        }
    }
    *url = std::string(imgRoot != nullptr ? imgRoot : "") + encoded;
    // Not empty, as checked above, so back() is valid.
    std::string folder(imgPath);
    if (folder.back() != '/')
        folder += '/';
    *localPath = folder + name;
    return 0;
}
