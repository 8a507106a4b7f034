/*
 * Builds the lock file's path once in the constructor, then takes and drops an flock on it. fd_ is
 * the whole state: it is set only after the lock is won and is -1 otherwise.
 */
#include "platform/win/singleinstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

namespace qel {

CSingleInstanceLock::CSingleInstanceLock(std::string name, std::string folder)
{
    if (folder.empty()) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime != nullptr && runtime[0] != '\0') {
            path_ = std::string(runtime) + "/" + name + ".lock";
            return;
        }
        const char* tmp = std::getenv("TMPDIR");
        folder = (tmp != nullptr && tmp[0] != '\0') ? tmp : "/tmp";
        // The temp folder is shared between users, so the user id keeps their locks apart:
        // "/tmp/name-1000.lock" for user 1000.
        path_ = folder + "/" + name + "-" + std::to_string(getuid()) + ".lock";
        return;
    }
    path_ = folder + "/" + name + ".lock";
}

CSingleInstanceLock::~CSingleInstanceLock()
{
    Release();
}

bool CSingleInstanceLock::Acquire()
{
    if (fd_ >= 0)
        return true;
    // O_CLOEXEC keeps a started program from inheriting the descriptor and with it the lock.
    // O_NOFOLLOW makes the open fail when the file name is a link.
    int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void CSingleInstanceLock::Release()
{
    if (fd_ < 0)
        return;
    // The file itself stays on disk; only the flock on it says that an instance runs.
    flock(fd_, LOCK_UN);
    close(fd_);
    fd_ = -1;
}

}  // namespace qel
