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
