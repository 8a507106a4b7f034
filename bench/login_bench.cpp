// Logging in to a large site: the simulated platform (a child process on 127.0.0.1, without
// simulated devices, with one DMS that the CMS's grants name: without a DMS every grant is refused
// with 531 and the login after the main window is not the one a real site has) with 1,000, 10,000
// and 44,000 devices of 10 channels each, and
// - from the shell (BM_LoginToLargeSite): the time from the start of qel-cli to its report of the
//   resident organisation (the login steps, the organisation body, its parse and the index rebuild
//   the client's shell does before it shows the main window) and qel-cli's peak RSS then;
// - to the main window (BM_LoginToMainWindow): the client program QelClient started offscreen with
//   its auto-login, from its start to its log line that the main window is open (the login, the
//   organisation, the device tree and every part the window starts with), its peak RSS then, and
//   its peak RSS once that no longer rises after the window (peak_rss_after_MB: the grants and the
//   devices' status answers are still coming in then; read until it has not risen for 3 s).
// The anchor, measured in the same run and interleaved with the logins: pugixml's parse and walk
// of the same organisation document in a child process of its own, with the memory it dirtied.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <thread>
#include <vector>

#include "base/test/temp_dir.h"
#include "tools/simplatform/orggenerator.h"
#include "tools/tests/childprocess.h"

namespace {

constexpr int32_t kWaitMs = 600000;
const char* const kPassword = "bench-word";
constexpr int32_t kDevicesPerDepartment = 100;
constexpr int32_t kChannels = 10;

// A value in kB from a /proc status file ("VmHWM:", "Private_Dirty:" ...), in bytes; 0 when absent.
double ProcKilobytes(const std::string& path, const char* key)
{
    double bytes = 0;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        char line[256];
        const size_t keyLength = std::strlen(key);
        while (std::fgets(line, sizeof(line), f) != nullptr) {
            if (std::strncmp(line, key, keyLength) == 0)
                bytes = std::strtod(line + keyLength, nullptr) * 1024;
        }
        std::fclose(f);
    }
    return bytes;
}

struct Figures {
    double seconds = 0;
    double peakBytes = 0;
    double laterPeakBytes = 0;  // the main window's login: the peak once it no longer rises after the window
    bool ok = false;
};

// After the main window the client goes on taking its grants and the devices' status answers:
// its high-water mark, read until it has not risen for kSettledMs (at most kAfterWindowMs).
constexpr int32_t kSettledMs = 3000;
constexpr int32_t kAfterWindowMs = 60000;

double PeakOnceSettled(pid_t pid)
{
    const std::string status = "/proc/" + std::to_string(pid) + "/status";
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAfterWindowMs);
    double peak = ProcKilobytes(status, "VmHWM:");
    auto risen = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < end &&
           std::chrono::steady_clock::now() - risen < std::chrono::milliseconds(kSettledMs)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const double now = ProcKilobytes(status, "VmHWM:");
        if (now > peak) {
            peak = now;
            risen = std::chrono::steady_clock::now();
        }
    }
    return peak;
}

// The anchor: pugixml parses and walks the document in a fresh child process (a cold heap, as the
// login's first parse in qel-cli); the child reports its time and the memory it dirtied.
Figures PugixmlInChild(const std::string& text)
{
    int fds[2];
    Figures figures;
    if (::pipe(fds) != 0)
        return figures;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const double before = ProcKilobytes("/proc/self/smaps_rollup", "Private_Dirty:");
        const auto start = std::chrono::steady_clock::now();
        auto document = std::make_unique<pugi::xml_document>();
        size_t seen = 0;
        if (document->load_buffer(text.data(), text.size())) {
            struct Walker : pugi::xml_tree_walker {
                size_t* seen;
                bool for_each(pugi::xml_node& node) override
                {
                    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
                        *seen += a.value()[0] != '\0';
                    ++*seen;
                    return true;
                }
            } walker;
            walker.seen = &seen;
            document->traverse(walker);
        }
        Figures out;
        out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        out.peakBytes = ProcKilobytes("/proc/self/smaps_rollup", "Private_Dirty:") - before;
        out.ok = seen > 0;
        const ssize_t written = ::write(fds[1], &out, sizeof(out));
        ::_exit(written == sizeof(out) ? 0 : 1);
    }
    ::close(fds[1]);
    if (pid > 0 && ::read(fds[0], &figures, sizeof(figures)) != sizeof(figures))
        figures = {};
    ::close(fds[0]);
    if (pid > 0)
        ::waitpid(pid, nullptr, 0);
    return figures;
}

// The programs under test: those of this build, or others named in QEL_BENCH_CLI, QEL_BENCH_CLIENT
// and QEL_BENCH_SIMPLATFORM (to compare two builds on the same machine).
std::string Program(const char* variable, const char* built)
{
    const char* other = std::getenv(variable);
    return other != nullptr && other[0] != '\0' ? other : built;
}

// One login of qel-cli against a running platform; the platform stays.
Figures Login(int32_t port, std::string* error)
{
    Figures figures;
    const auto start = std::chrono::steady_clock::now();
    ChildProcess cli;
    if (!cli.Start(Program("QEL_BENCH_CLI", QEL_CLI_PATH),
                   {"--host", "127.0.0.1", "--port", std::to_string(port), "--user", "admin", "--timeout",
                    std::to_string(kWaitMs), "--commands"}) ||
        !cli.WriteLine(kPassword)) {
        *error = "qel-cli did not start";
        return figures;
    }
    std::string line;
    if (!cli.WaitForText("qel-cli: organisation of", kWaitMs, &line)) {
        *error = "qel-cli did not log in: " + (cli.Lines().empty() ? std::string() : cli.Lines().back());
        return figures;
    }
    figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figures.peakBytes = ProcKilobytes("/proc/" + std::to_string(cli.Pid()) + "/status", "VmHWM:");
    figures.ok = true;
    cli.WriteLine("quit");
    cli.WaitExit(kWaitMs);
    return figures;
}

// One start of the client program with its auto-login against a running platform, up to its main
// window; the program is then ended (SIGTERM, as a session's end would).
Figures MainWindowLogin(int32_t port, std::string* error)
{
    Figures figures;
    TempDir home;
    // The settings a fresh user has, with the log on the standard output and a login step bound
    // that a large organisation on a loaded machine stays within.
    std::ofstream(home.path() + "/Qel_Config.ini")
        << "[Interface]\nLanguage=English\nSolution=Default\n[Function]\nDebugString=1\n"
        << "[TimeOutSet]\nLogin_Process=" << kWaitMs << "\n";
    std::filesystem::create_directories(home.path() + "/run");
    const auto start = std::chrono::steady_clock::now();
    ChildProcess client;
    if (!client.Start(Program("QEL_BENCH_CLIENT", QEL_CLIENT_PATH),
                      {"-autologin", "-i", "127.0.0.1", "-p", std::to_string(port), "-u", "admin", "-wstdin"},
                      {"QEL_HOME=" + home.path(), "XDG_RUNTIME_DIR=" + home.path() + "/run",
                       "XDG_CONFIG_HOME=" + home.path() + "/config",
                       "DBUS_SESSION_BUS_ADDRESS=disabled:", "QT_QPA_PLATFORM=offscreen"}) ||
        !client.WriteLine(kPassword)) {
        *error = "QelClient did not start";
        return figures;
    }
    std::string line;
    if (!client.WaitFor(
            [](const std::string& text) {
                return text.find("main window: open") != std::string::npos ||
                       text.find("QelClient: exit ") != std::string::npos;
            },
            kWaitMs, &line) ||
        line.find("main window: open") == std::string::npos) {
        *error = "QelClient showed no main window: " + (client.Lines().empty() ? std::string() : client.Lines().back());
        client.Stop();
        return figures;
    }
    figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figures.peakBytes = ProcKilobytes("/proc/" + std::to_string(client.Pid()) + "/status", "VmHWM:");
    figures.laterPeakBytes = PeakOnceSettled(client.Pid());
    figures.ok = true;
    ::kill(client.Pid(), SIGTERM);
    if (client.WaitExit(kWaitMs) < 0)
        client.Stop();
    return figures;
}

void RunLogins(benchmark::State& state, const std::function<Figures(int32_t, std::string*)>& login)
{
    const int32_t devices = static_cast<int32_t>(state.range(0));
    const int32_t departments = (devices + kDevicesPerDepartment - 1) / kDevicesPerDepartment;
    ChildProcess platform;
    if (!platform.Start(Program("QEL_BENCH_SIMPLATFORM", QEL_SIMPLATFORM_PATH),
                        {"--groups", "1", "--departments", std::to_string(departments), "--devices",
                         std::to_string(kDevicesPerDepartment), "--channels", std::to_string(kChannels), "--no-devices",
                         "--dms", "1"},
                        {std::string("QEL_SIM_PASSWORD=") + kPassword})) {
        state.SkipWithError("qel-simplatform did not start");
        return;
    }
    std::string line;
    if (!platform.WaitForText("CMS listening on 127.0.0.1:", kWaitMs, &line)) {
        state.SkipWithError("qel-simplatform did not listen");
        return;
    }
    const int32_t port = std::stoi(line.substr(line.find("127.0.0.1:") + 10));
    // The platform prints a line per request (a grant per device after each login): its output is
    // read all the time, or it would stall on a full pipe. Only this thread touches it from here on.
    std::atomic<bool> stop{false};
    std::thread drain([&platform, &stop] {
        std::string ignored;
        while (!stop.load())
            platform.ReadLine(&ignored, 200);
    });
    struct Joiner {
        std::atomic<bool>& stop;
        std::thread& thread;
        ~Joiner()
        {
            stop = true;
            thread.join();
        }
    } joiner{stop, drain};
    // The document the platform serves to group 1 (its device login included).
    OrgShape shape;
    shape.departments = departments;
    shape.devicesPerDepartment = kDevicesPerDepartment;
    shape.channelsPerDevice = kChannels;
    shape.deviceUser = "admin";
    shape.devicePassword = kPassword;
    const std::string document = GenerateOrganisationXml(1, shape);

    std::vector<double> logins, anchors, peaks, laterPeaks, anchorMemory;
    for (auto _ : state) {
        std::string error;
        const Figures anchor = PugixmlInChild(document);
        const Figures ours = login(port, &error);
        if (!ours.ok || !anchor.ok) {
            state.SkipWithError(error.empty() ? "the anchor failed" : error.c_str());
            return;
        }
        logins.push_back(ours.seconds);
        anchors.push_back(anchor.seconds);
        peaks.push_back(ours.peakBytes);
        laterPeaks.push_back(ours.laterPeakBytes);
        anchorMemory.push_back(anchor.peakBytes);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["login_s"] = median(logins);
    state.counters["peak_rss_MB"] = median(peaks) / 1e6;
    if (median(laterPeaks) > 0)
        state.counters["peak_rss_after_MB"] = median(laterPeaks) / 1e6;
    state.counters["anchor_parse_s"] = median(anchors);
    state.counters["anchor_dirtied_MB"] = median(anchorMemory) / 1e6;
    state.counters["doc_MB"] = static_cast<double>(document.size()) / 1e6;
    state.counters["channels"] = static_cast<double>(devices) * kChannels;
}
void BM_LoginToLargeSite(benchmark::State& state)
{
    RunLogins(state, Login);
}
BENCHMARK(BM_LoginToLargeSite)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(44000)
    ->Iterations(3)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

void BM_LoginToMainWindow(benchmark::State& state)
{
    RunLogins(state, MainWindowLogin);
}
BENCHMARK(BM_LoginToMainWindow)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(44000)
    ->Iterations(3)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
