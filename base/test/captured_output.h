// Test helper: captures what the process writes to one of its output descriptors (standard output
// or standard error) while the object lives.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

template <int Fd>
class CapturedOutput {
public:
    CapturedOutput()
    {
        flushStdio();
        file_ = std::tmpfile();
        saved_ = ::dup(Fd);
        ::dup2(::fileno(file_), Fd);
    }
    ~CapturedOutput() { take(); }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    // Restores the descriptor and returns what was written meanwhile.
    std::string take()
    {
        if (saved_ >= 0) {
            flushStdio();
            ::dup2(saved_, Fd);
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

    static int count(const std::string& text, const std::string& piece)
    {
        int n = 0;
        for (size_t p = text.find(piece); p != std::string::npos; p = text.find(piece, p + 1))
            ++n;
        return n;
    }

private:
    static void flushStdio()
    {
        std::fflush(stdout);
        std::fflush(stderr);
    }

    std::FILE* file_ = nullptr;
    int saved_ = -1;
};

using CapturedStdout = CapturedOutput<STDOUT_FILENO>;
using CapturedStderr = CapturedOutput<STDERR_FILENO>;
