/*
 * Checks CExeWatch against real ini files in a temporary folder. Each fixture test writes the
 * settings file before it constructs the object, because the constructor is the only reader of
 * that setting, and then reads the watch file back. Lambdas replace the starter except in the test
 * of a missing program, which runs the real one.
 */
#include "client/watch/exewatch.h"

#include <gtest/gtest.h>

#include <fstream>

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
    // Built from dir_, so it must stay declared after it. The slash is needed because the class
    // appends file names directly.
    std::string folder_ = dir_.path() + "/";
};

TEST_F(ExeWatchTest, OffLinkWritesAndStartsNothing)
{
    for (const char* setting : {"", "ExeWatch=", "ExeWatch=0", "ExeWatch=-3", "ExeWatch=abc"}) {
        SCOPED_TRACE(setting);
        WriteSetting(setting);
        CExeWatch watch(folder_);
        int starts = 0;
        // Counts the call and returns a valid id, so a start that slipped through would also show
        // as a return value of 1.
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
    // Needs a machine where no process called "Nuvrel" runs; otherwise StartWatch finds it and
    // returns 0.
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
        // Filled again for each case, so no result depends on the case before it.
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
    // The failed start still set started_, so this call returns before the starter and the
    // reporter.
    EXPECT_EQ(watch.StartWatch(), 0);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(Watch("ExitFlag"), "0");
}

TEST(ExeWatchProcess, FindsARunningProcessByItsExactName)
{
    // The test program itself must be running under this name. The upper-case form below shows
    // that case counts.
    EXPECT_NE(CExeWatch::FindProcess("qel_client_tests"), 0);
    EXPECT_EQ(CExeWatch::FindProcess("QEL_CLIENT_TESTS"), 0);
    EXPECT_EQ(CExeWatch::FindProcess("Nuvrel"), 0);
}

}  // namespace
