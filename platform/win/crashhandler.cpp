/*
 * Turns a fatal signal into a small text dump and an immediate exit. InstallCrashHandler fills
 * g_state and clears g_entered before it registers OnFatalSignal, because a signal may arrive as
 * soon as a handler is set. The handler then reads g_state and sends its report through WriteText
 * and WriteNumber, which need only stack buffers and write.
 */
#include "platform/win/crashhandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace qel {

namespace {

// Copied at install time so the handler reads only fixed storage.
struct HandlerState {
    char dumpPath[4096];
    char before[512];
    char after[512];
    int exitCode;
    int secondExitCode;
};

HandlerState g_state;
std::atomic<int> g_entered{0};

void WriteText(int fd, const char* text)
{
    // write may take only part of the text, so the loop moves on by what was taken; an error or a
    // zero return drops the rest.
    size_t len = strlen(text);
    while (len > 0) {
        ssize_t n = write(fd, text, len);
        if (n <= 0)
            return;
        text += n;
        len -= static_cast<size_t>(n);
    }
}

// Digits come out lowest first and are then reversed: 26 in base 16 gives 'a' (26 % 16 = 10), then
// '1', and is written as 0x1a. The do loop runs once even for 0, so zero still prints a digit.
void WriteNumber(int fd, uintptr_t value, int base)
{
    char digits[32];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value % static_cast<uintptr_t>(base)];
        value /= static_cast<uintptr_t>(base);
    } while (value != 0 && n < 32);
    char out[40];
    int k = 0;
    if (base == 16) {
        out[k++] = '0';
        out[k++] = 'x';
    }
    while (n > 0)
        out[k++] = digits[--n];
    out[k] = '\0';
    WriteText(fd, out);
}

void OnFatalSignal(int sig, siginfo_t* info, void*)
{
    // fetch_add returns the count before the addition: the first entry sees 0 and goes on, a
    // further one sees 1 or more and leaves without a dump.
    if (g_entered.fetch_add(1) != 0)
        _exit(g_state.secondExitCode);
    if (g_state.before[0] != '\0')
        WriteText(STDOUT_FILENO, g_state.before);
    if (g_state.dumpPath[0] != '\0') {
        int fd = open(g_state.dumpPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // When the file can't be opened only the dump is skipped; the closing line and the exit
        // code still follow.
        if (fd >= 0) {
            WriteText(fd, "signal ");
            WriteNumber(fd, static_cast<uintptr_t>(sig), 10);
            WriteText(fd, "\naddress ");
            WriteNumber(fd, reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr), 16);
            WriteText(fd, "\npid ");
            WriteNumber(fd, static_cast<uintptr_t>(getpid()), 10);
            WriteText(fd, "\nstack\n");
            void* frames[64];
            int count = backtrace(frames, 64);
            backtrace_symbols_fd(frames, count, fd);
            close(fd);
        }
    }
    if (g_state.after[0] != '\0')
        WriteText(STDOUT_FILENO, g_state.after);
    _exit(g_state.exitCode);
}

void CopyField(char* field, size_t size, const std::string& text)
{
    // One byte is kept for the terminator, so a 512-byte field holds at most 511 bytes of text.
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    memcpy(field, text.data(), n);
    field[n] = '\0';
}

}  // namespace

bool InstallCrashHandler(const CrashHandlerOptions& options)
{
    CopyField(g_state.dumpPath, sizeof g_state.dumpPath, options.dumpPath);
    CopyField(g_state.before, sizeof g_state.before, options.beforeDumpLine);
    CopyField(g_state.after, sizeof g_state.after, options.afterDumpLine);
    g_state.exitCode = options.exitCode;
    g_state.secondExitCode = options.secondExitCode;
    g_entered = 0;

    // backtrace loads its unwinder on first use; do that now, not inside the handler.
    void* warm[2];
    backtrace(warm, 2);

    // The handler runs on its own stack so a stack overflow can still be reported.
    static char altStack[64 * 1024];
    stack_t ss{};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof altStack;
    sigaltstack(&ss, nullptr);

    struct sigaction sa {};
    sa.sa_sigaction = OnFatalSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    bool ok = true;
    // sigaction stands before "&& ok", so one signal that fails doesn't keep the handler from
    // being set for the rest.
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        ok = sigaction(sig, &sa, nullptr) == 0 && ok;
    return ok;
}

}  // namespace qel
