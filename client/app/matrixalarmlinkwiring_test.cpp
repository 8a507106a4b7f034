// The TV-wall alarm-link page in the client: publishing chooses the mission the time of day puts
// in force again (the periods may just have been replaced), and the main window's drop hooks for
// the alarm-link flag reach the editor while other drops keep going where they went.
#include "client/app/matrixalarmlinkwiring.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/app/programcontext.h"
#include "client/config/confighandler.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/ptz/ptzhelper.h"
#include "client/shell/clientcontext.h"
#include "client/shell/clientstate.h"
#include "client/shell/logicmodules.h"
#include "client/tvwall/matrixalarmlinktaskpage.h"
#include "client/tvwall/matrixalarmlinktasksetdlg.h"
#include "logic/core/logicmdl.h"
#include "model/datastore/datacenter.h"
#include "model/documents/xmlalarmlinktvwallparser.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"

namespace {

TEST(MatrixAlarmLinkWiring, PublishingChoosesTheMissionOfTheTimeAgain)
{
    XMLAlarmLinkTvWallParser& links = ProgramState().tvWalls.GetTvWallAlarmLinks();
    links.ClearCfgs();
    links.periods.Clear();
    links.AddCfg(5);
    LinkPeriod* day = links.periods.AddPeriod(1);
    day->endHour = 23;
    day->endMinute = 59;
    day->alarmschemeId = 5;
    PublishTvWallAlarmLinks();
    CTvWallLinks::Mission mission = ProgramState().tvWalls.DecoderWindowUses().CurrentMission();
    EXPECT_EQ(mission.id, 5);
    ASSERT_NE(mission.document, nullptr);
    EXPECT_NE(mission.document->find("AlarmLinkCfg id=\"5\""), std::string::npos);

    links.periods.Clear();  // as Apply with an empty list does
    PublishTvWallAlarmLinks();
    EXPECT_EQ(ProgramState().tvWalls.DecoderWindowUses().CurrentMission().id, 0);
    links.ClearCfgs();
}

TEST(MatrixAlarmLinkWiring, AlarmLinkDropsReachTheEditorAndOtherDropsWhatWasThere)
{
    CQelClientDlg main{ProgramContext()};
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

// The editor's preset edit and stream cells ask the client's data store through the PTZ helper: a
// dome with its PTZ right on an online device is a PTZ camera; a device with a second stream (as
// itself, or as the device of a channel) offers the stream choice.
TEST(MatrixAlarmLinkWiring, PtzCamerasAndSecondStreamsComeFromTheClientsDataStore)
{
    // The program's logic module (made here unless this test program keeps one for all its tests).
    const bool own = ProgramState().logicModules.AddLogicModule(0) != nullptr;
    ASSERT_NE(ProgramState().logicModules.GetCurrentLogicMdl(), nullptr);
    CDataCenter* store = ProgramState().logicModules.GetCurrentLogicMdl()->GetDataCenter();
    auto* org = new RUDOrganization();
    auto addDevice = [org](const char* id, const char* type, int32_t assist, std::vector<const char*> cameras) {
        auto* device = new RUDDevice(nullptr);
        device->id.Set(id);
        device->type.Set(type);
        device->channel = static_cast<int32_t>(cameras.size());
        device->assiststream = assist;
        RUD_RIGHTS* rights = device->rights.Mutable();
        rights->hasRights = 1;
        rights->right9004 = 1;
        rights->list9004[0] = 1;
        for (size_t c = 0; c < cameras.size(); ++c) {
            auto* channel = new RUDChannel(device);
            channel->number = static_cast<int32_t>(c);
            channel->id.Set(std::string(id) + "-ch" + std::to_string(c));
            channel->camera.Set(cameras[c]);
            device->AddChannel(static_cast<int32_t>(c), channel);
        }
        org->AddDevice(id, device);
    };
    addDevice("nvs", "NVS", 0, {"2", "2"});  // channel 0 a dome with its right, channel 1 without
    addDevice("ipc", "IPC", 1, {"2"});       // a dome IPC with a second stream
    addDevice("gone", "IPC", 0, {"2"});      // offline
    const int32_t groups[] = {1};
    store->SetUserGroups(groups, 1);
    store->SetOrganization(1, org);
    ASSERT_EQ(store->RebuildOrganizationIndex(), 0);
    store->SetDeviceStatus("nvs", 1);
    store->SetDeviceStatus("ipc", 1);
    CPtzHelper* helper = CPtzHelper::GetInstance();
    const PtzServices before = helper->Services();
    PtzServices ptz;
    ptz.store = [] { return ProgramState().logicModules.GetCurrentLogicMdl()->GetDataCenter(); };
    helper->SetServices(ptz);

    const MatrixAlarmLinkServices services = AppMatrixAlarmLinkServices();
    ASSERT_TRUE(services.isPtzCamera);
    ASSERT_TRUE(services.hasSubStream);
    struct Case {
        const char* id;
        bool ptz, sub;
    } cases[] = {
        {"nvs-ch0", true, false}, {"nvs-ch1", false, false}, {"ipc", true, true},       {"ipc-ch0", true, true},
        {"gone", false, false},   {"nvsA1", false, false},   {"missing", false, false}, {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(services.isPtzCamera(c.id), c.ptz) << c.id;
        EXPECT_EQ(services.hasSubStream(c.id), c.sub) << c.id;
    }
    helper->SetServices(before);
    store->ClearStatus();
    store->ClearOrganizationIndex();
    if (own)
        ReleaseProgramShell();
}

}  // namespace
