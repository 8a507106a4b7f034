#pragma once

#include <string>

// The crash handler: a fatal signal writes "<program file>.dmp" (the program's full file name with
// ".dmp" appended) and ends the process with 1; a fault while that runs ends it with 23. The
// mode is 1 (the only one); false when the handler could not be installed.
//
// Before the dump the log's buffered lines reach its file, with a last line naming the signal;
// an uncaught exception (std::terminate) is logged with its type and text first, then ends the
// process as before (the standard library's message, then the fatal-signal path).
bool InstallCrashHandler(int mode);
// The same with the dump written to dumpPath.
bool InstallCrashHandlerWritingTo(const std::string& dumpPath);
// The dump file the crash handler writes for a program file.
std::string CrashDumpPathFor(const std::string& programFile);

// The program's end when its display is gone (the X server ended, the connection to it broke):
// what the log holds reaches its file with a last line that says so and why (the window system's
// words), the line goes to the standard error too, and the process ends at once with exit code 1,
// from whichever thread found the display gone. The exit handlers do not run: they would destroy
// the process-wide objects (the configuration with the logic module and its timer service, the
// analytics registry, the decode channels) under the threads that still use them, and hang on
// their locks. Nothing is left written half by ending here: settings files are replaced whole
// (written beside, then renamed), the local database keeps its journal, and the favourites are
// only ever uploaded at a close. A second caller waits for the first to end the process.
[[noreturn]] void EndForLostDisplay(const std::string& why);
