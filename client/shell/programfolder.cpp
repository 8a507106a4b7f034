/*
 * Works out the client's writable folder from the environment on each call and builds file paths
 * in it.
 */
#include "client/shell/programfolder.h"

#include <cstdlib>

namespace qel::client {

std::string ProgramFolder()
{
    std::string folder;
    const char* home = std::getenv("QEL_HOME");
    const char* data = std::getenv("XDG_DATA_HOME");
    // An empty QEL_HOME counts as unset; XDG_DATA_HOME counts only as an absolute path.
    if (home && *home) {
        folder = home;
    } else if (data && *data == '/') {
        folder = std::string(data) + "/QelClient";
    } else {
        const char* user = std::getenv("HOME");
        folder = std::string(user ? user : "") + "/.local/share/QelClient";
    }
    // ProgramFile appends the name directly, so the slash must be there.
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

std::string ProgramFile(const std::string& name)
{
    return ProgramFolder() + name;
}

}  // namespace qel::client
