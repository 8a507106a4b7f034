/*
 * Makes a file path's missing parent folders from left to right and stops silently at the first
 * one it can't create.
 */
#include "player/playerrecorder.h"

#include <sys/stat.h>

#include <cstddef>

namespace {

constexpr size_t kMaxPathWalk = 255;

}  // namespace

void MakePlayerFolders(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        return;
    }
    std::string walk = path.substr(0, kMaxPathWalk);
    // Starting at 1 skips a leading slash: "/a/b/c.rec" tries "/a", then "/a/b", never the file
    // name.
    for (size_t i = 1; i < walk.size(); ++i) {
        if (walk[i] != '/') {
            continue;
        }
        std::string prefix = walk.substr(0, i);
        if (stat(prefix.c_str(), &st) != 0 && mkdir(prefix.c_str(), 0755) != 0) {
            return;
        }
    }
}
