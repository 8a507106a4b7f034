// The log handler of the client: lines to standard error, or buffered into log files named
// "<prefix>_YYYY_MM_DD_hh_mm_ss.log" that roll over by size.
//
// A buffered line reaches the file within a second: the handler's "log-flush" thread writes out
// what has waited since an earlier moment of the wall clock (OV_GetUtcMilliseconds) than a second
// ago, so a crash loses at most the last second. A line of level SEVERE or above is written
// before publish returns.
//
// Threads: publish is called under its logger's lock; the handler's own lock_ guards the buffer
// and the file against its flush thread.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/log/clogger.h"

class CFileLogHandler : public CLogHandler {
public:
    static constexpr int kBufferSize = 102400;
    // How long a buffered line may wait for the file.
    static constexpr int64_t kFlushDelayMs = 500;

    // The prefix may use "\" ("log\QelClient"); its folders are made when missing.
    CFileLogHandler(int threshold, const char* pathPrefix, int maxSize, bool console, bool prefix);
    // Stops the flush thread, flushes the buffer and closes the file.
    ~CFileLogHandler() override;
    CFileLogHandler(const CFileLogHandler&) = delete;
    CFileLogHandler& operator=(const CFileLogHandler&) = delete;

    bool publish(const CLogRecord& record) override;

    // 0 when written (fully or in part), -1 without a file or buffer or when the retry into a
    // fresh file failed too, -2 on a full disk (file output ends).
    int flush();

    int output() const;
    std::string fileName() const;
    int used() const;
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
    int flushLocked();
    // After a flush: a file that reached the maximum size is followed by a new one.
    void rollOver();
    void flushLoop();

    std::unique_ptr<char[]> buffer_;
    int capacity_ = 0;
    int used_ = 0;  // guarded by lock_
    std::string pathPrefix_;
    std::string fileName_;  // guarded by lock_
    int output_ = -1;       // -1 none, 2 standard error, else the open log file; guarded by lock_
    int maxSize_;

    mutable std::mutex lock_;
    std::condition_variable wake_;
    int64_t pendingSince_ = 0;  // wall-clock ms of the oldest byte in the buffer; guarded by lock_
    bool stopping_ = false;     // guarded by lock_
    std::thread flusher_;
};
