// The client program QelClient as a child process (offscreen) against the simulated platform:
// auto-login to the main window, the status through a restart of the CMS, a clean shut-down, the
// single instance, the restart for another language and the crash dump.
#include "client/app/qelclientapp.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QMenu>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/test/file_text.h"
#include "base/test/temp_dir.h"
#include "client/app/programplatformfixture.h"
#include "client/serial/keyframe.h"
#include "platform/ui/uiqueue.h"
#include "tools/tests/childprocess.h"
#include "ui/toolkit/testskin.h"

namespace {

constexpr int32_t kStartMs = 60000;
constexpr int32_t kReloginMs = 30000;  // a reconnect comes 5 s after a loss
const char* const kPassword = "programpw";

// The child's output so far, for a failure message.
std::string Output(const ChildProcess& child)
{
    std::string all;
    for (const std::string& line : child.Lines())
        all += line + "\n";
    return all;
}

class ClientProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qel::app::testing::WriteProgramSettings(home_.path());
        std::filesystem::create_directories(home_.path() + "/run");
    }

    void StartSim(int port = 0, const std::string& password = kPassword,
                  const std::vector<std::string>& site = {"--groups", "2", "--no-devices", "--dms", "0", "--control"})
    {
        port_ = qel::app::testing::StartProgramPlatform(sim_, QEL_SIMPLATFORM_PATH, password, site, kStartMs, port);
        ASSERT_NE(port_, 0);
    }

    // Offscreen, or on the X display named (":N").
    std::vector<std::string> Env(const std::string& display = {}) const
    {
        std::vector<std::string> env = {"QEL_HOME=" + home_.path(), "XDG_RUNTIME_DIR=" + home_.path() + "/run",
                                        "XDG_CONFIG_HOME=" + home_.path() + "/config",
                                        "DBUS_SESSION_BUS_ADDRESS=disabled:"};
        if (display.empty()) {
            env.push_back("QT_QPA_PLATFORM=offscreen");
        } else {
            env.push_back("QT_QPA_PLATFORM=xcb");
            env.push_back("DISPLAY=" + display);
        }
        return env;
    }

    std::vector<std::string> AutoLoginArgs() const
    {
        return {"-autologin", "-i", "127.0.0.1", "-p", std::to_string(port_), "-u", "admin", "-w", kPassword};
    }

    // A pseudo-terminal made the control keyboard's port (COM1, "Qel Keyboard") in the program's
    // settings: its master side, the keyboard's end (-1 when none could be made). Both sides are
    // closed with the fixture.
    int KeyboardTerminal()
    {
        char name[256] = {};
        if (openpty(&terminal_[0], &terminal_[1], name, nullptr, nullptr) != 0)
            return -1;
        std::ofstream(home_.path() + "/Qel_Config.ini", std::ios::app)
            << "[SerialPort]\nPort=1\nBaudRate=9600\nPurpose=Qel Keyboard\nCOM1=" << name << "\n";
        return terminal_[0];
    }
    void TearDown() override
    {
        for (int fd : terminal_)
            if (fd >= 0)
                close(fd);
        // A program started again by one of the test's is not its child: ended here if it still
        // runs (its pid still that program's).
        std::error_code ec;
        if (restarted_ > 0 && std::filesystem::read_symlink("/proc/" + std::to_string(restarted_) + "/exe", ec) ==
                                  std::filesystem::path(QEL_RESTART_CLIENT_PATH))
            kill(restarted_, SIGKILL);
    }

    // A virtual X display of the test's own (Xvfb), 1920x1080 as an operator's: its name (":N"),
    // which it writes on its output once it takes clients.
    std::string StartDisplay()
    {
        std::string number;
        auto digits = [](const std::string& line) {
            return !line.empty() && line.find_first_not_of("0123456789") == std::string::npos;
        };
        if (!display_.Start("/usr/bin/Xvfb", {"-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"}) ||
            !display_.WaitFor(digits, kStartMs, &number))
            return {};
        return ":" + number;
    }

    // The client on a display of its own with the 16 cameras of one device live in 16 windows
    // ("-op monitor -devid"), once every camera's live view has opened (each asks its DMS for the
    // camera's analytics rules as it opens).
    // env: further variables of the program's environment.
    void StartLiveOnDisplay(ChildProcess& client, const std::vector<std::string>& env = {})
    {
        const std::string display = StartDisplay();
        ASSERT_FALSE(display.empty()) << "no virtual display (Xvfb)";
        StartSim(0, kPassword, {"--groups", "1", "--devices", "1", "--channels", "16", "--video", "cif"});
        std::vector<std::string> args = AutoLoginArgs();
        for (const char* option : {"-op", "monitor", "-devid", "dev1_1"})
            args.push_back(option);
        std::vector<std::string> programEnv = Env(display);
        programEnv.insert(programEnv.end(), env.begin(), env.end());
        ASSERT_TRUE(client.Start(QEL_CLIENT_PATH, args, programEnv));
        ASSERT_TRUE(client.WaitForText("main window: open", kStartMs)) << Output(client);
        std::set<std::string> opened;
        auto allOpen = [&opened](const std::string& line) {
            const size_t at = line.find(" of rules for ");
            if (at != std::string::npos)
                opened.insert(line.substr(at));
            return opened.size() == 16;
        };
        ASSERT_TRUE(client.WaitFor(allOpen, kStartMs)) << opened.size() << " cameras open\n" << Output(client);
    }

    // The lines of the program's log files (every file of its log folder, oldest first).
    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> files;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(home_.path() + "/log", ec), end; !ec && it != end; it.increment(ec))
            files.push_back(it->path().string());
        std::sort(files.begin(), files.end());
        std::vector<std::string> lines;
        for (const std::string& file : files) {
            std::istringstream text(ReadWholeFile(file));
            for (std::string line; std::getline(text, line);)
                lines.push_back(line);
        }
        return lines;
    }

    TempDir home_;
    ChildProcess display_;
    ChildProcess sim_;
    int port_ = 0;
    int terminal_[2] = {-1, -1};
    pid_t restarted_ = 0;
};

TEST_F(ClientProgramTest, LogsInKeepsTheMainWindowThroughACmsRestartAndExitsCleanly)
{
    std::filesystem::remove("filesvr.xml");  // left by an older build, if any
    StartSim();
    ChildProcess client;
    ASSERT_TRUE(client.Start(QEL_CLIENT_PATH, AutoLoginArgs(), Env()));
    ASSERT_TRUE(client.WaitForText("main window: open", kStartMs)) << Output(client);

    // The CMS goes away and comes back on the same port: the window stays and says so.
    sim_.Stop();
    ASSERT_TRUE(client.WaitForText("main window status: CMS disconnected", kReloginMs));
    StartSim(port_);
    ASSERT_TRUE(client.WaitForText("main window status: Logged in again.", kReloginMs));

    // A second start is refused while this one runs.
    ChildProcess second;
    ASSERT_TRUE(second.Start(QEL_CLIENT_PATH, AutoLoginArgs(), Env()));
    std::string where;
    EXPECT_TRUE(second.WaitForText("QelClient: another QelClient of this user holds the lock file ", kStartMs, &where));
    EXPECT_NE(where.find(home_.path() + "/run/"), std::string::npos) << where;
    EXPECT_NE(where.find("start this one with -nocheck to run both"), std::string::npos) << where;
    EXPECT_TRUE(second.WaitForText("QelClient: Client is running!", kStartMs));
    second.Stop();
    // With -nocheck it passes the check (and here ends at its failing login).
    std::vector<std::string> unchecked = AutoLoginArgs();
    unchecked.back() = "wrong";
    unchecked.push_back("-nocheck");
    ChildProcess third;
    ASSERT_TRUE(third.Start(QEL_CLIENT_PATH, unchecked, Env()));
    EXPECT_TRUE(third.WaitForText("QelClient: exit 0", kStartMs)) << Output(third);
    for (const std::string& text : third.Lines())
        EXPECT_EQ(text.find("Client is running!"), std::string::npos);

    // The close logs out and every thread of the program's own ends before the process does (the
    // exit line would name one still running; GLib's and Qt's own workers stay until the end).
    ASSERT_EQ(kill(client.Pid(), SIGTERM), 0);
    std::string line;
    ASSERT_TRUE(client.WaitForText("QelClient: exit ", kStartMs, &line));
    EXPECT_EQ(line, "QelClient: exit 0");
    EXPECT_EQ(client.WaitExit(kStartMs), 0);
    EXPECT_TRUE(sim_.WaitForText("recv cuLogout", kStartMs));
    // What the logic module writes goes to the program folder, never to the working folder.
    EXPECT_FALSE(std::filesystem::exists("filesvr.xml"));
}

TEST_F(ClientProgramTest, SigtermEndsTheProgramThroughTheCloseWhileAMessageBoxIsOpen)
{
    StartSim();
    ChildProcess client;
    std::vector<std::string> args = AutoLoginArgs();
    for (const char* option : {"-op", "monitor", "-devid", "no-such-device"})
        args.push_back(option);
    ASSERT_TRUE(client.Start(QEL_CLIENT_PATH, args, Env()));
    ASSERT_TRUE(client.WaitForText("main window: message box \"Not found device!\"", kStartMs)) << Output(client);
    ASSERT_EQ(kill(client.Pid(), SIGTERM), 0);
    std::string line;
    ASSERT_TRUE(client.WaitForText("QelClient: exit ", kStartMs, &line)) << Output(client);
    EXPECT_EQ(line, "QelClient: exit 0");
    EXPECT_EQ(client.WaitExit(kStartMs), 0);
    EXPECT_TRUE(sim_.WaitForText("recv cuLogout", kStartMs));
}

// A local database file the client cannot use: the start-up box names it and why, the file stays
// as it was, and SIGTERM ends the program while that box is open, before any main window.
TEST_F(ClientProgramTest, SigtermEndsTheProgramWhileTheLocalDatabaseBoxIsOpen)
{
    const std::string file = home_.path() + "/127001.db";
    const std::string bytes = "SQLite format 3" + std::string(1, '\0') + std::string(84, 'x');
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    StartSim();
    ChildProcess client;
    ASSERT_TRUE(client.Start(QEL_CLIENT_PATH, AutoLoginArgs(), Env()));
    std::string line;
    ASSERT_TRUE(
        client.WaitForText("QelClient: The local database " + file + " is not used: it is damaged", kStartMs, &line))
        << Output(client);
    ASSERT_EQ(kill(client.Pid(), SIGTERM), 0);
    ASSERT_TRUE(client.WaitForText("QelClient: exit ", kStartMs, &line)) << Output(client);
    EXPECT_EQ(client.WaitExit(kStartMs), 0);
    for (const std::string& text : client.Lines())
        EXPECT_EQ(text.find("main window: open"), std::string::npos);
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), bytes);
}

TEST_F(ClientProgramTest, AFailedAutoLoginEndsTheProgram)
{
    StartSim();
    ChildProcess client;
    std::vector<std::string> args = AutoLoginArgs();
    args.back() = "wrong";
    ASSERT_TRUE(client.Start(QEL_CLIENT_PATH, args, Env()));
    std::string line;
    ASSERT_TRUE(client.WaitForText("QelClient: exit ", kStartMs, &line));
    EXPECT_EQ(client.WaitExit(kStartMs), 0);
}

// "-wstdin": the password is the one line the starting program writes to the standard input; the
// command line holds no password.
TEST_F(ClientProgramTest, WstdinTakesThePasswordLineFromTheStandardInput)
{
    StartSim();
    std::vector<std::string> args = AutoLoginArgs();
    args.resize(args.size() - 2);
    args.push_back("-wstdin");
    struct Case {
        const char* name;
        std::string input;  // written, then the input closed
        const char* expected;
    } cases[] = {
        {"the password line", std::string(kPassword) + "\n", "main window: open"},
        {"a 300-byte line", std::string(300, 'p') + "\n", "the password line is longer than 255 bytes"},
        {"no line at all", "", "no password line on the standard input"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildProcess client;
        ASSERT_TRUE(client.Start(QEL_CLIENT_PATH, args, Env()));
        if (!c.input.empty())
            ASSERT_TRUE(client.WriteLine(c.input.substr(0, c.input.size() - 1)));
        client.CloseInput();
        ASSERT_TRUE(client.WaitForText(c.expected, kStartMs)) << Output(client);
        if (std::string(c.expected) == "main window: open")
            ASSERT_EQ(kill(client.Pid(), SIGTERM), 0);
        std::string line;
        ASSERT_TRUE(client.WaitForText("QelClient: exit ", kStartMs, &line)) << Output(client);
        EXPECT_EQ(client.WaitExit(kStartMs), 0);
    }
}

// The login window's edit limits only what is typed: a 40-character password on the input logs in.
TEST_F(ClientProgramTest, AFortyCharacterPasswordOnTheStandardInputLogsIn)
{
    const std::string forty = "0123456789-forty-character-password-abcd";
    ASSERT_EQ(forty.size(), 40u);
    StartSim(0, forty);
    std::vector<std::string> args = AutoLoginArgs();
    args.resize(args.size() - 2);
    args.push_back("-wstdin");
    ChildProcess client;
    ASSERT_TRUE(client.Start(QEL_CLIENT_PATH, args, Env()));
    ASSERT_TRUE(client.WriteLine(forty));
    client.CloseInput();
    ASSERT_TRUE(client.WaitForText("main window: open", kStartMs)) << Output(client);
    ASSERT_EQ(kill(client.Pid(), SIGTERM), 0);
    EXPECT_EQ(client.WaitExit(kStartMs), 0);
}

// Others > Language > another set, and Yes to "restart it now?": the program ends and starts itself
// again with an empty command line in the same home, where the new one reads the settings that
// chose the language and shows the login the settings remember (the server chosen, its port, the
// user as "Check" is set); the one that ended says the new one's pid on its output.
TEST_F(ClientProgramTest, ALanguageRestartStartsTheProgramAgainInTheSameHome)
{
    StartSim();
    std::filesystem::create_directories(home_.path() + "/Language");
    std::ofstream(home_.path() + "/Language/Other.ini") << "[Info]\nAuthor=test\n[String]\nUserName:=Operator:\n";
    // What an earlier login to this platform, its password not kept, left in the settings.
    std::ofstream(home_.path() + "/Qel_Config.ini", std::ios::app)
        << "[Login_Info]\nServerNum=2\nServerIP1=10.9.8.7\nServerIP2=127.0.0.1\nDefaultIPNum=2\nServerPort=" << port_
        << "\nCheck=1\nUserName=admin\n";
    ChildProcess client;
    ASSERT_TRUE(client.Start(QEL_RESTART_CLIENT_PATH, {std::to_string(port_), kPassword, "Other"}, Env()));
    ASSERT_TRUE(client.WaitForText("child: box The change will be effective after restarting the client!", kStartMs))
        << Output(client);
    std::string line;
    ASSERT_TRUE(client.WaitForText("QelClient: started again (pid ", kStartMs, &line)) << Output(client);
    restarted_ = static_cast<pid_t>(std::stoi(line.substr(line.find("(pid ") + 5)));
    ASSERT_GT(restarted_, 0) << line;
    std::string login;
    ASSERT_TRUE(client.WaitForText("child: login ", kStartMs, &login)) << Output(client);
    EXPECT_EQ(login, "child: login server \"127.0.0.1\" port \"" + std::to_string(port_) +
                         "\" user \"admin\" password empty, the user's label \"Operator:\"");
    // Both programs end (the new one when its login is cancelled), each in the home it was given.
    auto exits = [&client] {
        return std::count_if(client.Lines().begin(), client.Lines().end(),
                             [](const std::string& text) { return text.rfind("child: exit ", 0) == 0; });
    };
    ASSERT_TRUE(exits() == 2 || client.WaitFor([&](const std::string&) { return exits() == 2; }, kStartMs))
        << Output(client);
    EXPECT_EQ(client.WaitExit(kStartMs), 0);
    std::vector<std::string> said;
    for (const std::string& text : client.Lines())
        if (text.rfind("child: home ", 0) == 0 || text.rfind("child: exit ", 0) == 0)
            said.push_back(text);
    std::sort(said.begin(), said.end());
    const std::string home = "child: home " + home_.path() + "/";
    EXPECT_EQ(said, (std::vector<std::string>{"child: exit 0", "child: exit 0", home, home})) << Output(client);
    EXPECT_NE(ReadWholeFile(home_.path() + "/Qel_Config.ini").find("\nLanguage=Other\n"), std::string::npos);
    // The new program's login window, for review.
    std::filesystem::create_directories(QEL_BUILD_DIR "/screenshots");
    std::filesystem::copy_file(home_.path() + "/restarted-login.png", QEL_BUILD_DIR "/screenshots/restarted-login.png",
                               std::filesystem::copy_options::overwrite_existing);
}

TEST_F(ClientProgramTest, AFatalSignalLeavesADumpBesideTheProgram)
{
    // A copy of the program, so the dump lands in the test's own folder.
    const std::string program = home_.path() + "/QelClient";
    std::filesystem::copy_file(QEL_CLIENT_PATH, program);
    ChildProcess client;
    ASSERT_TRUE(client.Start(program, {}, Env()));
    ASSERT_TRUE(client.WaitForText("SEH Enabled", kStartMs));
    ASSERT_TRUE(client.WaitForText("RedirectIOToConsole", kStartMs)) << Output(client);
    ASSERT_EQ(kill(client.Pid(), SIGSEGV), 0);
    EXPECT_EQ(client.WaitExit(kStartMs), 1);
    std::ifstream dump(program + ".dmp");
    ASSERT_TRUE(dump.good());
    std::string first;
    std::getline(dump, first);
    EXPECT_EQ(first, "signal 11");
}

// The X server goes away under 16 live windows (an operator's X server restarted, a remote
// desktop dropped): the program ends by itself, its log ending in a line that says why, and it
// writes nothing more.
TEST_F(ClientProgramTest, ALostDisplayEndsTheProgramWithTheReasonLastInItsLog)
{
    // The log file takes every line, so that what came before the end is seen kept.
    std::ofstream(home_.path() + "/Qel_Config.ini", std::ios::app) << "[ClientLog]\nlevel=5\n";
    ChildProcess client;
    // The program leaves at once through _exit, joining none of its threads (what they would close
    // is gone with the display). Where it runs under ThreadSanitizer, a thread that has ended and
    // waits to be joined (the e-map's one fetch pass) would count as leaked there and change the
    // exit code: that check alone is off for this program; its race checks stay on.
    const char* threadChecks = std::getenv("TSAN_OPTIONS");
    StartLiveOnDisplay(client, {"TSAN_OPTIONS=" + std::string(threadChecks != nullptr ? threadChecks : "") +
                                ":report_thread_leaks=0"});
    if (HasFatalFailure())
        return;

    display_.Stop();
    std::string line;
    EXPECT_TRUE(client.WaitForText("QelClient: the program ends: the display was lost", kStartMs, &line))
        << Output(client);
    EXPECT_EQ(client.WaitExit(kStartMs), 1) << Output(client);
    for (const std::string& text : client.Lines())
        EXPECT_EQ(text.find("QelClient: exit "), std::string::npos) << text;

    const std::vector<std::string> lines = LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("main window: open") != std::string::npos; }));
    EXPECT_EQ(lines.back().rfind("SEVERE ", 0), 0u) << lines.back();
    EXPECT_NE(lines.back().find("    the program ends: the display was lost (The X11 connection broke"),
              std::string::npos)
        << lines.back();
    // The settings file is whole, and no half-written copy of it is left beside it.
    const std::string settings = ReadWholeFile(home_.path() + "/Qel_Config.ini");
    for (const char* text : {"[Interface]", "Language=English", "[ClientLog]", "level=5"})
        EXPECT_NE(settings.find(text), std::string::npos) << text << "\n" << settings;
    for (const auto& entry : std::filesystem::directory_iterator(home_.path()))
        EXPECT_EQ(entry.path().filename().string().rfind("Qel_Config.ini.", 0), std::string::npos) << entry.path();
}

// SIGTERM under 16 live windows on a real display closes the program as its window's close does,
// and every thread of its own has ended by the exit line, the GL driver's too (the video windows'
// probe for a card opens the driver's screen on the display; its shader-cache writer is named after
// the program).
TEST_F(ClientProgramTest, SigtermUnderLiveWindowsOnADisplayEndsEveryThreadOfItsOwn)
{
    ChildProcess client;
    StartLiveOnDisplay(client);
    if (HasFatalFailure())
        return;

    ASSERT_EQ(kill(client.Pid(), SIGTERM), 0);
    std::string line;
    ASSERT_TRUE(client.WaitForText("QelClient: exit ", kStartMs, &line)) << Output(client);
    EXPECT_EQ(line, "QelClient: exit 0");
    EXPECT_EQ(client.WaitExit(kStartMs), 0);
    EXPECT_TRUE(sim_.WaitForText("recv cuLogout", kStartMs));
}

}  // namespace

namespace {

// The README's demo under a virtual display: the simulated platform, the client's login and its
// main window.
// The control keyboard works in the login window before the main window exists: its direction
// keys step through the fields from none to the server list and the port, its digits type the
// port into the empty field, and Enter logs in.
TEST_F(ClientProgramTest, TheControlKeyboardLogsInFromTheLoginWindow)
{
    const int master = KeyboardTerminal();
    ASSERT_GE(master, 0);
    StartSim();
    ChildProcess client;
    ASSERT_TRUE(client.Start(QEL_CLIENT_PATH, {"-i", "127.0.0.1", "-u", "admin", "-w", kPassword}, Env()));
    ASSERT_TRUE(client.WaitForText("serial keyboard: the login window takes the keys", kStartMs)) << Output(client);

    std::vector<uint8_t> keys;
    auto key = [&keys](uint8_t code, std::vector<uint8_t> payload = {}) {
        const std::vector<uint8_t> frame = EncodeKeyFrame(code, 0, payload);
        keys.insert(keys.end(), frame.begin(), frame.end());
    };
    key(0xD3);  // the server list
    key(0xD3);  // the port
    for (char digit : std::to_string(port_))
        key(1, {static_cast<uint8_t>(digit - '0')});
    key(3);
    ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    EXPECT_TRUE(client.WaitForText("main window: open", kStartMs)) << Output(client);
    EXPECT_TRUE(sim_.WaitForText("recv cuLogin", kStartMs));

    ASSERT_EQ(kill(client.Pid(), SIGTERM), 0);
    EXPECT_EQ(client.WaitExit(kStartMs), 0);
}

// A flood on the control keyboard's line while the main window runs (layout changes and moves of
// the selection as fast as the line takes them): SIGTERM still ends the program, as the keys wait
// in a bounded queue and the UI thread is handed a few at a time.
TEST_F(ClientProgramTest, SigtermEndsTheProgramUnderAFloodOnTheControlKeyboard)
{
    const int master = KeyboardTerminal();
    ASSERT_GE(master, 0);
    StartSim();
    ChildProcess client;
    ASSERT_TRUE(client.Start(QEL_CLIENT_PATH, AutoLoginArgs(), Env()));
    ASSERT_TRUE(client.WaitForText("main window: open", kStartMs)) << Output(client);

    std::vector<uint8_t> round;
    auto key = [&round](uint8_t code, std::vector<uint8_t> payload = {}) {
        const std::vector<uint8_t> frame = EncodeKeyFrame(code, 0, payload);
        round.insert(round.end(), frame.begin(), frame.end());
    };
    for (const std::vector<uint8_t>& digits : {std::vector<uint8_t>{3, 6}, std::vector<uint8_t>{4}}) {
        key(19);
        for (uint8_t digit : digits)
            key(1, {digit});
        key(3);
        key(0xD3);  // the selection one window to the right
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    std::atomic<bool> stop{false};
    std::atomic<size_t> written{0};
    std::atomic<bool> full{false};
    std::thread flood([&] {
        size_t at = 0;
        while (!stop) {
            const ssize_t put = write(master, round.data() + at, round.size() - at);
            if (put > 0) {
                written += static_cast<size_t>(put);
                at = (at + static_cast<size_t>(put)) % round.size();
                continue;
            }
            full = true;  // the line holds what the client has not read yet
            pollfd p{master, POLLOUT, 0};
            poll(&p, 1, 50);
        }
    });
    // Keys keep coming faster than the client acts on them: the line fills up.
    const int64_t until = NowMs() + kStartMs;
    while (!(full && written > 64 * 1024) && NowMs() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a poll of the writer's counters
    EXPECT_TRUE(full.load()) << written.load() << " bytes written";

    ASSERT_EQ(kill(client.Pid(), SIGTERM), 0);
    std::string line;
    EXPECT_TRUE(client.WaitForText("QelClient: exit ", kStartMs, &line)) << Output(client);
    EXPECT_EQ(client.WaitExit(kStartMs), 0);
    stop = true;
    flood.join();
}

// The demo's build step over a tree with everything built: the first run builds whatever is
// missing, a second one has nothing to do and says nothing of building.
std::vector<std::string> DemoBuildOnlyLines()
{
    ChildProcess build;
    EXPECT_TRUE(build.Start("/bin/bash",
                            {QEL_SOURCE_DIR "/scripts/demo.sh", "--build-only", "--build-dir", QEL_BUILD_DIR},
                            {"QEL_JOBS=2"}));
    // A generous bound: the first run may compile what the suite has not built.
    EXPECT_EQ(build.WaitExit(1800000), 0) << Output(build);
    std::string rest;
    while (build.ReadLine(&rest, 5000)) {
    }
    return build.Lines();
}

TEST(ClientDemo, ABuildWithNothingToDoSaysNothingOfBuilding)
{
    DemoBuildOnlyLines();
    const std::vector<std::string> lines = DemoBuildOnlyLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("demo: built ", 0), 0u) << lines.back();
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("building"), std::string::npos) << line;
}

TEST(ClientDemo, LogsInToTheSimulatedPlatformUnderXvfb)
{
    DemoBuildOnlyLines();
    TempDir home;
    std::ofstream(home.path() + "/Qel_Config.ini")
        << "[Interface]\nLanguage=English\nSolution=Default\n[Function]\nDebugString=1\n";
    std::filesystem::create_directories(home.path() + "/run");
    ChildProcess demo;
    ASSERT_TRUE(demo.Start(
        "/usr/bin/xvfb-run",
        // Without --autologin: unseen, the demo logs in by itself and says so.
        {"-a", QEL_SOURCE_DIR "/scripts/demo.sh", "--build-dir", QEL_BUILD_DIR, "--seconds", "8"},
        {"QEL_HOME=" + home.path(), "XDG_RUNTIME_DIR=" + home.path() + "/run",
         "XDG_CONFIG_HOME=" + home.path() + "/config", "DBUS_SESSION_BUS_ADDRESS=disabled:", "QT_QPA_PLATFORM=xcb"}));
    EXPECT_TRUE(demo.WaitForText("main window: open", 120000)) << Output(demo);
    // With nothing to build, the first line names the platform's pid (to kill it for a restart),
    // and the line after it says why no one presses OK.
    ASSERT_GE(demo.Lines().size(), 2u);
    EXPECT_EQ(demo.Lines()[0].rfind("demo: simulated platform on 127.0.0.1:", 0), 0u) << Output(demo);
    EXPECT_NE(demo.Lines()[0].find(" (pid "), std::string::npos) << demo.Lines()[0];
    EXPECT_EQ(demo.Lines()[1].rfind("demo: the screen is not visible", 0), 0u) << Output(demo);
    EXPECT_TRUE(demo.WaitForText("demo: QelClient ended with 0", 60000)) << Output(demo);
    // The platform's and the virtual display's ends (their leak checks on a loaded machine).
    EXPECT_EQ(demo.WaitExit(120000), 0);
    // The demo runs in the project folder: the client writes nothing there.
    EXPECT_FALSE(std::filesystem::exists(QEL_SOURCE_DIR "/filesvr.xml"));
    std::printf("program folder after the demo:");
    for (const auto& entry : std::filesystem::directory_iterator(home.path()))
        std::printf(" %s", entry.path().filename().c_str());
    std::printf("\n");
}

// The demo as a web page starts the client: what the web launcher did is told in the demo's own
// lines, not as the control's raw log lines.
TEST(ClientDemo, AWebStartTellsWhatTheLauncherDidInTheDemosWords)
{
    DemoBuildOnlyLines();
    TempDir home;
    std::ofstream(home.path() + "/Qel_Config.ini") << "[Interface]\nLanguage=English\nSolution=Default\n";
    std::filesystem::create_directories(home.path() + "/run");
    ChildProcess demo;
    ASSERT_TRUE(demo.Start(
        "/usr/bin/xvfb-run",
        {"-a", QEL_SOURCE_DIR "/scripts/demo.sh", "--build-dir", QEL_BUILD_DIR, "--web", "--seconds", "4"},
        {"QEL_JOBS=2", "QEL_HOME=" + home.path(), "XDG_RUNTIME_DIR=" + home.path() + "/run",
         "XDG_CONFIG_HOME=" + home.path() + "/config", "DBUS_SESSION_BUS_ADDRESS=disabled:", "QT_QPA_PLATFORM=xcb"}));
    // A generous bound: the first run may build the web launcher's parts.
    EXPECT_TRUE(demo.WaitForText("demo: QelClient ended", 1800000)) << Output(demo);
    EXPECT_EQ(demo.WaitExit(120000), 0);
    bool started = false;
    for (const std::string& line : demo.Lines()) {
        for (const char* level : {"FINE", "CONFIG", "INFO", "WARNING", "SEVERE"})
            EXPECT_NE(line.rfind(level, 0), 0u) << line;
        if (line.rfind("demo: web launcher: ", 0) == 0 && line.find(" started (pid ") != std::string::npos)
            started = true;
    }
    EXPECT_TRUE(started) << Output(demo);
}

}  // namespace

namespace {

// The login window filled in and the main window after the login, saved for review
// (build/screenshots/client-login.png and client-main.png).
TEST(ClientScreenshots, SavesTheLoginAndTheMainWindow)
{
    ChildProcess sim;
    ASSERT_TRUE(sim.Start(QEL_SIMPLATFORM_PATH,
                          {"--port", "0", "--user", "admin", "--groups", "2", "--no-devices", "--dms", "0"},
                          {"QEL_SIM_PASSWORD=shotpw"}));
    std::string line;
    ASSERT_TRUE(sim.WaitForText("CMS listening on 127.0.0.1:", 10000, &line));
    const std::string port = line.substr(line.find("127.0.0.1:") + 10, 5);
    const std::string out = QEL_BUILD_DIR "/screenshots";
    ChildProcess shot;
    ASSERT_TRUE(
        shot.Start(QEL_CLIENTSHOT_PATH, {"--port", std::to_string(std::stoi(port)), "--user", "admin", "--out", out}));
    ASSERT_TRUE(shot.WriteLine("shotpw"));
    EXPECT_EQ(shot.WaitExit(60000), 0) << Output(shot);
    for (const char* name : {"/client-login.png", "/client-main.png"})
        EXPECT_GT(std::filesystem::file_size(out + name), 1000u) << name;
}

}  // namespace

namespace {

// Escape over the active main window leaves full screen; while a menu is open over it (the bottom
// tool bar's Monitor menu) the key is the menu's, which it closes.
TEST(KeyboardHook, EscapeIsTheOpenMenusBeforeItLeavesFullScreen)
{
    QWidget main;
    main.resize(400, 300);
    main.show();
    main.activateWindow();
    for (int i = 0; i < 200 && QApplication::activeWindow() != &main; ++i)
        qel::ui::ProcessPendingMessages(10);
    ASSERT_EQ(QApplication::activeWindow(), &main);
    EXPECT_TRUE(CQelClientApp::EscapeLeavesFullScreen(&main));
    EXPECT_FALSE(CQelClientApp::EscapeLeavesFullScreen(nullptr));

    QMenu menu(&main);
    menu.addAction(QStringLiteral("Config"));
    menu.popup(main.mapToGlobal(QPoint(20, 20)));
    for (int i = 0; i < 200 && QApplication::activePopupWidget() != &menu; ++i)
        qel::ui::ProcessPendingMessages(10);
    ASSERT_EQ(QApplication::activePopupWidget(), &menu);
    EXPECT_EQ(QApplication::activeWindow(), &main);
    EXPECT_FALSE(CQelClientApp::EscapeLeavesFullScreen(&main));

    menu.close();
    EXPECT_TRUE(CQelClientApp::EscapeLeavesFullScreen(&main));
}

TEST(OsdSettings, ReadsTheOsdSectionAndKeepsWhatIsMissing)
{
    TempDir dir;
    const std::string file = dir.path() + "/Qel_Config.ini";
    OSD_SETTING osd;
    std::ofstream(file) << "[OSD]\n";
    EXPECT_EQ(CQelClientApp::ReadOsdSettings(&osd, file), 1);
    EXPECT_EQ(osd.enable, 0);
    EXPECT_EQ(osd.colour, 0xFFFFFFu);
    EXPECT_EQ(osd.fontSize, 10);
    EXPECT_EQ(osd.font, 1);
    EXPECT_EQ(osd.transparent, 1);

    std::ofstream(file) << "[OSD]\nEnable=1\nPosition=12,-34\nColor=255,0,0\nFontSize=16\nFont=Serif\nBold=1\n"
                        << "Transparent=0\nBackColor=0,0,255\n";
    CQelClientApp::ReadOsdSettings(&osd, file);
    EXPECT_EQ(osd.enable, 1);
    EXPECT_EQ(osd.x, 12);
    EXPECT_EQ(osd.y, -34);
    EXPECT_EQ(osd.colour, 0x0000FFu);
    EXPECT_EQ(osd.fontSize, 16);
    EXPECT_EQ(osd.font, 2);
    EXPECT_EQ(osd.bold, 1);
    EXPECT_EQ(osd.transparent, 0);
    EXPECT_EQ(osd.backColour, 0xFF0000u);

    // A position without a comma changes nothing; font names are compared exactly.
    struct Case {
        const char* font;
        int code;
    } fonts[] = {{"Arial", 1}, {"Sans", 3}, {"宋体", 101}, {"黑体", 102}, {"serif", 1}, {"Courier", 1}};
    for (const Case& c : fonts) {
        std::ofstream(file) << "[OSD]\nPosition=15\nFont=" << c.font << "\n";
        CQelClientApp::ReadOsdSettings(&osd, file);
        EXPECT_EQ(osd.font, c.code) << c.font;
        EXPECT_EQ(osd.x, 12);
        EXPECT_EQ(osd.y, -34);
    }
}

// Start-up registers the map control; each failure is told with its own text and ends start-up.
TEST(RegisterOcx, RegistersTheMapControlAndTellsEachFailure)
{
    TempDir dir;
    const std::string registry = dir.path() + "/registry.ini";
    const std::string notALibrary = dir.path() + "/notes.so";
    std::ofstream(notALibrary) << "not a library";
    struct Case {
        std::string path;
        std::string registryFile;
        int result;
        std::string text;  // the box's text after the path; empty: no box
    };
    const Case cases[] = {
        {dir.path() + "/missing.so", registry, 0, " can't   be   import! "},
        {notALibrary, registry, 0, " can't   be   import! "},
        {QEL_PLAIN_LIBRARY, registry, 0, "DllRegisterServer   Failed！"},
        {QEL_KORVANE_LIBRARY, dir.path() + "/no-such-folder/registry.ini", 0, "DllRegisterServer   Failed！"},
        {QEL_KORVANE_LIBRARY, registry, 1, ""},
    };
    for (const Case& c : cases) {
        qel::toolkit::testing::BoxRecorder boxes;
        EXPECT_EQ(CQelClientApp::RegisterOcx(c.path, c.registryFile), c.result) << c.path;
        if (c.text.empty()) {
            EXPECT_TRUE(boxes.boxes.empty()) << c.path;
        } else {
            ASSERT_EQ(boxes.boxes.size(), 1u) << c.path;
            EXPECT_EQ(boxes.boxes[0].text, c.path + c.text);
            EXPECT_EQ(boxes.boxes[0].style, static_cast<UINT>(MB_ICONEXCLAMATION));
        }
    }
    std::ifstream in(registry);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(written.find("KORVANE.KorvaneCtrl.1"), std::string::npos) << written;
}

}  // namespace
