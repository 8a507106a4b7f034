// The PTZ sub-dialogs end to end, offscreen: the real logic module logged in to qel-simplatform (a
// child process on 127.0.0.1). Presets stored and deleted through the preset dialog reach the
// simulated DMS and come back from the CMS in a new preset query; go-to-preset, the AUX and the
// camera-menu codes reach the DMS with the device id, channel, operation and value; a cruise saved
// in the editor is kept by the simulated CMS, served back by a cruise query and stepped through
// point by point; cruise documents the server holds that name unknown presets, hold 0-second
// stays, 128 points or do not parse leave the dialogs usable.
#include <QDir>
#include <atomic>

#include "client/ptz/auxdlgs.h"
#include "client/ptz/cruiserules.h"
#include "client/ptz/cruisesetdlg.h"
#include "client/ptz/menucontroldlg.h"
#include "client/ptz/prepointsetdlg.h"
#include "client/services/bartestsupport.h"
#include "client/video/livegridfixture.h"
#include "logic/core/records/ptzrecords.h"
#include "model/documents/xmlcruiseconfigparser.h"
#include "ui/toolkit/skincommon.h"

namespace qel::client::testing {
namespace {

class PtzDialogsLiveTest : public LiveGridFixture {
protected:
    void SetUp() override
    {
        qel::toolkit::SetMessageBoxHandler([this](const std::string& text, const std::string&, UINT) {
            boxes_.push_back(text);
            return IDYES;
        });
    }
    void TearDown() override
    {
        qel::toolkit::SetMessageBoxHandler(nullptr);
        LiveGridFixture::TearDown();
    }

    // The 1405 answers reach the cruise list on the logic thread, as the configuration handler
    // hands them on; everything else goes to the UI thread's dispatch.
    void RouteCruiseAnswers()
    {
        driver_.reset();
        driver_ = std::make_unique<LogicDriver>(logic_, [this](const LOGIC_MESSAGE& m) {
            CCruiseSetDlg* list = cruiseList_.load();
            if (m.kind == LK_RESPONSE && m.id == LOT_Ptz_SaveCruise && list != nullptr)
                list->OnSaveAnswer(m);
            client_->Observe(m);
        });
        alsoDispatch_ = [this](const LOGIC_COMMAND& request, const LOGIC_COMMAND& report) {
            if (report.kind != LK_RESPONSE)
                return;
            answers_.push_back(report);
            // What the panel does with a preset answer.
            if (report.id == LOT_Ptz_Preset && report.result == 0) {
                std::map<int32_t, PRESET_POINT> presets = store_->GetPresetPoints();
                ptzrules::ApplyPresetAnswer(presets, request);
                store_->SetPresetPoints(presets);
            }
        };
    }

    // Sends a query for the camera and waits for its answer; the answer's result.
    int32_t Ask(int32_t id) { return Ask(id, records::PtzQuery{.cameraId = camera_}); }
    // Sends a request with the fields of record and waits for its answer; the answer's result.
    int32_t Ask(int32_t id, const auto& record)
    {
        LOGIC_COMMAND command{};
        command.id = id;
        command.kind = LK_REQUEST;
        record.Write(command);
        const size_t before = answers_.size();
        client_->SendCommand(command);
        int32_t result = -1;
        EXPECT_TRUE(PumpUntil([&] {
            for (size_t i = before; i < answers_.size(); ++i)
                if (answers_[i].id == id && answers_[i].seq == command.seq) {
                    result = answers_[i].result;
                    return true;
                }
            return false;
        })) << id;
        return result;
    }

    std::vector<std::string> PresetItemsNow() { return ptzrules::PresetItems(store_->GetPresetPoints()); }

    void SavePicture(CWnd& dialog, const std::string& name)
    {
        qel::ui::ProcessPendingMessages(100);
        QDir().mkpath(QEL_SCREENSHOT_DIR);
        EXPECT_TRUE(qel::ui::SaveWindowImage(&dialog, std::string(QEL_SCREENSHOT_DIR) + "/" + name + ".png"));
    }

    // The interface set of the dialogs' skins (and boxes that answer at once).
    qel::bars::testing::ProgramFolder folder_;
    std::string camera_;
    std::string device_;
    int channel_ = 0;
    std::vector<std::string> boxes_;
    std::vector<LOGIC_COMMAND> answers_;
    std::atomic<CCruiseSetDlg*> cruiseList_{nullptr};
};

TEST_F(PtzDialogsLiveTest, PresetsCruisesAuxAndMenuCodesReachTheSimulatedPlatform)
{
    StartPlatform(1, 2, 1);
    LogIn();
    RouteCruiseAnswers();
    ASSERT_FALSE(cameras_.empty());
    camera_ = cameras_[0];
    CHANNEL_INFO info{};
    ASSERT_EQ(store_->GetChannelInfo(camera_.c_str(), &info), 0);
    device_ = info.deviceId;
    channel_ = info.number;
    const std::string devid = "devid=" + device_ + " channelno=" + std::to_string(channel_) + " ";
    const std::string id = "id=" + device_ + " channelno=" + std::to_string(channel_) + " ";

    // The camera's device granted (its DMS route known), and the selected window showing it live.
    ASSERT_TRUE(GrantDevice(device_));
    WND_VIDEO_INFO* record = records_.GetWindowInfo(0);
    record->busy = 1;
    record->kind = 1;
    record->cameraId = camera_;
    record->isDeviceId = 0;
    PtzDialogServices services;
    services.send = [this](LOGIC_COMMAND& command) { return client_->SendCommand(command); };
    services.selectedWindow = [] { return 0; };
    services.windowRecord = [this](int window) { return records_.GetWindowInfo(window); };
    services.dataStore = [this] { return store_; };
    services.canControlPtz = [](const std::string&, int) { return true; };
    services.presetItems = [this] { return PresetItemsNow(); };
    services.presetsLoadedFor = [this](const std::string& camera) { return camera == camera_; };
    services.timeOut = [](const std::string&) { return kWaitMs; };
    // As the panel sends an operation code for the selected window's camera.
    services.sendPtzCode = [this, record](int code, int value) {
        LOGIC_COMMAND command{};
        command.id = LOT_Ptz_Move;
        command.kind = LK_REQUEST;
        records::PtzMove{.code = code,
                         .value = value != -1 ? value : 0,
                         .isDevice = record->isDeviceId,
                         .cameraId = record->cameraId}
            .Write(command);
        return client_->SendCommand(command);
    };

    // Presets stored and deleted through the dialog, then listed by a new query.
    CPrePointSetDlg presets(services);
    ASSERT_TRUE(presets.Create(nullptr));
    presets.ShowWindow(SW_SHOW);
    for (const auto& p :
         std::vector<std::pair<const char*, const char*>>{{"7", "Gate"}, {"12", "Door"}, {"105", "Yard"}}) {
        presets.NumberEdit().SetWindowText(p.first);
        presets.NameEdit().SetWindowText(p.second);
        presets.OnSetPreset();
        ASSERT_TRUE(SeeLine({"recv cuPrePoint", devid, "type=2", std::string("point=") + p.first,
                             std::string("filename=") + p.second}));
    }
    EXPECT_EQ(Ask(LOT_Ptz_QueryPoint), 0);
    ASSERT_TRUE(SeeLine({"sim-cms: presets of " + device_ + "$" + std::to_string(channel_) + ": 3"}));
    EXPECT_EQ(PresetItemsNow(), (std::vector<std::string>{"7  Gate", "12  Door", "105  Yard"}));
    presets.FillPresetList();
    SavePicture(presets, "preset-points");
    presets.PresetList().SetSelectionMark(1);
    presets.OnDeletePreset();
    ASSERT_TRUE(SeeLine({"recv cuPrePoint", devid, "type=3", "point=12"}));
    EXPECT_TRUE(PumpUntil([&] { return PresetItemsNow().size() == 2; }));
    store_->SetPresetPoints({});
    EXPECT_EQ(Ask(LOT_Ptz_QueryPoint), 0);
    EXPECT_EQ(PresetItemsNow(), (std::vector<std::string>{"7  Gate", "105  Yard"}));

    // Go to preset 7.
    Ask(LOT_Ptz_PresetGoto, records::PtzGotoPreset{.preset = 7, .notify = 1, .kind = 1, .cameraId = camera_});
    ASSERT_TRUE(SeeLine({"recv cuPrePoint", devid, "type=1", "point=7"}));

    // AUX output 4 on and off, the scan and pattern 3, the camera menu.
    COtherOneDlg aux(services);
    ASSERT_TRUE(aux.Create(nullptr));
    aux.NumberEdit().SetWindowText("4");
    aux.OnOpenAux();
    ASSERT_TRUE(SeeLine({"recv cuPtz", id, "direct=52", "stepX=4"}));
    aux.OnCloseAux();
    ASSERT_TRUE(SeeLine({"recv cuPtz", id, "direct=53", "stepX=4"}));
    COtherTwoDlg scan(services);
    ASSERT_TRUE(scan.Create(nullptr));
    scan.ShowWindow(SW_SHOW);
    scan.OnScanStartStop();
    ASSERT_TRUE(SeeLine({"recv cuPtz", id, "direct=43"}));
    scan.PatternList().SetCurSel(2);
    scan.OnPatternRun();
    ASSERT_TRUE(SeeLine({"recv cuPtz", id, "direct=47", "stepX=3"}));
    SavePicture(scan, "aux-scan-pattern");
    CMenuControlDlg menu(services);
    ASSERT_TRUE(menu.Create(IDD_MENU_CONTROL, nullptr));
    for (const CMenuControlDlg::Row& row : CMenuControlDlg::kRows) {
        menu.Press(row.id);
        ASSERT_TRUE(SeeLine({"recv cuPtz", id, "direct=" + std::to_string(row.code) + " "})) << row.text;
    }
    SavePicture(menu, "camera-menu");

    // A cruise saved in the editor: kept by the CMS, served back, stepped through point by point.
    EXPECT_EQ(Ask(LOT_Ptz_LoadCruise), 0);
    CCruiseSetDlg list(services);
    cruiseList_ = &list;
    ASSERT_TRUE(list.Create(IDD_CRUISE_SET, nullptr));
    list.ShowWindow(SW_SHOW);
    EXPECT_EQ(list.CruiseList().GetItemCount(), 0);
    list.Editor().SetMode(CCruiseSingleSetDlg::kModeNew);
    ASSERT_TRUE(list.Editor().Create(IDD_CRUISE_SINGLE_SET, &list));
    CCruiseSingleSetDlg& editor = list.Editor();
    editor.ShowWindow(SW_SHOW);
    editor.NumberEdit().SetWindowText("5");
    editor.NameEdit().SetWindowText("Rounds");
    for (const auto& p : std::vector<std::pair<int, const char*>>{{0, "3"}, {1, "4"}}) {
        editor.PresetBox().SetCurSel(p.first);
        editor.StayEdit().SetWindowText(p.second);
        editor.OnAddPoint();
    }
    SavePicture(editor, "cruise-editor");
    editor.OnSaveCruise();
    EXPECT_EQ(boxes_.back(), "Save success!");
    ASSERT_TRUE(SeeLine({"sim-cms: cruise document of " + device_ + "$" + std::to_string(channel_) + " kept"}));
    list.ShowWindow(SW_SHOW);
    SavePicture(list, "cruise-list");
    store_->ClearCruiseConfigs();
    EXPECT_EQ(Ask(LOT_Ptz_LoadCruise), 0);
    auto document = store_->GetCruiseConfig(camera_.c_str());
    ASSERT_TRUE(document);
    PtzCruise* cruise = document->FindCruise(5);
    ASSERT_NE(cruise, nullptr);
    EXPECT_STREQ(cruise->name, "Rounds");
    ASSERT_EQ(cruise->GetPointCount(), 2);
    // Two steps of the run, as the panel's cruise timer sends them.
    PtzCruisePoint* point = cruise->GetFirstRunPoint();
    for (int step = 0; step < 3; ++step, point = cruise->GetNextRunPoint()) {
        ASSERT_NE(point, nullptr);
        Ask(LOT_Ptz_PresetGoto, records::PtzGotoPreset{.preset = point->code, .kind = 2, .cameraId = camera_});
        ASSERT_TRUE(SeeLine({"recv cuPrePoint", devid, "type=1", "point=" + std::to_string(point->code) + " "}));
    }

    // Documents the server holds with presets the camera lacks, 0-second stays, 128 points, or
    // text that does not parse: the list and editor still work.
    std::string many = "<CruiseConfig><Cruise id=\"9\" name=\"Many\" pointId=\"128\">";
    for (int i = 0; i < 128; ++i)
        many += "<PrePoint id=\"" + std::to_string(i + 1) + "\" code=\"" + std::to_string(i % 3 == 0 ? 7 : 99) +
                "\" stay=\"" + std::to_string(i % 2) + "\"/>";
    many += "</Cruise></CruiseConfig>";
    const std::string planted[] = {many,
                                   "<CruiseConfig><Cruise id=\"4\" name=\"Odd\" pointId=\"1\"><PrePoint id=\"1\" "
                                   "code=\"77\" stay=\"0\"/></Cruise></CruiseConfig>",
                                   "<CruiseConfig><Cruise id=\"4\" name="};
    for (const std::string& text : planted) {
        ASSERT_TRUE(platform_.WriteLine("cruise-doc " + device_ + "$" + std::to_string(channel_) + " " + text));
        ASSERT_TRUE(SeeLine({"cruise document of", "planted"}));
        Ask(LOT_Ptz_LoadCruise);
        list.FillCruiseList();
        for (int row = 0; row < list.CruiseList().GetItemCount(); ++row) {
            list.CruiseList().SetSelectionMark(row);
            list.OnClickCruiseList();
        }
        editor.SetMode(CCruiseSingleSetDlg::kModeModify);
        editor.FillForModify();
        EXPECT_LE(editor.PointList().GetItemCount(), 128);
    }
    // Still served and listed after the bad ones.
    EXPECT_GE(list.CruiseList().GetItemCount(), 1);
    cruiseList_ = nullptr;
}

}  // namespace
}  // namespace qel::client::testing
