// The base library's own logger: lines to standard error, to a debug sink and to a file per
// local day. It starts with every output off; OV_DailyLogger::configureFromEnvironment (called
// once by OV_GetLogger) lets QEL_BASE_LOG=<path prefix> and QEL_BASE_LOG_CONSOLE=1 turn it on
// for diagnosis.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/ov_api/ov_mutex.h"

class OV_DailyLogger {
public:
    enum Level { kNone = 0, kDebug = 1, kInfo = 2, kError = 3 };
    static constexpr int kLineSize = 4096;
    static constexpr int kPrefixSize = 2048;

    using DebugSink = void (*)(const char* line);

    OV_DailyLogger();
    ~OV_DailyLogger();
    OV_DailyLogger(const OV_DailyLogger&) = delete;
    OV_DailyLogger& operator=(const OV_DailyLogger&) = delete;

    // Writes one line "[MMDD hh:mm:ss.mmm][file:line] TID n [LEVEL]message\r\n" to every enabled
    // output when the level reaches the threshold. Returns 0.
    int log(const char* file, int line, int level, const char* format, ...) __attribute__((format(printf, 5, 6)));
    // Outputs off, name prefix empty, file closed. Returns 0.
    int closeFile();

    // Diagnostic settings (the client itself leaves the logger off).
    void setConsole(bool on) { console_ = on; }
    void setDebugger(bool on) { debugger_ = on; }
    void setThreshold(int level) { threshold_ = level; }
    // Path and leading part of the day file's name ("\" allowed); empty or null = no file.
    void setNamePrefix(const char* prefix);
    // Where debugger output goes; none by default.
    void setDebugSink(DebugSink sink) { debugSink_ = sink; }
    void configureFromEnvironment();

private:
    void openDayFile(int year, int month, int day);

    std::atomic<bool> console_{false};
    std::atomic<bool> debugger_{false};
    int32_t fileYear_ = 0;
    int32_t fileMonth_ = 0;
    int32_t fileDay_ = 0;
    std::atomic<int32_t> threshold_{kInfo};
    char namePrefix_[kPrefixSize] = {};
    int fd_ = -1;  // guarded by lock_
    DebugSink debugSink_ = nullptr;
    OV_Mutex lock_;
};

// The one process-wide instance.
OV_DailyLogger* OV_GetLogger();
