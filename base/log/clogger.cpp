/*
 * Turns a printf-style call into one time-stamped record and passes it to the registered handlers
 * in slot order. One lock covers formatting, publishing and changes to the handler table, so a
 * logger publishes one record at a time. Levels are not filtered here; that is left to the
 * handlers.
 */
#include "base/log/clogger.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "base/ov_api/ov_os.h"
#include "base/ov_api/ov_string.h"

namespace {
// All loggers format into one buffer; it is only touched under a logger's lock, and the process
// has one logger.
char g_messageBuffer[CLogger::kMessageSize];
}  // namespace

const char* CLogLevelName(int level)
{
    static const char* const names[] = {"ALL    ", "FINEST ", "FINER  ", "FINE   ", "CONFIG ",
                                        "INFO   ", "WARNING", "SEVERE ", "OFF    "};
    // Seven blanks keep the columns aligned for a level outside the table.
    if (level < 0 || level > LOG_OFF)
        return "       ";
    return names[level];
}

// Splits the time into whole seconds and a rest: 12345 ms becomes 12 and 345, which format joins
// again for the local time.
CLogRecord::CLogRecord(int level, std::string loggerName, std::string message, std::string sourceFile, int sourceLine,
                       int64_t utcMilliseconds)
    : level_(level),
      loggerName_(std::move(loggerName)),
      message_(std::move(message)),
      sourceFile_(std::move(sourceFile)),
      seconds_(utcMilliseconds / 1000),
      milliseconds_(static_cast<uint16_t>(utcMilliseconds % 1000)),
      sourceLine_(sourceLine)
{
}

std::string CLogRecord::format(bool prefix) const
{
    std::string line;
    if (prefix) {
        const OV_DateTime t = OV_ToLocalTime(seconds_ * 1000 + milliseconds_);
        char head[64];
        OV_FormatString(head, sizeof(head), "%s    %02d/%02d/%04d %02d:%02d:%02d.%03u    ", CLogLevelName(level_),
                        t.day, t.month, t.year, t.hour, t.minute, t.second, static_cast<unsigned>(milliseconds_));
        line = head;
        line += sourceFile_;
        char pos[32];
        OV_FormatString(pos, sizeof(pos), ":%u    ", static_cast<unsigned>(sourceLine_));
        line += pos;
    }
    line += message_;
    line += '\n';
    return line;
}

CLogger::CLogger(const char* name) : name_(name != nullptr ? name : "") {}

CLogger::~CLogger() = default;

bool CLogger::removeHandler(CLogHandler* handler)
{
    if (handler == nullptr)
        return false;
    OV_Guard<OV_Mutex> guard(lock_);
    for (CLogHandler*& slot : handlers_) {
        if (slot == handler) {
            // The other handlers keep their places, so indexes returned by addHandler stay valid.
            slot = nullptr;
            return true;
        }
    }
    return false;
}

int CLogger::addHandler(CLogHandler* handler)
{
    if (handler == nullptr)
        return -1;
    OV_Guard<OV_Mutex> guard(lock_);
    int firstEmpty = -1;
    // The scan goes on past a free slot to catch an earlier registration: with slot 1 free and the
    // handler in slot 2, the result is 2.
    for (int i = 0; i < kMaxHandlers; ++i) {
        if (handlers_[i] == handler)
            return i;
        if (handlers_[i] == nullptr && firstEmpty < 0)
            firstEmpty = i;
    }
    if (firstEmpty >= 0)
        handlers_[firstEmpty] = handler;
    return firstEmpty;
}

bool CLogger::log(int level, const char* file, int line, const char* format, ...)
{
    OV_Guard<OV_Mutex> guard(lock_);
    va_list args;
    va_start(args, format);
    OV_FormatStringV(g_messageBuffer, sizeof(g_messageBuffer), format, args);
    va_end(args);
    const CLogRecord record(level, name_, g_messageBuffer, file != nullptr ? file : "", line, OV_GetUtcMilliseconds());
    // Publishing under lock_ makes removeHandler wait for a running call. A handler's false result
    // is ignored, and the next one still gets the record.
    for (CLogHandler* h : handlers_)
        if (h != nullptr)
            h->publish(record);
    return true;
}

CLoggerSingleton* CLoggerSingleton::GetInstance()
{
    return Singleton<CLoggerSingleton>::GetInstance();
}

// The logger goes with the instance, so pointers from getLogger must not be used afterwards.
void CLoggerSingleton::DestroyInstance()
{
    Singleton<CLoggerSingleton>::DestroyInstance();
}
