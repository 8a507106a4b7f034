#include "client/watch/exewatch.h"

#include <cxxabi.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <typeinfo>

#include "base/log/cfileloghandler.h"
#include "base/log/clogger.h"
#include "client/shell/uihelpers.h"
#include "platform/win/crashhandler.h"
#include "platform/win/process.h"
#include "platform/win/profile.h"
#include "platform/win/programfolder.h"

namespace {

CExeWatch* g_instance = nullptr;
std::mutex g_lock;

constexpr const char* kSection = "QelClient";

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

void EndForLostDisplay(const std::string& why)
{
    static std::atomic<bool> ending{false};
    if (ending.exchange(true)) {
        for (;;)
            pause();
    }
    const std::string line = "the program ends: the display was lost (" + why + ")";
    CFileLogHandler::WriteOutForCrash(line.c_str(), __FILE__, __LINE__);
    std::fprintf(stderr, "QelClient: %s\n", line.c_str());
    std::fflush(stderr);
    _exit(1);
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

CExeWatch* CExeWatch::GetInstance()
{
    // Tested again inside the lock: two threads asking first make one object.
    if (CExeWatch* p = __atomic_load_n(&g_instance, __ATOMIC_ACQUIRE))
        return p;
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_instance == nullptr)
        __atomic_store_n(&g_instance, new CExeWatch, __ATOMIC_RELEASE);
    return g_instance;
}

void CExeWatch::ReleaseInstance()
{
    std::lock_guard<std::mutex> guard(g_lock);
    delete g_instance;
    __atomic_store_n(&g_instance, nullptr, __ATOMIC_RELEASE);
}

CExeWatch::CExeWatch(std::string programFolder)
    : folder_(programFolder.empty() ? qel::ProgramFolder() : std::move(programFolder)), starter_(qel::StartProcess)
{
    char text[64] = {};
    GetPrivateProfileString("LastStatus", "ExeWatch", "", text, sizeof text, (folder_ + "Qel_Config.ini").c_str());
    enabled_ = std::atoi(text) > 0 ? 1 : 0;
}

int CExeWatch::SetExitFlag(const std::string& flag, int clearLogin)
{
    if (!enabled_)
        return -1;
    const std::string file = WatchFile();
    WritePrivateProfileString(kSection, "ExitFlag", flag.c_str(), file.c_str());
    if (flag == "1" && clearLogin != 0) {
        for (const char* key : {"ServerIP", "Password", "UserName", "ServerPort"})
            WritePrivateProfileString(kSection, key, "", file.c_str());
        started_ = 0;
    }
    return 0;
}

pid_t CExeWatch::FindProcess(const std::string& name)
{
    std::vector<pid_t> found = qel::FindProcessesByName(name);
    return found.empty() ? 0 : found.front();
}

int CExeWatch::StartWatch()
{
    if (!enabled_)
        return 0;
    SetExitFlag("0", 0);
    if (started_)
        return 0;
    if (FindProcess(kWatchdogName) != 0)
        return 0;
    const std::string program = folder_ + kWatchdogName;
    pid_t pid = starter_ ? starter_(program, {"-d"}) : -1;
    // Counted as started either way, so a missing watchdog is reported once, not at every job.
    started_ = 1;
    if (pid < 0) {
        QEL_LOG(LOG_WARNING, "CExeWatch::StartWatch: the watchdog %s could not be started", program.c_str());
        if (reporter_)
            reporter_("The watchdog program " + program + " could not be started.");
        return 0;
    }
    return 1;
}
