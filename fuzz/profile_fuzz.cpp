// Profile files (settings, skins, language sets) are read as they lie on disk, in UTF-8 or with a
// UTF-16 byte-order mark: any bytes must give a bounded answer.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/win/profile.h"
#include "platform/win/textcodec.h"

namespace {

const std::string& FuzzFile()
{
    // mkstemp creates the file and fills in its name; only the name is needed, so the descriptor
    // is closed at once.
    static const std::string path = [] {
        std::string p = "/tmp/qel-profile-fuzz-XXXXXX";
        int fd = mkstemp(p.data());
        if (fd >= 0)
            close(fd);
        return p;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& file = FuzzFile();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // Seven bytes hold at most six characters and the terminator, so longer answers meet the size
    // limit.
    char small[7];
    char big[512];
    GetPrivateProfileString(nullptr, nullptr, "", big, sizeof big, file.c_str());
    GetPrivateProfileString(nullptr, nullptr, "", small, sizeof small, file.c_str());
    // Taking the names from the file itself makes the lookups reach sections that exist; a null
    // key asks for the section's key names.
    for (const std::string& section : qel::profile::SectionNames(file)) {
        GetPrivateProfileString(section.c_str(), nullptr, "", small, sizeof small, file.c_str());
        GetPrivateProfileString(section.c_str(), "Language", "d", small, sizeof small, file.c_str());
        GetPrivateProfileInt(section.c_str(), "Width", 7, file.c_str());
    }
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string utf8 = qel::Utf16ToUtf8(text, true);
    qel::Utf8ToUtf16(utf8, false);
    // Cutting by bytes can land inside a multi-byte character: a size of 5 gives 2 here and 1
    // below.
    qel::Utf8Prefix(text, size / 2);
    qel::Utf8CutLength(text, size / 3);
    // Writing comes last because it changes the file read above. The value ends at the first zero
    // byte.
    if (size > 0 && data[0] == 'W')
        WritePrivateProfileString("Fuzz", "Key", text.c_str() + 1, file.c_str());
    return 0;
}
