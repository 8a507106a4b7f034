// The alarms end to end, offscreen: the configuration's logic module logged in to the simulated
// platform (a child process on 127.0.0.1) serving the demo scheme, the client's main window with
// the alarm windows, the alarm processor and the scheme selection wired as the program wires them.
// An alarm typed on the device's DMS reaches the main window's callback, the processor and the
// alarm video window, which plays the linked cameras; the linked output is switched on the device
// and back after its stay, the information line arrives, and the shown cameras reach the decoder
// in one matrix request.
#include <gtest/gtest.h>

#include <QDir>
#include <cstring>

#include "client/alarmwnd/alarmlivefixture.h"
#include "client/alarmwnd/alarmvideodlg.h"
#include "client/app/alarmwndwiring.h"
#include "client/app/endtoendfixture.h"
#include "client/app/programcontext.h"
#include "client/config/confighandler.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/services/mainwndsinks.h"
#include "client/shell/clientstate.h"
#include "platform/ui/hosts.h"
#include "platform/videownd/videocellwnd.h"
#include "platform/videownd/videowndctrl.h"
#include "player/ovelaplayer.h"

namespace qel::client::testing {
namespace {

// The information lines the main window writes, as the information centre would keep them.
class RecordedInfoLines : public IInfoLineSink {
public:
    void AddInfoRecord(INFO_RECORD* record, const std::string& text) override
    {
        if (record != last_)
            lines.emplace_back(record->type, text);
        last_ = record;
    }
    std::vector<std::pair<int, std::string>> lines;

private:
    INFO_RECORD* last_ = nullptr;
};

// The client as it runs: the configuration's logic module logged in to the simulated platform
// (which serves the demo scheme), the main window with the alarm windows, the alarm processor
// and the scheme selection wired as the program wires them.
class AlarmEndToEndTest : public ::testing::Test, protected EndToEndClient {
protected:
    void SetUp() override
    {
        COvelaPlayer::startUp();
        sound_ = std::make_shared<qel::ui::ScriptedSoundPlayer>();
        qel::ui::Hosts::Set(sound_);
        // The configuration handler outlives a test: a scheme's parts fetched by an earlier test
        // are fetched again for this test's login.
        CConfigHandler::GetInstance()->ResetAlarmSchemeFetch(1);
    }

    void TearDown() override
    {
        StopAlarmProcessor();
        if (main_) {
            main_->Hooks().stopAlarmVideo = nullptr;
            main_->Hooks().selectAlarmSchemeByTime = nullptr;
            if (main_->GetSafeHwnd() != 0) {
                if (wiring_ && wiring_->Window() != nullptr)
                    wiring_->Window()->ResetAll();
                qel::ui::ProcessPendingMessages(100);
                main_->SetInfoSinks(nullptr, nullptr);
                main_->DestroyWindow();
            }
        }
        wiring_.reset();
        main_.reset();
        LogOut();
        COvelaPlayer::cleanUp();
        qel::ui::Hosts::Set(std::shared_ptr<qel::ui::ISoundPlayer>());
        platform_.Stop();
    }

    void StartPlatform()
    {
        const std::vector<std::string> options{"--alarm-outputs", "1", "--decoders", "1", "--docs-dir", QEL_DEMO_DOCS};
        ASSERT_EQ(StartSimPlatform({.devices = 2, .channels = 2, .fps = 10, .options = options}), "");
    }

    // The login as the login window runs it, every record also taking the client's own way to
    // the main window; then the main window with the alarm windows and the alarm processor.
    void LogInAndOpenTheMainWindow()
    {
        ASSERT_EQ(LogInToPlatform(), "");
        main_ = std::make_unique<CQelClientDlg>(ProgramContext());
        wiring_ = std::make_unique<CAlarmWndWiring>(*main_, nullptr);
        wiring_->Start();
        WireAlarmSchedule(TvWallLinks::kChosen);
        WireAlarmProcessor();
        ASSERT_TRUE(main_->Create(IDD_QELCLIENT_DIALOG));
        main_->SetInfoSinks(&lines_, &lines_);
        main_->ShowWindow(SW_SHOW);
    }

    std::unique_ptr<CAlarmWndWiring> wiring_;
    RecordedInfoLines lines_;
    std::shared_ptr<qel::ui::ScriptedSoundPlayer> sound_;
};

TEST_F(AlarmEndToEndTest, AnAlarmTypedOnTheDmsPlaysItsCamerasSwitchesItsOutputAndReachesTheDecoder)
{
    StartPlatform();
    LogInAndOpenTheMainWindow();
    ASSERT_NE(main_, nullptr);
    // The demo scheme comes into force as the schedule's tick finds its parts fetched.
    ASSERT_TRUE(PumpUntil([&] {
        main_->Hooks().selectAlarmSchemeByTime();
        return ProgramState().alarmSchemeInForce.Id() == 1;
    }));
    // The output switches back a second after the alarm (the demo's stay is 15 s), and the shown
    // videos go to output 1 of the demo decoder.
    store_->WithAlarmDocuments([](const CDataCenter::AlarmDocuments& d) {
        AlarmLinkDevice* device = d.link.FindDevice("ch1_1_1");
        ASSERT_NE(device, nullptr);
        AlarmLinkTypeEntry* motion = device->FindType(3);
        ASSERT_NE(motion, nullptr);
        AlarmLinkAction action;
        ASSERT_EQ(motion->GetFirstAction(&action), 0);
        motion->DeleteAction(action.outputId);
        action.stay = 1;
        motion->AddAction(action);
    });
    store_->WithAlarmMatrix([](XMLAlarmMatrixParser& matrix) {
        matrix.enable = 1;
        matrix.AddMatrix("dec1_1")->SetChannel(0, 1);
    });
    store_->SetDecoderStatus("dec1_1", 1);
    // The device's grant gives the logic module its DMS, which then pushes the device's alarms.
    AskForGrants();
    ASSERT_TRUE(PumpUntil([&] {
        DMS_ROUTE route{};
        return store_->GetDmsRoute("dev1_1", &route) == 0;
    }));

    ASSERT_TRUE(PumpUntil([&] { return CountLines({"sim-dms dms1: recv cuConnectToDMS"}) > 0; })) << LastLines();
    CAlarmVideoDlg* window = wiring_->Window();
    const size_t linesBefore = lines_.lines.size();
    const size_t from = PlatformLines().size();
    ASSERT_EQ(TypeUntilPushed("alarm dev1_1 3 0", {"sim-dms dms1: pushed", "to 1 client(s)"}), "");

    // The window comes forward with both linked cameras live, each in its own window.
    auto playing = [&](int w, const std::string& camera) {
        auto surface = window->ControlWindow()->VideoWindow(w)->Surface();
        return window->Record(w).busy == 1 && window->Record(w).cameraId == camera && surface &&
               surface->publishedCount() > 5 && window->ControlWindow()->VideoWindow(w)->PicturesShown() > 2;
    };
    ASSERT_TRUE(PumpUntil([&] { return playing(0, "ch1_1_1") && playing(1, "ch1_2_1"); })) << LastLines();
    EXPECT_TRUE(window->IsWindowVisible());
    // Each window shows its own camera: the name the test pattern burns in is nearer to the
    // window's picture than the other camera's. The window draws the analytics rules over its
    // pictures, so they are composed at its own size from the cameras' QCIF pictures.
    auto patternName = [&](const std::string& camera) {
        CHANNEL_INFO info{};
        EXPECT_EQ(store_->GetChannelInfo(camera.c_str(), &info), 0) << camera;
        return std::string(info.deviceId) + "$" + std::to_string(info.number);
    };
    const std::string names[2] = {patternName("ch1_1_1"), patternName("ch1_2_1")};
    auto distance = [&](int w, const std::string& name) {
        return NameBoxDistance(window->ControlWindow()->VideoWindow(w)->Surface(), name, 176, 144);
    };
    for (int w = 0; w < 2; ++w) {
        SCOPED_TRACE(names[w]);
        EXPECT_TRUE(PumpUntil([&] { return distance(w, names[w]) < distance(w, names[1 - w]); }))
            << distance(w, names[w]) << " against " << distance(w, names[1 - w]);
    }
    qel::ui::ProcessPendingMessages(300);
    QDir().mkpath(QEL_SCREENSHOT_DIR);
    EXPECT_TRUE(qel::ui::SaveWindowImage(window, std::string(QEL_SCREENSHOT_DIR) + "/alarm-video-live.png"));

    // Event 13: the information line of the motion alarm and its sound.
    ASSERT_TRUE(PumpUntil([&] { return lines_.lines.size() > linesBefore; }));
    EXPECT_EQ(lines_.lines[linesBefore].first, 3);
    EXPECT_FALSE(lines_.lines[linesBefore].second.empty());
    EXPECT_NE(sound_->played.empty() ? std::string() : sound_->played.back(), std::string());

    // The output is switched on, then back after its stay.
    EXPECT_TRUE(PumpUntil([&] { return CountLines({"sim-dms dms1: alarm output dev1_1$0 on"}, from) == 1; }));
    EXPECT_TRUE(PumpUntil([&] { return CountLines({"sim-dms dms1: alarm output dev1_1$0 off"}, from) == 1; }));

    // One matrix request, whose task holds the two shown cameras.
    EXPECT_TRUE(PumpUntil([&] {
        return CountLines({"recv cuStartMatrix", "decoder=dec1_1", "window 1 camera ch1_1_1"}, from) == 1 &&
               CountLines({"recv cuStartMatrix", "decoder=dec1_1", "window 2 camera ch1_2_1"}, from) == 1;
    }));
    EXPECT_EQ(CountLines({"recv cuStartMatrix seq="}, from), 1u);
}

}  // namespace
}  // namespace qel::client::testing
