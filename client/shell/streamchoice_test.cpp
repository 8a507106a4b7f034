/*
 * Tests the stream choice against a store with two devices, one with a sub stream and one without.
 * The fixture supplies made-up window areas and registers a recording main window, so a test can
 * check both the returned stream and the notices shown.
 */
#include "client/shell/streamchoice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/shell/clientconfig.h"
#include "client/shell/recordingmainwindow.h"
#include "client/shell/uidepfun.h"
#include "model/datastore/datacenter.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"

namespace {

class StreamChoiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* org = new RUDOrganization();
        for (auto [id, sub] : {std::pair{"SUB", 1}, std::pair{"MAIN", 0}}) {
            auto* device = new RUDDevice(nullptr);
            device->id.Set(id);
            device->type.Set("NVS");
            device->assiststream = sub;
            org->AddDevice(device->id.c_str(), device);
        }
        store.SetOrganization(1, org);
        ASSERT_EQ(store.RebuildOrganizationIndex(), 0);
        // The areas are read at the time of the call. Windows 0 and 1 have one; a higher index,
        // such as 5, answers like a window without a surface.
        choice.SetWindowAreaProvider([this](int window) -> std::optional<int64_t> {
            if (window >= static_cast<int>(areas.size()))
                return std::nullopt;
            return areas[window];
        });
        CUIDepFun::GetInstance()->SetMainWindow(&main);
    }
    // The singleton outlives the fixture, so it must not keep a pointer to the main member.
    void TearDown() override { CUIDepFun::GetInstance()->SetMainWindow(nullptr); }

    CDataCenter store;
    CClientConfig config;
    CStreamChoice choice;
    qel::client::testing::RecordingMainWindow main;
    std::vector<int64_t> areas{160 * 120, 200 * 150};
};

TEST_F(StreamChoiceTest, ByWindowAreaOrBySetting)
{
    // These three give 1 whatever the stream type is: a negative window and an empty id stop at
    // the first check, and an unknown id fails the look-up.
    EXPECT_EQ(choice.Choose(config, &store, "SUB", true, -1), 1);
    EXPECT_EQ(choice.Choose(config, &store, "", true, 0), 1);
    EXPECT_EQ(choice.Choose(config, &store, "nope", true, 0), 1);
    config.SetStreamType(2);
    EXPECT_EQ(choice.Choose(config, &store, "SUB", true, 0), 2);
    // The stream type stays 2 from here on, so an answer of 1 shows that the area has taken over.
    // No limit is set, so the expectations need the configuration's own limit to be at least 19200
    // and below 30000.
    config.SetAutoStreamByWnd(1);
    EXPECT_EQ(choice.Choose(config, &store, "SUB", true, 0), 2);  // 19200 pixels
    EXPECT_EQ(choice.Choose(config, &store, "SUB", true, 1), 1);  // 30000 pixels
    EXPECT_EQ(choice.Choose(config, &store, "SUB", true, 5), 1);  // no surface
    EXPECT_TRUE(main.notices.empty());
}

TEST_F(StreamChoiceTest, ADeviceWithoutSubStreamTakesTheMainStreamWithANotice)
{
    config.SetStreamType(1);
    EXPECT_EQ(choice.Choose(config, &store, "MAIN", true, 0), 1);
    EXPECT_TRUE(main.notices.empty());
    // Both the setting and the area of window 0 now ask for the sub stream, yet the device has
    // none.
    config.SetStreamType(2);
    config.SetAutoStreamByWnd(1);
    EXPECT_EQ(choice.Choose(config, &store, "MAIN", true, 0), 1);
    EXPECT_EQ(main.notices, std::vector<std::string>{"The StreamType of This Device Has Been changed to Major!"});
}

}  // namespace
