// The log handler of the client: lines to standard error, or buffered into log files named
// "<prefix>_YYYY_MM_DD_hh_mm_ss.log" that roll over by size.
//
// A buffered line reaches the file within a second: the handler's "log-flush" thread writes out
// what has waited since an earlier moment of the wall clock (OV_GetUtcMilliseconds) than a second
// ago. A line of level WARNING or above is written before publish returns (with the lines before
// it), so a kill loses none of them; at the client's usual level that is every line. A process that dies of a fatal
// signal or an uncaught exception writes out what every handler still holds first (WriteOutForCrash), so no line before
// the crash is lost.
//
// Threads: publish is called under its logger's lock; the handler's own lock_ guards the buffer
// and the file against its flush thread.
#pragma once

#include <sys/types.h>

#include <atomic>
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

    // The last word of a dying process: writes what every buffered file handler of the process
    // still holds to its file, then one line of level SEVERE with the message (formatted as the
    // handler formats its lines); after it the handlers write nothing more. Safe in a signal
    // handler: nothing is allocated, and a handler's lock is waited for a moment only (the dying
    // thread may hold it: its buffer is then written as it stands). message: at most 400 bytes used.
    static void WriteOutForCrash(const char* message, const char* sourceFile, int sourceLine);

    int output() const;
    std::string fileName() const;
    int used() const;
    int capacity() const { return capacity_; }

protected:
    // The one place bytes reach the file; tests replace it to simulate write errors.
    virtual ssize_t writeFile(int fd, const char* data, size_t size);

private:
    void openFile();
    void closeFile();
    // Writes the pending bytes once: 0 when at least some went out, else -1 with errno set.
    int writePending();
    int flushLocked();
    // After a flush: a file that reached the maximum size is followed by a new one.
    void rollOver();
    void flushLoop();
    void writeOutForCrash(const char* message, const char* sourceFile, int sourceLine);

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
    // Set by WriteOutForCrash: publish and flush write nothing more.
    std::atomic<bool> crashed_{false};
    // The local time's offset from UTC when the handler was made: a crash line cannot ask the
    // time zone (not safe in a signal handler).
    int64_t utcOffsetSeconds_ = 0;
};
