// Test helper: collects the lines the process's logger publishes while the object lives, each as
// its handler writes it without prefix (the message and "\n"); given a level, only the lines of
// that level and above (what a log kept at that level shows).
#pragma once

#include <mutex>
#include <string>

#include "base/log/clogger.h"
#include "base/log/cstreamloghandler.h"

class CapturedLog : public CLogHandler {
public:
    explicit CapturedLog(int level = LOG_ALL) : CLogHandler(level, false), registration_(this) {}

    bool publish(const CLogRecord& record) override
    {
        if (record.level() < threshold_)
            return true;
        std::lock_guard<std::mutex> guard(lock_);
        text_ += record.format(false);
        return true;
    }

    // Everything collected so far, and starts over.
    std::string take()
    {
        std::lock_guard<std::mutex> guard(lock_);
        std::string out;
        out.swap(text_);
        return out;
    }

private:
    std::mutex lock_;
    std::string text_;
    CLogHandlerRegistration registration_;  // last member: removed before the text goes
};
