/*
 * Builds the file names that export and import share, reads a file under a size limit and vets an
 * imported scheme list. Both directions take their paths from the same name functions, so an
 * import finds what an export wrote. On import the chosen file goes through ReadBoundedFile and
 * then ParseImportedSchemeList, and only after that do its ids name the part files to read. No
 * state is kept between calls.
 */
#include "client/alarmcfg/alarmschemefiles.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

#include "model/documents/xmlalarmschemeparser.h"

const char* SchemePartFileName(int part)
{
    switch (part) {
        case kSchemeGlobal:
            return "global.xml";
        case kSchemeEnable:
            return "enable.xml";
        case kSchemeLink:
            return "link.xml";
        default:
            return "";
    }
}

std::string SchemePartFile(uint32_t schemeId, int part)
{
    char name[64];
    std::snprintf(name, sizeof(name), "%lu-%s", static_cast<unsigned long>(schemeId), SchemePartFileName(part));
    return name;
}

std::string SchemesFolderOf(const std::string& chosenFile)
{
    // A bare "list.xml" has an empty parent path and gives "Schemes/", relative to the current
    // folder.
    const std::filesystem::path folder = std::filesystem::path(chosenFile).parent_path();
    return (folder / kSchemesFolder).string() + "/";
}

std::string FileNameOf(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

bool ReadBoundedFile(const std::string& path, size_t limit, std::string* text)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    const auto size = std::filesystem::file_size(path, error);
    // The size is compared before the buffer is made, so the limit bounds the memory too; a file
    // of exactly limit bytes passes.
    if (error || size > limit)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text->assign(static_cast<size_t>(size), '\0');
    in.read(text->data(), static_cast<std::streamsize>(size));
    // A file that grew or shrank meanwhile is read as far as it went.
    text->resize(static_cast<size_t>(in.gcount()));
    return true;
}

bool ParseImportedSchemeList(const std::string& text, XMLAlarmSchemeParser* list)
{
    if (list == nullptr || text.empty() || list->ParseString(text.c_str()) != 0)
        return false;
    // Ids become int32_t keys later, where 4294967295 would turn into -1. On false the list may
    // already hold what was parsed.
    for (AlarmSchemeInfo* s = list->GetFirstScheme(); s != nullptr; s = list->GetNextScheme())
        if (s->id == 0 || s->id > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
            return false;
    return true;
}
