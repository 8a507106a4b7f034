#include "base/log/clogger.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/log/cfileloghandler.h"
#include "base/ov_api/ov_os.h"
#include "base/test/captured_output.h"
#include "base/test/file_text.h"
#include "base/test/temp_dir.h"
#include "base/test/wait_until.h"

// Whether this program runs under ThreadSanitizer.
#if defined(__SANITIZE_THREAD__)
#define QEL_THREAD_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QEL_THREAD_CHECKED 1
#endif
#endif
#ifndef QEL_THREAD_CHECKED
#define QEL_THREAD_CHECKED 0
#endif

namespace fs = std::filesystem;

namespace {

std::atomic<int64_t> g_now{0};
int64_t testClock()
{
    return g_now.load();
}

std::vector<std::string> logFiles(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class RecordingHandler : public CLogHandler {
public:
    RecordingHandler() : CLogHandler(0, false) {}
    bool publish(const CLogRecord& r) override
    {
        messages.push_back(r.message());
        return true;
    }
    std::vector<std::string> messages;
};

class NamedLoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_now = 1418292005123LL;  // 2014-12-11 10:00:05.123 (TZ=UTC)
        OV_SetWallClock(testClock);
    }
    void TearDown() override { OV_SetWallClock(nullptr); }
};

TEST_F(NamedLoggerTest, RecordLineFormat)
{
    const CLogRecord r(6, "QelCLog", "login failed", "client\\logindlg.cpp", 12, g_now.load());
    EXPECT_EQ(r.format(true), "WARNING    11/12/2014 10:00:05.123    client\\logindlg.cpp:12    login failed\n");
    EXPECT_EQ(r.format(false), "login failed\n");
    const CLogRecord early(0, "QelCLog", "m", "f", 1, 1420070405007LL);  // 2015-01-01 00:00:05.007
    EXPECT_EQ(early.format(true), "ALL        01/01/2015 00:00:05.007    f:1    m\n");
}

TEST_F(NamedLoggerTest, LevelNamesArePaddedToSeven)
{
    const char* expected[] = {"ALL    ", "FINEST ", "FINER  ", "FINE   ", "CONFIG ",
                              "INFO   ", "WARNING", "SEVERE ", "OFF    "};
    for (int level = 0; level <= 8; ++level)
        EXPECT_STREQ(CLogLevelName(level), expected[level]);
}

TEST_F(NamedLoggerTest, AddHandlerSlots)
{
    std::vector<RecordingHandler> handlers(129);  // handlers outlive the logger that holds them
    CLogger logger("QelCLog");
    EXPECT_EQ(logger.addHandler(&handlers[0]), 0);
    EXPECT_EQ(logger.addHandler(&handlers[0]), 0);
    for (int i = 1; i < 128; ++i)
        EXPECT_EQ(logger.addHandler(&handlers[i]), i);
    EXPECT_EQ(logger.addHandler(&handlers[128]), -1);
    EXPECT_EQ(logger.addHandler(&handlers[5]), 5);
}

TEST_F(NamedLoggerTest, MessageIsCutTo1023Characters)
{
    RecordingHandler h;
    CLogger logger("QelCLog");
    logger.addHandler(&h);
    const std::string msg(2000, 'm');
    EXPECT_TRUE(logger.log(5, "f.cpp", 1, "%s", msg.c_str()));
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0], std::string(1023, 'm'));
}

TEST_F(NamedLoggerTest, ThresholdFiltersLevels)
{
    CapturedStderr err;
    CFileLogHandler h(6, "", 0, true, false);
    CLogger logger("QelCLog");
    logger.addHandler(&h);
    logger.log(5, "f", 1, "five");
    logger.log(6, "f", 1, "six");
    logger.log(7, "f", 1, "seven");
    EXPECT_EQ(err.take(), "six\nseven\n");
}

TEST_F(NamedLoggerTest, ThresholdEightOpensNothing)
{
    TempDir dir;
    const std::string prefix = dir.path() + "/sub/QelClient";
    CFileLogHandler h(8, prefix.c_str(), 1 << 20, false, true);
    EXPECT_EQ(h.capacity(), 0);
    EXPECT_EQ(h.output(), -1);
    const CLogRecord r(7, "QelCLog", "x", "f", 1, g_now.load());
    EXPECT_TRUE(h.publish(r));
    EXPECT_FALSE(fs::exists(dir.path() + "/sub"));
}

TEST_F(NamedLoggerTest, FileHandlerMakesFoldersNamesFileByTimeAndFlushesOnDestruction)
{
    TempDir dir;
    const std::string prefix = dir.path() + "\\log\\QelClient";  // the settings' form
    {
        CFileLogHandler h(5, prefix.c_str(), 1 << 20, false, true);
        EXPECT_EQ(h.capacity(), CFileLogHandler::kBufferSize);
        CLogger logger("QelCLog");
        logger.addHandler(&h);
        logger.log(5, "main.cpp", 42, "started %s", "ok");  // an info line waits in the buffer
        EXPECT_EQ(h.used(),
                  static_cast<int>(strlen("INFO       11/12/2014 10:00:05.123    main.cpp:42    started ok\n")));
    }
    const std::string file = dir.path() + "/log/QelClient_2014_12_11_10_00_05.log";
    EXPECT_EQ(ReadWholeFile(file), "INFO       11/12/2014 10:00:05.123    main.cpp:42    started ok\n");
}

TEST_F(NamedLoggerTest, HandlerDestructionFlushesEvenAfterItsLoggerWent)
{
    TempDir dir;
    const std::string prefix = dir.path() + "/QelClient";
    auto* h = new CFileLogHandler(0, prefix.c_str(), 1 << 20, false, false);
    {
        CLogger logger("QelCLog");
        logger.addHandler(h);
        logger.log(5, "f", 1, "last words");
    }
    EXPECT_EQ(ReadWholeFile(dir.path() + "/QelClient_2014_12_11_10_00_05.log"), "");  // an info line: still buffered
    delete h;
    EXPECT_EQ(ReadWholeFile(dir.path() + "/QelClient_2014_12_11_10_00_05.log"), "last words\n");
}

// The exit order deletes the file handler before the logger: the logger's destruction must not
// reach the deleted handler.
TEST_F(NamedLoggerTest, LoggerOutlivingItsDeletedHandlerDoesNotTouchIt)
{
    TempDir dir;
    const std::string prefix = dir.path() + "/QelClient";
    auto logger = std::make_unique<CLogger>("QelCLog");
    auto* h = new CFileLogHandler(0, prefix.c_str(), 1 << 20, false, false);
    logger->addHandler(h);
    logger->log(6, "f", 1, "before exit");
    delete h;
    logger.reset();
    EXPECT_EQ(ReadWholeFile(dir.path() + "/QelClient_2014_12_11_10_00_05.log"), "before exit\n");
}

TEST_F(NamedLoggerTest, RemovedHandlerHearsNothingMore)
{
    RecordingHandler kept;
    RecordingHandler removed;
    CLogger logger("QelCLog");
    logger.addHandler(&kept);
    EXPECT_EQ(logger.addHandler(&removed), 1);
    logger.log(6, "f", 1, "one");
    EXPECT_TRUE(logger.removeHandler(&removed));
    EXPECT_FALSE(logger.removeHandler(&removed));
    logger.log(6, "f", 1, "two");
    EXPECT_EQ(kept.messages, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(removed.messages, std::vector<std::string>{"one"});
    EXPECT_EQ(logger.addHandler(&removed), 1);  // the freed slot is taken again
}

// A running client's log is readable: a line waits in the buffer for less than a second, with the
// buffer far from full and the handler alive (the real clock runs here).
TEST_F(NamedLoggerTest, ALineReachesTheFileWhileTheHandlerRuns)
{
    OV_SetWallClock(nullptr);
    TempDir dir;
    const std::string prefix = dir.path() + "/QelClient";
    CFileLogHandler h(0, prefix.c_str(), 1 << 20, false, false);
    CLogger logger("QelCLog");
    logger.addHandler(&h);
    logger.log(LOG_INFO, "f", 1, "first");
    EXPECT_TRUE(WaitUntil([&] { return ReadWholeFile(h.fileName()) == "first\n"; }));
    logger.log(LOG_WARNING, "f", 2, "second");
    EXPECT_TRUE(WaitUntil([&] { return ReadWholeFile(h.fileName()) == "first\nsecond\n"; }));
    EXPECT_EQ(h.used(), 0);
    logger.removeHandler(&h);
}

// An error is in the file when the call that logged it returns, with the lines before it.
TEST_F(NamedLoggerTest, AnErrorIsWrittenAtOnceWithTheLinesBeforeIt)
{
    TempDir dir;
    const std::string prefix = dir.path() + "/QelClient";
    CFileLogHandler h(0, prefix.c_str(), 1 << 20, false, false);
    CLogger logger("QelCLog");
    logger.addHandler(&h);
    logger.log(LOG_WARNING, "f", 1, "warning");
    logger.log(LOG_SEVERE, "f", 2, "error");
    EXPECT_EQ(ReadWholeFile(dir.path() + "/QelClient_2014_12_11_10_00_05.log"), "warning\nerror\n");
    EXPECT_EQ(h.used(), 0);
    logger.removeHandler(&h);
}

// A process killed outright (SIGKILL: none of its code runs again) leaves in its file every warning
// and error it logged, with the lines before them: each was written when its call returned. The
// child's wall clock stands still (the fixture's), so its flush thread never writes on its own.
TEST_F(NamedLoggerTest, AKilledProcessLeavesItsWarningsAndErrorsInTheFile)
{
    // The child starts the handler's flush thread in a process forked from a threaded program:
    // ThreadSanitizer refuses that, so under it this test cannot run (the other builds run it).
    if (QEL_THREAD_CHECKED)
        GTEST_SKIP() << "ThreadSanitizer starts no thread in a child forked from a threaded program";
    const struct {
        int level;
        const char* name;
    } cases[] = {{LOG_WARNING, "warning"}, {LOG_SEVERE, "error"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string prefix = dir.path() + "/log/QelClient";
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            auto* handler = new CFileLogHandler(LOG_INFO, prefix.c_str(), 1 << 20, false, false);
            CLogger logger("QelCLog");
            logger.addHandler(handler);
            logger.log(LOG_FINE, "f", 1, "below the threshold");
            logger.log(LOG_INFO, "f", 2, "an info line");
            logger.log(c.level, "f", 3, "the %s before the kill", c.name);
            // Logged: the parent may kill it now.
            if (write(ready[1], "x", 1) != 1)
                _exit(2);
            for (;;)
                pause();
        }
        close(ready[1]);
        pollfd wait{ready[0], POLLIN, 0};
        const bool logged = poll(&wait, 1, 60000) == 1;
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        close(ready[0]);
        ASSERT_TRUE(logged) << "the child did not log within a minute";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        const std::vector<std::string> files = logFiles(dir.path() + "/log");
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(ReadWholeFile(dir.path() + "/log/" + files[0]),
                  std::string("an info line\nthe ") + c.name + " before the kill\n");
    }
}

// A dying process writes out the lines still buffered, then its own last line in the handler's
// format; nothing is written after it.
TEST_F(NamedLoggerTest, ACrashWritesOutTheBufferedLinesAndALastLine)
{
    TempDir dir;
    const std::string prefix = dir.path() + "/QelClient";
    const std::string file = prefix + "_2014_12_11_10_00_05.log";
    struct Case {
        bool prefix;
        const char* message;
        std::string expected;
    } cases[] = {
        {false, "signal 11", "one\ntwo\nsignal 11\n"},
        {true, "signal 6",
         "INFO       11/12/2014 10:00:05.123    f:1    one\nINFO       11/12/2014 10:00:05.123    f:2    two\n"
         "SEVERE     11/12/2014 10:00:05.123    crash.cpp:7    signal 6\n"},
        {false, nullptr, "one\ntwo\n"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(file);
        CFileLogHandler h(0, prefix.c_str(), 1 << 20, false, c.prefix);
        CLogger logger("QelCLog");
        logger.addHandler(&h);
        logger.log(LOG_INFO, "f", 1, "one");
        logger.log(LOG_INFO, "f", 2, "two");
        // Buffered: the test's wall clock stands still, so the flush thread waits.
        EXPECT_EQ(ReadWholeFile(file), "");
        CFileLogHandler::WriteOutForCrash(c.message, "crash.cpp", 7);
        EXPECT_EQ(ReadWholeFile(file), c.expected);
        logger.log(LOG_SEVERE, "f", 3, "after");
        EXPECT_EQ(h.flush(), 0);
        EXPECT_EQ(ReadWholeFile(file), c.expected);
        logger.removeHandler(&h);
    }
}

TEST_F(NamedLoggerTest, MaximumSizeOneStartsNewFileAtEveryFlush)
{
    TempDir dir;
    const std::string prefix = dir.path() + "/QelClient";
    CFileLogHandler h(0, prefix.c_str(), 1, false, false);
    CLogger logger("QelCLog");
    logger.addHandler(&h);
    const std::string line(1023, 'a');  // 1,024 bytes a line: 100 lines fill the buffer
    // The rolled-over file is named after the time of the switch. The clock moves before the
    // lines, which then wait for the full buffer (a clock moving past them would write them out).
    g_now += 1000;
    for (int i = 0; i < 100; ++i)
        logger.log(0, "f", 1, "%s", line.c_str());
    EXPECT_EQ(h.used(), 0);
    EXPECT_EQ(h.fileName(), dir.path() + "/QelClient_2014_12_11_10_00_06.log");
    const auto names = logFiles(dir.path());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(fs::file_size(dir.path() + "/" + names[0]), 102400u);
}

// The log folder removed while the program runs: the next file makes it again.
TEST_F(NamedLoggerTest, ANewFileMakesTheLogFolderAgainWhenItWent)
{
    TempDir dir;
    const std::string prefix = dir.path() + "/log/QelClient";
    CFileLogHandler h(0, prefix.c_str(), 1, false, false);
    CLogger logger("QelCLog");
    logger.addHandler(&h);
    fs::remove_all(dir.path() + "/log");
    const std::string line(1023, 'a');
    g_now += 1000;
    for (int i = 0; i < 100; ++i)
        logger.log(0, "f", 1, "%s", line.c_str());
    EXPECT_EQ(h.fileName(), dir.path() + "/log/QelClient_2014_12_11_10_00_06.log");
    EXPECT_GE(h.output(), 0);
    EXPECT_TRUE(fs::is_regular_file(h.fileName()));
}

TEST_F(NamedLoggerTest, UnmakeableFolderLeavesHandlerSilent)
{
    TempDir dir;
    const std::string blocker = dir.path() + "/file";
    std::ofstream(blocker) << "x";
    const std::string prefix = blocker + "/log/QelClient";  // a folder below a plain file
    CFileLogHandler h(0, prefix.c_str(), 1 << 20, false, true);
    EXPECT_EQ(h.output(), -1);
    EXPECT_EQ(h.capacity(), CFileLogHandler::kBufferSize);
    const CLogRecord r(7, "QelCLog", "dropped", "f", 1, g_now.load());
    EXPECT_TRUE(h.publish(r));
    EXPECT_EQ(h.used(), 0);
}

TEST_F(NamedLoggerTest, DiskFullEndsFileOutput)
{
    TempDir dir;
    const std::string prefix = dir.path() + "/QelClient";
    // The handler's file is a link to a device that is always full.
    ASSERT_EQ(::symlink("/dev/full", (prefix + "_2014_12_11_10_00_05.log").c_str()), 0);
    CFileLogHandler h(0, prefix.c_str(), 1 << 20, false, false);
    ASSERT_GE(h.output(), 0);
    const CLogRecord r(7, "QelCLog", std::string(1023, 'x'), "f", 1, g_now.load());
    bool sawFailure = false;
    for (int i = 0; i < 101; ++i)
        sawFailure |= !h.publish(r);
    EXPECT_TRUE(sawFailure);
    EXPECT_EQ(h.output(), -1);
    EXPECT_EQ(h.flush(), -1);
}

// Every write fails with an I/O error.
class FailingHandler : public CFileLogHandler {
public:
    using CFileLogHandler::CFileLogHandler;
    int writes = 0;

protected:
    ssize_t writeFile(int, const char*, size_t) override
    {
        ++writes;
        errno = EIO;
        return -1;
    }
};

TEST_F(NamedLoggerTest, FailingFlushOpensOneNewFileAndDoesNotSpin)
{
    TempDir dir;
    const std::string prefix = dir.path() + "/QelClient";
    FailingHandler h(0, prefix.c_str(), 1 << 20, false, false);
    // Info lines, which wait in the buffer (a warning or an error would be written at once).
    const CLogRecord r(5, "QelCLog", std::string(1023, 'x'), "f", 1, g_now.load());
    g_now += 1000;  // the fresh file gets a name of its own; the lines wait for the full buffer
    for (int i = 0; i < 99; ++i)
        EXPECT_TRUE(h.publish(r));
    EXPECT_FALSE(h.publish(r));  // the buffer fills, the flush fails twice: old file, then one new one
    EXPECT_EQ(h.writes, 2);
    EXPECT_EQ(logFiles(dir.path()).size(), 2u);
    EXPECT_EQ(h.flush(), -1);
    EXPECT_EQ(h.writes, 4);
}

TEST_F(NamedLoggerTest, SingletonIsOneLoggerNamedQelCLog)
{
    CLoggerSingleton* a = CLoggerSingleton::GetInstance();
    EXPECT_EQ(a, CLoggerSingleton::GetInstance());
    EXPECT_EQ(a->getLogger()->name(), "QelCLog");
    CLoggerSingleton::DestroyInstance();
    CLoggerSingleton* b = CLoggerSingleton::GetInstance();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getLogger()->name(), "QelCLog");
    CLoggerSingleton::DestroyInstance();
}

}  // namespace
