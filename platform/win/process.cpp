#include "platform/win/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "base/log/clogger.h"
#include "base/ov_api/ov_file.h"
#include "platform/win/filepath.h"

extern char** environ;

namespace qel {

pid_t StartProcess(const std::string& program, const std::vector<std::string>& args)
{
    bool searchPath = program.find('/') == std::string::npos && program.find('\\') == std::string::npos;
    std::string file = searchPath ? program : ResolvePath(program);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(file.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = searchPath ? posix_spawnp(&pid, file.c_str(), nullptr, nullptr, argv.data(), environ)
                        : posix_spawn(&pid, file.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        QEL_LOG(LOG_WARNING, "can't start %s: errno %d", file.c_str(), rc);
        return -1;
    }
    return pid;
}

int WaitProcess(pid_t pid)
{
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r != pid)
        return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

bool OpenWithDesktop(const std::string& target)
{
    return StartProcess("xdg-open", {target}) > 0;
}

std::vector<pid_t> FindProcessesByName(const std::string& name)
{
    std::vector<pid_t> pids;
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (entry.empty() || entry.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // The process may end while it is looked at: a failed read is an empty name.
        std::string comName;
        if (OV_ReadFile((it->path() / "comm").string(), 4096, &comName) == 0)
            comName = comName.substr(0, comName.find('\n'));
        std::error_code linkError;
        std::string exe = std::filesystem::read_symlink(it->path() / "exe", linkError).filename().string();
        // comm is cut to 15 characters; the link, when readable, gives the whole name.
        if (exe == name || (exe.empty() && comName == name.substr(0, 15)))
            pids.push_back(static_cast<pid_t>(std::stol(entry)));
    }
    return pids;
}

}  // namespace qel
