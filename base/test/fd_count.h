// Test helper: the number of open file descriptors of the process, to catch leaks.
#pragma once

#include <dirent.h>

inline int OpenDescriptorCount()
{
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr)
        return -1;
    int n = 0;
    while (::readdir(dir) != nullptr)
        ++n;
    ::closedir(dir);
    return n;  // includes ".", ".." and the directory's own descriptor, the same every time
}
