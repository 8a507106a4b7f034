// QelClient: the operator's client program.
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <filesystem>

#include "client/app/qelclientapp.h"
#include "platform/ui/cwnd.h"

namespace {

int g_signalPipe[2] = {-1, -1};

void OnTerminate(int)
{
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(g_signalPipe[1], &byte, 1);
}

// Threads the system's libraries keep until the process ends (GLib's, D-Bus's, Qt's pool and
// event reader, the sound server's, the GL driver's): not the program's own. The program names
// every thread of its own, so one that carries the program's name is a library's that did not
// name itself.
bool IsLibraryThread(const std::string& name)
{
    static const char* const kNames[] = {"gmain",          "gdbus",           "dconf worker", "QDBusConnection",
                                         "QXcbEventQueue", "Thread (pooled)", "threaded-ml",  "QelClient"};
    for (const char* known : kNames)
        if (name == known)
            return true;
    return name.rfind("pool", 0) == 0 || name.rfind("llvmpipe", 0) == 0;
}

// The program's own threads still running besides the main one, with their names.
std::string OwnThreadsLeft()
{
    std::error_code ec;
    std::string names;
    for (std::filesystem::directory_iterator it("/proc/self/task", ec), end; !ec && it != end; it.increment(ec)) {
        std::FILE* comm = std::fopen((it->path() / "comm").c_str(), "r");
        char name[32] = {};
        if (comm != nullptr) {
            if (std::fgets(name, sizeof name, comm) == nullptr)
                name[0] = '\0';
            std::fclose(comm);
        }
        std::string text = name;
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        const bool mainThread = it->path().filename() == std::to_string(getpid());
        if (mainThread || IsLibraryThread(text))
            continue;
        names += (names.empty() ? "" : ",") + text;
    }
    return names;
}

}  // namespace

int main(int argc, char** argv)
{
    // Lines reach a terminal or a pipe as they are written.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication qt(argc, argv);
    qel::ui::InitializeUiLayer();

    // SIGTERM and SIGINT close the program as its main window's close does.
    if (pipe(g_signalPipe) == 0) {
        std::signal(SIGTERM, OnTerminate);
        std::signal(SIGINT, OnTerminate);
    }
    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [] {
        char byte;
        [[maybe_unused]] ssize_t n = read(g_signalPipe[0], &byte, 1);
        CQelClientApp::RequestClose();
    });

    std::vector<std::string> args(argv + 1, argv + argc);
    int code = 0;
    {
        CQelClientApp app(args);
        code = app.Run();
    }
    notifier.setEnabled(false);
    // A thread of the program's own still running here is a fault worth seeing: it is named.
    const std::string left = OwnThreadsLeft();
    if (left.empty())
        std::printf("QelClient: exit %d\n", code);
    else
        std::printf("QelClient: exit %d; threads of its own still running: %s\n", code, left.c_str());
    return code;
}
