// The configuration handler end to end: the main window, the logic module and its callback as the
// client runs them, against the simulated platform started as a child process on 127.0.0.1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "client/config/confighandler.h"
#include "client/mainwnd/logiccallback.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/services/servicestesting.h"
#include "client/shell/clientconfig.h"
#include "client/video/monitorhandler.h"
#include "client/video/saveastask.h"
#include "client/video/videodisplaydlg.h"
#include "logic/core/logicmdl.h"
#include "model/datastore/datacenter.h"

extern char** environ;

namespace {

using qel::mainwnd::testing::ScriptedBoxes;

constexpr int kWaitMs = 10000;
const char* const kPassword = "config-e2e-word";

// The simulated platform as a child process; its standard output is read line by line.
class SimPlatform {
public:
    bool Start()
    {
        // Its control lines come on standard input: the pipe stays open while it runs.
        int in[2];
        int out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
            env.emplace_back(*e);
        env.push_back(std::string("QEL_SIM_PASSWORD=") + kPassword);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string path = QEL_SIMPLATFORM_PATH;
        std::string control = "--control";
        std::string noDevices = "--no-devices";
        char* argv[] = {path.data(), control.data(), noDevices.data(), nullptr};
        const int spawned = posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        control_ = in[1];
        fd_ = out[0];
        return spawned == 0;
    }
    ~SimPlatform()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        if (fd_ >= 0)
            close(fd_);
        if (control_ >= 0)
            close(control_);
    }
    // The first line holding text, within ms.
    bool WaitForText(const std::string& text, int ms, std::string* line)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            size_t newline;
            while ((newline = buffer_.find('\n')) != std::string::npos) {
                std::string next = buffer_.substr(0, newline);
                buffer_.erase(0, newline + 1);
                if (next.find(text) != std::string::npos) {
                    *line = next;
                    return true;
                }
            }
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) > 0) {
                char chunk[512];
                const ssize_t n = read(fd_, chunk, sizeof(chunk));
                if (n <= 0)
                    return false;
                buffer_.append(chunk, static_cast<size_t>(n));
            }
        }
        return false;
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    int control_ = -1;
    std::string buffer_;
};

std::atomic<int32_t> g_loginResult{-1};

// The client's callback, with the login answer noted for the test.
int Callback(int32_t serverKey, LOGIC_MESSAGE* message, int32_t userValue)
{
    if (message != nullptr && message->id == LOT_Cms_Login && message->kind == LK_RESPONSE)
        g_loginResult.store(message->result);
    return LogicResultCallback(serverKey, message, userValue);
}

class ConfigHandlerCmsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim_.Start());
        std::string line;
        ASSERT_TRUE(sim_.WaitForText("CMS listening on 127.0.0.1:", kWaitMs, &line));
        const int port = std::stoi(line.substr(line.find("127.0.0.1:") + 10));

        CClientConfig* config = CClientConfig::GetInstance();
        config->m_TimeOuts[TO_Get_Alarm_Cfg] = kWaitMs;
        config->m_TimeOuts[TO_Save_UserFile_Xml] = kWaitMs;
        config->m_TimeOuts[TO_Modify_Password] = kWaitMs;
        logic_ = config->AddLogicModule(0);
        ASSERT_NE(logic_, nullptr);
        store_ = logic_->GetDataCenter();
        logic_->SetCallback(Callback, 0);
        logic_->Start();
        ASSERT_TRUE(main_.Create(IDD_QELCLIENT_DIALOG));

        LOGIC_COMMAND login;
        std::memset(&login, 0, sizeof(login));
        login.id = LOT_Cms_Login;
        login.param[0] = port;
        std::snprintf(login.text1, 20, "%s", "127.0.0.1");
        std::snprintf(login.text2, 64, "%s", "admin");
        SetLoginPassword(login, kPassword);
        g_loginResult.store(-1);
        main_.SendCommand(login);
        for (int i = 0; i < kWaitMs / 10 && g_loginResult.load() == -1; ++i)
            qel::ui::ProcessPendingMessages(10);
        ASSERT_EQ(g_loginResult.load(), 0);
        store_->SetCmsOnline(1);
    }
    void TearDown() override
    {
        if (logic_ == nullptr)
            return;
        store_->SetCmsOnline(0);
        main_.DestroyWindow();
        logic_->Stop();
        // The next test makes the logic module of key 0 again.
        CClientConfig::ReleaseInstance();
    }

    SimPlatform sim_;
    CLogicMdl* logic_ = nullptr;
    CDataCenter* store_ = nullptr;
    CQelClientDlg main_;
};

TEST_F(ConfigHandlerCmsTest, UploadsAlarmSchemePartsAndThePasswordGoThroughTheClientsOwnPath)
{
    ScriptedBoxes boxes;
    CConfigHandler* handler = CConfigHandler::GetInstance();
    ASSERT_EQ(store_->m_alarmLinkEdit.LoadFile(QEL_SOURCE_DIR "/model/documents/testdata/alarm-link-two-devices.xml"),
              0);
    EXPECT_EQ(handler->UploadUserFile(UF_AlarmLink, nullptr, 5), 1);
    EXPECT_EQ(handler->UploadUserFile(UF_Favorites, nullptr, 0), 1);
    EXPECT_TRUE(boxes.texts.empty());

    handler->ResetAlarmSchemeFetch(5);
    EXPECT_EQ(handler->FetchAlarmScheme(5, 3, true, true), 1);
    XMLAlarmLinkParser* links = store_->GetSchemeAlarmLink(5);
    ASSERT_NE(links, nullptr);
    char text[4096];
    int length = 0;
    ASSERT_EQ(links->ToString(text, sizeof(text), &length), 0);
    EXPECT_NE(std::string(text, static_cast<size_t>(length)).find("dev-a"), std::string::npos);
    EXPECT_EQ(handler->FetchAlarmScheme(5, 1, true, true), 0);  // never stored on the server
    handler->ResetAlarmSchemeFetch(5);

    EXPECT_EQ(handler->ChangePassword("not-the-password", "new-word-1"), 0);
    EXPECT_EQ(handler->ChangePassword(kPassword, "new-word-1"), 1);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Failed to get alarm config!", "Invalid old password!",
                                                     "Success to modify password!"}));
}

// The shown windows saved as a task reach the CMS: the monitor scheme it serves afterwards has the
// task with the windows' cameras.
TEST_F(ConfigHandlerCmsTest, WindowsSavedAsATaskReachTheCmsInTheMonitorScheme)
{
    ScriptedBoxes boxes;
    CVideoWindowRecords records;
    CMonitorHandler handler;
    handler.SetRecords(&records);
    CWnd parent;
    ASSERT_TRUE(parent.Create("Grid", "", WS_POPUP, RECT{0, 0, 640, 480}, nullptr, 0));
    CVideoDisplayDlg grid(&handler);
    CVideoDisplayDlg::Settings settings;
    settings.divisionScreen = 4;
    ASSERT_TRUE(grid.Create(&parent, RECT{0, 0, 640, 480}, settings));
    const struct {
        int window;
        const char* camera;
        int streamType;
    } shown[] = {{0, "ch1_1_1", 1}, {3, "ch1_1_4", 2}};
    for (const auto& s : shown) {
        WND_VIDEO_INFO* r = records.GetWindowInfo(s.window);
        r->busy = 1;
        r->kind = 1;
        r->cameraId = s.camera;
        r->streamType = s.streamType;
    }
    store_->WithMonitorScheme([](XMLMonitorSchemeParser& scheme) { scheme.ParseString("<MonitorScheme/>"); });
    ASSERT_EQ(
        SaveShownWindowsAsTask("Gate tour", grid, *store_,
                               [] { CConfigHandler::GetInstance()->UploadUserFile(UF_MonitorScheme, nullptr, 0); }),
        1);

    // Forget it here, then ask the CMS for its monitor scheme.
    store_->WithMonitorScheme([](XMLMonitorSchemeParser& scheme) { scheme.ParseString("<MonitorScheme/>"); });
    LOGIC_COMMAND fetch{};
    fetch.id = LOT_Cms_GetMonitorScheme;
    fetch.kind = LK_REQUEST;
    main_.SendCommand(fetch);
    std::vector<std::pair<std::string, int>> cameras;
    for (int i = 0; i < kWaitMs / 10 && cameras.empty(); ++i) {
        qel::ui::ProcessPendingMessages(10);
        store_->WithMonitorScheme([&](XMLMonitorSchemeParser& scheme) {
            MonitorTask* task = scheme.FindTask("Gate tour");
            for (int w = 0; task != nullptr && w < task->windowCount; ++w)
                if (MonitorTaskWindow* window = task->GetWindow(w))
                    for (MonitorTaskItem* item = window->GetFirstItem(); item != nullptr; item = window->GetNextItem())
                        cameras.emplace_back(std::to_string(w) + ":" + item->channelId, item->streamType);
        });
    }
    EXPECT_EQ(cameras, (std::vector<std::pair<std::string, int>>{{"0:ch1_1_1", 1}, {"3:ch1_1_4", 2}}));
    EXPECT_TRUE(boxes.texts.empty());
}

}  // namespace
