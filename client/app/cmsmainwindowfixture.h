// The main window and the configuration's logic module logged in to the simulated platform (a child
// process on 127.0.0.1) by the login command, as the client sends it, for the tests of what the main
// window and its handlers do against a CMS. A step that fails returns what failed (empty when it
// went well). UI thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "client/mainwnd/logiccallback.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientcontext.h"
#include "client/shell/clientstate.h"
#include "client/shell/logicmodules.h"
#include "logic/core/logicmdl.h"
#include "logic/core/records/records.h"
#include "logic/login/loginsequence.h"
#include "model/datastore/datacenter.h"
#include "tools/tests/childprocess.h"

namespace qel::app::testing {

// The answer to the last login command: -1 until it comes.
inline std::atomic<int32_t> g_cmsLoginResult{-1};

// The client's callback, with the login answer noted for the test.
inline int CmsLoginCallback(int32_t serverKey, LOGIC_MESSAGE* message, int32_t userValue)
{
    if (message != nullptr && message->id == LOT_Cms_Login && message->kind == LK_RESPONSE)
        g_cmsLoginResult.store(message->result);
    return LogicResultCallback(serverKey, message, userValue);
}

// A base of test fixtures: the platform, the module and its store are theirs.
class CmsMainWindow {
protected:
    // Starts qel-simplatform with its control input, args and the password, waits until its CMS
    // listens (port_), gives the timeouts waitMs, then starts the configuration's logic module of
    // key 0, makes the main window (the test's own, made after its program folders) and sends it
    // the login of "admin"; logged in, the CMS is marked online.
    std::string LogInToCms(CQelClientDlg& main, const std::vector<std::string>& args, const std::string& password,
                           int waitMs, std::initializer_list<int> timeouts)
    {
        std::vector<std::string> all{"--control"};
        all.insert(all.end(), args.begin(), args.end());
        if (!sim_.Start(QEL_SIMPLATFORM_PATH, all, {"QEL_SIM_PASSWORD=" + password}))
            return "the simulated platform did not start";
        std::string line;
        if (!sim_.WaitForText("CMS listening on 127.0.0.1:", waitMs, &line))
            return "the simulated platform's CMS did not listen";
        port_ = std::stoi(line.substr(line.find("127.0.0.1:") + 10));
        CClientConfig* config = CClientConfig::GetInstance();
        for (int timeout : timeouts)
            config->TimeOuts()[timeout] = waitMs;
        logic_ = ProgramState().logicModules.AddLogicModule(0);
        if (logic_ == nullptr)
            return "no logic module";
        store_ = logic_->GetDataCenter();
        logic_->SetCallback(CmsLoginCallback, 0);
        logic_->Start();
        window_ = &main;
        if (!main.Create(IDD_QELCLIENT_DIALOG))
            return "the main window was not made";
        LOGIC_COMMAND login;
        std::memset(&login, 0, sizeof(login));
        login.id = LOT_Cms_Login;
        records::CmsLogin{.port = port_, .address = "127.0.0.1", .userName = "admin", .password = password}.Write(
            login);
        g_cmsLoginResult.store(-1);
        main.SendCommand(login);
        for (int i = 0; i < waitMs / 10 && g_cmsLoginResult.load() == -1; ++i)
            qel::ui::ProcessPendingMessages(10);
        if (g_cmsLoginResult.load() != 0)
            return "the login answered " + std::to_string(g_cmsLoginResult.load());
        store_->SetCmsOnline(1);
        return {};
    }

    // Offline, the main window gone, the module stopped and the configuration released (the next
    // test makes the logic module of key 0 again). Nothing when no module was made.
    void LogOutOfCms()
    {
        if (logic_ == nullptr)
            return;
        store_->SetCmsOnline(0);
        window_->DestroyWindow();
        logic_->Stop();
        ReleaseProgramShell();
        logic_ = nullptr;
        store_ = nullptr;
    }

    ChildProcess sim_;
    int port_ = 0;
    CLogicMdl* logic_ = nullptr;
    CDataCenter* store_ = nullptr;

private:
    CQelClientDlg* window_ = nullptr;
};

}  // namespace qel::app::testing
