// qel-cli: the headless driver of the logic module. Logs in to a CMS with the login steps of the
// client's login window, prints every answer and notification as one line
// ("kind id seq result p0 .. p9" and the two texts quoted), and can stay connected for a while.
// See tools/README.md.
#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "base/log/cstreamloghandler.h"
#include "base/ov_api/ov_os.h"
#include "base/ov_api/ov_string.h"
#include "logic/cms/cmscommmdl.h"
#include "logic/cms/cmssettings.h"
#include "logic/core/logiccodes.h"
#include "logic/core/logicmdl.h"
#include "logic/core/records/records.h"
#include "logic/live/livesettings.h"
#include "logic/login/loginsequence.h"
#include "logic/playback/playbacksession.h"
#include "model/datastore/datacenter.h"
#include "player/ovelaplayer.h"
#include "tools/qelcli/cliargs.h"
#include "tools/qelcli/clicommands.h"
#include "tools/qelcli/devicecommand.h"
#include "tools/qelcli/livecommands.h"
#include "tools/qelcli/playbackcommands.h"
#include "tools/qelcli/talkcommands.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int)
{
    g_stop = 1;
}

// One line of the driver's own on standard output, written whole and flushed.
void PrintLine(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void PrintLine(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    char small[512];
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(small, sizeof(small), fmt, args);
    va_end(args);
    std::string line;
    if (length >= 0 && static_cast<size_t>(length) < sizeof(small)) {
        line.assign(small, static_cast<size_t>(length));
    } else if (length >= 0) {
        line.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(line.data(), line.size(), fmt, again);
        line.resize(static_cast<size_t>(length));
    }
    va_end(again);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

void Quote(std::string& out, const char* text, size_t size)
{
    out += '"';
    for (size_t i = 0; i < size && text[i] != '\0'; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof(hex), "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

void PrintMessage(const LOGIC_MESSAGE& m)
{
    const records::CommandSlots s = records::CommandSlots::Read(m);
    char head[256];
    std::snprintf(head, sizeof(head), "%d %d %d %d %d %d %d %d %d %d %d %d %d %d ", m.kind, m.id, m.seq, m.result, s.p0,
                  s.p1, s.p2, s.p3, s.p4, s.p5, s.p6, s.p7, s.p8, s.p9);
    std::string line = head;
    Quote(line, s.first.data(), s.first.size());
    line += ' ';
    Quote(line, s.second.data(), s.second.size());
    PrintLine("%s", line.c_str());
}

CDataCenter* g_store = nullptr;  // the logic module's; set before the module starts
CLogicMdl* g_logic = nullptr;
constexpr int32_t kCliPlayerModel = 2;

// What the client's shell does after each login: the device grants start (and with them the
// DMS sessions).
void StartGrants()
{
    LOGIC_COMMAND start;
    std::memset(&start, 0, sizeof(start));
    start.id = LOT_Cms_StartGrants;
    start.kind = LK_NOTIFY;
    g_logic->PostRequest(start);
}

// The devices and channels of the resident organisation, counted over the device index.
void PrintOrganisation()
{
    int32_t devices = 0;
    int32_t channels = 0;
    g_store->ForEachDevice([&](const DEVICE_INFO& device) {
        ++devices;
        for (const auto& channelId : device.channelIds) {
            channels += channelId[0] != '\0' ? 1 : 0;
        }
    });
    PrintLine("qel-cli: organisation of %d device(s) and %d channel(s)", devices, channels);
}

// What the client's shell does with the data store when the connection goes and after a relogin:
// a lost connection takes the online flag, the states and the resident organisation; a relogin
// that fetched the groups' organisations again rebuilds it.
void OnConnectionEvent(const LOGIC_MESSAGE& msg)
{
    if (msg.id == LOT_Ui_ConnectionState && records::ConnectionState::Read(msg).state == 0) {
        g_store->SetCmsOnline(0);
        g_store->ClearStatus();
        g_store->ClearOrganizationIndex();
        PrintLine("qel-cli: the CMS connection is lost: not logged in until the relogin");
    } else if (msg.id == LOT_Ui_ReloginResult && records::ReloginResult::Read(msg).failed == 0) {
        // Online only once the organisation is there again: a camera looked up meanwhile is said
        // to wait for the relogin, never to be unknown.
        g_store->RebuildOrganizationIndex();
        g_store->SetCmsOnline(1);
        PrintOrganisation();
        StartGrants();
    }
}

// Every answer and notification, as one line; the connection events as the client's shell
// handles them.
void Observe(const LOGIC_MESSAGE& msg)
{
    PrintMessage(msg);
    if (msg.kind == LK_NOTIFY) {
        OnConnectionEvent(msg);
    }
    ObserveLive(msg);
    ObservePlayback(msg);
    ObserveTalk(msg);
}

void Usage()
{
    std::fprintf(stderr,
                 "usage: qel-cli --host ADDRESS --port N --user NAME [--stay SECONDS] [--timeout MS]\n"
                 "               [--transport 0|1|2] [--commands] [--decode] [--picture-dir DIR]\n"
                 "               [--download-part BYTES] [--answer-timeout MS] [--verbose]\n"
                 "       qel-cli device ... (see qel-cli device --help)\n"
                 "  The password comes from the environment variable QEL_PASSWORD, else from the first\n"
                 "  line of standard input. With --commands, the lines of standard input after the login\n"
                 "  are commands (help lists them); --decode adds a line of frames per second per live\n"
                 "  window every 5 seconds; --download-part sets the size at which a download goes on in\n"
                 "  a new file; --answer-timeout sets how long the engine waits for a CMS answer before it\n"
                 "  answers the request as timed out (default 60000); --verbose adds the engine's debug\n"
                 "  lines to the output. Analytics alarm pictures are saved under --picture-dir (default:\n"
                 "  the current folder). Exit status: 0 logged in, 1 login failed, 2 usage, 3 a command\n"
                 "  failed or was not understood.\n");
}

int BadValue(const std::string& option, const char* value)
{
    std::fprintf(stderr, "qel-cli: invalid value for %s: \"%s\"\n", option.c_str(), value);
    Usage();
    return 2;
}

// A standard descriptor started closed (0<&-) would be taken by the first descriptor the program
// opens (a socket, an event) and read or written as if it were the terminal: each closed one is
// held open on /dev/null before anything else. True when standard input was closed.
bool HoldStandardDescriptors()
{
    bool inputClosed = false;
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        inputClosed = inputClosed || fd == 0;
        // The lower ones are held already, so the lowest free number is fd itself.
        const int held = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (held >= 0 && held != fd) {
            dup2(held, fd);
            close(held);
        }
    }
    return inputClosed;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool inputClosed = HoldStandardDescriptors();
    if (argc > 1 && std::string(argv[1]) == "device") {
        return RunDeviceCommand(argc - 1, argv + 1);
    }
    std::string host;
    std::string user;
    int32_t port = 0;
    int32_t stay = 0;
    int32_t timeoutMs = 20000;
    int32_t transport = 0;
    bool commandMode = false;
    bool decode = false;
    bool verbose = false;
    std::string pictureDir = ".";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--commands") {
            commandMode = true;
            continue;
        }
        if (arg == "--decode") {
            decode = true;
            continue;
        }
        if (arg == "--verbose") {
            verbose = true;
            continue;
        }
        if (i + 1 >= argc) {
            Usage();
            return 2;
        }
        const char* value = argv[++i];
        if (arg == "--host")
            host = value;
        else if (arg == "--user")
            user = value;
        else if (arg == "--port") {
            if (!ParseNumber(value, 1, 65535, &port))
                return BadValue(arg, value);
        } else if (arg == "--stay") {
            if (!ParseNumber(value, 0, INT32_MAX / 1000, &stay))
                return BadValue(arg, value);
        } else if (arg == "--timeout") {
            if (!ParseNumber(value, 1, INT32_MAX, &timeoutMs))
                return BadValue(arg, value);
        } else if (arg == "--picture-dir") {
            pictureDir = value;
        } else if (arg == "--transport") {
            if (!ParseNumber(value, 0, 2, &transport))
                return BadValue(arg, value);
        } else if (arg == "--download-part") {
            int32_t bytes = 0;
            if (!ParseNumber(value, 4096, INT32_MAX, &bytes))
                return BadValue(arg, value);
            SetDownloadPartLimit(bytes);
        } else if (arg == "--answer-timeout") {
            int32_t ms = 0;
            if (!ParseNumber(value, 1, INT32_MAX, &ms))
                return BadValue(arg, value);
            CCMSCommMdl::SetAnswerTimeoutMs(ms);
        } else {
            Usage();
            return 2;
        }
    }
    if (host.empty() || host.size() > 19 || user.empty() || user.size() > 63 || port <= 0 || port > 65535 ||
        transport < 0 || transport > 2) {
        Usage();
        return 2;
    }
    if (commandMode && inputClosed) {
        std::fprintf(stderr, "qel-cli: --commands reads its commands from the standard input, which is closed\n");
        return 2;
    }
    std::string password;
    if (!ReadCliPassword(&password)) {
        return 2;
    }
    if (password.size() > 63) {
        std::fprintf(stderr, "qel-cli: the password is longer than 63 characters\n");
        return 2;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);

    GetCmsSettings().loginProcessTimeoutMs.store(timeoutMs);
    // The library's log lines go to standard output beside the driver's own; its debug lines
    // (routine steps such as the closing logout, a probe failing again, the CMS session's steps
    // through a loss and its relogin) only with --verbose.
    CStreamLogHandler logLines(verbose ? LOG_ALL : LOG_CONFIG, false, stdout);
    const CLogHandlerRegistration logSink(&logLines);
    // The players of live view draw into offscreen surfaces, paced by the player library's timers;
    // the library is cleaned up after the logic module (and every player in it) is gone.
    struct PlayerLibrary {
        PlayerLibrary() { COvelaPlayer::startUp(); }
        ~PlayerLibrary() { COvelaPlayer::cleanUp(); }
        PlayerLibrary(const PlayerLibrary&) = delete;
        PlayerLibrary& operator=(const PlayerLibrary&) = delete;
    } playerLibrary;
    CLogicMdl logic(0);
    // The application's transport setting: automatic, UDP, or TCP from the start.
    g_store = logic.GetDataCenter();
    g_logic = &logic;
    g_store->SetMediaTransport(transport);
    g_store->SetPicturePath(pictureDir.c_str());
    g_store->SetTcpTransportFlag(transport == 2 ? 1 : 0);
    // Live players buffer as the client's do when its settings name no model: model 2 (8 pictures).
    GetLiveViewSettings().defaultMonitorMode.store(kCliPlayerModel);
    LogicDriver driver(&logic, Observe);
    logic.Start();

    LoginSettings settings;
    settings.host = host;
    settings.port = port;
    settings.user = user;
    settings.password.swap(password);
    settings.stepTimeoutMs = timeoutMs;
    LoginDocuments documents;
    const LoginOutcome outcome = RunLoginSequence(driver, settings, &documents);
    std::fill(settings.password.begin(), settings.password.end(), '\0');
    if (!outcome.Succeeded()) {
        PrintLine("qel-cli: %s", LoginFailureText(outcome).c_str());
        logic.Stop();
        return 1;
    }
    const int32_t groups = outcome.groups;
    // As the client's shell does after its login: the resident organisation from the groups' trees.
    g_store->RebuildOrganizationIndex();
    g_store->SetCmsOnline(1);
    PrintLine("qel-cli: logged in as %s with %d group(s)", user.c_str(), groups);
    PrintOrganisation();
    StartGrants();
    const int64_t until = OV_GetMilliseconds() + static_cast<int64_t>(stay) * 1000;
    int32_t failedCommands = 0;
    if (commandMode) {
        // Commands until quit or a signal; at the end of input the program stays as --stay says.
        CliContext context;
        context.driver = &driver;
        context.post = [&logic](const LOGIC_COMMAND& command) { logic.PostRequest(command); };
        context.store = g_store;
        context.timeoutMs = timeoutMs;
        context.print = [](const std::string& text) { PrintLine("qel-cli: %s", text.c_str()); };
        context.stopping = [] { return g_stop != 0; };
        SetPlaybackDecode(decode);
        StartLiveReopen(context);
        if (decode) {
            StartLiveDecodeReport([](const std::string& text) { PrintLine("qel-cli: %s", text.c_str()); }, 5000);
        }
        CliLineReader input(0);
        std::string line;
        while (g_stop == 0) {
            const int32_t got = input.Next(&line, 100);
            if (got == 0) {
                break;
            }
            if (got == 1 && RunCliLine(context, line) == CliOutcome::Quit) {
                g_stop = 1;  // no staying after quit
            }
        }
        failedCommands = context.failures;
    }
    while (g_stop == 0 && OV_GetMilliseconds() < until) {
        OV_Sleep(50);
    }
    StopLiveReopen();
    StopLiveDecodeReport();
    LOGIC_COMMAND logout;
    std::memset(&logout, 0, sizeof(logout));
    logout.id = LOT_Cms_Logout;
    logout.kind = LK_NOTIFY;
    logic.PostRequest(logout);
    OV_Sleep(200);
    logic.Stop();
    if (failedCommands > 0) {
        PrintLine("qel-cli: done, %d command(s) failed", failedCommands);
        return 3;
    }
    PrintLine("qel-cli: done");
    return 0;
}
