/*
 * Checks that an opened client log takes its level from the settings file and writes below the
 * program folder.
 */
#include "client/shell/clientlogfile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/log/clogger.h"
#include "client/shell/clientconfig.h"
#include "platform/testing/tempdir.h"

namespace {

using qel::testing::TempDir;

TEST(ClientLogFile, WritesBelowTheProgramFolderAtTheSettingsLevel)
{
    TempDir dir;
    dir.Write("Qel_Config.ini", "[ClientLog]\nlevel=5\nfilename=log\\Client\n");
    {
        // The configuration and log live in an inner block, so the handler is gone before the
        // files are read back.
        CClientConfig config;
        CClientLogFile log;
        log.Open(config, dir.path() + "/");
        EXPECT_EQ(config.LogLevel(), 5);
        QEL_LOG(LOG_SEVERE, "configuration log line %d", 42);
    }  // the handler writes out and is unregistered
    // The formatted text is searched for in every file, since the test does not fix the log file's
    // full name.
    bool found = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
        if (entry.is_regular_file() &&
            TempDir::Read(entry.path().string()).find("configuration log line 42") != std::string::npos)
            found = entry.path().string().find("/log/") != std::string::npos;
    EXPECT_TRUE(found);
    QEL_LOG(LOG_SEVERE, "after the handler went");  // must not reach a deleted handler
}

}  // namespace
