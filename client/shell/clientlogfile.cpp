/*
 * Keeps at most one file log handler registered with the process logger, which is given a raw
 * pointer while this object owns the handler.
 */
#include "client/shell/clientlogfile.h"

#include "base/log/cfileloghandler.h"
#include "base/log/clogger.h"
#include "client/shell/clientconfig.h"

CClientLogFile::CClientLogFile() = default;

CClientLogFile::~CClientLogFile()
{
    Close();
}

void CClientLogFile::Close()
{
    if (!handler_)
        return;
    // Unregister before destroying, or the logger would keep a dangling pointer.
    CLoggerSingleton::GetInstance()->getLogger()->removeHandler(handler_.get());
    handler_.reset();
}

void CClientLogFile::Open(CClientConfig& settings, const std::string& programFolder)
{
    constexpr int kLogFileSize = 1048576;
    settings.LoadLogValues(programFolder + "Qel_Config.ini");
    std::string prefix = settings.LogFileName();
    // A leading '/' marks a full path; "log/Client" under "/opt/client/" becomes
    // "/opt/client/log/Client".
    if (prefix.empty() || prefix.front() != '/')
        prefix = programFolder + prefix;
    Close();
    handler_ = std::make_unique<CFileLogHandler>(settings.LogLevel(), prefix.c_str(), kLogFileSize, false, true);
    CLoggerSingleton::GetInstance()->getLogger()->addHandler(handler_.get());
}
