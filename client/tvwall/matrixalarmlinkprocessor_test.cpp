// The alarm processor and the alarm-link editor at once: the processor's thread links thousands
// of alarms to the TV wall while the UI thread edits the same document through the editor and
// the page (mappings, window links, stays, saves and applies). The processor reads only what the
// UI thread publishes, so ThreadSanitizer (scripts/tsan-stress.sh) finds no race.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "client/alarm/alarmharness.h"
#include "client/tvwall/matrixalarmlinktaskpage.h"
#include "client/tvwall/matrixalarmlinktasksetdlg.h"
#include "client/tvwall/matrixalarmlinktestsupport.h"

namespace {

using qel::tvwall::testing::AlarmLinkFixture;

constexpr int32_t kMotion = kTvWallAlarmMotionDetect;

TEST(AlarmLinkWithProcessor, TheEditorSavesAndAppliesWhileThousandsOfAlarmsAreLinked)
{
    alarmtest::Harness h;
    auto* organization = new RUDOrganization();
    RUDDevice* nvr = alarmtest::NewDevice("nvr", "NVS");
    for (int32_t number : {0, 1})
        alarmtest::AddChannel(nvr, number, "nvr$" + std::to_string(number));
    organization->AddDevice("nvr", nvr);
    h.SetOrganization(organization);
    h.WithDocuments([](const CDataCenter::AlarmDocuments& d) {
        d.enable.typeEnables[kMotion] = 1;
        d.enable.AddDevice("nvr")->GetChannel(0)->motion = 1;
    });

    AlarmLinkFixture f;
    f.organisation.Channel(0)->id = "nvr$0";
    f.organisation.Channel(1)->id = "nvr$1";
    XMLAlarmLinkTvWallParser& document = h.state.tvWalls.GetTvWallAlarmLinks();
    f.services.document = [&document] { return &document; };
    // The mission of the first period, as the schedule chooses it at this time of day.
    f.services.publish = [&h, &document] {
        LinkPeriod* period = document.periods.GetFirstPeriod();
        h.state.tvWalls.PublishTvWallMission(period != nullptr ? period->alarmschemeId : 0);
    };

    CMatrixAlarmLinkTaskPage page(f.services);
    ASSERT_TRUE(page.Create(IDD_MATRIX_ALARMLINK_PAGE, nullptr));
    page.SetSheetVisibility([](bool) {});
    page.LoadMissions();
    CMatrixAlarmLinkTaskSetDlg& editor = *page.Editor();
    qel::monitor::testing::Boxes boxes;
    boxes.answers.assign(100000, IDYES);

    page.OnNewMission();
    editor.OnAlarmSourceChosen(f.organisation.Channel(0));
    editor.OnVideoSourceChosen(f.organisation.Channel(1));
    editor.OnAddToTree();
    editor.NameEdit().SetWindowText("Motion to hall");
    editor.OnSave();
    const int32_t mission = editor.MissionId();
    ASSERT_NE(document.FindCfg(mission), nullptr);
    page.MissionCombo().SetCurSel(0);
    CMatrixAlarmLinkTaskPage::SetPickerTime(page.StartPicker(), 0, 0);
    CMatrixAlarmLinkTaskPage::SetPickerTime(page.EndPicker(), 23, 59);
    page.OnAddPeriod();
    page.OnApplyPeriods();

    ASSERT_TRUE(h.processor.start());
    constexpr int kRounds = 50;
    constexpr int kAlarmsPerRound = 40;
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kAlarmsPerRound; ++i)
            h.processor.PushMessage(alarmtest::DeviceAlarm("nvr", kMotion, 0, (round + i) % 2));
        page.MissionTree().SelectItem(page.MissionTree().GetRootItem());
        page.OnModifyMission();
        HTREEITEM source = editor.MappedTree().GetChildItem(editor.MappedTree().GetRootItem());
        HTREEITEM camera = source != nullptr ? editor.MappedTree().GetChildItem(source) : nullptr;
        ASSERT_NE(camera, nullptr);
        editor.AddLinkToWindow(camera, "1-" + std::to_string(1 + round % 2));
        editor.EditStay(0, std::to_string(10 + round));
        if (round % 3 == 0)
            editor.OnDeleteLink();
        editor.OnSave();
        if (round % 10 == 0)
            page.OnApplyPeriods();
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(600);
    while (h.processor.QueueLength() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(h.processor.QueueLength(), 0u);
    EXPECT_TRUE(h.processor.stop());
    // The saved links reached the processor: decoder windows were split and given tasks.
    EXPECT_FALSE(h.matrix.empty());
    EXPECT_EQ(document.FindCfg(mission)->name, std::string("Motion to hall"));
}

}  // namespace
