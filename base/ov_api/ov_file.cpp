/*
 * Reads and writes whole files through plain system calls, carrying the first errno value through
 * each function as its result. A write goes to a temporary file that takes the target's name only
 * after every earlier step has succeeded. Folder making walks the path from the top, one level at
 * a time.
 */
#include "base/ov_api/ov_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

int OV_ReadFile(const std::string& path, size_t maxBytes, std::string* bytes)
{
    bytes->clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    int error = 0;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = errno;
    } else if (S_ISDIR(st.st_mode)) {
        error = EISDIR;
    } else if (!S_ISREG(st.st_mode)) {
        error = EINVAL;
    }
    // The size stat gives is only a hint (files under /proc say 0): read to the end.
    char chunk[65536];
    // A read interrupted by a signal leaves error at 0 and is tried again; any other failure ends
    // the loop.
    while (error == 0) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno != EINTR) {
                error = errno;
            }
            continue;
        }
        if (got == 0) {
            break;
        }
        // Compared by subtraction, which cannot wrap because the size never passes maxBytes. With
        // a limit of 9, a 10-byte read gives 10 > 9 - 0 and EFBIG; with a limit of 10 it fits.
        if (static_cast<size_t>(got) > maxBytes - bytes->size()) {
            error = EFBIG;
            break;
        }
        bytes->append(chunk, static_cast<size_t>(got));
    }
    ::close(fd);
    if (error != 0) {
        bytes->clear();
    }
    return error;
}

int OV_WriteFile(const std::string& path, const void* data, size_t size, unsigned newFileMode, bool keepReplacedMode)
{
    mode_t mode = static_cast<mode_t>(newFileMode & 07777);
    struct stat st {};
    if (keepReplacedMode && ::stat(path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    }
    // In the same folder as the target, since rename cannot cross file systems. mkostemp replaces
    // the X's, so each writer gets its own file.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    // mkostemp creates the file for its owner only; fchmod sets the final mode without the umask.
    int error = ::fchmod(fd, mode) == 0 ? 0 : errno;
    const auto* bytes = static_cast<const char*>(data);
    size_t done = 0;
    // write may take only part of the data, so done moves on by what was taken. Size 0 skips the
    // loop and leaves an empty file.
    while (error == 0 && done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0) {
            if (errno != EINTR) {
                error = errno;
            }
            continue;
        }
        done += static_cast<size_t>(n);
    }
    // Before the rename, or a crash could leave the new name on data that never reached the disk.
    if (error == 0 && ::fsync(fd) != 0) {
        error = errno;
    }
    // Closed after a failure too, but an earlier error is kept.
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temp.c_str());
    }
    return error;
}

namespace {

// 0 when path is a folder (made now, or there before: also by another writer meanwhile).
int MakeOneFolder(const std::string& path, unsigned mode)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0) {
            return 0;
        }
        const int error = errno;
        // EEXIST means the name was taken after the first stat. The second stat fills st, so the
        // last line can tell a folder from a file.
        if (error != EEXIST || ::stat(path.c_str(), &st) != 0) {
            return error;
        }
    }
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

}  // namespace

int OV_MakeFolderOf(const std::string& path, unsigned mode)
{
    const size_t last = path.rfind('/');
    struct stat st {};
    if (last == std::string::npos || last == 0 ||
        (::stat(path.substr(0, last).c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
        return 0;  // no folder named, the root, or the folder is there
    }
    // Each level from the first separator after the root on: "/a/b/c.jpg" makes "/a", then "/a/b".
    for (size_t end = path.find('/', 1); end != std::string::npos && end <= last; end = path.find('/', end + 1)) {
        if (path[end - 1] == '/') {
            continue;  // "a//b" names one level, not an empty one
        }
        // A failure stops here; levels already made stay.
        if (const int error = MakeOneFolder(path.substr(0, end), mode); error != 0) {
            return error;
        }
    }
    return 0;
}
