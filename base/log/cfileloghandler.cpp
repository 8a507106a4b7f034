#include "base/log/cfileloghandler.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "base/ov_api/ov_file.h"
#include "base/ov_api/ov_os.h"
#include "base/ov_api/ov_path.h"
#include "base/ov_api/ov_string.h"

namespace {

// The buffered file handlers of the process, for WriteOutForCrash (fixed storage, no lock).
constexpr int kCrashSlots = 16;
std::atomic<CFileLogHandler*> g_crashSlots[kCrashSlots];

void RegisterForCrash(CFileLogHandler* handler)
{
    for (std::atomic<CFileLogHandler*>& slot : g_crashSlots) {
        CFileLogHandler* empty = nullptr;
        if (slot.compare_exchange_strong(empty, handler))
            return;
    }
}

void UnregisterForCrash(CFileLogHandler* handler)
{
    for (std::atomic<CFileLogHandler*>& slot : g_crashSlots) {
        CFileLogHandler* mine = handler;
        slot.compare_exchange_strong(mine, nullptr);
    }
}

// Text building for a signal handler: no allocation, no locale, no stdio.
struct FixedLine {
    char text[640];
    size_t size = 0;

    void Add(const char* s, size_t limit = sizeof(text))
    {
        for (size_t i = 0; s != nullptr && s[i] != '\0' && i < limit && size < sizeof(text) - 1; ++i)
            text[size++] = s[i];
    }
    void AddNumber(int64_t value, int width)
    {
        char digits[24];
        int n = 0;
        uint64_t v = value < 0 ? 0 : static_cast<uint64_t>(value);
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0 && n < 20);
        while (n < width && n < 20)
            digits[n++] = '0';
        while (n > 0 && size < sizeof(text) - 1)
            text[size++] = digits[--n];
    }
};

// Writes the bytes, going on after an interruption; stops at the first error (signal-safe).
void WriteAll(int fd, const char* data, size_t size)
{
    for (size_t done = 0; done < size;) {
        const ssize_t w = ::write(fd, data + done, size - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return;
        done += static_cast<size_t>(w);
    }
}

// The civil date of a day count since 1970-01-01 (proleptic Gregorian calendar).
void CivilFromDays(int64_t days, int64_t* year, int* month, int* day)
{
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *year = yoe + era * 400 + (*month <= 2 ? 1 : 0);
}

}  // namespace

void CFileLogHandler::WriteOutForCrash(const char* message, const char* sourceFile, int sourceLine)
{
    for (std::atomic<CFileLogHandler*>& slot : g_crashSlots)
        if (CFileLogHandler* handler = slot.load())
            handler->writeOutForCrash(message, sourceFile, sourceLine);
}

void CFileLogHandler::writeOutForCrash(const char* message, const char* sourceFile, int sourceLine)
{
    if (crashed_.exchange(true))
        return;
    // Another thread in the middle of a line lets go at once; the dying thread may hold the lock
    // itself, so the wait is short. try_lock is one atomic exchange on this mutex.
    bool locked = false;
    for (int i = 0; i < 100 && !(locked = lock_.try_lock()); ++i) {
        struct timespec pause {
            0, 2000000
        };
        nanosleep(&pause, nullptr);
    }
    const int fd = output_;
    if (fd >= 0 && fd != STDERR_FILENO && buffer_) {
        const int used = std::clamp(used_, 0, capacity_);
        WriteAll(fd, buffer_.get(), static_cast<size_t>(used));
        if (locked)
            used_ = 0;
        if (message != nullptr && threshold_ <= LOG_SEVERE) {
            FixedLine line;
            if (prefix_) {
                const int64_t ms = OV_GetUtcMilliseconds() + utcOffsetSeconds_ * 1000;
                const int64_t seconds = ms >= 0 ? ms / 1000 : 0;
                int64_t year = 0;
                int month = 0, day = 0;
                CivilFromDays(seconds / 86400, &year, &month, &day);
                const int64_t inDay = seconds % 86400;
                line.Add(CLogLevelName(LOG_SEVERE));
                line.Add("    ");
                line.AddNumber(day, 2);
                line.Add("/");
                line.AddNumber(month, 2);
                line.Add("/");
                line.AddNumber(year, 4);
                line.Add(" ");
                line.AddNumber(inDay / 3600, 2);
                line.Add(":");
                line.AddNumber(inDay / 60 % 60, 2);
                line.Add(":");
                line.AddNumber(inDay % 60, 2);
                line.Add(".");
                line.AddNumber(ms >= 0 ? ms % 1000 : 0, 3);
                line.Add("    ");
                line.Add(sourceFile, 160);
                line.Add(":");
                line.AddNumber(sourceLine, 1);
                line.Add("    ");
            }
            line.Add(message, 400);
            line.Add("\n");
            WriteAll(fd, line.text, line.size);
        }
    }
    if (locked)
        lock_.unlock();
}

CFileLogHandler::CFileLogHandler(int threshold, const char* pathPrefix, int maxSize, bool console, bool prefix)
    : CLogHandler(threshold, prefix),
      pathPrefix_(OV_NativePath(pathPrefix != nullptr ? pathPrefix : "")),
      maxSize_(maxSize)
{
    if (console) {
        output_ = STDERR_FILENO;
        return;
    }
    if (threshold_ == LOG_OFF)
        return;
    openFile();
    buffer_ = std::make_unique<char[]>(kBufferSize);
    capacity_ = kBufferSize;
    const time_t now = time(nullptr);
    struct tm local {};
    if (localtime_r(&now, &local) != nullptr)
        utcOffsetSeconds_ = local.tm_gmtoff;
    flusher_ = std::thread(&CFileLogHandler::flushLoop, this);
    RegisterForCrash(this);
}

CFileLogHandler::~CFileLogHandler()
{
    UnregisterForCrash(this);
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (flusher_.joinable())
        flusher_.join();
    flush();
    std::lock_guard<std::mutex> guard(lock_);
    closeFile();
}

int CFileLogHandler::output() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return output_;
}

std::string CFileLogHandler::fileName() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return fileName_;
}

int CFileLogHandler::used() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return used_;
}

void CFileLogHandler::flushLoop()
{
    OV_SetCurrentThreadName("log-flush");
    std::unique_lock<std::mutex> lock(lock_);
    // After a failed flush the buffer is left to publish until a later line finds it written out
    // (each failure starts a new file; a failing disk does not get one every half second).
    bool failed = false;
    while (!stopping_) {
        if (used_ == 0 || output_ < 0 || failed) {
            wake_.wait(lock);
            failed = false;
            continue;
        }
        const int64_t now = OV_GetUtcMilliseconds();
        // A clock set back counts as time gone by.
        if (now - pendingSince_ >= kFlushDelayMs || now < pendingSince_) {
            failed = flushLocked() != 0;
            if (!failed)
                rollOver();
            pendingSince_ = now;
            continue;
        }
        wake_.wait_for(lock, std::chrono::milliseconds(kFlushDelayMs / 2));
    }
}

void CFileLogHandler::openFile()
{
    const OV_DateTime t = OV_GetLocalTime();
    char name[600];
    OV_FormatString(name, sizeof(name), "%s_%02d_%02d_%02d_%02d_%02d_%02d.log", pathPrefix_.c_str(), t.year, t.month,
                    t.day, t.hour, t.minute, t.second);
    fileName_ = name;
    // Each new file (at the start and at every change of file) goes into a folder made for it.
    if (OV_MakeFolderOf(pathPrefix_) != 0)
        return;
    output_ = ::open(name, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

void CFileLogHandler::closeFile()
{
    if (output_ >= 0 && output_ != STDERR_FILENO)
        ::close(output_);
    output_ = -1;
}

ssize_t CFileLogHandler::writeFile(int fd, const char* data, size_t size)
{
    return ::write(fd, data, size);
}

int CFileLogHandler::writePending()
{
    size_t done = 0;
    while (done < static_cast<size_t>(used_)) {
        const ssize_t w = writeFile(output_, buffer_.get() + done, static_cast<size_t>(used_) - done);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            if (done > 0)
                break;
            return -1;
        }
        if (w == 0)
            break;
        done += static_cast<size_t>(w);
    }
    if (done == 0 && used_ > 0) {
        errno = EIO;
        return -1;
    }
    std::memmove(buffer_.get(), buffer_.get() + done, static_cast<size_t>(used_) - done);
    used_ -= static_cast<int>(done);
    return 0;
}

int CFileLogHandler::flush()
{
    std::lock_guard<std::mutex> guard(lock_);
    return flushLocked();
}

int CFileLogHandler::flushLocked()
{
    if (crashed_)
        return 0;
    if (output_ < 0 || output_ == STDERR_FILENO || !buffer_)
        return -1;
    if (used_ == 0 || writePending() == 0)
        return 0;
    // A write error: move on to a fresh file and try once more into it. One new file per failed
    // flush, so a device that keeps failing never makes us spin.
    const bool full = errno == ENOSPC;
    closeFile();
    if (full)
        return -2;
    openFile();
    if (output_ < 0)
        return -1;
    if (writePending() == 0)
        return 0;
    if (errno == ENOSPC) {
        closeFile();
        return -2;
    }
    return -1;
}

void CFileLogHandler::rollOver()
{
    struct stat st {};
    if (output_ >= 0 && ::fstat(output_, &st) == 0 && st.st_size >= maxSize_) {
        closeFile();
        openFile();
    }
}

bool CFileLogHandler::publish(const CLogRecord& record)
{
    if (threshold_ == LOG_OFF || record.level() < threshold_ || crashed_)
        return true;
    const std::string line = record.format(prefix_);

    std::unique_lock<std::mutex> lock(lock_);
    if (output_ == STDERR_FILENO) {
        const ssize_t w = ::write(STDERR_FILENO, line.data(), line.size());
        return w == static_cast<ssize_t>(line.size());
    }
    if (output_ < 0 || !buffer_)
        return true;  // no file could be made: the line is dropped

    // The oldest byte left in the buffer is this line's when the buffer was empty or written out.
    bool fresh = used_ == 0;
    size_t pos = 0;
    while (pos < line.size()) {
        const size_t room = static_cast<size_t>(capacity_ - used_);
        const size_t n = std::min(room, line.size() - pos);
        std::memcpy(buffer_.get() + used_, line.data() + pos, n);
        used_ += static_cast<int>(n);
        pos += n;
        if (used_ < capacity_)
            break;
        const int before = used_;
        if (flushLocked() < 0)
            return false;
        if (used_ == before)
            return false;  // nothing could be written: drop the rest rather than spin
        fresh = true;
        rollOver();
    }
    // A warning or an error is on disk before the program can go down with it, killed or crashing.
    if (record.level() >= LOG_WARNING && used_ > 0) {
        if (flushLocked() < 0)
            return false;
        rollOver();
        fresh = true;
    }
    if (used_ > 0 && fresh) {
        pendingSince_ = OV_GetUtcMilliseconds();
        lock.unlock();
        wake_.notify_all();
    }
    return true;
}
