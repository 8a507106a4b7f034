// The processor time of this process's threads of one name, read from /proc, for benchmarks that
// report what one kind of thread costs (the frame-timer workers, the decoders).
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

struct ThreadTimes {
    double cpuSeconds = 0;  // time on a processor
    double runs = 0;        // times put on a processor (wake-ups)
};

inline ThreadTimes ThreadsNamed(const char* name)
{
    ThreadTimes t;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (!std::getline(comm, line) || line != name) {
            continue;
        }
        std::ifstream schedstat(task.path() / "schedstat");
        double onCpuNs = 0, waitNs = 0, runs = 0;
        if (schedstat >> onCpuNs >> waitNs >> runs) {
            t.cpuSeconds += onCpuNs / 1e9;
            t.runs += runs;
        }
    }
    return t;
}
