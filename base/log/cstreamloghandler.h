// The log handler a program installs to see its lines as they happen: each line written whole to
// a stdio stream (standard output or standard error) and flushed. Called under its logger's lock.
#pragma once

#include <cstdio>
#include <string>

#include "base/log/clogger.h"

class CStreamLogHandler : public CLogHandler {
public:
    // stream: not owned, open for the handler's life.
    CStreamLogHandler(int threshold, bool prefix, std::FILE* stream) : CLogHandler(threshold, prefix), stream_(stream)
    {
    }

    bool publish(const CLogRecord& record) override
    {
        if (threshold_ == LOG_OFF || record.level() < threshold_ || stream_ == nullptr)
            return true;
        const std::string line = record.format(prefix_);
        const bool written = std::fwrite(line.data(), 1, line.size(), stream_) == line.size();
        std::fflush(stream_);
        return written;
    }

private:
    std::FILE* stream_;
};

// Registers a handler with the process's logger ("QelCLog") for the life of this object: the
// program's one place where library lines go.
class CLogHandlerRegistration {
public:
    explicit CLogHandlerRegistration(CLogHandler* handler) : handler_(handler)
    {
        CLoggerSingleton::GetInstance()->getLogger()->addHandler(handler_);
    }
    ~CLogHandlerRegistration() { CLoggerSingleton::GetInstance()->getLogger()->removeHandler(handler_); }
    CLogHandlerRegistration(const CLogHandlerRegistration&) = delete;
    CLogHandlerRegistration& operator=(const CLogHandlerRegistration&) = delete;

private:
    CLogHandler* handler_;
};
