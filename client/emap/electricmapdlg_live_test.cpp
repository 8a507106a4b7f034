// The e-map window with the real map control, made by its ProgID from a registry file the
// control library registered itself in, showing a map whose picture comes from the simulated
// platform's picture server.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QWidget>
#include <filesystem>

#include "base/test/temp_dir.h"
#include "client/emap/electricmapdlg.h"
#include "logic/core/records/alarmrecords.h"
#include "mapctrl/korvaneids.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"
#include "platform/component/component.h"
#include "platform/ui/cwnd.h"
#include "tools/tests/childprocess.h"

using qel::component::Variant;

namespace {

// Builds a device with all its channels. Channel numbers count from 0, while ids and titles count
// from 1, and id + 3 skips the "dev" of the device id. So Encoder("dev1_1", ..., 4) has channel 0
// as "ch1_1_1", "Camera 1", and channel 3 as "ch1_1_4". The id therefore has to start with a
// prefix of three characters.
RUDDevice* Encoder(const char* id, const char* title, int channels)
{
    auto* device = new RUDDevice(nullptr);
    device->id.Set(id);
    device->type.Set("1");
    device->title.Set(title);
    device->channel = channels;
    for (int c = 0; c < channels; ++c) {
        auto* channel = new RUDChannel(nullptr);
        channel->number = c;
        channel->id.Set((std::string("ch") + (id + 3) + "_" + std::to_string(c + 1)).c_str());
        channel->title.Set(("Camera " + std::to_string(c + 1)).c_str());
        device->AddChannel(c, channel);
    }
    return device;
}

TEST(ElectricMapLiveTest, TheMapIsLoadedIntoTheRegisteredControlWithItsPictureAndOnlineCameras)
{
    // Declared first, so the picture server outlives the window that reads from it.
    ChildProcess sim;
    ASSERT_TRUE(sim.Start(QEL_SIMPLATFORM_PATH, {"--control", "--no-devices", "--dms", "0"}));
    std::string line;
    ASSERT_TRUE(sim.WaitForText("picture server listening on 127.0.0.1:", 60000, &line));
    const std::string port = line.substr(line.find("127.0.0.1:") + 10);

    TempDir folder;
    const std::string registry = folder.path() + "/registry.ini";
    {
        // The library object ends with this block, so the window has only the registry file to
        // find the control by.
        qel::component::ComponentLibrary library;
        ASSERT_TRUE(library.Load(QEL_KORVANE_LIBRARY)) << library.Error();
        ASSERT_EQ(library.Register(registry), 0);
    }

    CDataCenter store;
    auto* org = new RUDOrganization();
    org->AddDevice("dev1_1", Encoder("dev1_1", "Encoder 1", 4));
    org->AddDevice("dev1_2", Encoder("dev1_2", "Encoder 2", 2));
    store.SetOrganization(1, org);
    ASSERT_EQ(store.RebuildOrganizationIndex(), 0);
    // Status 1 is online and 2 is not, which leaves dev1_2's camera on the map without an enabled
    // node.
    store.SetDeviceStatus("dev1_1", 1);
    store.SetDeviceStatus("dev1_2", 2);
    const std::string map =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MapInfo>\n  <Images id=\"1\" imgRoot=\"http://127.0.0.1:" + port +
        "/maps/\">\n    <Image id=\"1\" name=\"Campus\" title=\"Campus\" image=\"campus.jpg\"/>\n  </Images>\n"
        "  <Maps>\n    <Map id=\"1\" linkPos=\"0:0\">\n"
        "      <Camera id=\"ch1_1_1\" type=\"2\" direction=\"1\" pos=\"120:100\"/>\n"
        "      <Camera id=\"ch1_1_2\" type=\"1\" direction=\"2\" pos=\"260:140\"/>\n"
        "      <Camera id=\"ch1_1_3\" type=\"1\" direction=\"3\" pos=\"400:220\"/>\n"
        "      <Camera id=\"ch1_2_1\" type=\"1\" direction=\"4\" pos=\"520:320\"/>\n"
        "      <Door id=\"7\" physicalid=\"door7\" title=\"Gate\" pos=\"560:400\" type=\"1\" num=\"1\"/>\n"
        "    </Map>\n  </Maps>\n</MapInfo>\n";
    // The document has to be in the store before Create, because the window loads its map while it
    // is being made.
    store.SetEMapXml(static_cast<int32_t>(map.size()), map.c_str());

    EMapServices s;
    s.store = [&store] { return &store; };
    s.programFolder = folder.path() + "/";
    s.registryFile = registry;
    s.serverAddress = [] { return std::string("127.0.0.1"); };
    int changes = 0;
    std::string position;
    // The services are moved into the window, so s must not be used after this line.
    auto dlg = std::make_unique<CElectricMapDlg>(nullptr, std::move(s));
    ASSERT_TRUE(dlg->Create(nullptr));
    dlg->MoveWindow(0, 0, 900, 640, TRUE);
    dlg->ShowWindow(SW_SHOW);
    ASSERT_TRUE(dlg->MapControl().Exists());
    // The first load happened when the window was made; the picture was fetched for it.
    EXPECT_TRUE(std::filesystem::exists(dlg->ImagesFolder() + "tempMapXml.xml"));
    EXPECT_EQ(dlg->LoadMapXml(1), 0);
    EXPECT_EQ(dlg->PositionText(), "Current Position: Campus");
    (void)changes;
    (void)position;
    // Only the online device's three placed cameras are enabled.
    EXPECT_EQ(dlg->MapControl().GetCameraCountInEmap(1, 0), 3);
    char list[256] = {};
    ASSERT_EQ(dlg->MapControl().GetCameraListInEmap(1, list, sizeof list), 0);
    EXPECT_STREQ(list, "ch1_1_1#ch1_1_2#ch1_1_3#7#");  // the door is listed beyond the count

    // An alarm on the second camera makes it flash.
    LOGIC_COMMAND alarm{};
    alarm.id = 13;
    // The record's channel counts from 0, so 1 means ch1_1_2.
    records::AlarmEvent{.channel = 1, .type = 1, .state = 1, .deviceId = "dev1_1"}.Write(alarm);
    EXPECT_EQ(dlg->OnLogicNotify(alarm), 0);
    // Messages have to be pumped here, as nothing else runs the window's event loop during the
    // test.
    for (int i = 0; i < 20; ++i)
        qel::ui::ProcessPendingMessages(10);
    // Clicks on the map are the control's: a double click there doesn't maximise the window (its
    // own caption's does), nor does a press drag it.
    RECT before{};
    dlg->GetWindowRect(&before);
    CWnd* control = CWnd::FromHandle(dlg->MapControl().GetSafeHwnd());
    ASSERT_NE(control, nullptr);
    // The clicks go straight to the control's own widget, at one point away from the placed
    // cameras, and not to the dialog around it.
    QTest::mouseClick(control->GetWidget(), Qt::LeftButton, {}, QPoint(30, 300));
    QTest::mouseDClick(control->GetWidget(), Qt::LeftButton, {}, QPoint(30, 300));
    RECT after{};
    dlg->GetWindowRect(&after);
    EXPECT_FALSE(dlg->IsMaximized());
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);

    // The picture is only saved for a person to look at; the test compares it with nothing.
    const QImage shot = dlg->GetWidget()->grab().toImage();
    const std::string dir = QEL_EMAP_SCREENSHOT_DIR;
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(shot.save(QString::fromStdString(dir + "/emap-window.png"), "PNG"));
    // The window is destroyed by hand while the temporary folder still exists, since otherwise the
    // missing Images folder would prove nothing about the window's own cleanup.
    dlg.reset();
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/Images"));
}

}  // namespace
