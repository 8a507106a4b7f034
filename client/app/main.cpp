// QelClient: the operator's client program.
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "client/app/allocatorsettings.h"
#include "client/app/qelclientapp.h"
#include "client/watch/crashhandler.h"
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

// Qt's display plugin says this, on the thread that found the connection to the X server broken
// (the server ended, a remote desktop dropped), just before it ends the process through exit().
bool SaysDisplayLost(QtMsgType type, const QString& text)
{
    return type == QtWarningMsg && text.startsWith(QStringLiteral("The X11 connection broke"));
}

QtMessageHandler g_qtMessages = nullptr;

// Qt's lines go where they went; a lost display ends the program on the short path out instead of
// through exit().
void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    g_qtMessages(type, context, text);
    if (SaysDisplayLost(type, text))
        EndForLostDisplay(text.toStdString());
}

}  // namespace

int main(int argc, char** argv)
{
    SetProgramAllocator();  // before the blocks it is about
    // Lines reach a terminal or a pipe as they are written.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    g_qtMessages = qInstallMessageHandler(OnQtMessage);
    auto qt = std::make_unique<QApplication>(argc, argv);
    qel::ui::InitializeUiLayer();

    // SIGTERM and SIGINT close the program as its main window's close does.
    if (pipe(g_signalPipe) == 0) {
        std::signal(SIGTERM, OnTerminate);
        std::signal(SIGINT, OnTerminate);
    }
    std::vector<std::string> args(argv + 1, argv + argc);
    int code = 0;
    {
        QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
        QObject::connect(&notifier, &QSocketNotifier::activated, [] {
            char byte;
            [[maybe_unused]] ssize_t n = read(g_signalPipe[0], &byte, 1);
            CQelClientApp::RequestClose();
        });
        CQelClientApp app(args);
        code = app.Run();
        notifier.setEnabled(false);
    }
    // The connection to the window system ends with the application object, and with it the
    // threads the libraries keep for that connection: the GL driver's screen that the video
    // windows' card-path probe opened on the display, with its shader-cache writer
    // ("QelClie:disk$0"), is destroyed when the display closes, and its thread joined.
    qt.reset();
    // A thread of the program's own still running here is a fault worth seeing: it is named.
    const std::string left = OwnThreadsLeft();
    if (left.empty())
        std::printf("QelClient: exit %d\n", code);
    else
        std::printf("QelClient: exit %d; threads of its own still running: %s\n", code, left.c_str());
    return code;
}
