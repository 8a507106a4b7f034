// Lock file, process start, shell file operations, autostart entry and crash dump, each against
// the real system (files, child processes, signals).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/testing/tempdir.h"
#include "platform/win/autostart.h"
#include "platform/win/crashhandler.h"
#include "platform/win/process.h"
#include "platform/win/shellfileops.h"
#include "platform/win/singleinstance.h"

namespace {

namespace fs = std::filesystem;
using qel::testing::TempDir;

// Both objects live in one process, yet they conflict: flock belongs to the open file description,
// and each Acquire opens the file anew.
TEST(SingleInstanceLock, SecondHolderIsRefusedUntilTheFirstLetsGo)
{
    TempDir dir;
    qel::CSingleInstanceLock first("QelClient", dir.path());
    qel::CSingleInstanceLock second("QelClient", dir.path());
    ASSERT_TRUE(first.Acquire());
    EXPECT_FALSE(second.Acquire());
    first.Release();
    EXPECT_TRUE(second.Acquire());
}

// The child takes the lock and reports through the pipe, so the parent tries only once the lock is
// known to be held. SIGKILL gives the child no chance to call Release, which leaves the freeing to
// the kernel.
TEST(SingleInstanceLock, AnotherProcessIsRefusedAndAKilledHolderFreesTheLock)
{
    TempDir dir;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    if (child == 0) {
        qel::CSingleInstanceLock lock("QelClient", dir.path());
        char c = lock.Acquire() ? '1' : '0';
        (void)!write(ready[1], &c, 1);
        // Keeps the lock held until the parent kills the child. _exit after it would end the child
        // without running the parent's test code or the TempDir destructor.
        pause();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, '1');
    qel::CSingleInstanceLock mine("QelClient", dir.path());
    EXPECT_FALSE(mine.Acquire());
    kill(child, SIGKILL);
    // The wait matters: a killed process gives up its descriptors while it exits, so trying before
    // it is reaped could still find the lock held.
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(mine.Acquire());
    close(ready[0]);
    close(ready[1]);
}

// Also pins down the two results callers rely on: StartProcess gives -1 when the program can't be
// started, and WaitProcess gives the child's own exit code, here 7.
TEST(StartProcess, ArgumentsReachTheProgramUnchangedWithNoShell)
{
    TempDir dir;
    // A shell would split this at the blank and run the part after ";".
    std::string name = dir / "a b; touch injected";
    pid_t pid = qel::StartProcess("touch", {name});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(qel::WaitProcess(pid), 0);
    EXPECT_TRUE(fs::exists(name));
    // The relative name is what a shell would have created in the working folder by running the
    // second command.
    EXPECT_FALSE(fs::exists("injected"));
    EXPECT_EQ(qel::StartProcess(dir / "no-such-program", {}), -1);
    pid = qel::StartProcess("sh", {"-c", "exit 7"});
    EXPECT_EQ(qel::WaitProcess(pid), 7);
}

// The desktop's handler on a machine without it, with nothing to open the folder with, and with a
// file manager that takes the folder.
TEST(OpenWithDesktop, FalseWhenTheHandlerIsMissingOrHasNothingToOpenTheTargetWith)
{
    TempDir dir;
    // Copied into a string because setenv may invalidate the pointer getenv returned. The checks
    // below are EXPECTs, which carry on after a failure, so the last line still restores PATH for
    // later tests.
    const std::string savedPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    auto handler = [&dir](int exitCode) {
        const std::string path = dir.Write("bin/xdg-open", "#!/bin/sh\nexit " + std::to_string(exitCode) + "\n");
        ::chmod(path.c_str(), 0700);
    };
    ::setenv("PATH", (dir / "none").c_str(), 1);
    EXPECT_FALSE(qel::OpenWithDesktop(dir.path())) << "no handler installed";
    ::setenv("PATH", (dir / "bin").c_str(), 1);
    handler(3);  // xdg-open's answer when no program opens the target
    EXPECT_FALSE(qel::OpenWithDesktop(dir.path()));
    handler(0);
    EXPECT_TRUE(qel::OpenWithDesktop(dir.path()));
    ::setenv("PATH", savedPath.c_str(), 1);
}

// Covers text with a null byte, empty input, input that is too long and a missing program. The
// shell takes the first argument after the command as $0, which passes the output path without
// quoting it into the script.
TEST(StartProcess, InputReachesTheChildOnItsStandardInputThenItsEnd)
{
    TempDir dir;
    const std::string got = dir / "got";
    // cat ends only when no one holds the pipe's write end any more (the child included).
    pid_t pid = qel::StartProcessWithInput("sh", {"-c", "cat > \"$0\"", got}, std::string("secret line\n\0tail", 17));
    ASSERT_GT(pid, 0);
    EXPECT_EQ(qel::WaitProcess(pid), 0);
    std::ifstream in(got, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The length is given because the text holds a null byte: 12 bytes up to the line feed, the
    // null and 4 for "tail" make 17. Without it the string would end at the null.
    EXPECT_EQ(text, std::string("secret line\n\0tail", 17));

    pid = qel::StartProcessWithInput("sh", {"-c", "cat > \"$0\"", got}, "");
    ASSERT_GT(pid, 0);
    EXPECT_EQ(qel::WaitProcess(pid), 0);
    // The file still holds 17 bytes from the first run, so size 0 shows that the shell emptied it
    // and cat saw the end of input at once.
    EXPECT_EQ(fs::file_size(got), 0u);
    // More than a pipe holds: nothing starts.
    EXPECT_EQ(qel::StartProcessWithInput("true", {}, std::string(16u << 20, 'x')), -1);
    // With acceptable input, a program that can't be started gives -1, as with StartProcess.
    EXPECT_EQ(qel::StartProcessWithInput(dir / "no-such-program", {}, "x\n"), -1);
}

// Other sleep processes may be running on the machine, so the test looks for its own pid in the
// list rather than for a list of one. The child is killed and reaped at the end instead of being
// left to run its 5 seconds.
TEST(FindProcessesByName, FindsAChildByItsProgramName)
{
    pid_t pid = qel::StartProcess("sleep", {"5"});
    ASSERT_GT(pid, 0);
    std::vector<pid_t> found = qel::FindProcessesByName("sleep");
    EXPECT_NE(std::find(found.begin(), found.end(), pid), found.end());
    kill(pid, SIGKILL);
    qel::WaitProcess(pid);
}

// Mixes both separators in one path and checks that the neighbour keep.txt survives. The last call
// repeats a delete that worked: a path that is no longer there gives false.
TEST(DeletePathRecursively, FolderWithTrailingBackslashGoesWithItsContents)
{
    TempDir dir;
    dir.Write("Record/sub/a.dat", "x");
    dir.Write("keep.txt", "y");
    EXPECT_TRUE(qel::DeletePathRecursively(dir.path() + "\\Record\\"));
    EXPECT_FALSE(fs::exists(dir / "Record"));
    EXPECT_TRUE(fs::exists(dir / "keep.txt"));
    EXPECT_TRUE(qel::DeletePathRecursively(dir / "keep.txt"));
    EXPECT_FALSE(qel::DeletePathRecursively(dir / "keep.txt"));
}

// Each spelling must end at a refused path: "//" loses its extra slash, and the home folder is
// tried with a trailing slash that has to be ignored before the comparison.
TEST(DeletePathRecursively, RefusesEmptyRootAndHome)
{
    EXPECT_FALSE(qel::DeletePathRecursively(""));
    EXPECT_FALSE(qel::DeletePathRecursively("/"));
    EXPECT_FALSE(qel::DeletePathRecursively("\\"));
    EXPECT_FALSE(qel::DeletePathRecursively("//"));
    if (const char* home = getenv("HOME")) {
        EXPECT_FALSE(qel::DeletePathRecursively(std::string(home) + "/"));
    }
}

// One call mixes the three cases: a.jpg is new and copied, b.jpg exists and is kept on the answer
// false, and the folder is skipped without a question. The kept file alone makes the result false.
TEST(CopyFilesIntoFolder, CopiesFilesAndAsksBeforeReplacing)
{
    TempDir dir;
    std::string a = dir.Write("src/a.jpg", "new-a");
    std::string b = dir.Write("src/b.jpg", "new-b");
    dir.Write("dst/b.jpg", "old-b");
    fs::create_directories(dir / "src/folder");
    std::vector<std::string> asked;
    EXPECT_FALSE(qel::CopyFilesIntoFolder(dir / "dst", {a, b, dir / "src/folder"}, [&](const std::string& t) {
        asked.push_back(t);
        return false;
    }));
    EXPECT_EQ(TempDir::Read(dir / "dst/a.jpg"), "new-a");
    EXPECT_EQ(TempDir::Read(dir / "dst/b.jpg"), "old-b");
    // Only b.jpg was there before, so one question is expected; a.jpg and the folder must not
    // cause any.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(qel::CopyFilesIntoFolder(dir / "dst", {b}, [](const std::string&) { return true; }));
    EXPECT_EQ(TempDir::Read(dir / "dst/b.jpg"), "new-b");
    EXPECT_FALSE(fs::exists(dir / "dst/folder"));
    // The destination is not created when it is missing; the call fails instead.
    EXPECT_FALSE(qel::CopyFilesIntoFolder(dir / "missing", {a}));
}

TEST(Autostart, EntryIsWrittenWithQuotedArgumentsAndRemoved)
{
    TempDir dir;
    // Points the autostart folder into the temp folder, so the test leaves the user's real entries
    // alone.
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    ASSERT_TRUE(qel::SetAutostart("QelClient", "/opt/qel/QelClient", {"-autologin", "a b\"c"}));
    EXPECT_EQ(qel::AutostartPath("QelClient"), dir / "autostart/QelClient.desktop");
    EXPECT_TRUE(qel::HasAutostart("QelClient"));
    std::string entry = TempDir::Read(dir / "autostart/QelClient.desktop");
    EXPECT_NE(entry.find("[Desktop Entry]\nType=Application\n"), std::string::npos);
    // The argument a b"c is quoted for its blank. Its inner quote is escaped twice, once for the
    // Exec argument and once for the string value of the key, so the file holds two backslashes
    // before it. Arguments without special characters stay bare.
    EXPECT_NE(entry.find("\nExec=/opt/qel/QelClient -autologin \"a b\\\\\"c\"\n"), std::string::npos) << entry;
    EXPECT_TRUE(qel::RemoveAutostart("QelClient"));
    EXPECT_FALSE(qel::HasAutostart("QelClient"));
    unsetenv("XDG_CONFIG_HOME");
}

// The crash happens in a forked child, so the test process lives on to read the dump and the exit
// status.
TEST(CrashHandler, FatalSignalWritesAnOwnerOnlyDumpAndExitsWithTheCode)
{
    TempDir dir;
    std::string dump = dir / "QelClient.dmp";
    pid_t child = fork();
    if (child == 0) {
        qel::CrashHandlerOptions options;
        options.dumpPath = dump;
        options.exitCode = 1;
        qel::InstallCrashHandler(options);
        raise(SIGSEGV);
        // Reached only if the handler returns; code 99 would then show up in the status check.
        _exit(99);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WIFEXITED tells an exit with a code from a death by the signal itself, which is what an
    // uninstalled handler would give.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::string text = TempDir::Read(dump);
    // rfind with position 0 can match only at the start, so this tests for a prefix. 11 is SIGSEGV
    // on Linux.
    EXPECT_EQ(text.rfind("signal 11\naddress ", 0), 0u) << text;
    EXPECT_NE(text.find("\nstack\n"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(dump.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
