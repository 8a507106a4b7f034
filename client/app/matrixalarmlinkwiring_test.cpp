// The TV-wall alarm-link page in the client: publishing chooses the mission the time of day puts
// in force again (the periods may just have been replaced), and the main window's drop hooks for
// the alarm-link flag reach the editor while other drops keep going where they went.
#include "client/app/matrixalarmlinkwiring.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/config/confighandler.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/shell/clientconfig.h"
#include "client/tvwall/matrixalarmlinktaskpage.h"
#include "client/tvwall/matrixalarmlinktasksetdlg.h"
#include "model/documents/xmlalarmlinktvwallparser.h"

namespace {

TEST(MatrixAlarmLinkWiring, PublishingChoosesTheMissionOfTheTimeAgain)
{
    CClientConfig* config = CClientConfig::GetInstance();
    XMLAlarmLinkTvWallParser& links = config->GetTvWallAlarmLinks();
    links.ClearCfgs();
    links.periods.Clear();
    links.AddCfg(5);
    LinkPeriod* day = links.periods.AddPeriod(1);
    day->endHour = 23;
    day->endMinute = 59;
    day->alarmschemeId = 5;
    PublishTvWallAlarmLinks();
    CTvWallLinks::Mission mission = config->DecoderWindowUses().CurrentMission();
    EXPECT_EQ(mission.id, 5);
    ASSERT_NE(mission.document, nullptr);
    EXPECT_NE(mission.document->find("AlarmLinkCfg id=\"5\""), std::string::npos);

    links.periods.Clear();  // as Apply with an empty list does
    PublishTvWallAlarmLinks();
    EXPECT_EQ(config->DecoderWindowUses().CurrentMission().id, 0);
    links.ClearCfgs();
}

TEST(MatrixAlarmLinkWiring, AlarmLinkDropsReachTheEditorAndOtherDropsWhatWasThere)
{
    CQelClientDlg main;
    std::string otherDrop;
    main.Hooks().tvWallHitTest = [](bool, POINT) { return std::string("2-3"); };
    main.Hooks().tvWallDrop = [&](bool, WPARAM, const std::string& text) { otherDrop = text; };
    int panelReloads = 0;
    main.Hooks().reloadPanelData = [&] { ++panelReloads; };
    MatrixAlarmLinkServices services;
    CMatrixAlarmLinkTaskPage page(services);
    ASSERT_TRUE(page.Create(IDD_MATRIX_ALARMLINK_PAGE, nullptr));
    {
        CMatrixAlarmLinkWiring wiring(main);
        wiring.Attach(&page);
        EXPECT_EQ(main.Hooks().tvWallHitTest(false, POINT{1, 1}), "2-3");
        main.Hooks().tvWallDrop(false, 0, "2-3");
        EXPECT_EQ(otherDrop, "2-3");
        // The editor is hidden: nothing is hit.
        EXPECT_EQ(main.Hooks().tvWallHitTest(true, POINT{1, 1}), "");
        main.Hooks().tvWallDrop(true, 0, "1-1");  // no mapped item: nothing happens
        EXPECT_EQ(page.Editor()->Modified(), 0);
        // The organisation panels refilled: the panels before, then the editor's trees.
        main.Hooks().reloadPanelData();
        EXPECT_EQ(panelReloads, 1);
        EXPECT_EQ(page.Editor()->MappedTree().GetCount(), 5u);  // the five alarm-type roots
        main.Hooks().clearPanelData();
        EXPECT_EQ(page.Editor()->MappedTree().GetCount(), 0u);
    }
    // Detached: the hooks that were there are back.
    otherDrop.clear();
    EXPECT_EQ(main.Hooks().tvWallHitTest(true, POINT{1, 1}), "2-3");
    main.Hooks().tvWallDrop(true, 0, "4-4");
    EXPECT_EQ(otherDrop, "4-4");
    main.Hooks().reloadPanelData();
    EXPECT_EQ(panelReloads, 2);
}

}  // namespace
