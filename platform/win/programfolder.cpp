/*
 * Works out where the client's writable files live and fills that folder from the installed
 * defaults. ProgramFolder reads the environment anew at each call and ProgramFile builds on it,
 * while SeedProgramFolder is given both folders and does not look at the environment itself.
 */
#include "platform/win/programfolder.h"

#include <cstdlib>
#include <filesystem>

#include "base/log/clogger.h"
#include "base/ov_api/ov_file.h"

namespace qel {

std::string ProgramFolder()
{
    std::string folder;
    const char* home = std::getenv("QEL_HOME");
    const char* data = std::getenv("XDG_DATA_HOME");
    if (home && *home) {
        folder = home;
    } else if (data && *data == '/') {
        folder = std::string(data) + "/QelClient";
    } else {
        // Also reached when XDG_DATA_HOME is set but relative, since only an absolute path is
        // accepted above.
        const char* user = std::getenv("HOME");
        folder = std::string(user ? user : "") + "/.local/share/QelClient";
    }
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

std::string ProgramFile(const std::string& name)
{
    return ProgramFolder() + name;
}

bool SeedProgramFolder(const std::string& defaultsFolder, const std::string& programFolder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path to(programFolder);
    // The added "/" makes the last part of the path count as a folder to be made, not as a file
    // name.
    if (OV_MakeFolderOf(to.string() + "/", 0700) != 0) {
        QEL_LOG(LOG_SEVERE, "cannot make the program folder %s", to.c_str());
        return false;
    }
    fs::recursive_directory_iterator it(defaultsFolder, ec), end;
    if (ec) {
        QEL_LOG(LOG_SEVERE, "cannot read the installed defaults %s", defaultsFolder.c_str());
        return false;
    }
    bool ok = true;
    for (; it != end; it.increment(ec)) {
        const fs::path target = to / fs::relative(it->path(), defaultsFolder, ec);
        if (it->is_directory(ec)) {
            // The call stands before "&& ok" so that later folders are still made after an earlier
            // failure.
            ok = OV_MakeFolderOf(target.string() + "/", 0700) == 0 && ok;
        } else if (it->path().extension() == ".so") {
            // Code stays where it is installed: a copy here would go stale with the next build.
            continue;
        } else if (it->is_regular_file(ec) && !fs::exists(target, ec)) {
            if (!fs::copy_file(it->path(), target, fs::copy_options::skip_existing, ec)) {
                QEL_LOG(LOG_SEVERE, "cannot copy %s into the program folder", it->path().c_str());
                ok = false;
            }
        }
        if (ec)
            ok = false;
    }
    return ok;
}

}  // namespace qel
