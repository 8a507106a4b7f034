// The client's named logger: a CLogger formats each message once and hands a CLogRecord to up to
// 128 registered handlers. The process has one, "QelCLog", owned by CLoggerSingleton.
#pragma once

#include <cstdint>
#include <string>

#include "base/ov_api/ov_mutex.h"

enum CLogLevel {
    LOG_ALL = 0,
    LOG_FINEST = 1,
    LOG_FINER = 2,
    LOG_FINE = 3,
    LOG_CONFIG = 4,
    LOG_INFO = 5,
    LOG_WARNING = 6,
    LOG_SEVERE = 7,
    LOG_OFF = 8,
};

// Name of a level as written into lines, padded to 7 characters.
const char* CLogLevelName(int level);

// One message on its way to the handlers.
class CLogRecord {
public:
    CLogRecord(int level, std::string loggerName, std::string message, std::string sourceFile, int sourceLine,
               int64_t utcMilliseconds);

    // One line: with the prefix, "LEVEL    dd/mm/YYYY HH:MM:SS.mmm    file:line    ", then the message and "\n".
    std::string format(bool prefix) const;

    int level() const { return level_; }
    const std::string& loggerName() const { return loggerName_; }
    const std::string& message() const { return message_; }
    const std::string& sourceFile() const { return sourceFile_; }
    int sourceLine() const { return sourceLine_; }
    int64_t seconds() const { return seconds_; }
    uint16_t milliseconds() const { return milliseconds_; }

private:
    int level_;
    std::string loggerName_;
    std::string message_;
    std::string sourceFile_;
    int64_t seconds_;  // since 1970, UTC
    uint16_t milliseconds_;
    int sourceLine_;
};

class CLogHandler {
public:
    CLogHandler(int threshold, bool prefix) : prefix_(prefix), threshold_(threshold) {}
    virtual ~CLogHandler() = default;
    // False when writing failed.
    virtual bool publish(const CLogRecord& record) = 0;

    bool prefix() const { return prefix_; }
    int threshold() const { return threshold_; }

protected:
    bool prefix_;
    int32_t threshold_;
};

class CLogger {
public:
    static constexpr int kMaxHandlers = 128;
    static constexpr int kMessageSize = 1024;

    explicit CLogger(const char* name);
    // Handlers are not owned and not touched: at exit they may be gone already (each handler
    // writes out its own buffer when it is destroyed).
    ~CLogger();
    CLogger(const CLogger&) = delete;
    CLogger& operator=(const CLogger&) = delete;

    // Slot index 0..127 (the same slot for a handler registered twice), or -1 when all are taken.
    // The handler must outlive its registration.
    int addHandler(CLogHandler* handler);
    // Takes the handler out of its slot; false when it was not registered. After this returns no
    // call of this logger reaches the handler.
    bool removeHandler(CLogHandler* handler);
    // Formats the message (cut to 1,023 characters) and publishes it to every handler. Always true.
    bool log(int level, const char* file, int line, const char* format, ...) __attribute__((format(printf, 5, 6)));

    const std::string& name() const { return name_; }

private:
    std::string name_;
    CLogHandler* handlers_[kMaxHandlers] = {};  // guarded by lock_
    OV_Mutex lock_;
};

// Lazily created process-wide singleton under a per-singleton lock.
template <class T>
class Singleton {
public:
    virtual ~Singleton() = default;

    static T* GetInstance()
    {
        T* p = instance_.load(std::memory_order_acquire);
        if (p != nullptr)
            return p;
        OV_Guard<OV_Mutex> guard(lock_);
        p = instance_.load(std::memory_order_relaxed);
        if (p == nullptr) {
            p = new T;
            instance_.store(p, std::memory_order_release);
        }
        return p;
    }

    // Destroys the instance under the same lock; a later GetInstance makes a new one.
    static void DestroyInstance()
    {
        OV_Guard<OV_Mutex> guard(lock_);
        delete instance_.exchange(nullptr);
    }

private:
    static inline std::atomic<T*> instance_{nullptr};
    static inline OV_Mutex lock_;
};

class CLoggerSingleton : public Singleton<CLoggerSingleton> {
public:
    CLoggerSingleton() : logger_("QelCLog") {}
    CLogger* getLogger() { return &logger_; }

    // Defined in the base library rather than inline: a library loaded into the program (the
    // player library hides every symbol but its own class) then reaches the program's logger and
    // its handlers, never an instance of its own.
    static CLoggerSingleton* GetInstance();
    static void DestroyInstance();

private:
    CLogger logger_;
};

// Logs through the process's named logger with the caller's source position.
#define QEL_LOG(level, ...) CLoggerSingleton::GetInstance()->getLogger()->log((level), __FILE__, __LINE__, __VA_ARGS__)
