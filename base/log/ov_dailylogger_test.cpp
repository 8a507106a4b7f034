/*
 * Runs the logger against a wall clock that stands still until a test moves it, so stamps and day
 * file names can be compared exactly. Standard error is captured, files go to a temporary folder,
 * and a sink collects debug lines. Each test builds its own logger, so no setting carries over
 * from one to the next.
 */
#include "base/log/ov_dailylogger.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "base/ov_api/ov_os.h"
#include "base/test/captured_output.h"
#include "base/test/file_text.h"
#include "base/test/temp_dir.h"

namespace {

std::atomic<int64_t> g_now{0};
int64_t testClock()
{
    return g_now.load();
}

class DailyLoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_now = 1418292005123LL;  // 2014-12-11 10:00:05.123 (TZ=UTC)
        OV_SetWallClock(testClock);
    }
    void TearDown() override { OV_SetWallClock(nullptr); }
};

TEST_F(DailyLoggerTest, InitialStateWritesNothing)
{
    CapturedStderr err;
    OV_DailyLogger logger;
    // Levels 0 and 1 stop at the default threshold of 2; levels 2 and 3 pass it but find no output
    // on.
    for (int level = 0; level <= 3; ++level)
        logger.log(__FILE__, __LINE__, level, "nothing %d", level);
    EXPECT_EQ(err.take(), "");
}

TEST_F(DailyLoggerTest, ConsoleLineFormat)
{
    CapturedStderr err;
    OV_DailyLogger logger;
    logger.setConsole(true);
    // Debug is below the default threshold, so the expected text holds just the second line.
    logger.log("C:\\src\\base/rtp\\fifobuffer.cpp", 12, 1, "dropped");
    logger.log("base/rtp/fifobuffer.cpp", 34, 3, "overflow %d", 5);
    const std::string out = err.take();
    const std::string expected = "[1211 10:00:05.123][fifobuffer.cpp:34] TID " +
                                 std::to_string(OV_GetCurrentThreadId()) + " [ERR]overflow 5\r\n";
    EXPECT_EQ(out, expected);
}

TEST_F(DailyLoggerTest, LongMessageIsCutTo4093CharactersPlusCrLf)
{
    CapturedStderr err;
    OV_DailyLogger logger;
    logger.setConsole(true);
    const std::string msg(5000, 'x');
    // The head and the 5000 characters are cut together at 4093; CR and LF make 4095.
    logger.log("a.cpp", 1, 2, "%s", msg.c_str());
    const std::string out = err.take();
    ASSERT_EQ(out.size(), 4095u);
    EXPECT_EQ(out.substr(4093), "\r\n");
}

TEST_F(DailyLoggerTest, DayFileIsNamedByDateAppendedAndSwitchedAtMidnight)
{
    TempDir dir;
    const std::string prefix = dir.path() + "/base";
    {
        // Written and closed before the logger opens the same name, to show that the day file is
        // appended to and not emptied.
        std::ofstream old(prefix + "-2014-12-11.log");
        old << "earlier\r\n";
    }
    OV_DailyLogger logger;
    logger.setNamePrefix(prefix.c_str());
    logger.log("x.cpp", 1, 2, "first");
    // The last millisecond of the day: this line must still go to the first file.
    g_now = 1418342399999LL;  // 23:59:59.999
    logger.log("x.cpp", 2, 2, "second");
    g_now = 1418342400000LL;  // midnight: the next day's file
    logger.log("x.cpp", 3, 2, "third");
    logger.log("x.cpp", 4, 1, "below threshold");
    logger.closeFile();

    const std::string day1 = ReadWholeFile(prefix + "-2014-12-11.log");
    const std::string day2 = ReadWholeFile(prefix + "-2014-12-12.log");
    // rfind with position 0 can match only at the start, so this checks that the old text still
    // comes first.
    EXPECT_EQ(day1.rfind("earlier\r\n", 0), 0u);
    EXPECT_NE(day1.find("[INFO]first\r\n"), std::string::npos);
    EXPECT_NE(day1.find("[1211 23:59:59.999][x.cpp:2]"), std::string::npos);
    EXPECT_EQ(day1.find("third"), std::string::npos);
    EXPECT_NE(day2.find("[1212 00:00:00.000][x.cpp:3] TID "), std::string::npos);
    EXPECT_EQ(day2.find("below threshold"), std::string::npos);
}

TEST_F(DailyLoggerTest, UnopenableFileStillWritesConsole)
{
    CapturedStderr err;
    OV_DailyLogger logger;
    // Opening creates a file but no folder, so it fails here and the console alone gets the line.
    logger.setNamePrefix("/nonexistent-folder-for-test/base");
    logger.setConsole(true);
    logger.log("x.cpp", 1, 3, "still here");
    EXPECT_NE(err.take().find("[ERR]still here\r\n"), std::string::npos);
}

TEST_F(DailyLoggerTest, DebugSinkGetsLines)
{
    // Static because the sink is a plain function pointer, and a lambda that captures does not
    // convert to one.
    static std::string got;
    got.clear();
    OV_DailyLogger logger;
    logger.setDebugger(true);
    logger.setDebugSink([](const char* line) { got += line; });
    logger.setThreshold(1);
    logger.log("x.cpp", 9, 1, "dbg");
    EXPECT_NE(got.find("[x.cpp:9]"), std::string::npos);
    EXPECT_NE(got.find("[DEBUG]dbg\r\n"), std::string::npos);
}

}  // namespace
