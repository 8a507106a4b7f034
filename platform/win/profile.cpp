/*
 * Reads and edits INI-style settings files by loading the file anew for each lookup; no file
 * content is kept between calls, so a change on disk shows at the next read. Load works out the
 * encoding, splits the text and hands each line to ParseLine; the reading functions then look for
 * a section and for a key inside it. A write changes the line list under WriteLock and Save joins
 * the raw line texts again, which is how comments and unknown lines survive. The index searches
 * report a miss as lines.size(), so callers must compare with that before they index.
 */
#include "platform/win/profile.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>

#include "base/log/clogger.h"
#include "base/ov_api/ov_file.h"
#include "platform/win/filepath.h"
#include "platform/win/textcodec.h"

namespace {

// A settings file is a few kilobytes; anything past this is not one.
constexpr size_t kMaxProfileBytes = 16u << 20;

enum class Encoding { kUtf8, kUtf8Bom, kUtf16Le, kUtf16Be };

enum class LineKind { kOther, kSection, kKey };

// Save writes text alone; name and value are what ParseLine took from it. To change a line, build
// its new text and parse that again, so that the fields cannot disagree.
struct Line {
    LineKind kind = LineKind::kOther;
    std::string name;   // trimmed section or key name
    std::string value;  // trimmed key value, quotes still on
    std::string text;   // the line as it stands in the file, without its end
};

struct Document {
    Encoding encoding = Encoding::kUtf8;
    std::string newline = "\n";
    bool endsWithNewline = true;
    std::vector<Line> lines;
};

// Held over the whole load, change and save of a write; otherwise two threads could load the same
// lines and the later save would drop the other's key. Readers do not take it.
std::mutex& WriteLock()
{
    static std::mutex lock;
    return lock;
}

std::string Trim(std::string_view s)
{
    const char* blanks = " \t\r\n\v\f";
    size_t b = s.find_first_not_of(blanks);
    if (b == std::string_view::npos)
        return {};
    size_t e = s.find_last_not_of(blanks);
    return std::string(s.substr(b, e - b + 1));
}

// Expects a line without its line end. A leading "[" is tested before "=", so "[a=b]" is a
// section; in other lines the first "=" splits, so "a=b=c" is key "a" with value "b=c".
Line ParseLine(std::string text)
{
    Line line;
    std::string trimmed = Trim(text);
    if (!trimmed.empty() && trimmed[0] == '[') {
        size_t close = trimmed.find(']');
        line.kind = LineKind::kSection;
        // For "[abc]" the bracket is at 4, so 3 characters are taken from position 1. Text after
        // the bracket is ignored; without a closing bracket the whole rest is the name.
        line.name = Trim(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    } else if (!trimmed.empty() && trimmed[0] != ';') {
        size_t eq = trimmed.find('=');
        if (eq != std::string::npos) {
            line.kind = LineKind::kKey;
            line.name = Trim(trimmed.substr(0, eq));
            line.value = Trim(trimmed.substr(eq + 1));
        }
    }
    line.text = std::move(text);
    return line;
}

// Reports a settings file that exists but cannot be read, once per file.
void ReportUnreadable(const std::string& path, int error)
{
    // Kept for the life of the process: each lookup loads the file again, so a bad file would
    // otherwise be logged every time.
    static std::mutex lock;
    static std::set<std::string> reported;
    std::lock_guard<std::mutex> guard(lock);
    if (reported.insert(path).second)
        QEL_LOG(LOG_WARNING, "profile: cannot read %s: %s; its defaults are used and it is not written", path.c_str(),
                std::strerror(error));
}

// The file's lines; none when it is missing (*error ENOENT) or cannot be read (*error says why:
// a folder, a file too large, a read error).
std::optional<Document> Load(const std::string& path, int* error = nullptr)
{
    std::string bytes;
    const int failed = OV_ReadFile(path, kMaxProfileBytes, &bytes);
    if (error != nullptr)
        *error = failed;
    if (failed != 0) {
        if (failed != ENOENT && failed != ENOTDIR)
            ReportUnreadable(path, failed);
        return std::nullopt;
    }
    Document doc;
    std::string text;
    // The mark is cut off before conversion and remembered only in encoding. Left in, it would
    // stick to the first line, and a "[" there would not be seen as a section.
    if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xFE) {
        doc.encoding = Encoding::kUtf16Le;
        text = qel::Utf16ToUtf8(std::string_view(bytes).substr(2), true);
    } else if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFE && static_cast<uint8_t>(bytes[1]) == 0xFF) {
        doc.encoding = Encoding::kUtf16Be;
        text = qel::Utf16ToUtf8(std::string_view(bytes).substr(2), false);
    } else if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        doc.encoding = Encoding::kUtf8Bom;
        text = bytes.substr(3);
    } else {
        text = std::move(bytes);
    }
    if (text.find("\r\n") != std::string::npos)
        doc.newline = "\r\n";
    // "a\nb" and "a\nb\n" give the same two lines; this flag is the only trace of the difference,
    // and Save needs it to end the file as it was.
    doc.endsWithNewline = text.empty() || text.back() == '\n';
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string raw = text.substr(pos, end - pos);
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        doc.lines.push_back(ParseLine(std::move(raw)));
        pos = end + 1;
    }
    return doc;
}

// Index of the first section line named section, or lines.size().
size_t FindSection(const Document& doc, std::string_view section)
{
    for (size_t i = 0; i < doc.lines.size(); ++i)
        if (doc.lines[i].kind == LineKind::kSection && qel::EqualsNoCase(doc.lines[i].name, section))
            return i;
    return doc.lines.size();
}

// One past the last line of the section starting at index (the next section line or the end).
size_t SectionEnd(const Document& doc, size_t index)
{
    size_t i = index + 1;
    while (i < doc.lines.size() && doc.lines[i].kind != LineKind::kSection)
        ++i;
    return i;
}

// The index passed as section must be that of a section line. The search stops at SectionEnd, so a
// key that stands only in a later section of the same name counts as missing.
size_t FindKey(const Document& doc, size_t section, std::string_view key)
{
    size_t end = SectionEnd(doc, section);
    for (size_t i = section + 1; i < end; ++i)
        if (doc.lines[i].kind == LineKind::kKey && qel::EqualsNoCase(doc.lines[i].name, key))
            return i;
    return doc.lines.size();
}

std::string Unquote(const std::string& value)
{
    // Without the length test a lone quote would match itself as both ends. The value was trimmed
    // earlier, so blanks inside the quotes survive.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// No result means the file, section or key is missing. A key that is present but empty gives an
// empty string, and callers use that difference to choose between value and default.
std::optional<std::string> Lookup(const std::string& path, std::string_view section, std::string_view key)
{
    std::optional<Document> doc = Load(path);
    if (!doc)
        return std::nullopt;
    size_t s = FindSection(*doc, section);
    if (s == doc->lines.size())
        return std::nullopt;
    size_t k = FindKey(*doc, s, key);
    if (k == doc->lines.size())
        return std::nullopt;
    return Unquote(doc->lines[k].value);
}

// Copies a list of names, each terminated, the whole with one more terminator.
uint32_t CopyList(const std::vector<std::string>& names, char* out, uint32_t size)
{
    if (out == nullptr || size == 0)
        return 0;
    if (size < 2) {
        out[0] = '\0';
        return 0;
    }
    uint32_t used = 0;
    for (const std::string& name : names) {
        // One byte of size is held back for the list's closing terminator. With size 8,
        // "interface" needs 10 bytes where 7 are free, so 6 letters are copied, two zeros follow
        // and 6 is returned.
        if (used + name.size() + 1 > size - 1) {
            // Room for part of this name before the closing pair of terminators (none when the
            // names so far filled the buffer).
            size_t room = used + 2 <= size ? size - 2 - used : 0;
            size_t cut = qel::Utf8CutLength(name, room);
            std::memcpy(out + used, name.data(), cut);
            // Clears to the end of the buffer, because the cut can be shorter than room when the
            // limit falls inside a character.
            std::memset(out + used + cut, 0, size - used - cut);
            return size - 2;
        }
        std::memcpy(out + used, name.c_str(), name.size() + 1);
        used += static_cast<uint32_t>(name.size()) + 1;
    }
    out[used] = '\0';
    return used;
}

bool Save(const std::string& path, const Document& doc)
{
    std::string text;
    for (size_t i = 0; i < doc.lines.size(); ++i) {
        text += doc.lines[i].text;
        if (i + 1 < doc.lines.size() || doc.endsWithNewline)
            text += doc.newline;
    }
    std::string bytes;
    switch (doc.encoding) {
        case Encoding::kUtf8:
            bytes = std::move(text);
            break;
        case Encoding::kUtf8Bom:
            bytes = "\xEF\xBB\xBF" + text;
            break;
        case Encoding::kUtf16Le:
            bytes = "\xFF\xFE" + qel::Utf8ToUtf16(text, true);
            break;
        case Encoding::kUtf16Be:
            bytes = "\xFE\xFF" + qel::Utf8ToUtf16(text, false);
            break;
    }

    // A reader sees the old or the new file, never half of one; a crash while writing leaves the
    // old file as it was.
    return OV_WriteFile(path, bytes.data(), bytes.size()) == 0;
}

}  // namespace

uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* out,
                                 uint32_t size, const char* fileName)
{
    if (out == nullptr || size == 0)
        return 0;
    std::string path = qel::ResolvePath(fileName ? fileName : "");
    if (section == nullptr)
        return CopyList(qel::profile::SectionNames(path), out, size);
    if (key == nullptr) {
        std::vector<std::string> keys;
        if (std::optional<Document> doc = Load(path)) {
            size_t s = FindSection(*doc, section);
            if (s < doc->lines.size())
                for (size_t i = s + 1; i < SectionEnd(*doc, s); ++i)
                    if (doc->lines[i].kind == LineKind::kKey)
                        keys.push_back(doc->lines[i].name);
        }
        return CopyList(keys, out, size);
    }
    std::string value;
    if (std::optional<std::string> found = Lookup(path, Trim(section), Trim(key))) {
        value = std::move(*found);
    } else if (defaultValue != nullptr) {
        value = defaultValue;
        // Only spaces go, not tabs. In "value  " the last other character is at 4, so the text is
        // erased from 5; for a default of nothing but spaces npos + 1 is 0 and all of it goes.
        value.erase(value.find_last_not_of(' ') + 1);
    }
    size_t n = qel::Utf8CutLength(value, size - 1);
    std::memcpy(out, value.data(), n);
    out[n] = '\0';
    return static_cast<uint32_t>(n);
}

int GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* fileName)
{
    if (section == nullptr || key == nullptr)
        return defaultValue;
    std::optional<std::string> value = Lookup(qel::ResolvePath(fileName ? fileName : ""), Trim(section), Trim(key));
    if (!value || value->empty())
        return defaultValue;
    const char* p = value->c_str();
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    int64_t number = 0;
    while (*p >= '0' && *p <= '9') {
        // The limit is applied after each digit, so number is at most 4294967295 before the next
        // multiplication and the 64-bit sum cannot overflow, however long the digits run.
        number = number * 10 + (*p++ - '0');
        if (number > INT64_C(0xFFFFFFFF))
            number = INT64_C(0xFFFFFFFF);  // 32-bit wrap like the profile's own reader
    }
    // The conversion is modulo 2^32: -15 stays -15, while 4294967295 comes back as -1.
    uint32_t bits = static_cast<uint32_t>(negative ? -number : number);
    return static_cast<int>(bits);
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName)
{
    if (section == nullptr || fileName == nullptr)
        return false;
    std::string path = qel::ResolvePath(fileName);
    std::string sectionName = Trim(section);
    std::lock_guard<std::mutex> guard(WriteLock());
    // A file that is there but cannot be read is never replaced by one made from nothing.
    int error = 0;
    std::optional<Document> loaded = Load(path, &error);
    if (!loaded && error != ENOENT)
        return false;
    Document doc = loaded ? std::move(*loaded) : Document{};
    size_t s = FindSection(doc, sectionName);
    if (key == nullptr) {
        if (s == doc.lines.size())
            return true;
        // Everything up to the next section line goes, comments and blank lines included. A later
        // section of the same name stays and is from then on the first match.
        doc.lines.erase(doc.lines.begin() + static_cast<ptrdiff_t>(s),
                        doc.lines.begin() + static_cast<ptrdiff_t>(SectionEnd(doc, s)));
        return Save(path, doc);
    }
    std::string keyName = Trim(key);
    if (s == doc.lines.size()) {
        if (value == nullptr)
            return true;
        if (!doc.lines.empty() && !Trim(doc.lines.back().text).empty())
            doc.lines.push_back(ParseLine(""));
        doc.lines.push_back(ParseLine("[" + sectionName + "]"));
        doc.lines.push_back(ParseLine(keyName + "=" + value));
        doc.endsWithNewline = true;
        return Save(path, doc);
    }
    size_t k = FindKey(doc, s, keyName);
    if (value == nullptr) {
        if (k == doc.lines.size())
            return true;
        doc.lines.erase(doc.lines.begin() + static_cast<ptrdiff_t>(k));
        return Save(path, doc);
    }
    if (k < doc.lines.size()) {
        // The file's spelling of the key is kept: "SERVERNUM" written over "ServerNum=1" gives
        // "ServerNum=2". Indentation and blanks around the old "=" are not carried over.
        doc.lines[k] = ParseLine(doc.lines[k].name + "=" + value);
    } else {
        // After the section's last non-blank line, so a blank line before the next section stays.
        size_t at = SectionEnd(doc, s);
        // Stops at s + 1, directly below the section line. With that line at 1, keys at 2 and 3, a
        // blank at 4 and the next section at 5, at moves from 5 to 4.
        while (at > s + 1 && Trim(doc.lines[at - 1].text).empty())
            --at;
        doc.lines.insert(doc.lines.begin() + static_cast<ptrdiff_t>(at), ParseLine(keyName + "=" + value));
    }
    return Save(path, doc);
}

namespace qel::profile {

// A missing key returns defaultValue exactly as given, while GetPrivateProfileString strips
// trailing spaces from its default.
std::string ReadString(const std::string& fileName, const std::string& section, const std::string& key,
                       const std::string& defaultValue)
{
    std::optional<std::string> value = Lookup(ResolvePath(fileName), Trim(section), Trim(key));
    return value ? *value : defaultValue;
}

std::vector<std::string> SectionNames(const std::string& fileName)
{
    std::vector<std::string> names;
    std::optional<Document> doc = Load(ResolvePath(fileName));
    if (!doc)
        return names;
    for (const Line& line : doc->lines) {
        if (line.kind != LineKind::kSection)
            continue;
        bool seen = false;
        for (const std::string& n : names)
            seen = seen || EqualsNoCase(n, line.name);
        if (!seen)
            names.push_back(line.name);
    }
    return names;
}

}  // namespace qel::profile
