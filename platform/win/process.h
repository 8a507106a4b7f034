// Starting outside programs: always an argument array handed to posix_spawn, never a shell, so no
// text of the caller can change what runs.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace qel {

// Starts program with args (argv[1..]); a program without "/" is looked up in PATH, one with "/"
// goes through ResolvePath. Returns the child's pid, or -1 when it could not be started. The
// child is not waited for; reap it with WaitProcess or leave it to run on.
pid_t StartProcess(const std::string& program, const std::vector<std::string>& args);
// The same, with input given to the child as its standard input: the text is written into a pipe
// before the child starts and the pipe's write end is closed at once, so the child reads the text
// and then the end of its input. A text larger than the pipe holds is refused (-1, nothing started).
// A secret handed over this way is on no command line and in no environment.
pid_t StartProcessWithInput(const std::string& program, const std::vector<std::string>& args, const std::string& input);

// Waits for a child started by StartProcess; its exit status (0..255), 128 + signal when it was
// killed, or -1.
int WaitProcess(pid_t pid);

// Opens a document, folder or address with the desktop's handler ("xdg-open"); false when the
// handler could not be started or soon said it had nothing to open the target with (no file
// manager, no browser). Waits at most a second and a half for that answer.
bool OpenWithDesktop(const std::string& target);

// Pids of the running processes whose program file name is name (from /proc).
std::vector<pid_t> FindProcessesByName(const std::string& name);

}  // namespace qel
