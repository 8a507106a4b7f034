// Test helper: collects the lines the process's logger publishes while the object lives, each as
// its handler writes it without prefix (the message and "\n").
#pragma once

#include <mutex>
#include <string>

#include "base/log/clogger.h"
#include "base/log/cstreamloghandler.h"

class CapturedLog : public CLogHandler {
public:
    CapturedLog() : CLogHandler(LOG_ALL, false), registration_(this) {}

    bool publish(const CLogRecord& record) override
    {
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
