// A program of the build run as a child process for the integration tests: its standard input
// is a pipe the test writes to, its standard output and error one pipe the test reads lines from
// with bounded waits. The destructor ends the child (SIGTERM, then SIGKILL) and reaps it; should
// the test program die first, the kernel kills the child.
//
// The pipe is emptied as the child writes, on a thread of its own ("child-output"), whether or not
// the test reads: a child that prints more than a pipe holds while the test waits on something
// else (its sockets, its answers) goes on instead of stopping in its write. The lines are cut from
// what was read on the caller's thread, when it reads them.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/test/loopback_socket.h"  // FreeLoopbackPort, for a child to listen on

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts program with args; env entries ("NAME=value") are added to the environment.
    bool Start(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& env = {});
    // Writes a line (with its "\n") to the child's standard input.
    bool WriteLine(const std::string& line);
    // Closes the child's standard input (it reads end of file).
    void CloseInput();
    // The next line of output, waiting at most timeoutMs; false on time-out or end of output.
    // Lines the previous child of this object left unread are not read.
    bool ReadLine(std::string* line, int32_t timeoutMs);
    // Reads lines until one satisfies match (every line read is kept in Lines()); false when
    // timeoutMs passed or the output ended first.
    bool WaitFor(const std::function<bool(const std::string&)>& match, int32_t timeoutMs, std::string* found = nullptr);
    bool WaitForText(const std::string& text, int32_t timeoutMs, std::string* found = nullptr);
    // For the simulated platform started with --control: writes a control line and waits until
    // the platform has taken it (its echo of a mark written after it); false on time-out.
    bool SimControl(const std::string& line, int32_t timeoutMs);
    // Reads lines until each of matches has matched one of them, in any order (for lines that
    // different threads of the child print); found[i] is the first line match i took. False when
    // timeoutMs passed or the output ended first.
    bool WaitForAll(const std::vector<std::function<bool(const std::string&)>>& matches, int32_t timeoutMs,
                    std::vector<std::string>* found = nullptr);
    // Waits for the child to exit by itself; its exit status, or -1 on time-out.
    int32_t WaitExit(int32_t timeoutMs);
    // SIGTERM, up to 3 s, then SIGKILL; reaps it.
    void Stop();
    pid_t Pid() const { return pid_; }
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    // The thread that reads out_ until its end or until StopReader; then out_ is closed.
    void StartReader();
    void StopReader();

    // Used on the caller's thread (the test's); the reader shares only what lock_ guards.
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    int wake_[2] = {-1, -1};  // a byte written to wake_[1] stops the reader
    std::thread reader_;
    std::mutex lock_;
    std::condition_variable arrived_;
    std::string read_;   // guarded by lock_: the output from taken_ on is not yet cut into lines
    size_t taken_ = 0;   // guarded by lock_
    bool ended_ = true;  // guarded by lock_: the output has ended (or there is none)
    std::vector<std::string> lines_;
    int32_t exitStatus_ = -1;
    int32_t controlMarks_ = 0;
};

// Milliseconds of a steady clock.
int64_t NowMs();
