/*
 * Writes flags to an ini file that an outside program reads, and starts that program when a job
 * begins. The constructor takes the on/off setting once, so editing the settings file later does
 * not change an existing object. StartWatch goes through SetExitFlag first, then looks at its own
 * started flag, then at the running processes, and only then calls the starter.
 */
#include "client/watch/exewatch.h"

#include <cstdlib>
#include <mutex>

#include "base/log/clogger.h"
#include "platform/win/process.h"
#include "platform/win/profile.h"
#include "platform/win/programfolder.h"

namespace {

CExeWatch* g_instance = nullptr;
std::mutex g_lock;

constexpr const char* kSection = "QelClient";

}  // namespace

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
    // A missing key gives the empty default, which atoi turns into 0, as it does "abc"; "2"
    // switches the link on and "-3" leaves it off.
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
    // Written ahead of the early returns, so the flag goes back to "0" even when the watchdog
    // already runs.
    SetExitFlag("0", 0);
    if (started_)
        return 0;
    // started_ stays 0 here, so the next call searches the processes again.
    if (FindProcess(kWatchdogName) != 0)
        return 0;
    const std::string program = folder_ + kWatchdogName;
    // An empty starter gives -1 and takes the same path as a failed start.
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
