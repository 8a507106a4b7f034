/*
 * Maps a path written for a case-insensitive system to the name that is really on disk.
 * ResolvePath rebuilds the path component by component and asks FindNoCase for each one that
 * Exists doesn't find, until one has no match at all. ResolveIn resolves a name by itself first,
 * then again joined to its folder. No state is kept between calls, so each answer reflects the
 * disk at that moment.
 */
#include "platform/win/filepath.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace qel {

namespace {

// Changes only the bytes A to Z, whatever the locale, so the bytes of a multi-byte UTF-8 character
// stay as they are.
char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool Exists(const fs::path& p)
{
    std::error_code ec;
    // symlink_status doesn't follow a final link, so a link whose target is gone still counts as
    // existing. A lookup that fails counts as missing.
    return fs::exists(fs::symlink_status(p, ec));
}

// The entry of folder whose name equals name without regard to case; empty when none.
std::string FindNoCase(const fs::path& folder, const std::string& name)
{
    std::vector<std::string> matches;
    std::error_code ec;
    // An empty folder stands for the current directory, as for the first component of a relative
    // path. A folder that can't be opened yields no matches.
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (EqualsNoCase(entry, name))
            matches.push_back(std::move(entry));
    }
    if (matches.empty())
        return {};
    return *std::min_element(matches.begin(), matches.end());
}

}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

std::string ResolvePath(std::string_view path)
{
    std::string native(path);
    std::replace(native.begin(), native.end(), '\\', '/');
    if (native.empty() || Exists(native))
        return native;

    // Walk the components; once one is missing the rest are kept as written.
    fs::path built;
    bool found = true;
    size_t pos = 0;
    if (native[0] == '/') {
        built = "/";
        pos = 1;
    }
    while (pos <= native.size()) {
        size_t slash = native.find('/', pos);
        if (slash == std::string::npos)
            slash = native.size();
        std::string part = native.substr(pos, slash - pos);
        pos = slash + 1;
        // Empty parts come from doubled or trailing slashes and are dropped. "." and ".." are
        // never listed by a directory iterator, so they are added without a lookup.
        if (part.empty() || part == "." || part == "..") {
            if (!part.empty())
                built /= part;
            continue;
        }
        if (found && !Exists(built / part)) {
            std::string match = FindNoCase(built, part);
            if (match.empty())
                found = false;
            else
                part = match;
        }
        built /= part;
    }
    std::string out = built.string();
    // The loop drops a trailing slash as an empty part, so it is put back here.
    if (native.back() == '/' && (out.empty() || out.back() != '/'))
        out += '/';
    return out;
}

std::string ResolveIn(std::string_view folder, std::string_view file)
{
    std::string path = ResolvePath(file);
    // Backslashes are already turned here, so a name that starts with "\" counts as absolute too.
    if (path.empty() || path.front() == '/' || folder.empty())
        return path;
    std::string base(folder);
    if (base.back() != '/' && base.back() != '\\')
        base += '/';
    return ResolvePath(base + path);
}

}  // namespace qel
