// The start and login every end-to-end test of the client shares: the simulated platform as a child
// process on 127.0.0.1 (its CMS and device ports free loopback ports), its lines read with bounded
// waits and its control input typed on, a logic module logged in to it step by step as the login
// window runs the login, and a second client's login for what the CMS serves afterwards. It holds
// no test framework: a step that fails returns what failed (empty when it went well). The grid
// fixture of the live tests and the program's end-to-end fixture derive from it. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/services/cmsfoldertestsupport.h"
#include "client/shell/clientcontext.h"
#include "client/shell/clientstate.h"
#include "client/shell/logicmodules.h"
#include "logic/core/logicmdl.h"
#include "logic/login/logicdriver.h"
#include "logic/login/loginsequence.h"
#include "model/datastore/datacenter.h"
#include "tools/tests/childprocess.h"

namespace qel::client::testing {

class SimPlatformClient {
public:
    // The bound of every wait, generous for a loaded two-core machine.
    static constexpr int32_t kWait = 120000;
    // The password the platform is started with and the client logs in with (user "admin").
    static constexpr const char* kPlatformPassword = "end-to-end-word";

    // The simulated site: one group, one department, cameras with one-second clips.
    struct PlatformShape {
        int devices = 2;
        int channels = 2;  // per device
        int fps = 10;
        std::vector<std::string> options;  // further options of qel-simplatform
        bool waitForMedia = true;          // also wait until the media server listens
        std::string video = "qcif";        // the cameras' picture size
    };

    struct LogInOptions {
        int32_t stepTimeoutMs = 0;                  // 0: the login's own
        LoginDocuments* documents = nullptr;        // none: the fixture's own
        bool markOnline = true;                     // MarkOnline once logged in
        std::function<void(CDataCenter&)> prepare;  // on the store before the module starts
        // Where the module's reports go (on the logic thread).
        LogicDriver::Observer observe;
        // A module of the fixture's own instead of the configuration's: the configuration is
        // neither asked for one nor released.
        bool ownModule = false;
    };

    SimPlatformClient() = default;
    ~SimPlatformClient()
    {
        // The driver takes the module's callback: it goes before a module of the fixture's own.
        driver_.reset();
    }
    SimPlatformClient(const SimPlatformClient&) = delete;
    SimPlatformClient& operator=(const SimPlatformClient&) = delete;

    // Starts qel-simplatform with the shape, its control input, the device ports on a run of free
    // loopback ports and the password; waits until its CMS listens (port_) and, as the shape asks,
    // until its media server does.
    std::string StartSimPlatform(const PlatformShape& shape)
    {
        std::vector<std::string> args{"--groups", "1", "--departments", "1"};
        args.insert(args.end(),
                    {"--devices", std::to_string(shape.devices), "--channels", std::to_string(shape.channels)});
        args.insert(args.end(), {"--video", shape.video, "--clip-seconds", "1", "--fps", std::to_string(shape.fps)});
        args.insert(args.end(), shape.options.begin(), shape.options.end());
        args.insert(args.end(),
                    {"--control", "--device-port-base", std::to_string(FreeLoopbackPortRange(2 * shape.devices) - 1)});
        const size_t from = platform_.Lines().size();  // a platform started again keeps its lines
        if (!platform_.Start(QEL_SIMPLATFORM_PATH, args, {std::string("QEL_SIM_PASSWORD=") + kPlatformPassword}))
            return "the simulated platform did not start";
        port_ = AnnouncedPort("CMS listening on 127.0.0.1:", from);
        if (port_ == 0)
            return "the simulated platform's CMS did not listen:\n" + LastLines();
        if (shape.waitForMedia && !platform_.WaitForText("media server on", kWait))
            return "the simulated platform's media server did not listen:\n" + LastLines();
        return {};
    }

    // The port the platform printed after "127.0.0.1:" in its first line from index from on that
    // holds text, whether that line was read already or is still to come; 0 when none came in time.
    int32_t AnnouncedPort(const std::string& text, size_t from = 0)
    {
        std::string line;
        const std::vector<std::string>& lines = platform_.Lines();
        for (size_t i = from; i < lines.size() && line.empty(); ++i) {
            if (lines[i].find(text) != std::string::npos)
                line = lines[i];
        }
        if (line.empty() && !platform_.WaitForText(text, kWait, &line))
            return 0;
        const size_t at = line.find("127.0.0.1:", line.find(text));
        return at == std::string::npos ? 0 : std::atoi(line.c_str() + at + 10);
    }

    // The user, the password and the platform's address as the login window fills them in.
    LoginSettings AdminLogin() const
    {
        LoginSettings settings;
        settings.host = "127.0.0.1";
        settings.port = port_;
        settings.user = "admin";
        settings.password = kPlatformPassword;
        return settings;
    }

    // A logic module (logic_, store_: the configuration's, or one of the fixture's own) started and
    // logged in as the login window runs the login, its reports handed to options.observe.
    std::string LogInToPlatform(const LogInOptions& options)
    {
        if (options.ownModule) {
            ownLogic_ = std::make_unique<CLogicMdl>(0);
            logic_ = ownLogic_.get();
        } else {
            logic_ = ProgramShellProviders().state().logicModules.AddLogicModule(0);
        }
        if (logic_ == nullptr)
            return "no logic module";
        store_ = logic_->GetDataCenter();
        if (options.prepare)
            options.prepare(*store_);
        driver_ = std::make_unique<LogicDriver>(logic_, options.observe);
        logic_->Start();
        LoginSettings settings = AdminLogin();
        if (options.stepTimeoutMs > 0)
            settings.stepTimeoutMs = options.stepTimeoutMs;
        const LoginOutcome outcome =
            RunLoginSequence(*driver_, settings, options.documents != nullptr ? options.documents : &documents_);
        if (!outcome.Succeeded())
            return LoginFailureText(outcome);
        if (options.markOnline)
            MarkOnline();
        return {};
    }

    // The organisation indexed, the CMS and every device online, as after a login.
    void MarkOnline()
    {
        MarkCmsOnline();
        store_->ForEachDevice([this](const DEVICE_INFO& device) { store_->SetDeviceStatus(device.deviceId, 1); });
    }
    // The organisation indexed and the CMS online; the devices' states are left to the platform.
    void MarkCmsOnline()
    {
        store_->RebuildOrganizationIndex();
        store_->SetCmsOnline(1);
    }

    // A second client logging in with a module of its own, stopped again: the documents the CMS
    // serves now; readStore sees that module's store before it stops. Empty, or what failed.
    std::string LogInAgain(LoginDocuments* documents, const std::function<void(CDataCenter&)>& readStore = {})
    {
        CLogicMdl logic(1);
        LogicDriver driver(&logic);
        logic.Start();
        LoginSettings settings = AdminLogin();
        settings.stepTimeoutMs = 10000;
        const LoginOutcome outcome = RunLoginSequence(driver, settings, documents);
        if (outcome.Succeeded() && readStore)
            readStore(*logic.GetDataCenter());
        logic.Stop();
        return outcome.Succeeded() ? std::string() : LoginFailureText(outcome);
    }

    // The logic module stopped offline (beforeStop runs just before) and, when it was the
    // configuration's, the configuration released (a module of the fixture's own is kept until
    // the fixture goes).
    void StopLogicModule(const std::function<void()>& beforeStop = {})
    {
        driver_.reset();
        if (logic_ != nullptr) {
            if (beforeStop)
                beforeStop();
            logic_->GetDataCenter()->SetCmsOnline(0);
            logic_->Stop();
        }
        if (!ownLogic_)
            ReleaseProgramShell();
        logic_ = nullptr;
        store_ = nullptr;
    }
    bool OwnsLogicModule() const { return ownLogic_ != nullptr; }

    // Types a line on the platform's control input; true once the platform has taken it (the echo
    // of a mark typed after it came back).
    bool Control(const std::string& line)
    {
        const std::string mark = "echo taken " + std::to_string(++controlMarks_);
        return platform_.WriteLine(line) && platform_.WriteLine(mark) &&
               platform_.WaitForText("qel-simplatform: " + mark, kWait);
    }

    // The platform's lines read so far, reading what has come (a millisecond's look when nothing has).
    const std::vector<std::string>& PlatformLines()
    {
        std::string line;
        while (platform_.ReadLine(&line, 1)) {
        }
        return platform_.Lines();
    }
    // The lines from index from on that hold every one of pieces.
    size_t CountLines(const std::vector<std::string>& pieces, size_t from = 0)
    {
        const std::vector<std::string>& lines = PlatformLines();
        size_t n = 0;
        for (size_t i = from; i < lines.size(); ++i) {
            bool all = true;
            for (const std::string& piece : pieces)
                all = all && lines[i].find(piece) != std::string::npos;
            n += all ? 1 : 0;
        }
        return n;
    }
    // The platform's last lines, for a failure message.
    std::string LastLines(size_t count = 25)
    {
        const std::vector<std::string>& lines = PlatformLines();
        std::string last;
        for (size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i)
            last += lines[i] + "\n";
        return last;
    }

protected:
    // The logic module's program folder, a temporary one: what it writes (the file-server list)
    // goes there, not into the working folder.
    CmsProgramFolder cmsFolder_;
    ChildProcess platform_;
    int32_t port_ = 0;
    CLogicMdl* logic_ = nullptr;  // the configuration's or ownLogic_
    CDataCenter* store_ = nullptr;
    std::unique_ptr<LogicDriver> driver_;

private:
    LoginDocuments documents_;
    std::unique_ptr<CLogicMdl> ownLogic_;
    int controlMarks_ = 0;
};

}  // namespace qel::client::testing
