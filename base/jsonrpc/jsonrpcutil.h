// Log and error sinks of the JSON-RPC client and the base of what its dispatcher watches.
// One log sink and one error sink are in force per process; the defaults write to standard
// output (only up to the verbosity, which starts at 0, so nothing) and to standard error.
// Neither the sinks nor the verbosity are locked: set them before clients run.
#pragma once

#include <cstdint>

namespace JsonRpc {

class JsonRpcLogHandler {
public:
    virtual void log(int level, const char* text) = 0;
    virtual ~JsonRpcLogHandler() {}

    // Null puts the default back.
    static void setLogHandler(JsonRpcLogHandler* handler);
    static int32_t getVerbosity();
    // Nothing in the client changes it; for diagnosis and tests.
    static void setVerbosity(int32_t level);
};

class JsonRpcErrorHandler {
public:
    virtual void error(const char* text) = 0;
    virtual ~JsonRpcErrorHandler() {}

    // Null puts the default back.
    static void setErrorHandler(JsonRpcErrorHandler* handler);
};

class JsonRpcUtil {
public:
    // Formats into 1023 characters at most and passes the text to the log sink when the level is
    // at or below the verbosity.
    static void log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Formats likewise and passes the text to the error sink.
    static void error(const char* format, ...) __attribute__((format(printf, 1, 2)));
};

// Anything the dispatcher watches: a descriptor and what to do when it is ready.
class JsonRpcSource {
public:
    explicit JsonRpcSource(int fd = -1, bool deleteOnClose = false) : fd_(fd), deleteOnClose_(deleteOnClose) {}
    virtual ~JsonRpcSource() {}

    int getfd() const { return fd_; }
    void setfd(int fd) { fd_ = fd; }
    bool getKeepOpen() const { return keepOpen_; }
    void setKeepOpen(bool on) { keepOpen_ = on; }

    // Closes the descriptor; a source made with deleteOnClose deletes itself.
    virtual void close();
    // Event mask in (readable 1, writable 2, exception 4), the mask to watch next out (0: done).
    virtual unsigned handleEvent(unsigned eventType) = 0;

private:
    int fd_;
    bool deleteOnClose_;
    bool keepOpen_ = false;
};

}  // namespace JsonRpc
