#include "client/watch/crashhandler.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "base/log/cfileloghandler.h"
#include "base/log/clogger.h"
#include "base/ov_api/ov_os.h"
#include "base/test/file_text.h"
#include "base/test/temp_dir.h"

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

namespace {

// A child process logs through a buffered log file, then dies; the lines it logged are in the
// file with a last line that says why, and the dump is written as before.
TEST(CrashLog, TheLinesBeforeACrashAreInTheLogFile)
{
    // The child is forked from a program that already runs threads, and its uncaught exception is
    // thrown on a thread it starts itself: ThreadSanitizer refuses to start a thread in such a
    // child, so under it this test cannot run (the other builds run it).
    if (QEL_THREAD_CHECKED)
        GTEST_SKIP() << "ThreadSanitizer starts no thread in a child forked from a threaded program";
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
