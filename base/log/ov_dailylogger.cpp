/*
 * Formats an accepted call into one line on the stack and writes it, under one lock, to the
 * outputs that are on: standard error, a sink function and a file named by the local date. The
 * first line of a new day switches the file, so no timer is needed. The shared instance reads its
 * settings from the environment when it is first asked for. Closing turns the outputs off and
 * empties the prefix, so later lines do not open a file again.
 */
#include "base/log/ov_dailylogger.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/ov_api/ov_os.h"
#include "base/ov_api/ov_path.h"
#include "base/ov_api/ov_string.h"

namespace {

const char* levelName(int level)
{
    switch (level) {
        case OV_DailyLogger::kDebug:
            return "[DEBUG]";
        case OV_DailyLogger::kInfo:
            return "[INFO]";
        case OV_DailyLogger::kError:
            return "[ERR]";
        default:
            return "[]";
    }
}

// Both separators count, even mixed: "C:\src\base/rtp\x.cpp" gives "x.cpp". The result points into
// the argument, so it lives as long as that string.
const char* baseName(const char* file)
{
    if (file == nullptr)
        return "";
    const char* name = file;
    for (const char* p = file; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

void writeAll(int fd, const char* data, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w <= 0)
            return;  // a failed write is ignored
        data += w;
        n -= static_cast<size_t>(w);
    }
}

}  // namespace

OV_DailyLogger::OV_DailyLogger() = default;

OV_DailyLogger::~OV_DailyLogger()
{
    closeFile();
}

void OV_DailyLogger::setNamePrefix(const char* prefix)
{
    OV_Guard<OV_Mutex> guard(lock_);
    OV_CopyString(namePrefix_, prefix == nullptr ? "" : OV_NativePath(prefix).c_str(), sizeof(namePrefix_));
}

void OV_DailyLogger::configureFromEnvironment()
{
    if (const char* prefix = std::getenv("QEL_BASE_LOG"); prefix != nullptr && *prefix != '\0')
        setNamePrefix(prefix);
    if (const char* console = std::getenv("QEL_BASE_LOG_CONSOLE"); console != nullptr && std::strcmp(console, "1") == 0)
        setConsole(true);
    if (const char* level = std::getenv("QEL_BASE_LOG_LEVEL"); level != nullptr && *level >= '0' && *level <= '3')
        setThreshold(*level - '0');
}

int OV_DailyLogger::log(const char* file, int line, int level, const char* format, ...)
{
    if (level < threshold_)
        return 0;
    // Read before the lock is taken: a thread that waits here across midnight still writes its
    // line to the day in its own stamp, switching the file back if another thread has moved on.
    const OV_DateTime now = OV_GetLocalTime();

    OV_Guard<OV_Mutex> guard(lock_);
    if (namePrefix_[0] != '\0' && (fd_ < 0 || now.year != fileYear_ || now.month != fileMonth_ || now.day != fileDay_))
        openDayFile(now.year, now.month, now.day);
    if (!console_ && !debugger_ && fd_ < 0)
        return 0;

    // Head and message together hold at most kLineSize - 3 characters, then CR LF.
    char text[kLineSize];
    constexpr int kTextMax = kLineSize - 3;
    int len = OV_FormatString(text, kTextMax + 1, "[%02d%02d %02d:%02d:%02d.%03d][%s:%d] TID %d %s", now.month, now.day,
                              now.hour, now.minute, now.second, now.millisecond, baseName(file), line,
                              static_cast<int>(OV_GetCurrentThreadId()), levelName(level));
    if (len < kTextMax) {
        va_list args;
        va_start(args, format);
        len += OV_FormatStringV(text + len, kTextMax + 1 - len, format, args);
        va_end(args);
    }
    // At most 4093 characters are in place here, so CR, LF and the final NUL end exactly at the
    // buffer's 4096 bytes.
    text[len++] = '\r';
    text[len++] = '\n';
    text[len] = '\0';

    if (console_)
        writeAll(STDERR_FILENO, text, static_cast<size_t>(len));
    if (debugger_ && debugSink_ != nullptr)
        debugSink_(text);
    if (fd_ >= 0)
        writeAll(fd_, text, static_cast<size_t>(len));
    return 0;
}

void OV_DailyLogger::openDayFile(int year, int month, int day)
{
    // log already holds lock_ when it calls this, so the mutex must let one thread lock it twice.
    OV_Guard<OV_Mutex> guard(lock_);
    if (fd_ >= 0 && year == fileYear_ && month == fileMonth_ && day == fileDay_)
        return;
    // Room for the longest name: 2047 prefix characters, 15 for "-2014-12-11.log" and the NUL make
    // 2063.
    char name[2068];
    OV_FormatString(name, sizeof(name), "%s-%04d-%02d-%02d.log", namePrefix_, year, month, day);
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ >= 0)
        ::close(fd_);
    // A failed open also ends the old day's file. fd_ is then -1, which makes the next accepted
    // line try again.
    fd_ = fd;
    if (fd_ >= 0) {
        fileYear_ = year;
        fileMonth_ = month;
        fileDay_ = day;
    }
}

int OV_DailyLogger::closeFile()
{
    OV_Guard<OV_Mutex> guard(lock_);
    console_ = false;
    debugger_ = false;
    namePrefix_[0] = '\0';
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    return 0;
}

OV_DailyLogger* OV_GetLogger()
{
    // Never destroyed: threads may still log while static objects are torn down at exit.
    static OV_DailyLogger* instance = [] {
        auto* logger = new OV_DailyLogger;
        logger->configureFromEnvironment();
        return logger;
    }();
    return instance;
}
