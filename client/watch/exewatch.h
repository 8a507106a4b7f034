// The link to the watchdog program: "Watch_Config.ini" in the program folder tells the watchdog
// whether the client wants to be watched ("ExitFlag" "0" while a monitor project or task runs, "1"
// after an orderly stop and at exit), and the client starts the watchdog when it begins such an
// unattended job. The watchdog is an outside program started by name; a missing one is reported,
// never stood in for. The link does nothing unless [LastStatus] "ExeWatch" of "Qel_Config.ini" is
// above 0.
//
// The login keys of the watch file never hold the password: a client the watchdog restarts reads
// it from the password store.
//
// Threads: the UI thread (menu commands and exit); the getter may be called from any thread.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

class CExeWatch {
public:
    static CExeWatch* GetInstance();
    static void ReleaseInstance();

    // programFolder: with a trailing "/" (the program folder by default).
    explicit CExeWatch(std::string programFolder = {});
    CExeWatch(const CExeWatch&) = delete;
    CExeWatch& operator=(const CExeWatch&) = delete;

    // -1 and nothing written when the link is off. Otherwise "ExitFlag" = flag; with flag "1" and
    // clearLogin non-zero the login keys ("ServerIP", "Password", "UserName", "ServerPort") are
    // emptied and the watchdog counts as not started. 0.
    int SetExitFlag(const std::string& flag, int clearLogin);
    // Arms the watchdog: "ExitFlag" "0", then starts the watchdog program unless this process
    // started it already or it runs. 1 when it was started, else 0.
    int StartWatch();
    // The id of the first running process whose program file name is exactly name; 0 when none.
    static pid_t FindProcess(const std::string& name);

    bool Enabled() const { return enabled_ != 0; }
    bool Started() const { return started_ != 0; }
    std::string WatchFile() const { return folder_ + "Watch_Config.ini"; }

    // The program the watchdog is (its file name in the program folder) and the way it is started;
    // tests replace the starter. The starter returns the child's id, or -1.
    static constexpr const char* kWatchdogName = "Nuvrel";
    using Starter = std::function<pid_t(const std::string& program, const std::vector<std::string>& args)>;
    void SetStarter(Starter starter) { starter_ = std::move(starter); }
    // Where a failed start is told (the operator's notice); the log gets it in any case.
    using Reporter = std::function<void(const std::string& text)>;
    void SetReporter(Reporter reporter) { reporter_ = std::move(reporter); }

private:
    int enabled_ = 0;
    int started_ = 0;
    std::string folder_;
    Starter starter_;
    Reporter reporter_;
};
