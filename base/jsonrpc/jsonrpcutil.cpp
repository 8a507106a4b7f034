/*
 * Routes the client's diagnostics to replaceable sinks and closes watched sources. Messages are
 * formatted into a stack buffer and handed to the sink in force; the defaults pass them to the
 * process logger. Sink pointers and verbosity are plain globals shared by the whole process.
 */
#include "base/jsonrpc/jsonrpcutil.h"

#include <cstdarg>
#include <cstdio>

#include "base/jsonrpc/jsonrpcsocket.h"
#include "base/log/clogger.h"
#include "base/ov_api/ov_string.h"

namespace JsonRpc {

namespace {

class DefaultLogHandler : public JsonRpcLogHandler {
public:
    void log(int level, const char* text) override
    {
        if (level <= getVerbosity()) {
            QEL_LOG(LOG_INFO, "%s", text);
        }
    }
};

class DefaultErrorHandler : public JsonRpcErrorHandler {
public:
    void error(const char* text) override { QEL_LOG(LOG_SEVERE, "%s", text); }
};

DefaultLogHandler g_defaultLog;
DefaultErrorHandler g_defaultError;
JsonRpcLogHandler* g_log = &g_defaultLog;
JsonRpcErrorHandler* g_error = &g_defaultError;
int32_t g_verbosity = 0;

constexpr int kTextSize = 1024;

}  // namespace

void JsonRpcLogHandler::setLogHandler(JsonRpcLogHandler* handler)
{
    // Only the pointer is kept, so the handler must live as long as it is set.
    g_log = handler != nullptr ? handler : &g_defaultLog;
}

int32_t JsonRpcLogHandler::getVerbosity()
{
    return g_verbosity;
}

void JsonRpcLogHandler::setVerbosity(int32_t level)
{
    g_verbosity = level;
}

void JsonRpcErrorHandler::setErrorHandler(JsonRpcErrorHandler* handler)
{
    g_error = handler != nullptr ? handler : &g_defaultError;
}

void JsonRpcUtil::log(int level, const char* format, ...)
{
    // Tested before formatting to keep dropped messages cheap: at verbosity 4, level 4 passes and
    // level 5 stops here.
    if (level > g_verbosity)
        return;
    char text[kTextSize];
    va_list args;
    va_start(args, format);
    OV_FormatStringV(text, sizeof(text), format, args);
    va_end(args);
    g_log->log(level, text);
}

void JsonRpcUtil::error(const char* format, ...)
{
    char text[kTextSize];
    va_list args;
    va_start(args, format);
    OV_FormatStringV(text, sizeof(text), format, args);
    va_end(args);
    g_error->error(text);
}

void JsonRpcSource::close()
{
    if (fd_ >= 0) {
        JsonRpcSocket::close(fd_);
        fd_ = -1;
    }
    // The object may be gone after this block, so callers must not touch the source once close
    // returns.
    if (deleteOnClose_) {
        deleteOnClose_ = false;
        delete this;
    }
}

}  // namespace JsonRpc
