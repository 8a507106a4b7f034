#include "client/watch/crashhandler.h"

#include <cxxabi.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <typeinfo>

#include "base/log/cfileloghandler.h"
#include "base/log/clogger.h"
#include "client/shell/uihelpers.h"
#include "platform/win/crashhandler.h"

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// What each fatal signal goes on to once the log is written out: the dump writer.
struct sigaction g_dumpHandlers[NSIG];
std::atomic<int> g_logWrittenOut{0};
// std::terminate logged why the program ends; the abort that follows needs no line of its own.
std::atomic<bool> g_terminateLogged{false};
std::terminate_handler g_previousTerminate = nullptr;

const char* FatalSignalLine(int sig)
{
    switch (sig) {
        case SIGSEGV:
            return "the program ends on a fatal signal: SIGSEGV (a memory access fault)";
        case SIGBUS:
            return "the program ends on a fatal signal: SIGBUS (a bus error)";
        case SIGILL:
            return "the program ends on a fatal signal: SIGILL (an illegal instruction)";
        case SIGFPE:
            return "the program ends on a fatal signal: SIGFPE (an arithmetic fault)";
        case SIGABRT:
            return "the program ends on a fatal signal: SIGABRT (aborted)";
        default:
            return "the program ends on a fatal signal";
    }
}

void OnFatalSignal(int sig, siginfo_t* info, void* context)
{
    // Once: a fault while the log is written goes straight on to the dump writer.
    if (g_logWrittenOut.fetch_add(1) == 0)
        CFileLogHandler::WriteOutForCrash(g_terminateLogged ? nullptr : FatalSignalLine(sig), __FILE__, __LINE__);
    const struct sigaction& next = g_dumpHandlers[sig];
    if ((next.sa_flags & SA_SIGINFO) != 0 && next.sa_sigaction != nullptr) {
        next.sa_sigaction(sig, info, context);
    } else if (next.sa_handler != SIG_DFL && next.sa_handler != SIG_IGN && next.sa_handler != nullptr) {
        next.sa_handler(sig);
    } else {
        signal(sig, SIG_DFL);
        raise(sig);
    }
    _exit(1);
}

// The exception std::terminate was called for, in words.
std::string UncaughtText()
{
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return "std::terminate was called without an exception";
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& e) {
        int status = 0;
        char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
        std::string text =
            std::string("uncaught exception ") + (status == 0 && name ? name : typeid(e).name()) + ": " + e.what();
        std::free(name);
        return text;
    } catch (...) {
        return "uncaught exception of an unknown type";
    }
}

void OnTerminate()
{
    QEL_LOG(LOG_SEVERE, "the program ends: %s", UncaughtText().c_str());
    g_terminateLogged = true;
    // The standard library's own message, then abort: the fatal-signal path writes the dump.
    if (g_previousTerminate != nullptr)
        g_previousTerminate();
    std::abort();
}

}  // namespace

std::string CrashDumpPathFor(const std::string& programFile)
{
    // The dump name is cut as a 255-character file name would be.
    std::string dump = programFile + ".dmp";
    if (dump.size() > 255)
        dump.resize(255);
    return dump == programFile ? std::string() : dump;
}

bool InstallCrashHandler(int mode)
{
    if (mode != 1)
        return false;
    return InstallCrashHandlerWritingTo(CrashDumpPathFor(GetModulePathInfo().fullPath));
}

bool InstallCrashHandlerWritingTo(const std::string& dumpPath)
{
    std::fputs("SEH Enabled\n", stdout);
    std::fflush(stdout);
    qel::CrashHandlerOptions options;
    options.dumpPath = dumpPath;
    options.beforeDumpLine = "SEH Exception Caught\ncreateMiniDump\n";
    options.exitCode = 1;
    options.secondExitCode = 23;
    bool ok = qel::InstallCrashHandler(options);
    // In front of the dump writer: the log first. SA_NODEFER lets a fault while the log is
    // written reach the dump writer rather than kill the process outright.
    struct sigaction logFirst {};
    logFirst.sa_sigaction = OnFatalSignal;
    logFirst.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&logFirst.sa_mask);
    g_logWrittenOut = 0;
    for (int sig : kFatalSignals)
        ok = sigaction(sig, &logFirst, &g_dumpHandlers[sig]) == 0 && ok;
    std::terminate_handler previous = std::set_terminate(OnTerminate);
    if (previous != OnTerminate)
        g_previousTerminate = previous;
    return ok;
}
