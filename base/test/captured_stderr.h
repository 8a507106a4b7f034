// Test helper: captures what the process writes to standard error (file descriptor 2).
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

// Redirects descriptor 2 to a temporary file on construction, so stdio output and direct writes
// both land there. take() restores the descriptor before it reads the file, and a second call
// returns an empty string.
class CapturedStderr {
public:
    CapturedStderr()
    {
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(::fileno(file_), STDERR_FILENO);
    }
    ~CapturedStderr() { restore(); }

    // Restores standard error and returns what was written meanwhile.
    std::string take()
    {
        restore();
        std::string out;
        if (file_ == nullptr)
            return out;
        // The duplicated descriptor shares its offset with file_, which therefore stands after the
        // captured text.
        std::rewind(file_);
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof(buf), file_)) > 0)
            out.append(buf, n);
        std::fclose(file_);
        file_ = nullptr;
        return out;
    }

    static int count(const std::string& text, const std::string& piece)
    {
        int n = 0;
        // Stepping by one counts overlapping matches: "aa" occurs twice in "aaa".
        for (size_t p = text.find(piece); p != std::string::npos; p = text.find(piece, p + 1))
            ++n;
        return n;
    }

private:
    void restore()
    {
        if (saved_ >= 0) {
            std::fflush(stderr);
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
            saved_ = -1;
        }
    }

    std::FILE* file_ = nullptr;
    int saved_ = -1;
};
