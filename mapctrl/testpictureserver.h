// Test helper: mapctrl/testdata/picture_server.py, a real HTTP server (Python's) on 127.0.0.1 with
// the faults of a picture server outside the system, run as a child process for one test.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/test/source_path.h"

extern char** environ;

class TestPictureServer {
public:
    TestPictureServer()
    {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        const std::string script = SourcePath("mapctrl/testdata/picture_server.py");
        char* argv[] = {const_cast<char*>("python3"), const_cast<char*>("-u"), const_cast<char*>(script.c_str()),
                        nullptr};
        if (posix_spawnp(&pid_, "python3", &actions, nullptr, argv, environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // The port is the first line; a generous bound for a loaded machine.
        std::string line;
        char c = 0;
        while (pid_ > 0 && line.find('\n') == std::string::npos) {
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, 60000) <= 0 || ::read(out[0], &c, 1) != 1)
                break;
            line += c;
        }
        ::close(out[0]);
        port_ = std::atoi(line.c_str());
    }
    ~TestPictureServer()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    TestPictureServer(const TestPictureServer&) = delete;
    TestPictureServer& operator=(const TestPictureServer&) = delete;

    // 0 when the server did not start.
    int port() const { return port_; }
    std::string url(const std::string& name) const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + "/maps/" + name;
    }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};
