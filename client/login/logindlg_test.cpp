// The login window with the real logic module against the simulated platform (a child process on
// 127.0.0.1): the steps in order, the error texts, a window that stays usable after a failure, the
// remembered login and the logout of a failed attempt.
#include "client/login/logindlg.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/test/temp_dir.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientcontext.h"
#include "client/shell/initlanguage.h"
#include "client/shell/logicmodules.h"
#include "client/shell/passwordstore.h"
#include "logic/cms/cmscommmdl.h"
#include "logic/core/logicmdl.h"
#include "model/documents/xmlhistoryparser.h"
#include "platform/win/profile.h"
#include "platform/win/programfolder.h"
#include "tools/tests/childprocess.h"
#include "ui/toolkit/skincommon.h"
#include "ui/toolkit/toolkitskin.h"

namespace {

// The longest wait for a line the simulation has to print.
constexpr int32_t kStartMs = 30000;
// The time-out of one login step. A test that silences a request waits this long for it, so a
// larger value slows those tests directly.
constexpr int32_t kStepMs = 8000;
// It holds no "-", because the value of "-w" is cut at the next one and AutoLoginReturnsItsEndCode
// passes this password that way.
const char* const kPassword = "loginpw1";

// One program folder, logic module and simulated platform for every test of this program.
class LoginEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        home_ = std::make_unique<TempDir>();
        // Set before the program folder is first asked for.
        setenv("QEL_HOME", home_->path().c_str(), 1);
        folder_ = qel::ProgramFolder();
        ASSERT_TRUE(qel::SeedProgramFolder(QEL_SOURCE_DIR "/client/resources", folder_));
        // The program's language and configuration, which the other tests of this program read
        // too; the windows are handed them as their context.
        context = std::make_unique<ClientContext>(ProgramShellProviders());
        ASSERT_TRUE(SelectProgramLanguage(folder_));
        qel::toolkit::LoadToolkitSkin(folder_, context->InterfacePath());

        docs_ = std::make_unique<TempDir>();
        // The unclosed tag is what makes alarmScheme.xml fail to parse. The documents below are
        // created empty, and only the test for a broken document hands this folder to the
        // simulation.
        std::ofstream(docs_->path() + "/alarmScheme.xml") << "<AlarmScheme><broken";
        for (const char* name : {"MatrixMonitorScheme.xml", "MatrixAlarmLink.xml", "audio.xml", "alarmMatrix.xml"})
            std::ofstream(docs_->path() + "/" + name) << "";

        CCMSCommMdl::SetProgramFolder(folder_.c_str());
        CClientConfig* config = &context->Config();
        logic = context->LogicModules().AddLogicModule(0);
        ASSERT_NE(logic, nullptr);
        // RunSteps reads this entry at each attempt and passes it on as the time-out of a step.
        config->TimeOuts()[TO_Login_Process] = kStepMs;
        logic->Start();
        // The windows are given this store explicitly; with a null store they would make the
        // default one, outside the control of the tests.
        store = std::make_unique<CPasswordFileStore>(home_->path() + "/secrets/login-secrets");
    }

    void TearDown() override
    {
        // Stopped while the context it was obtained from still exists; logic is a plain pointer
        // that this class does not delete.
        logic->Stop();
        ReleaseProgramShell();
        context.reset();
        store.reset();
    }

    std::unique_ptr<ClientContext> context;
    CLogicMdl* logic = nullptr;
    std::unique_ptr<CPasswordFileStore> store;
    std::string folder_;
    std::unique_ptr<TempDir> home_, docs_;
};

LoginEnvironment* g_env = nullptr;
// Registering in an initialiser puts the environment in place before main runs the tests.
// GoogleTest takes ownership and deletes it, so g_env must not be deleted here. The variable
// exists for its initialiser alone, hence maybe_unused.
[[maybe_unused]] const ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(g_env = new LoginEnvironment);

// Each test has its own window and its own simulated platform, but the settings file, the password
// store and the context are shared. A login that one test remembers is therefore still there for
// the next, and a test must set the fields it depends on.
class ClientLoginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stands in for the modal box: it records the text and answers OK at once, so no test
        // hangs on a box that nobody closes.
        qel::toolkit::SetMessageBoxHandler([this](const std::string& text, const std::string& caption, UINT) {
            messages_.push_back(text);
            EXPECT_EQ(caption, "System Prompt");
            return IDOK;
        });
        dialog_ = std::make_unique<CLoginDlg>(*g_env->context, nullptr, g_env->logic, g_env->store.get());
        ASSERT_TRUE(dialog_->Create(IDD_LOGIN, nullptr));
    }

    void TearDown() override
    {
        // The window goes first, since its destructor joins a login thread that may still run. The
        // handler captures this fixture, so it is taken away before the fixture is destroyed.
        dialog_.reset();
        qel::toolkit::SetMessageBoxHandler(nullptr);
    }

    // The simulated platform with three groups; extra: further options.
    void StartSim(const std::vector<std::string>& extra = {}, const std::string& password = kPassword)
    {
        // Port 0 lets the system choose a free port, so runs side by side do not collide; the real
        // number is read from the output below.
        std::vector<std::string> args = {"--port",       "0",     "--user", "admin",    "--groups", "3",
                                         "--no-devices", "--dms", "0",      "--control"};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(sim_.Start(QEL_SIMPLATFORM_PATH, args, {"QEL_SIM_PASSWORD=" + password}));
        std::string line;
        ASSERT_TRUE(sim_.WaitForText("CMS listening on 127.0.0.1:", kStartMs, &line));
        port_ = std::stoi(line.substr(line.find("127.0.0.1:") + 10));
    }

    void Fill(const std::string& server, const std::string& port, const std::string& user, const std::string& password)
    {
        // Writes to the controls rather than to members, because the OK handler reads the controls
        // again at every attempt.
        dialog_->Skin().m_cbxServer.SetWindowText(server);
        dialog_->Skin().m_edtPort.SetWindowText(port);
        dialog_->Skin().m_edtUser.SetWindowText(user);
        dialog_->Skin().m_edtPassword.SetWindowText(password);
    }
    void FillGood() { Fill("127.0.0.1", std::to_string(port_), "admin", kPassword); }

    // Presses OK and lets the window run until the attempt is over; true when it logged in.
    bool Login()
    {
        // Cleared so that messages_ afterwards holds the texts of this attempt and no older ones.
        messages_.clear();
        dialog_->OnBnClickedOk();
        // Twelve step time-outs, 96 seconds, bound the wait so that a stuck attempt fails the test
        // instead of hanging it.
        const int64_t until = NowMs() + 12 * kStepMs;
        // The events have to be processed here: the worker reports by a posted message, and
        // OnTimer, which shows the error or saves the login, runs only when that message is
        // delivered.
        while (dialog_->state() != ThreadBase::kIdle && NowMs() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(dialog_->state(), ThreadBase::kIdle) << "the attempt did not end";
        return dialog_->Outcome().Succeeded();
    }

    // A failed ASSERT leaves only this helper, as it does in StartSim; the test body carries on
    // after it.
    void Control(const std::string& line) { ASSERT_TRUE(sim_.WriteLine(line)); }

    // The simulated CMS's lines that contain text, in order.
    std::vector<std::string> SimLines(const std::string& text)
    {
        std::string line;
        // Takes in the output until no line comes for 200 ms, so that lines still on their way are
        // counted. The search then covers the whole output since the start, earlier attempts
        // included.
        while (sim_.ReadLine(&line, 200)) {
        }
        std::vector<std::string> found;
        for (const std::string& l : sim_.Lines())
            if (l.find(text) != std::string::npos)
                found.push_back(l);
        return found;
    }

    ChildProcess sim_;
    int port_ = 0;
    std::vector<std::string> messages_;
    std::unique_ptr<CLoginDlg> dialog_;
};

TEST_F(ClientLoginTest, LogsInWithThreeGroupsInGroupOrderAndRemembersTheLogin)
{
    StartSim();
    FillGood();
    // The click is a toggle: it turns saving on because the window opened with the flag off.
    dialog_->OnBnClickedSavePassword();
    ASSERT_TRUE(Login()) << LoginFailureText(dialog_->Outcome());
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(dialog_->Outcome().groups, 3);
    EXPECT_EQ(dialog_->Documents().tvWallOrganizations.size(), 3u);

    // Each group's organisation (type 1), then each group's TV-wall organisation (type 10).
    std::vector<std::string> files = SimLines("sim-cms: file type ");
    std::vector<std::string> order;
    for (const std::string& line : files) {
        // The 10 skips "file type ", and the text is cut before " body": "file type 10 name 2
        // body" becomes "10 name 2".
        std::string rest = line.substr(line.find("file type ") + 10);
        order.push_back(rest.substr(0, rest.find(" body")));
    }
    std::vector<std::string> expected = {"1 name 1", "1 name 2", "1 name 3", "10 name 1", "10 name 2", "10 name 3"};
    // Other files may be asked for after these six, so only the beginning is compared. The ASSERT
    // also keeps begin() + 6 inside the vector.
    ASSERT_GE(order.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 6), expected);

    // Remembered: the server, port and user in the settings, the password only in the store.
    const std::string config = g_env->folder_ + "Qel_Config.ini";
    EXPECT_EQ(qel::profile::ReadString(config, "Login_Info", "ServerIP1"), "127.0.0.1");
    EXPECT_EQ(qel::profile::ReadString(config, "Login_Info", "DefaultIPNum"), "1");
    EXPECT_EQ(qel::profile::ReadString(config, "Login_Info", "ServerPort"), std::to_string(port_));
    EXPECT_EQ(qel::profile::ReadString(config, "Login_Info", "UserName"), "admin");
    EXPECT_EQ(qel::profile::ReadString(config, "Login_Info", "Password", "<none>"), "<none>");
    const std::string watch = g_env->folder_ + "Watch_Config.ini";
    EXPECT_EQ(qel::profile::ReadString(watch, "QelClient", "ServerIP"), "127.0.0.1");
    EXPECT_EQ(qel::profile::ReadString(watch, "QelClient", "UserName"), "admin");
    EXPECT_EQ(qel::profile::ReadString(watch, "QelClient", "Password", "<none>"), "<none>");
    EXPECT_EQ(g_env->store->Load("127.0.0.1", "admin").value_or(""), kPassword);
    // Looks through the whole text of both files, so the password is found under whatever key it
    // might have been written.
    for (const std::string& file : {config, watch}) {
        std::ifstream in(file);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(all.find(kPassword), std::string::npos) << file;
    }

    // A new window offers what was remembered.
    CLoginDlg again(*g_env->context, nullptr, g_env->logic, g_env->store.get());
    ASSERT_TRUE(again.Create(IDD_LOGIN, nullptr));
    EXPECT_EQ(again.Skin().m_cbxServer.GetWindowText(), "127.0.0.1");
    EXPECT_EQ(again.Skin().m_edtUser.GetWindowText(), "admin");
    EXPECT_EQ(again.Skin().m_edtPassword.GetWindowText(), kPassword);
    EXPECT_TRUE(again.SavePasswordFlag());
}

// Each refusal of the server shows its text, and the window logs in at the next OK.
TEST_F(ClientLoginTest, ServerRefusalsShowTheirTextAndLeaveTheWindowUsable)
{
    StartSim();
    // The text depends on the step as well as the code: 531 reads "Not found username!" at the
    // login, "No group is allocated!" for the groups and "unknown error" for a file.
    struct Case {
        const char* fault;
        const char* text;
    } cases[] = {
        {"login-status 423 1", "Not found username!"},
        {"login-status 424 1", "Invalid password!"},
        {"login-status 425 1", "Invalid user ID!"},
        {"login-status 426 1", "User has been locked!"},
        {"login-status 427 1", "User has login!"},
        {"login-status 428 1", "session is not exist!"},
        {"login-status 531 1", "Not found username!"},
        {"login-status 532 1", "Packet too long!"},
        {"login-status 533 1", "No group is allocated!"},
        {"login-status 599 1", "unknown error 599"},
        {"status cuGetUserGroups 531 1", "No group is allocated!"},
        {"status cuGetFile 531 1", "unknown error"},
    };
    FillGood();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Control(c.fault);
        EXPECT_FALSE(Login());
        EXPECT_EQ(messages_, std::vector<std::string>{c.text});
        // Nothing is sent to lift the fault, so this also relies on each fault, with its final 1,
        // striking a single time.
        EXPECT_TRUE(Login()) << LoginFailureText(dialog_->Outcome());
        EXPECT_TRUE(messages_.empty());
    }
}

TEST_F(ClientLoginTest, WrongPasswordAndNoServer)
{
    StartSim();
    // The entry itself is well formed, so it passes the window's own check and the refusal comes
    // from the server.
    Fill("127.0.0.1", std::to_string(port_), "admin", "wrong");
    EXPECT_FALSE(Login());
    EXPECT_EQ(messages_, std::vector<std::string>{"Invalid password!"});
    Fill("127.0.0.1", std::to_string(port_), "nobody", kPassword);
    EXPECT_FALSE(Login());
    EXPECT_EQ(messages_, std::vector<std::string>{"Not found username!"});
    // port_ keeps its value, so the next attempt goes to an address where nobody listens any more.
    sim_.Stop();
    FillGood();
    EXPECT_FALSE(Login());
    // "Can't connect the server,check the ip address and port!" in the English set.
    EXPECT_EQ(messages_, std::vector<std::string>{"Can't connect to the server. Check its IP address and port."});
}

TEST_F(ClientLoginTest, TimeOutsShowTheirStepAndLeaveTheWindowUsable)
{
    StartSim();
    FillGood();
    struct Case {
        const char* silent;
        const char* text;
    } cases[] = {{"cuLogin", "Login timeout!"}, {"cuGetUserGroups", "Get group list timeout!"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.silent);
        // Unlike the faults with a count, this lasts until the matching "unsilent", which has to
        // come before the second attempt.
        Control(std::string("silent ") + c.silent);
        EXPECT_FALSE(Login());
        // Tells a missing answer from a refusal, which would leave a message in the same way.
        EXPECT_TRUE(dialog_->Outcome().timedOut);
        EXPECT_EQ(messages_, std::vector<std::string>{c.text});
        Control(std::string("unsilent ") + c.silent);
        EXPECT_TRUE(Login()) << LoginFailureText(dialog_->Outcome());
    }
}

// The favourites the login loads are the configuration's.
TEST_F(ClientLoginTest, TheFavouritesGoToTheConfiguration)
{
    // A folder of its own with this one document; the login is still expected to succeed with no
    // other file in it.
    TempDir docs;
    std::ofstream(docs.path() + "/favorite.xml")
        << "<history><favorite name=\"Entrances\" xmltype=\"1\"><favorite name=\"Gate\" xmltype=\"2\" "
           "favtype=\"1\" id=\"dev1_1$0\" chlnum=\"0\" /></favorite></history>";
    StartSim({"--docs-dir", docs.path()});
    FillGood();
    ASSERT_TRUE(Login()) << LoginFailureText(dialog_->Outcome());
    // The window's constructor points favoritesTarget at the context's favourites, so the entry
    // appears there without a copying step. The context is shared, so the entry is not private to
    // this test.
    EXPECT_TRUE(g_env->context->Favorites().HasDirectory("Entrances"));
}

TEST_F(ClientLoginTest, ADocumentThatDoesNotParseFailsItsStep)
{
    StartSim({"--docs-dir", g_env->docs_->path()});
    FillGood();
    EXPECT_FALSE(Login());
    // The login itself had succeeded by then, so this failure also takes the path in RunSteps that
    // logs out.
    EXPECT_EQ(dialog_->Outcome().step, 8);
    EXPECT_EQ(messages_, std::vector<std::string>{"File to parse file, please contact the administrator!"});
}

// A failed attempt that had logged in logs out again, so the next one starts on a clean server.
TEST_F(ClientLoginTest, AFailedAttemptLogsItsSessionOut)
{
    StartSim();
    FillGood();
    // Fails the groups request, which comes after the login, so the server already holds a session
    // when the attempt ends.
    Control("status cuGetUserGroups 500 1");
    EXPECT_FALSE(Login());
    EXPECT_EQ(messages_, std::vector<std::string>{"unknown error 500"});
    // Exactly one logout: the failure came after the login step, which is the condition RunSteps
    // tests before it posts one.
    EXPECT_EQ(SimLines("recv cuLogout").size(), 1u);
    EXPECT_TRUE(Login());
    // One for the failed attempt and one for the good one. The blank after the name keeps longer
    // names with the same beginning out of the count.
    EXPECT_EQ(SimLines("recv cuLogin ").size(), 2u);
}

TEST_F(ClientLoginTest, ValidationMessages)
{
    StartSim();
    struct Case {
        const char* server;
        const char* port;
        const char* user;
        const char* text;
    } cases[] = {
        {"127.0.0.1", "9000", " admin", "User Name can't include blank!"},
        {"127.0.0.1", "9000", "admin ", "User Name can't include blank!"},
        {"", "9000", "admin", "IP must be written!"},
        {"127.0.0.1", "9000", "", "User Name can't be empty!"},
        {"127.0.0.1", "65536", "admin", "This port is overload!"},
    };
    // The handler is called directly rather than through Login(), because a refused entry returns
    // before a thread is started and there is nothing to wait for. That is also why messages_ is
    // cleared by hand.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Fill(c.server, c.port, c.user, kPassword);
        messages_.clear();
        dialog_->OnBnClickedOk();
        EXPECT_FALSE(dialog_->IsLoggingIn());
        EXPECT_EQ(messages_, std::vector<std::string>{c.text});
    }
    // The last case left this behind: 65536 is one above the highest port, and the refusal empties
    // the field. The overload case has to stay last, as Fill would write the port again.
    EXPECT_EQ(dialog_->Skin().m_edtPort.GetWindowText(), "");
    // A blank inside a name is allowed (the server then does not know the user).
    Fill("127.0.0.1", std::to_string(port_), "ad min", kPassword);
    // The name passes the window's check this time, so a real attempt runs and the server gives
    // the answer.
    EXPECT_FALSE(Login());
    EXPECT_EQ(messages_, std::vector<std::string>{"Not found username!"});
}

TEST_F(ClientLoginTest, TheFieldsAreTheServerPortUserAndPasswordInThatOrder)
{
    CLoginDlg dialog(*g_env->context, nullptr, g_env->logic, g_env->store.get());
    ASSERT_TRUE(dialog.Create(IDD_LOGIN, nullptr));
    CLoginBmp& skin = dialog.Skin();
    const std::vector<HWND> fields = {skin.m_cbxServer.GetSafeHwnd(), skin.m_edtPort.GetSafeHwnd(),
                                      skin.m_edtUser.GetSafeHwnd(), skin.m_edtPassword.GetSafeHwnd()};
    EXPECT_EQ(dialog.Fields(), fields);
    // Null handles on both sides would also compare equal above; this shows that the controls were
    // really made.
    for (HWND field : fields)
        EXPECT_NE(field, HWND{});
}

TEST_F(ClientLoginTest, CommandLineValuesReplaceTheRememberedOnes)
{
    StartSim();
    CLoginDlg dialog(*g_env->context, nullptr, g_env->logic, g_env->store.get(),
                     "-i 127.0.0.1 -p " + std::to_string(port_) + " -u admin -w login-pw");
    ASSERT_TRUE(dialog.Create(IDD_LOGIN, nullptr));
    // The list stays empty although the text is set, because the remembered servers are added only
    // when there is no command line.
    EXPECT_EQ(dialog.Skin().m_cbxServer.GetCount(), 0);
    EXPECT_EQ(dialog.Skin().m_cbxServer.GetWindowText(), "127.0.0.1");
    EXPECT_EQ(dialog.Skin().m_edtPassword.GetWindowText(), "login");  // cut at the next "-"
    // A user came with "-u", so saving starts switched off and the button cannot switch it on,
    // whatever an earlier test remembered.
    EXPECT_FALSE(dialog.SavePasswordFlag());
    EXPECT_FALSE(dialog.Skin().m_btnSavePassword.IsWindowEnabled());
}

TEST_F(ClientLoginTest, WstdinTakesTheInputPasswordAndIsNeverReadAsW)
{
    StartSim();
    const std::string args = "-i 127.0.0.1 -p " + std::to_string(port_) + " -u admin -wstdin";
    CLoginDlg given(*g_env->context, nullptr, g_env->logic, g_env->store.get(), args);
    // Before Create, because OnInitDialog picks the password source and fills the field.
    given.SetInputPassword(kPassword);
    ASSERT_TRUE(given.Create(IDD_LOGIN, nullptr));
    EXPECT_EQ(given.Skin().m_edtPassword.GetWindowText(), kPassword);
    given.ShowWindow(SW_HIDE);
    // The OK handler reads the password back from the field, so this proves the input password
    // reached the server and not just the control.
    EXPECT_EQ(given.AutoLogin(), 1);
    // Nothing on the input: no password, never the text "stdin".
    CLoginDlg none(*g_env->context, nullptr, g_env->logic, g_env->store.get(), args);
    // SetInputPassword was not called, so the switch selects an empty input password.
    ASSERT_TRUE(none.Create(IDD_LOGIN, nullptr));
    EXPECT_EQ(none.Skin().m_edtPassword.GetWindowText(), "");
    // Without "-wstdin" an input password is not used; "-w" is read as before.
    CLoginDlg plain(*g_env->context, nullptr, g_env->logic, g_env->store.get(), "-i 127.0.0.1 -u admin -w given");
    // Set on purpose although the switch is missing, to show that "-wstdin" alone decides which
    // source is used.
    plain.SetInputPassword("ignored");
    ASSERT_TRUE(plain.Create(IDD_LOGIN, nullptr));
    EXPECT_EQ(plain.Skin().m_edtPassword.GetWindowText(), "given");
}

// The edit limits what is typed to 20 characters; a longer password handed over on the input
// (or by the web launcher's "-w") is kept whole and logs in.
TEST_F(ClientLoginTest, APasswordLongerThanTheTypedLimitIsKeptWholeAndLogsIn)
{
    const std::string forty = "p4ssw0rd-of-forty-characters-01234567890";
    // Guards the literal: the test means something only while the password is longer than the
    // limit of 20.
    ASSERT_EQ(forty.size(), 40u);
    StartSim({}, forty);
    const std::string args = "-i 127.0.0.1 -p " + std::to_string(port_) + " -u admin -wstdin";
    CLoginDlg given(*g_env->context, nullptr, g_env->logic, g_env->store.get(), args);
    given.SetInputPassword(forty);
    ASSERT_TRUE(given.Create(IDD_LOGIN, nullptr));
    EXPECT_EQ(given.Skin().m_edtPassword.GetWindowText(), forty);
    given.ShowWindow(SW_HIDE);
    // The simulation was started with all 40 characters as its password, so a password cut
    // anywhere between the switch and the request would be refused and give 2.
    EXPECT_EQ(given.AutoLogin(), 1);
    EXPECT_EQ(given.GetPassword(), forty);

    // Typed, the password stops at 20 characters.
    CLoginDlg typed(*g_env->context, nullptr, g_env->logic, g_env->store.get(), args);
    // No input password is given here, so the field starts empty and holds nothing but what is
    // typed below.
    ASSERT_TRUE(typed.Create(IDD_LOGIN, nullptr));
    // Sent as key presses because the limit does not hold text set by the program. Characters 21
    // to 40 are expected to be dropped.
    for (const QChar c : QString::fromStdString(forty)) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(typed.Skin().m_edtPassword.GetWidget(), &press);
    }
    EXPECT_EQ(typed.Skin().m_edtPassword.GetWindowText(), forty.substr(0, 20));
}

TEST_F(ClientLoginTest, AutoLoginReturnsItsEndCode)
{
    StartSim();
    const std::string args = "-i 127.0.0.1 -p " + std::to_string(port_) + " -u admin -w ";
    // Each call gets a window of its own, since AutoLogin ends its dialog when it returns.
    CLoginDlg good(*g_env->context, nullptr, g_env->logic, g_env->store.get(), args + kPassword);
    ASSERT_TRUE(good.Create(IDD_LOGIN, nullptr));
    good.ShowWindow(SW_HIDE);
    EXPECT_EQ(good.AutoLogin(), 1);
    CLoginDlg bad(*g_env->context, nullptr, g_env->logic, g_env->store.get(), args + "wrong");
    ASSERT_TRUE(bad.Create(IDD_LOGIN, nullptr));
    bad.ShowWindow(SW_HIDE);
    // The entry passes the window's check, so this 2 comes from Finish after the server's refusal,
    // not from an exit before the run.
    EXPECT_EQ(bad.AutoLogin(), 2);
}

}  // namespace

namespace {

// Cancel while a step waits returns once that step has ended, and nothing more is said.
TEST_F(ClientLoginTest, CancelWaitsForTheRunningStepAndEndsQuietly)
{
    StartSim();
    FillGood();
    Control("silent cuGetUserGroups");
    messages_.clear();
    dialog_->OnBnClickedOk();
    // Makes sure the login thread has sent the groups request and is waiting for its answer.
    // Without this, Cancel might strike during the login step and the step number below would
    // differ.
    ASSERT_TRUE(sim_.WaitForText("recv cuGetUserGroups", kStartMs));
    // Returns only after the join, so with a silent server it can take up to the step time-out of
    // 8 seconds.
    dialog_->OnBnClickedCancel();
    // Checked before any event is processed: the join happens inside Cancel and does not depend on
    // the posted completion.
    EXPECT_EQ(dialog_->state(), ThreadBase::kIdle);
    // Gives a completion that the run posted the chance to be delivered; OnTimer then has to
    // return on cancel_ without showing a box.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(messages_.empty());
    EXPECT_FALSE(dialog_->Outcome().Succeeded());
    // Step 2 is the groups request that was silenced, so the sequence ended there and did not go
    // on to the organisations.
    EXPECT_EQ(dialog_->Outcome().step, 2);
}

}  // namespace
