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

// The threads still running, with their names.
std::string ThreadNames(int* count)
{
    std::error_code ec;
    std::string names;
    *count = 0;
    for (std::filesystem::directory_iterator it("/proc/self/task", ec), end; !ec && it != end; it.increment(ec)) {
        ++*count;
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
    int threads = 0;
    const std::string names = ThreadNames(&threads);
    std::printf("QelClient: exit %d with %d thread(s) (%s)\n", code, threads, names.c_str());
    return code;
}
