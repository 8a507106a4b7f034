// One running instance per user: the named lock is an exclusive flock on a file, released by the
// kernel when the holder exits (also after a crash), so a stale lock never blocks a new start.
#pragma once

#include <string>

namespace qel {

class CSingleInstanceLock {
public:
    // folder: where the lock file lives; empty takes $XDG_RUNTIME_DIR, else the temp folder
    // (the file name carries the user id there).
    explicit CSingleInstanceLock(std::string name, std::string folder = {});
    ~CSingleInstanceLock();
    CSingleInstanceLock(const CSingleInstanceLock&) = delete;
    CSingleInstanceLock& operator=(const CSingleInstanceLock&) = delete;

    // True when this object now holds the lock (or already did); false when another process
    // holds it or the lock file can't be opened.
    bool Acquire();
    void Release();
    bool Held() const { return fd_ >= 0; }
    // The lock file's path.
    const std::string& LockPath() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace qel
