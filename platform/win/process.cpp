#include "platform/win/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>

#include "base/log/clogger.h"
#include "base/ov_api/ov_file.h"
#include "platform/win/filepath.h"

extern char** environ;

namespace qel {

namespace {

// input null: the child inherits the caller's standard input.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args, const std::string* input)
{
    bool searchPath = program.find('/') == std::string::npos && program.find('\\') == std::string::npos;
    std::string file = searchPath ? program : ResolvePath(program);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(file.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The input goes into the pipe before the child exists: the write can't block on a child that
    // doesn't read, nor break on one that ended. Both ends are close-on-exec; the child gets the
    // read end as descriptor 0 only.
    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_t* actionsUsed = nullptr;
    auto closePipe = [&] {
        for (int& fd : pipeFds) {
            if (fd >= 0)
                close(fd);
            fd = -1;
        }
    };
    if (input != nullptr) {
        if (pipe2(pipeFds, O_CLOEXEC) != 0) {
            QEL_LOG(LOG_WARNING, "can't start %s: no pipe (errno %d)", file.c_str(), errno);
            return -1;
        }
        const int capacity = fcntl(pipeFds[1], F_GETPIPE_SZ);
        if (capacity < 0 || input->size() > static_cast<size_t>(capacity)) {
            QEL_LOG(LOG_WARNING, "can't start %s: its input of %zu bytes doesn't fit the pipe", file.c_str(),
                    input->size());
            closePipe();
            return -1;
        }
        size_t written = 0;
        while (written < input->size()) {
            const ssize_t n = write(pipeFds[1], input->data() + written, input->size() - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                QEL_LOG(LOG_WARNING, "can't start %s: its input could not be written (errno %d)", file.c_str(), errno);
                closePipe();
                return -1;
            }
            written += static_cast<size_t>(n);
        }
        close(pipeFds[1]);
        pipeFds[1] = -1;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
        actionsUsed = &actions;
    }
    pid_t pid = -1;
    int rc = searchPath ? posix_spawnp(&pid, file.c_str(), actionsUsed, nullptr, argv.data(), environ)
                        : posix_spawn(&pid, file.c_str(), actionsUsed, nullptr, argv.data(), environ);
    if (actionsUsed != nullptr)
        posix_spawn_file_actions_destroy(actionsUsed);
    closePipe();
    if (rc != 0) {
        QEL_LOG(LOG_WARNING, "can't start %s: errno %d", file.c_str(), rc);
        return -1;
    }
    return pid;
}

}  // namespace

pid_t StartProcess(const std::string& program, const std::vector<std::string>& args)
{
    return Spawn(program, args, nullptr);
}

pid_t StartProcessWithInput(const std::string& program, const std::vector<std::string>& args, const std::string& input)
{
    return Spawn(program, args, &input);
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
    const pid_t pid = StartProcess("xdg-open", {target});
    if (pid <= 0)
        return false;
    // The handler answers at once when the desktop has nothing to open the target with; one that
    // is still running has started the program (or is it), and is reaped on a thread of its own.
    for (int i = 0; i < 75; ++i) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (r < 0 && errno != EINTR)
            return false;
        usleep(20 * 1000);
    }
    std::thread([pid] { WaitProcess(pid); }).detach();
    return true;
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
