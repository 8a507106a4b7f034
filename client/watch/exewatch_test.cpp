#include "client/watch/exewatch.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "base/log/cfileloghandler.h"
#include "base/log/clogger.h"
#include "base/ov_api/ov_os.h"
#include "base/test/file_text.h"
#include "base/test/temp_dir.h"
#include "platform/win/profile.h"

namespace {

class ExeWatchTest : public ::testing::Test {
protected:
    void WriteSetting(const std::string& lines)
    {
        std::ofstream(folder_ + "Qel_Config.ini") << "[LastStatus]\n" << lines << "\n";
    }
    std::string Watch(const std::string& key)
    {
        return qel::profile::ReadString(folder_ + "Watch_Config.ini", "QelClient", key, "<none>");
    }
    void WriteLoginKeys()
    {
        for (const char* key : {"ServerIP", "Password", "UserName", "ServerPort"})
            WritePrivateProfileString("QelClient", key, "x", (folder_ + "Watch_Config.ini").c_str());
    }

    TempDir dir_;
    std::string folder_ = dir_.path() + "/";
};

TEST_F(ExeWatchTest, OffLinkWritesAndStartsNothing)
{
    for (const char* setting : {"", "ExeWatch=", "ExeWatch=0", "ExeWatch=-3", "ExeWatch=abc"}) {
        SCOPED_TRACE(setting);
        WriteSetting(setting);
        CExeWatch watch(folder_);
        int starts = 0;
        watch.SetStarter([&](const std::string&, const std::vector<std::string>&) { return ++starts, 1234; });
        EXPECT_FALSE(watch.Enabled());
        EXPECT_EQ(watch.SetExitFlag("1", 1), -1);
        EXPECT_EQ(watch.StartWatch(), 0);
        EXPECT_EQ(starts, 0);
        EXPECT_FALSE(std::ifstream(watch.WatchFile()).good());
    }
}

TEST_F(ExeWatchTest, StartsTheWatchdogOnceWithItsSwitch)
{
    WriteSetting("ExeWatch=1");
    CExeWatch watch(folder_);
    std::vector<std::string> programs;
    watch.SetStarter([&](const std::string& program, const std::vector<std::string>& args) {
        programs.push_back(program);
        EXPECT_EQ(args, std::vector<std::string>{"-d"});
        return 4321;
    });
    EXPECT_EQ(watch.StartWatch(), 1);
    EXPECT_EQ(Watch("ExitFlag"), "0");
    EXPECT_EQ(watch.StartWatch(), 0);
    ASSERT_EQ(programs.size(), 1u);
    EXPECT_EQ(programs[0], folder_ + "Nuvrel");
    // An orderly exit forgets the start: the next job starts the watchdog again.
    EXPECT_EQ(watch.SetExitFlag("1", 1), 0);
    EXPECT_FALSE(watch.Started());
    EXPECT_EQ(watch.StartWatch(), 1);
    EXPECT_EQ(programs.size(), 2u);
}

TEST_F(ExeWatchTest, ExitFlagClearsTheLoginKeysOnlyWhenAsked)
{
    WriteSetting("ExeWatch=2");
    CExeWatch watch(folder_);
    struct Case {
        const char* flag;
        int clear;
        const char* keys;  // what the login keys read afterwards
    } cases[] = {{"1", 0, "x"}, {"0", 1, "x"}, {"1", 1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.flag) + " " + std::to_string(c.clear));
        WriteLoginKeys();
        EXPECT_EQ(watch.SetExitFlag(c.flag, c.clear), 0);
        EXPECT_EQ(Watch("ExitFlag"), c.flag);
        for (const char* key : {"ServerIP", "Password", "UserName", "ServerPort"})
            EXPECT_EQ(Watch(key), c.keys) << key;
    }
}

TEST_F(ExeWatchTest, AMissingWatchdogIsReportedNotFaked)
{
    WriteSetting("ExeWatch=1");
    CExeWatch watch(folder_);  // the real starter: the program folder has no watchdog
    std::vector<std::string> reports;
    watch.SetReporter([&](const std::string& text) { reports.push_back(text); });
    EXPECT_EQ(watch.StartWatch(), 0);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find(folder_ + "Nuvrel"), std::string::npos);
    EXPECT_EQ(watch.StartWatch(), 0);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(Watch("ExitFlag"), "0");
}

TEST(ExeWatchProcess, FindsARunningProcessByItsExactName)
{
    EXPECT_NE(CExeWatch::FindProcess("qel_client_tests"), 0);
    EXPECT_EQ(CExeWatch::FindProcess("QEL_CLIENT_TESTS"), 0);
    EXPECT_EQ(CExeWatch::FindProcess("Nuvrel"), 0);
}

// A child process logs through a buffered log file, then dies; the lines it logged are in the
// file with a last line that says why, and the dump is written as before.
TEST(CrashLog, TheLinesBeforeACrashAreInTheLogFile)
{
    struct Case {
        const char* name;
        void (*crash)();
        const char* lastLine;
    } cases[] = {
        {"abort", [] { std::abort(); }, "the program ends on a fatal signal: SIGABRT (aborted)"},
        {"terminate", [] { std::thread([] { throw std::runtime_error("Resource deadlock avoided"); }).join(); },
         "the program ends: uncaught exception std::runtime_error: Resource deadlock avoided"},
        {"segv", [] { raise(SIGSEGV); }, "the program ends on a fatal signal: SIGSEGV (a memory access fault)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string dump = dir.path() + "/QelClient.dmp";
        const std::string logs = dir.path() + "/log";
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Quiet: the standard library's terminate message goes to a file of its own.
            std::freopen((dir.path() + "/stderr.txt").c_str(), "w", stderr);
            auto* handler = new CFileLogHandler(LOG_INFO, (logs + "/QelClient").c_str(), 1 << 20, false, true);
            CLoggerSingleton::GetInstance()->getLogger()->addHandler(handler);
            InstallCrashHandlerWritingTo(dump);
            for (int i = 1; i <= 3; ++i)
                QEL_LOG(LOG_INFO, "line %d before the crash", i);
            c.crash();
            _exit(99);
        }
        // Bounded: a child that hangs is ended and the case fails.
        int status = 0;
        pid_t ended = 0;
        const int64_t until = OV_GetMilliseconds() + 60000;
        while ((ended = waitpid(child, &status, WNOHANG)) == 0 && OV_GetMilliseconds() < until)
            usleep(10000);
        if (ended == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            FAIL() << "the child did not end";
        }
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_TRUE(std::filesystem::exists(dump));
        std::string text;
        for (const auto& file : std::filesystem::directory_iterator(logs))
            text += ReadWholeFile(file.path().string());
        for (int i = 1; i <= 3; ++i)
            EXPECT_NE(text.find("line " + std::to_string(i) + " before the crash\n"), std::string::npos) << text;
        ASSERT_GT(text.size(), 1u);
        const std::string last = text.substr(text.rfind('\n', text.size() - 2) + 1);
        EXPECT_EQ(last.rfind("SEVERE ", 0), 0u) << last;
        EXPECT_NE(last.find("    " + std::string(c.lastLine) + "\n"), std::string::npos) << last;
    }
}

TEST(CrashDump, IsNamedAfterTheProgramFile)
{
    EXPECT_EQ(CrashDumpPathFor("/opt/qel/QelClient"), "/opt/qel/QelClient.dmp");
    EXPECT_EQ(CrashDumpPathFor(std::string(255, 'a')), "");
}

}  // namespace
