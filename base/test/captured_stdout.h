// Test helper: captures what the process writes to standard output (file descriptor 1).
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

class CapturedStdout {
public:
    CapturedStdout()
    {
        std::fflush(stdout);
        file_ = std::tmpfile();
        saved_ = ::dup(STDOUT_FILENO);
        ::dup2(::fileno(file_), STDOUT_FILENO);
    }
    ~CapturedStdout() { take(); }

    // Restores standard output and returns what was written meanwhile.
    std::string take()
    {
        if (saved_ >= 0) {
            std::fflush(stdout);
            ::dup2(saved_, STDOUT_FILENO);
            ::close(saved_);
            saved_ = -1;
        }
        std::string out;
        if (file_ == nullptr)
            return out;
        std::rewind(file_);
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof(buf), file_)) > 0)
            out.append(buf, n);
        std::fclose(file_);
        file_ = nullptr;
        return out;
    }

private:
    std::FILE* file_ = nullptr;
    int saved_ = -1;
};
