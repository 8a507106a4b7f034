/*
 * Deletes and copies with the error-code forms of std::filesystem, so a failed call ends in a
 * false result instead of an exception. Both functions pass their paths through ResolvePath before
 * touching the disk.
 */
#include "platform/win/shellfileops.h"

#include <cstdlib>
#include <filesystem>

#include "base/log/clogger.h"
#include "platform/win/filepath.h"

namespace fs = std::filesystem;

namespace qel {

bool DeletePathRecursively(const std::string& path)
{
    std::string native = ResolvePath(path);
    // Stops at one character so that the root survives: "//" becomes "/" and is refused below.
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    std::error_code ec;
    // The checks compare the resolved path, so a link or a ".." that leads to the root or home is
    // refused too.
    fs::path target = fs::weakly_canonical(native, ec);
    const char* home = std::getenv("HOME");
    if (native.empty() || ec || target == target.root_path() ||
        (home != nullptr && target == fs::weakly_canonical(home, ec))) {
        QEL_LOG(LOG_WARNING, "refused to delete \"%s\"", path.c_str());
        return false;
    }
    // symlink_status looks at the link itself, so a dangling link still counts as existing and can
    // be deleted.
    if (!fs::exists(fs::symlink_status(native, ec)))
        return false;
    fs::remove_all(native, ec);
    return !ec;
}

bool CopyFilesIntoFolder(const std::string& folder, const std::vector<std::string>& files,
                         const ReplaceQuestion& replace)
{
    fs::path into = ResolvePath(folder);
    std::error_code ec;
    if (!fs::is_directory(into, ec))
        return false;
    bool all = true;
    for (const std::string& file : files) {
        fs::path source = ResolvePath(file);
        if (!fs::is_regular_file(source, ec))
            continue;
        fs::path target = into / source.filename();
        bool exists = fs::exists(target, ec);
        // An empty question counts as a no; a kept target makes the result false but the loop goes
        // on.
        if (exists && !(replace && replace(target.string()))) {
            all = false;
            continue;
        }
        fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            QEL_LOG(LOG_WARNING, "copy of %s failed: %s", source.c_str(), ec.message().c_str());
            all = false;
        }
    }
    return all;
}

}  // namespace qel
