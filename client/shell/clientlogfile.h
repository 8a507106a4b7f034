// The client's file log: a file log handler (1 MiB files) registered with the process logger, at
// the level and below the base name of the settings' [ClientLog]; unregistered when it goes or is
// opened again. UI thread.
#pragma once

#include <memory>
#include <string>

class CClientConfig;
class CFileLogHandler;

class CClientLogFile {
public:
    CClientLogFile();
    ~CClientLogFile();
    CClientLogFile(const CClientLogFile&) = delete;
    CClientLogFile& operator=(const CClientLogFile&) = delete;

    // Reads [ClientLog] of programFolder + "Qel_Config.ini" into the settings and registers a file
    // log handler writing below the program folder; a second call replaces the first handler.
    void Open(CClientConfig& settings, const std::string& programFolder);

private:
    void Close();

    std::unique_ptr<CFileLogHandler> handler_;
};
