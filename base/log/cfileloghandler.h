// The log handler of the client: lines to standard error, or buffered into log files named
// "<prefix>_YYYY_MM_DD_hh_mm_ss.log" that roll over by size. Called under its logger's lock only.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "base/log/clogger.h"

class CFileLogHandler : public CLogHandler {
public:
    static constexpr int kBufferSize = 102400;

    // The prefix may use "\" ("log\QelClient"); its folders are made when missing.
    CFileLogHandler(int threshold, const char* pathPrefix, int maxSize, bool console, bool prefix);
    // Flushes the buffer and closes the file.
    ~CFileLogHandler() override;

    bool publish(const CLogRecord& record) override;

    // 0 when written (fully or in part), -1 without a file or buffer or when the retry into a
    // fresh file failed too, -2 on a full disk (file output ends).
    int flush();

    int output() const { return output_; }
    const std::string& fileName() const { return fileName_; }
    int used() const { return used_; }
    int capacity() const { return capacity_; }

protected:
    // The one place bytes reach the file; tests replace it to simulate write errors.
    virtual ssize_t writeFile(int fd, const char* data, size_t size);

private:
    bool makeFolders();
    void openFile();
    void closeFile();
    // Writes the pending bytes once: 0 when at least some went out, else -1 with errno set.
    int writePending();

    std::unique_ptr<char[]> buffer_;
    int capacity_ = 0;
    int used_ = 0;
    std::string pathPrefix_;
    std::string fileName_;
    int output_ = -1;  // -1 none, 2 standard error, else the open log file
    int maxSize_;
};
