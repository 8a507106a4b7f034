// Fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) write a dump file and end the process.
// The handler does only async-signal-safe work: it writes the prepared lines to standard output,
// the signal, the fault address and a stack trace to the dump file (created owner-only) and calls
// _exit. A fault inside the handler ends the process at once with secondExitCode.
#pragma once

#include <string>

namespace qel {

struct CrashHandlerOptions {
    std::string dumpPath;        // the dump file; empty writes none
    std::string beforeDumpLine;  // written to standard output before the dump ("" for none)
    std::string afterDumpLine;   // written to standard output after it
    int exitCode = 1;
    int secondExitCode = 23;
};

// Installs the handler for the process (replacing an earlier one); false when a signal's handler
// can't be set.
bool InstallCrashHandler(const CrashHandlerOptions& options);

}  // namespace qel
