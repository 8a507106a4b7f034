// The files of an exported set of alarm schemes: the scheme list the operator names and, in the
// "Schemes" folder beside it, each scheme's parts as "<id>-global.xml", "<id>-enable.xml" and
// "<id>-link.xml". Reading is bounded: a file larger than the CMS's upload buffer cannot be
// uploaded and is not read. Pure functions over files and texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class XMLAlarmSchemeParser;

// The parts of a scheme and the names of their files.
enum AlarmSchemePart : int { kSchemeGlobal = 1, kSchemeEnable = 2, kSchemeLink = 3 };
const char* SchemePartFileName(int part);

inline constexpr size_t kSchemeFileLimit = 1048576;
inline constexpr const char* kSchemesFolder = "Schemes";

// "<id>-global.xml" and the others ("%lu-%s").
std::string SchemePartFile(uint32_t schemeId, int part);
// The "Schemes" folder beside a chosen file, with its trailing separator.
std::string SchemesFolderOf(const std::string& chosenFile);
// The chosen file's name without its folder.
std::string FileNameOf(const std::string& path);

// The file's bytes when it is a regular file of at most limit bytes; false otherwise.
bool ReadBoundedFile(const std::string& path, size_t limit, std::string* text);
// An imported scheme list: false when it does not parse or names a scheme id the data store
// cannot keep (0, or above 2147483647).
bool ParseImportedSchemeList(const std::string& text, XMLAlarmSchemeParser* list);
