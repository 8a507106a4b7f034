/*
 * Runs a program as a child with pipes on its standard input and on its joined standard output and
 * error, so a test can write lines to it and wait for its answers. Start launches the child and a
 * reader thread, which appends output to read_ under lock_ and signals arrived_. ReadLine cuts
 * lines from that buffer, and the waiting methods loop over it. A line is used up by the first
 * wait that reads it, matching or not, so waits must follow the order of the output or be joined
 * in WaitForAll.
 */
#include "tools/tests/childprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

// Taken from the steady clock, so a change of the system time cannot stretch or cut a deadline.
int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

ChildProcess::~ChildProcess()
{
    Stop();
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& env)
{
    // What the previous child left unread goes with it.
    StopReader();
    {
        // The old reader thread has been joined by now, so nothing can append the previous child's
        // output after this clearing.
        std::lock_guard<std::mutex> guard(lock_);
        read_.clear();
        taken_ = 0;
    }
    int inPipe[2];
    int outPipe[2];
    int errPipe[2];  // carries errno when the exec fails; closed by a successful exec
    if (::pipe2(inPipe, O_CLOEXEC) != 0) {
        return false;
    }
    if (::pipe2(outPipe, O_CLOEXEC) != 0) {
        ::close(inPipe[0]);
        ::close(inPipe[1]);
        return false;
    }
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1]}) {
            ::close(fd);
        }
        return false;
    }
    if (::pipe2(wake_, O_CLOEXEC) != 0) {
        for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) {
            ::close(fd);
        }
        // StopReader closes each wake_ descriptor that is not negative, so both must read as
        // absent here.
        wake_[0] = wake_[1] = -1;
        return false;
    }
    // The argument and environment arrays are built before the fork because allocating memory is
    // not async-signal-safe. argv and envp point into the strings of argStore and envStore, which
    // must not change once the pointers are taken.
    std::vector<std::string> argStore;
    argStore.push_back(program);
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStore) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> envStore;
    for (char** e = environ; *e != nullptr; ++e) {
        // A variable the caller gives replaces the inherited one.
        const std::string inherited = *e;
        // The name keeps its "=", so a given "PATH=/x" replaces the inherited "PATH=..." but
        // leaves "PATHEXT=..." alone.
        const std::string name = inherited.substr(0, inherited.find('=') + 1);
        if (std::none_of(env.begin(), env.end(), [&](const std::string& given) { return given.rfind(name, 0) == 0; }))
            envStore.push_back(inherited);
    }
    envStore.insert(envStore.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (std::string& e : envStore) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        // Only async-signal-safe calls here. The child is killed when the test program dies,
        // however it dies (crash, CTest time-out), so no driver or CMS outlives a test run.
        int error = 0;
        // The parent may die between the fork and prctl, and then no death signal would come; a
        // changed parent id shows that. dup2 leaves close-on-exec off on 0, 1 and 2, so these
        // outlive the exec while the original pipe ends close.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent || ::dup2(inPipe[0], 0) < 0 ||
            ::dup2(outPipe[1], 1) < 0 || ::dup2(outPipe[1], 2) < 0) {
            // A changed parent id sets no errno, so ESRCH stands in for it.
            error = errno != 0 ? errno : ESRCH;
        } else {
            ::execve(program.c_str(), argv.data(), envp.data());
            error = errno;
        }
        (void)!::write(errPipe[1], &error, sizeof(error));
        ::_exit(127);
    }
    ::close(inPipe[0]);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // Stored before the fork's result is checked, so that Stop also closes them after a failed
    // fork.
    in_ = inPipe[1];
    out_ = outPipe[0];
    StartReader();
    if (pid_ < 0) {
        ::close(errPipe[0]);
        pid_ = -1;
        return false;
    }
    // Blocks until the exec is decided: end of file (n is 0) means it succeeded, bytes mean it
    // failed. The end of file can only come because the parent has closed its own copy of the
    // write end.
    int error = 0;
    ssize_t n;
    do {
        n = ::read(errPipe[0], &error, sizeof(error));
    } while (n < 0 && errno == EINTR);
    ::close(errPipe[0]);
    if (n > 0) {
        // The child is exiting with 127 and is reaped here, so that it does not stay a zombie.
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return false;
    }
    return true;
}

bool ChildProcess::WriteLine(const std::string& line)
{
    const std::string text = line + "\n";
    if (in_ < 0) {
        return false;
    }
    // A child that has ended makes the write fail (EPIPE) instead of ending the test with SIGPIPE:
    // the signal is held back for the write and a pending one taken away.
    sigset_t pipeSignal;
    sigset_t previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const bool written = ::write(in_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (!written && errno == EPIPE) {
        // The zero timeout takes a pending SIGPIPE without waiting. This must come before the old
        // mask is restored, or the signal would be delivered then.
        const timespec none{};
        ::sigtimedwait(&pipeSignal, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return written;
}

// Gives the child end of file on its standard input; later WriteLine calls return false.
void ChildProcess::CloseInput()
{
    if (in_ >= 0) {
        ::close(in_);
        in_ = -1;
    }
}

// Returns the next whole line without its newline, or false at the timeout or when the output has
// ended. Lines already buffered are still handed out after the end, but a last piece without a
// newline is not.
bool ChildProcess::ReadLine(std::string* line, int32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(lock_);
    size_t from = taken_;
    size_t eol = std::string::npos;
    const auto lineOrEnd = [&] {
        eol = read_.find('\n', from);
        // With no newline found, the next wake-up searches only the bytes that came since, not the
        // whole buffer again.
        from = eol != std::string::npos ? from : read_.size();
        return eol != std::string::npos || ended_;
    };
    arrived_.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)), lineOrEnd);
    if (eol == std::string::npos) {
        return false;
    }
    *line = read_.substr(taken_, eol - taken_);
    taken_ = eol + 1;
    // What was cut goes once it is most of the buffer.
    if (taken_ == read_.size() || (taken_ > 65536 && taken_ > read_.size() / 2)) {
        read_.erase(0, taken_);
        taken_ = 0;
    }
    lock.unlock();
    lines_.push_back(*line);
    return true;
}

void ChildProcess::StartReader()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        ended_ = false;
    }
    // The thread works on its own copies of the descriptors; StopReader joins it before closing
    // them.
    reader_ = std::thread([this, out = out_, wake = wake_[0]] {
        pthread_setname_np(pthread_self(), "child-output");
        std::vector<char> chunk(65536);
        for (;;) {
            pollfd p[2] = {{out, POLLIN, 0}, {wake, POLLIN, 0}};
            if (::poll(p, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                break;
            }
            // A stop request wins over waiting output, which is then left unread in the pipe.
            if (p[1].revents != 0) {
                break;
            }
            const ssize_t n = ::read(out, chunk.data(), chunk.size());
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            std::lock_guard<std::mutex> guard(lock_);
            read_.append(chunk.data(), static_cast<size_t>(n));
            arrived_.notify_all();
        }
        // Waiters are woken at the end too, so ReadLine fails at once instead of sitting out its
        // timeout.
        std::lock_guard<std::mutex> guard(lock_);
        ended_ = true;
        arrived_.notify_all();
    });
}

void ChildProcess::StopReader()
{
    if (reader_.joinable()) {
        // The byte wakes poll even when no end of file comes, as when a process started by the
        // child still holds the output open.
        const char stop = 0;
        (void)!::write(wake_[1], &stop, 1);
        reader_.join();
    }
    for (int* fd : {&out_, &wake_[0], &wake_[1]}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
    std::lock_guard<std::mutex> guard(lock_);
    ended_ = true;
}

// The timeout covers the whole search, not each line. Lines that do not match are consumed, and
// found is written only on a match.
bool ChildProcess::WaitFor(const std::function<bool(const std::string&)>& match, int32_t timeoutMs, std::string* found)
{
    const int64_t deadline = NowMs() + timeoutMs;
    std::string line;
    for (;;) {
        const int64_t left = deadline - NowMs();
        if (left <= 0 || !ReadLine(&line, static_cast<int32_t>(left))) {
            return false;
        }
        if (match(line)) {
            if (found != nullptr) {
                *found = line;
            }
            return true;
        }
    }
}

bool ChildProcess::WaitForText(const std::string& text, int32_t timeoutMs, std::string* found)
{
    return WaitFor([&text](const std::string& line) { return line.find(text) != std::string::npos; }, timeoutMs, found);
}

bool ChildProcess::SimControl(const std::string& line, int32_t timeoutMs)
{
    // The growing number keeps the answer to an earlier echo from being taken for this one. True
    // means the echo came back, not that the command succeeded.
    const std::string mark = "mark " + std::to_string(++controlMarks_);
    return WriteLine(line) && WriteLine("echo " + mark) && WaitForText("qel-simplatform: echo " + mark, timeoutMs);
}

bool ChildProcess::WaitForAll(const std::vector<std::function<bool(const std::string&)>>& matches, int32_t timeoutMs,
                              std::vector<std::string>* found)
{
    std::vector<std::string> first(matches.size());
    std::vector<bool> seen(matches.size(), false);
    size_t left = matches.size();
    const int64_t deadline = NowMs() + timeoutMs;
    std::string line;
    while (left > 0) {
        const int64_t wait = deadline - NowMs();
        if (wait <= 0 || !ReadLine(&line, static_cast<int32_t>(wait))) {
            return false;
        }
        // One line may satisfy several matchers, and each keeps the first line it accepted, in the
        // order of matches rather than of arrival.
        for (size_t i = 0; i < matches.size(); ++i) {
            if (!seen[i] && matches[i](line)) {
                seen[i] = true;
                first[i] = line;
                --left;
            }
        }
    }
    if (found != nullptr) {
        *found = first;
    }
    return true;
}

// Returns -1 when the child is still running at the timeout. Once it is reaped, further calls
// return the stored status.
int32_t ChildProcess::WaitExit(int32_t timeoutMs)
{
    if (pid_ < 0) {
        return exitStatus_;
    }
    const int64_t deadline = NowMs() + timeoutMs;
    std::string ignored;
    while (NowMs() < deadline) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            // A child ended by a signal gives 128 plus its number, so SIGKILL (9) gives 137.
            exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return exitStatus_;
        }
        // The lines that come meanwhile are kept.
        ReadLine(&ignored, 20);
    }
    return -1;
}

// Asks with SIGTERM and kills after three seconds. The reader is stopped last, so a child that
// still prints while ending does not block on a full pipe. A repeated call finds pid_ and the
// descriptors at -1 and does nothing to them.
void ChildProcess::Stop()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        if (WaitExit(3000) < 0 && pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }
    if (in_ >= 0) {
        ::close(in_);
        in_ = -1;
    }
    StopReader();
}
