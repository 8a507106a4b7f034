// The whole program's uploads and talk, in this process against the simulated platform (a child
// process on 127.0.0.1): in the talk and broadcast window two cameras checked, saved as a group
// and uploaded, a broadcast to both in their format heard by both simulated devices (the
// microphone is a 1 kHz tone), then stopped; a live window saved as a monitor task from its menu;
// the next login reads the uploaded groups and the task back from the CMS. An imported group
// naming devices the organisation lacks broadcasts to the others only; talks in formats the device
// does not speak are refused with their reasons.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/test/temp_dir.h"
#include "client/app/programhometestsupport.h"
#include "client/app/programplatformfixture.h"
#include "client/bars/bottomtoolbar.h"
#include "client/bars/clientbarhost.h"
#include "client/devtree/audiotalkdlg.h"
#include "client/devtree/devictreedlg.h"
#include "client/devtree/inputnamedlg.h"
#include "client/mainwnd/mainwndbars.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/shell/clientstate.h"
#include "client/shell/logicmodules.h"
#include "client/talk/audiosetdlg.h"
#include "client/talk/talkhandler.h"
#include "client/video/monitorhandler.h"
#include "client/video/saveastask.h"
#include "client/video/videodisplaydlg.h"
#include "logic/core/logicmdl.h"
#include "logic/login/logicdriver.h"
#include "logic/login/loginsequence.h"
#include "model/datastore/datacenter.h"
#include "model/documents/xmlaudiogroupparser.h"
#include "platform/playsdk/audiocapture.h"
#include "platform/ui/cwnd.h"
#include "platform/ui/hosts.h"
#include "platform/videownd/videocellwnd.h"
#include "platform/videownd/videowndctrl.h"
#include "tools/tests/childprocess.h"
#include "ui/toolkit/skincommon.h"

// The running group's mark has brackets that only a fallback font draws; the font library keeps
// what that look-up allocated for the life of the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

namespace {

constexpr int32_t kWaitMs = 60000;
const char* const kPassword = "talkprogrampw";

class TalkProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qel::app::testing::UseProgramHome(home_.path());
        std::ofstream(home_.path() + "/Qel_Config.ini")
            << "[Interface]\nLanguage=English\nSolution=Default\n[TimeOutSet]\nLogin_Process=8000\n"
               "[LocalSet]\nAutoAudioFormat=0\n";
        port_ = qel::app::testing::StartProgramPlatform(
            sim_, QEL_SIMPLATFORM_PATH, kPassword,
            {"--groups", "1", "--departments", "1", "--devices", "4", "--channels", "1", "--dms", "0", "--video",
             "qcif", "--clip-seconds", "1"},
            kWaitMs);
        ASSERT_NE(port_, 0);
        ASSERT_TRUE(sim_.WaitForText("media server on", kWaitMs));
        SetAudioCaptureSourceFactory([] { return MakeToneCaptureSource(1000.0, 8000); });
    }
    void TearDown() override { SetAudioCaptureSourceFactory(nullptr); }

    // Runs the program logged in; once its main window is there, script runs on its UI thread and
    // the window is closed. Every box is answered yes and kept.
    void RunProgram(const std::function<void(CQelClientDlg& main)>& script)
    {
        qel::toolkit::SetMessageBoxHandler([this](const std::string& text, const std::string&, UINT) {
            boxes_.push_back(text);
            return IDYES;
        });
        mainWindowCame_ = qel::app::testing::RunLoggedInProgram(port_, kPassword, script);
        qel::toolkit::SetMessageBoxHandler(nullptr);
    }

    // Pumps the UI (and reads the platform's lines) until done() or the time is up.
    bool PumpUntil(const std::function<bool()>& done, int32_t timeoutMs = kWaitMs)
    {
        return qel::app::testing::PumpReadingPlatform(sim_, done, timeoutMs);
    }
    // How many lines of the platform's so far hold every piece.
    int Count(const std::vector<std::string>& pieces) const
    {
        int count = 0;
        for (const std::string& line : sim_.Lines()) {
            bool all = true;
            for (const std::string& piece : pieces)
                all = all && line.find(piece) != std::string::npos;
            count += all ? 1 : 0;
        }
        return count;
    }
    bool Printed(const std::vector<std::string>& pieces) const { return Count(pieces) > 0; }

    // Names the group the checks make through the window's name dialog, which runs modally.
    void SaveGroup(CAudioTalkDlg& window, const std::string& name)
    {
        QObject context;
        int polls = 0;
        std::function<void()> poll = [&] {
            if (auto* dialog = dynamic_cast<CInputNameDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()))) {
                dialog->Edit().SetWindowText(name);
                dialog->SendMessage(WM_COMMAND, IDOK, 0);
            } else if (++polls < 6000) {
                QTimer::singleShot(10, &context, poll);
            }
        };
        QTimer::singleShot(10, &context, poll);
        window.OnModifyGroup();
    }

    // The grid the program shows in its main window.
    static CVideoDisplayDlg* GridOf(CQelClientDlg& main)
    {
        for (QWidget* widget : main.GetWidget()->findChildren<QWidget*>())
            if (auto* grid = dynamic_cast<CVideoDisplayDlg*>(CWnd::FromWidget(widget)))
                return grid;
        return nullptr;
    }
    // Names the task through the save-as-task dialog of the window menu, which runs modally.
    static void NameTaskWhenAsked(QObject* context, const std::string& name)
    {
        auto polls = std::make_shared<int>(0);
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [context, name, polls, poll] {
            if (auto* dialog = dynamic_cast<CSaveAsTaskDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()))) {
                dialog->NameEdit().SetWindowText(name);
                dialog->SendMessage(WM_COMMAND, IDOK, 0);
                *poll = nullptr;
            } else if (++*polls < 6000) {
                QTimer::singleShot(10, context, [poll] {
                    if (*poll)
                        (*poll)();
                });
            }
        };
        QTimer::singleShot(10, context, [poll] { (*poll)(); });
    }

    // Chooses a format (the devices' own, PCM of 8-bit samples at 8 kHz, unless told otherwise) in
    // the audio settings dialog, which runs modally.
    static void ChooseFormatWhenAsked(QObject* context, int format = 1, int bits = 8, int rate = 8000)
    {
        auto polls = std::make_shared<int>(0);
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [context, polls, poll, format, bits, rate] {
            if (auto* dialog = dynamic_cast<CAudioSetDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()))) {
                for (auto [combo, code] : {std::pair<CSkinCbx*, int>{&dialog->FormatCombo(), format},
                                           {&dialog->WidthCombo(), bits},
                                           {&dialog->RateCombo(), rate}})
                    for (int i = 0; i < combo->GetCount(); ++i)
                        if (static_cast<int>(combo->GetItemData(i)) == code)
                            combo->SetCurSel(i);
                dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                *poll = nullptr;
            } else if (++*polls < 6000) {
                QTimer::singleShot(10, context, [poll] {
                    if (*poll)
                        (*poll)();
                });
            }
        };
        QTimer::singleShot(10, context, [poll] { (*poll)(); });
    }

    // The device panel the program shows in its main window.
    static CDevicTreeDlg* PanelOf(CQelClientDlg& main)
    {
        for (QWidget* widget : main.GetWidget()->findChildren<QWidget*>())
            if (auto* panel = dynamic_cast<CDevicTreeDlg*>(CWnd::FromWidget(widget)))
                return panel;
        return nullptr;
    }
    // Whether an information line of the program holds text.
    static bool InformationHolds(const std::string& text)
    {
        for (int id = 1; id < 1000; ++id)
            if (INFO_RECORD* record = ProgramState().infoRecords.Find(id))
                if (record->text.find(text) != std::string::npos)
                    return true;
        return false;
    }
    // The odd-numbered devices of the platform ("devG_N"), which answer talks in 8-bit PCM.
    static std::vector<std::string> OddDevices(CDataCenter* store)
    {
        std::vector<std::string> odd;
        store->ForEachDevice([&](const DEVICE_INFO& device) {
            store->SetDeviceStatus(device.deviceId, 1);
            const std::string id = device.deviceId;
            if (id.find('_') != std::string::npos && std::stoi(id.substr(id.find('_') + 1)) % 2 == 1)
                odd.push_back(id);
        });
        return odd;
    }

    TempDir home_;
    ChildProcess sim_;
    int32_t port_ = 0;
    std::vector<std::string> boxes_;
    bool mainWindowCame_ = false;
};

TEST_F(TalkProgramTest, BroadcastWindowTalkAndUploadsReachTheDevicesAndComeBackAtTheNextLogin)
{
    std::vector<std::string> pair;
    bool broadcasting = false;
    bool heard = false;
    bool stopped = false;
    bool uploaded = false;
    std::string camera;
    bool live = false;
    bool taskUploaded = false;
    bool talked = false;
    bool talkEnded = false;
    RunProgram([&](CQelClientDlg& main) {
        CDataCenter* store = ProgramState().logicModules.GetCurrentLogicMdl()->GetDataCenter();
        store->ForEachDevice([&](const DEVICE_INFO& device) {
            store->SetDeviceStatus(device.deviceId, 1);
            // The platform's odd-numbered devices ("devG_N") answer talks in G.711 A-law.
            const std::string id = device.deviceId;
            const bool odd = id.find('_') != std::string::npos && std::stoi(id.substr(id.find('_') + 1)) % 2 == 1;
            if (pair.size() < 2 && odd)
                pair.push_back(id);
        });
        ASSERT_EQ(pair.size(), 2u);
        ClientBarHost().OpenFeatureWindow(ID_FURTHER_AUDIO_TALK);
        auto* window = dynamic_cast<CAudioTalkDlg*>(main.Receiver(EventReceiver::TalkWindow));
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->IsWindowVisible());

        // The two cameras checked and saved as the group "Pair", which goes up as "audio.xml".
        window->GroupTree().SelectItem(window->NewGroupItem());
        for (const std::string& id : pair) {
            HTREEITEM item = window->DeviceTree().FindDeviceItem(id);
            ASSERT_NE(item, nullptr) << id;
            window->DeviceTree().SetCheck(item, TRUE);
            window->OnDeviceTreeClick(item);
        }
        SaveGroup(*window, "Pair");
        window->OnUpload();
        uploaded = PumpUntil([&] { return Printed({"sim-cms: saved audio.xml"}); });

        // The broadcast in G711a of 16-bit samples at 8 kHz (a broadcast keeps the format it chose).
        window->FormatCombo().SetCurSel(1);
        window->SamplingCombo().SetCurSel(1);
        window->OnStartStop();
        broadcasting = PumpUntil([&] { return window->StartButton().GetWindowText() == "Stop Broadcast"; });
        heard = PumpUntil([&] {
            return Printed({"sim-cms: talk of " + pair[0] + " "}) && Printed({"sim-cms: talk of " + pair[1] + " "}) &&
                   Printed({"talk " + pair[0] + " heard"}) && Printed({"talk " + pair[1] + " heard"});
        });
        window->OnStartStop();
        stopped = PumpUntil([&] {
            return CTalkHandler::GetInstance()->GetState() == CTalkHandler::kIdle &&
                   window->StartButton().GetWindowText() == "Start Broadcast" &&
                   Printed({"talk " + pair[0] + ":", "codec 14, tone 1000 Hz"}) &&
                   Printed({"talk " + pair[1] + ":", "codec 14, tone 1000 Hz"});
        });

        // A live window saved as a task from its menu: the scheme goes up with the task.
        CVideoDisplayDlg* grid = GridOf(main);
        ASSERT_NE(grid, nullptr);
        DEVICE_INFO device{};
        ASSERT_EQ(store->GetDeviceInfo(pair[0].c_str(), &device), 0);
        camera = device.channelIds[0];
        ASSERT_EQ(CMonitorHandler::GetInstance()->OpenCamera(camera, 0, camera, 0, 1), 1);
        live = PumpUntil([&] { return grid->ControlWindow()->VideoWindow(0)->PicturesShown() > 0; });
        grid->Control().SelectWindow(0);
        QObject context;
        NameTaskWhenAsked(&context, "Gate tour");
        grid->OnWindowCommand(ID_WINDOW_SAVE_AS_TASK);
        taskUploaded = PumpUntil([&] { return Printed({"sim-cms: monitor scheme kept"}); });

        // The window's talk through the audio settings dialog ("AutoAudioFormat" is 0).
        ChooseFormatWhenAsked(&context);
        grid->OnWindowCommand(ID_WINDOW_TALK);
        talked = PumpUntil([&] {
            return CTalkHandler::GetInstance()->IsTalkOpen() && Count({"talk " + pair[0], " heard"}) == 2;
        });
        EXPECT_EQ(CAudioSetDlg::LastFormat(), 1);
        grid->OnWindowCommand(ID_WINDOW_TALK);
        talkEnded = PumpUntil([&] {
            return CTalkHandler::GetInstance()->GetState() == CTalkHandler::kIdle &&
                   Count({"talk " + pair[0], "codec 7, tone 1000 Hz"}) == 1;
        });
        CMonitorHandler::GetInstance()->CloseAllVideo();
    });
    ASSERT_TRUE(mainWindowCame_);
    EXPECT_TRUE(live);
    EXPECT_TRUE(taskUploaded);
    EXPECT_TRUE(talked);
    EXPECT_TRUE(talkEnded);
    EXPECT_TRUE(uploaded);
    EXPECT_TRUE(broadcasting);
    EXPECT_TRUE(heard);
    EXPECT_TRUE(stopped);
    EXPECT_NE(std::find(boxes_.begin(), boxes_.end(), "Upload successfully!"), boxes_.end());

    // The next login reads the uploaded groups.
    CLogicMdl logic(7);
    {
        LogicDriver driver(&logic);
        logic.Start();
        LoginSettings settings;
        settings.host = "127.0.0.1";
        settings.port = port_;
        settings.user = "admin";
        settings.password = kPassword;
        settings.stepTimeoutMs = kWaitMs;
        LoginDocuments documents;
        const LoginOutcome outcome = RunLoginSequence(driver, settings, &documents);
        ASSERT_TRUE(outcome.Succeeded()) << LoginFailureText(outcome);
        AudioGroup* group = logic.GetDataCenter()->m_audioConfig.FindGroupByName("Pair");
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->GetMemberCount(), 2);
        std::vector<std::string> cameras;
        logic.GetDataCenter()->WithMonitorScheme([&](XMLMonitorSchemeParser& scheme) {
            MonitorTask* task = scheme.FindTask("Gate tour");
            for (int w = 0; task != nullptr && w < task->windowCount; ++w)
                if (MonitorTaskWindow* window = task->GetWindow(w))
                    for (MonitorTaskItem* item = window->GetFirstItem(); item != nullptr; item = window->GetNextItem())
                        cameras.push_back(std::to_string(w) + ":" + item->channelId);
        });
        EXPECT_EQ(cameras, std::vector<std::string>{"0:" + camera});
    }
    logic.Stop();
}

TEST_F(TalkProgramTest, ImportedGroupSkipsDevicesTheOrganisationLacksAndARefusedFormatReachesTheOperator)
{
    std::vector<std::string> pair;
    bool imported = false;
    std::vector<std::string> checked;
    bool broadcasting = false;
    bool heard = false;
    bool stopped = false;
    struct Refusal {
        int format, bits, rate;
        const char* reason;
    };
    const Refusal refusals[] = {{2, 8, 8000, "Audio Format Error!"},
                                {1, 16, 8000, "Audio Bits Error!"},
                                {1, 8, 16000, "Sampling Frequency Error!"}};
    std::vector<std::string> reported;
    auto files = std::make_shared<qel::ui::ScriptedFileDialogHost>();
    qel::ui::Hosts::Set(files);
    RunProgram([&](CQelClientDlg& main) {
        CDataCenter* store = ProgramState().logicModules.GetCurrentLogicMdl()->GetDataCenter();
        pair = OddDevices(store);
        ASSERT_GE(pair.size(), 2u);
        pair.resize(2);

        // A groups file whose group names the two devices, a device and a channel of a device
        // the organisation does not have.
        XMLAudioGroupParser file;
        AudioGroup* group = file.AddGroup("Mixed");
        ASSERT_NE(group, nullptr);
        group->AddDevice(pair[0].c_str(), 1);
        group->AddDevice("devGone_1", 1);
        group->AddDevice(pair[1].c_str(), 1);
        group->AddDevice("devGone_2", 0)->AddChannel(0, "chGone_2_1");
        const std::string path = home_.path() + "/groups.xml";
        ASSERT_GE(file.SaveFile(path.c_str()), 0);
        files->paths.push_back(path);

        ClientBarHost().OpenFeatureWindow(ID_FURTHER_AUDIO_TALK);
        auto* window = dynamic_cast<CAudioTalkDlg*>(main.Receiver(EventReceiver::TalkWindow));
        ASSERT_NE(window, nullptr);
        window->OnImport();
        imported = PumpUntil([&] { return Printed({"sim-cms: saved audio.xml"}); });
        HTREEITEM mixed = nullptr;
        for (HTREEITEM item = window->GroupTree().GetRootItem(); item != nullptr;
             item = window->GroupTree().GetNextSiblingItem(item))
            if (window->GroupTree().GetItemText(item) == "Mixed")
                mixed = item;
        ASSERT_NE(mixed, nullptr);
        window->GroupTree().SelectItem(mixed);
        for (const std::string& id : {pair[0], pair[1], std::string("devGone_1"), std::string("devGone_2")})
            if (HTREEITEM item = window->DeviceTree().FindDeviceItem(id);
                item != nullptr && window->DeviceTree().GetCheck(item))
                checked.push_back(id);

        // The broadcast reaches the two devices there are, in their format, and no other.
        window->FormatCombo().SetCurSel(1);
        window->SamplingCombo().SetCurSel(1);
        window->OnStartStop();
        broadcasting = PumpUntil([&] { return window->StartButton().GetWindowText() == "Stop Broadcast"; });
        heard = PumpUntil(
            [&] { return Printed({"talk " + pair[0] + " heard"}) && Printed({"talk " + pair[1] + " heard"}); });
        window->OnStartStop();
        stopped = PumpUntil([&] {
            return CTalkHandler::GetInstance()->GetState() == CTalkHandler::kIdle &&
                   window->StartButton().GetWindowText() == "Start Broadcast";
        });
        window->ShowWindow(SW_HIDE);

        // Talks from the device panel in formats the device does not speak: each is refused
        // with its reason in the information lines, and the talk handler is free again.
        CDevicTreeDlg* panel = PanelOf(main);
        ASSERT_NE(panel, nullptr);
        HTREEITEM device = panel->OrganizationTree().FindDeviceItem(pair[0]);
        ASSERT_NE(device, nullptr);
        QObject context;
        for (const Refusal& refusal : refusals) {
            panel->OrganizationTree().SelectItem(device);
            ChooseFormatWhenAsked(&context, refusal.format, refusal.bits, refusal.rate);
            panel->OnCommand(ID_TREE_START_TALK);
            if (PumpUntil([&] {
                    return InformationHolds(std::string("Failed to start talking, reason: ") + refusal.reason +
                                            " The device speaks PCM 8bits 8K") &&
                           CTalkHandler::GetInstance()->GetState() == CTalkHandler::kIdle;
                }))
                reported.push_back(refusal.reason);
        }
    });
    qel::ui::Hosts::Set(std::shared_ptr<qel::ui::IFileDialogHost>());
    ASSERT_TRUE(mainWindowCame_);
    EXPECT_TRUE(imported);
    EXPECT_EQ(checked, pair) << "only the devices the organisation has are checked";
    EXPECT_TRUE(broadcasting);
    EXPECT_TRUE(heard);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(Count({"sim-cms: talk of devGone"}), 0) << "no talk was asked of a missing device";
    EXPECT_EQ(Count({"sim-cms: talk of chGone"}), 0);
    EXPECT_EQ(Count({"sim-cms: talk of " + pair[0] + " "}), 1 + static_cast<int>(std::size(refusals)));
    EXPECT_EQ(reported,
              (std::vector<std::string>{"Audio Format Error!", "Audio Bits Error!", "Sampling Frequency Error!"}));
    EXPECT_EQ(Count({"talk " + pair[0], " heard"}), 1) << "nothing went to the device after a refusal";
}

}  // namespace
