/*
 * Checks CDataCenter, a store that takes one organization tree per user group, merges them into a
 * resident tree and answers look-ups from indexes built over it. Helper functions allocate
 * devices, channels, alarms and decoders with predictable ids and titles, and the tests hang them
 * in a tree and hand that tree to the store. The order matters: SetOrganization only stores a
 * group's tree, and look-ups follow it after RebuildOrganizationIndex. Device status is kept apart
 * from the trees, and live-view checks combine it with the rights found there. Most tests use the
 * DataCenterIndex fixture, while rebuild and status tests start from an empty store.
 */
#include "model/datastore/datacenter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/ov_api/ov_string.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddepartment.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudmatrix.h"
#include "model/organization/rudserver.h"
#include "model/organization/test/organizationgenerator.h"

namespace {

RUDDevice* NewDevice(const char* id, const char* type = "IPC", int32_t channels = 0)
{
    auto* device = new RUDDevice(nullptr);
    device->id.Set(id);
    device->type.Set(type);
    device->manufacturer.Set("hik");
    device->title.Set(("title of " + std::string(id)).c_str());
    device->ip.Set(("10.0.0." + std::to_string(std::strlen(id))).c_str());
    device->port = 8000;
    device->channel = channels;
    return device;
}

// The number is given twice, as the channel's own field and as the key in the device, and both
// must agree. The channel is returned so that a caller can change it further. EXPECT lets the test
// run on if the device refuses the channel.
RUDChannel* AddChannel(RUDDevice* device, int32_t number, const char* id, const char* camera = "2")
{
    auto* channel = new RUDChannel(nullptr);
    channel->number = number;
    channel->id.Set(id);
    channel->camera.Set(camera);
    channel->title.Set(("title of " + std::string(id)).c_str());
    EXPECT_EQ(device->AddChannel(number, channel), 0);
    return channel;
}

// The grade is the value that GetAlarmInputGrade reports later, so callers pick one other than 3,
// the answer for an alarm input that is not found.
void AddAlarm(RUDDevice* device, int32_t number, const char* id, int32_t grade)
{
    auto* alarm = new RUDAlarm(nullptr);
    alarm->number = number;
    alarm->alertgrade = grade;
    alarm->alerttype = 7;
    alarm->id.Set(id);
    alarm->title.Set("door");
    EXPECT_EQ(device->AddAlarm(number, alarm), 0);
}

void AddAlarmout(RUDDevice* device, int32_t number, const char* id)
{
    auto* out = new RUDAlarmout(nullptr);
    out->number = number;
    out->id.Set(id);
    EXPECT_EQ(device->AddAlarmout(number, out), 0);
}

RUDServer* NewDecoder(const char* id, int32_t channels)
{
    auto* decoder = new RUDServer(nullptr);
    decoder->id.Set(id);
    decoder->channel = channels;
    return decoder;
}

// The matrix brings its own decoder under the same id, with a declared count of two channels.
RUDMatrix* NewMatrix(const char* id)
{
    auto* matrix = new RUDMatrix(nullptr);
    matrix->id.Set(id);
    matrix->decoder = NewDecoder(id, 2);
    return matrix;
}

// A negative number sets the device-wide flag of the right; any other number marks one entry of
// its per-channel list. The two are separate: Grant(dev, 9001, 0) opens channel 0 only, and
// Grant(dev, 9001, -1) is what a check on the device id itself reads.
void Grant(RUDDevice* device, uint32_t code, int32_t number)
{
    RUDRightSlot slot{};
    // FindRightSlot fills slot with pointers into the device's own rights, so the writes below
    // change the device. A fatal assertion leaves only this helper, not the test that called it.
    ASSERT_TRUE(FindRightSlot(device->rights.Mutable(), code, &slot));
    if (number < 0)
        *slot.flag = 1;
    else
        slot.list[number] = 1;
}

// What the tests read of the resident tree, taken under the store's lock.
struct ResidentHead {
    int32_t grade;
    uint64_t modifiedTime;
    bool empty;
};
// Copies plain values out through the callback, so that no reference to the tree outlives the
// lock.
ResidentHead Resident(CDataCenter& store)
{
    ResidentHead head{};
    store.WithResidentTree([&head](RUDOrganization& tree) {
        head = {tree.grade, tree.modifiedTime, tree.HasNoChildren()};
    });
    return head;
}

// A parse error is reported but the tree is still returned. The caller owns it until release()
// passes it to the store.
std::unique_ptr<RUDOrganization> Parse(const std::string& text)
{
    auto org = std::make_unique<RUDOrganization>();
    EXPECT_EQ(org->Parse(text.data(), text.size()), 0);
    return org;
}

// One device "dev" with channels 0 and 1, an alarm input, an alarm output; a decoder; one SVR.
class DataCenterIndex : public ::testing::Test {
protected:
    // Sets up the grants the rights tests count on: channel 0 has 9001 and 9002, channel 1 has
    // 9002 and 9009, and the device flag is set for 9001 alone. "svr" gets no grants. Changing one
    // of these shifts the expected results in RightsResults.
    void SetUp() override
    {
        auto* org = new RUDOrganization();
        RUDDevice* dev = NewDevice("dev", "ipc", 2);
        // The camera text decides the channel kind in the look-up: "2" is reported as kind 1 and
        // "3" as kind 2.
        AddChannel(dev, 0, "dev$0", "2");
        AddChannel(dev, 1, "dev$1", "3");
        AddAlarm(dev, 0, "dev$a0", 5);
        AddAlarmout(dev, 0, "devO0");
        Grant(dev, 9001, 0);
        Grant(dev, 9002, 0);
        Grant(dev, 9002, 1);
        Grant(dev, 9009, 1);
        Grant(dev, 9001, -1);
        org->AddDevice(dev->id.c_str(), dev);
        RUDDevice* svr = NewDevice("svr", "svr", 1);
        AddChannel(svr, 0, "svr$0");
        org->AddDevice(svr->id.c_str(), svr);
        RUDServer* decoder = NewDecoder("dec", 4);
        // The device is already in the tree, but the tree holds this same object, so the channel
        // still arrives before the rebuild. Number 5 with a declared count of 2 shows that the
        // channel tables follow the real numbers, not the count.
        AddChannel(dev, 5, "dev$5");  // a channel past the count
        auto* decoderChannel = new RUDChannel(nullptr);
        decoderChannel->id.Set("dec$0");
        decoder->AddChannel(0, decoderChannel);
        org->AddDecoder(decoder->id.c_str(), decoder);
        // The store takes over the tree here, so the test must not delete it.
        store.SetOrganization(1, org);
        // Without this step the look-ups would find nothing. A fatal failure in SetUp also makes
        // GoogleTest skip the test body.
        ASSERT_EQ(store.RebuildOrganizationIndex(), 0);
    }

    // GoogleTest builds a new fixture object for each test, so statuses and rebuilds in one test
    // do not reach another.
    CDataCenter store;
};

}  // namespace

TEST_F(DataCenterIndex, DeviceRecordCarriesCodesAndNumberedTables)
{
    // Left uninitialised on purpose of the comparisons below: memcmp covers unused slots and
    // padding too, so two records match only if the store writes every byte of them.
    DEVICE_INFO info;
    ASSERT_EQ(store.GetDeviceInfo("dev", &info), 0);
    EXPECT_STREQ(info.deviceId, "dev");
    // The manufacturer and type texts of the device come back as number codes, here 2 and 1.
    EXPECT_EQ(info.manufacturer, 2);
    EXPECT_EQ(info.deviceType, 1);
    EXPECT_EQ(info.channelCount, 2);
    EXPECT_STREQ(info.channelIds[0], "dev$0");
    EXPECT_STREQ(info.channelIds[1], "dev$1");
    // Numbers 2 to 4 have no channel; their slots read as empty strings, and the table is not
    // packed together.
    EXPECT_STREQ(info.channelIds[2], "");
    EXPECT_STREQ(info.channelIds[5], "dev$5");
    EXPECT_STREQ(info.alarmInputIds[0], "dev$a0");
    EXPECT_STREQ(info.alarmOutputIds[0], "devO0");
    ASSERT_NE(info.node, nullptr);
    EXPECT_STREQ(info.node->id.c_str(), "dev");

    // Every look-up and the walk write the same whole record.
    DEVICE_INFO other;
    // The flag tells what the id names: false for a channel id, true for a device id. Here a
    // channel past the declared count still leads to its device.
    ASSERT_EQ(store.GetDeviceInfoOf("dev$5", false, &other), 0);
    EXPECT_EQ(std::memcmp(&other, &info, sizeof(info)), 0);
    int32_t number = 0;
    ASSERT_EQ(store.ResolveDeviceOrChannel("dev", &other, &number), 0);
    EXPECT_EQ(std::memcmp(&other, &info, sizeof(info)), 0);
    bool visited = false;
    // The walk passes a record that is valid for the callback, so the comparison is made inside it
    // and only the verdict is kept.
    store.ForEachDevice([&](const DEVICE_INFO& device) {
        if (std::strcmp(device.deviceId, "dev") == 0)
            visited = std::memcmp(&device, &info, sizeof(info)) == 0;
    });
    EXPECT_TRUE(visited);
    // The record with its node under the lock, and the node's login copied out; none for an
    // unknown device.
    visited = false;
    EXPECT_EQ(store.WithDevice("dev",
                               [&](const DEVICE_INFO& device) {
                                   visited = std::memcmp(&device, &info, sizeof(info)) == 0 &&
                                             device.node->title.view() == "title of dev";
                               }),
              0);
    EXPECT_TRUE(visited);
    // For an unknown id the callback must not run at all; -1 is the only sign of the miss.
    EXPECT_EQ(store.WithDevice("nothing", [&](const DEVICE_INFO&) { ADD_FAILURE(); }), -1);
    CDataCenter::DeviceLogin login;
    ASSERT_EQ(store.GetDeviceLogin("dev", &login), 0);
    EXPECT_EQ(login.ip, "10.0.0.3");
    EXPECT_EQ(login.port, 8000);
    EXPECT_EQ(store.GetDeviceLogin("nothing", &login), -1);

    CHANNEL_INFO channel;
    ASSERT_EQ(store.GetChannelInfo("dev$1", &channel), 0);
    EXPECT_EQ(channel.kind, 2);
    EXPECT_EQ(channel.number, 1);
    EXPECT_STREQ(channel.deviceId, "dev");
    ASSERT_EQ(store.GetChannelInfo("dev$0", &channel), 0);
    EXPECT_EQ(channel.kind, 1);

    ALARM_OUTPUT_INFO out;
    ASSERT_EQ(store.GetAlarmOutputInfo("devO0", &out), 0);
    EXPECT_STREQ(out.alarmOutputId2, "devO0");
    DECODER_INFO decoder;
    ASSERT_EQ(store.GetDecoderInfo("dec", &decoder), 0);
    EXPECT_STREQ(decoder.node->id.c_str(), "dec");
}

// The walk resumes at the first id greater than the given one, in id order, which need not exist
// itself: after "d" come "dev" and "svr", after "e" only "svr". This lets a caller go on even if
// the device it stopped at has since gone.
TEST_F(DataCenterIndex, AWalkInPiecesGoesOnAfterTheLastDeviceItVisited)
{
    struct Case {
        const char* after;  // null: from the first device
        size_t limit;
        std::vector<std::string> visited;
    };
    const Case cases[] = {
        {nullptr, 1, {"dev"}}, {nullptr, 5, {"dev", "svr"}},
        {"dev", 1, {"svr"}},   {"d", 5, {"dev", "svr"}},
        {"e", 5, {"svr"}},     {"svr", 5, {}},
        {nullptr, 0, {}},
    };
    for (const Case& c : cases) {
        // A null pointer means "from the start", so the string is built in any case but its
        // address is passed only when the case names an id.
        const std::string after = c.after != nullptr ? c.after : "";
        std::vector<std::string> visited;
        const size_t count =
            store.ForEachDeviceAfter(c.after != nullptr ? &after : nullptr, c.limit, [&](const DEVICE_INFO& device) {
                visited.emplace_back(device.deviceId);
                EXPECT_NE(device.node, nullptr);
            });
        EXPECT_EQ(visited, c.visited) << (c.after != nullptr ? c.after : "(first)") << " " << c.limit;
        // The return value is the number of devices visited, so a count below a non-zero limit
        // tells the caller that the walk has reached the end.
        EXPECT_EQ(count, c.visited.size());
    }
}

// Covers unknown ids, a null id and ids of the wrong kind: "dev" exists, yet it is neither a
// channel nor a decoder, so those look-ups miss as well.
TEST_F(DataCenterIndex, MissesLeaveTheOutputUntouched)
{
    DEVICE_INFO info;
    // The fill pattern makes a write visible: had a failed look-up cleared or partly filled the
    // record, the first byte would no longer be 0x5a.
    std::memset(&info, 0x5a, sizeof(info));
    EXPECT_EQ(store.GetDeviceInfo("nope", &info), -1);
    EXPECT_EQ(store.GetDeviceInfo(nullptr, &info), -1);
    EXPECT_EQ(static_cast<unsigned char>(info.deviceId[0]), 0x5a);
    CHANNEL_INFO channel;
    EXPECT_EQ(store.GetChannelInfo("dev", &channel), -1);
    DECODER_INFO decoder;
    EXPECT_EQ(store.GetDecoderInfo("dev", &decoder), -1);
    ALARM_OUTPUT_INFO out;
    EXPECT_EQ(store.GetAlarmOutputInfo("x", &out), -1);
    DOOR_CONTROLLER_INFO door;
    ALARM_HOST_INFO host;
    PE_DEVICE_INFO pe;
    EXPECT_EQ(store.GetDoorControllerInfo("dev", &door), -1);
    EXPECT_EQ(store.GetAlarmHostInfo("dev", &host), -1);
    EXPECT_EQ(store.GetPEDeviceInfo("dev", &pe), -1);
}

// GetDeviceInfoOf must be told which kind of id it gets and fails on the other kind, while
// ResolveDeviceOrChannel tries both and also gives the channel number.
TEST_F(DataCenterIndex, DeviceOfAChannelAndResolve)
{
    DEVICE_INFO info;
    ASSERT_EQ(store.GetDeviceInfoOf("dev$1", false, &info), 0);
    EXPECT_STREQ(info.deviceId, "dev");
    EXPECT_EQ(store.GetDeviceInfoOf("dev$1", true, &info), -1);
    EXPECT_EQ(store.GetDeviceInfoOf("dev", false, &info), -1);

    // Starts at -1 so that the 0 expected for a device id proves the number was written.
    int32_t number = -1;
    ASSERT_EQ(store.ResolveDeviceOrChannel("dev", &info, &number), 0);
    EXPECT_EQ(number, 0);
    ASSERT_EQ(store.ResolveDeviceOrChannel("dev$1", &info, &number), 0);
    EXPECT_STREQ(info.deviceId, "dev");
    EXPECT_EQ(number, 1);
    EXPECT_EQ(store.ResolveDeviceOrChannel("none", &info, &number), -1);
}

TEST_F(DataCenterIndex, TitleAndAddressWalks)
{
    DEVICE_INFO info;
    ASSERT_EQ(store.GetDeviceInfoByTitle("title of svr", &info), 0);
    EXPECT_STREQ(info.deviceId, "svr");
    // Titles match whole, not by prefix. Address look-ups need the port to match as well as the
    // address.
    EXPECT_EQ(store.GetDeviceInfoByTitle("title of sv", &info), -1);
    ASSERT_EQ(store.GetDeviceInfoByAddress("10.0.0.3", 8000, &info), 0);
    EXPECT_STREQ(info.deviceId, "dev");  // "dev" and "svr" share the address; "dev" comes first
    EXPECT_EQ(store.GetDeviceInfoByAddress("10.0.0.3", 8001, &info), -1);
}

TEST_F(DataCenterIndex, TitleAndDeviceIdCopiesStopAtTheBufferSize)
{
    char small[8];
    std::memset(small, 'x', sizeof(small));
    ASSERT_EQ(store.GetTitle("dev$1", false, small, sizeof(small)), 0);
    // Seven characters and the terminator fill the eight bytes. The buffer was filled with 'x'
    // before, so a missing terminator would show up here.
    EXPECT_STREQ(small, "title o");
    char title[256];
    ASSERT_EQ(store.GetTitle("dev", true, title, sizeof(title)), 0);
    EXPECT_STREQ(title, "title of dev");
    EXPECT_EQ(store.GetTitle("dev", false, title, sizeof(title)), -1);

    char id[32];
    // With the flag set the id is already a device id, so it is copied back without being looked
    // up; even an unknown one succeeds. A caller cannot use this form to test whether a device
    // exists.
    ASSERT_EQ(store.GetDeviceIdOf("no such device", true, id, sizeof(id)), 0);
    EXPECT_STREQ(id, "no such device");
    ASSERT_EQ(store.GetDeviceIdOf("dev$1", false, id, sizeof(id)), 0);
    EXPECT_STREQ(id, "dev");
    EXPECT_EQ(store.GetDeviceIdOf("dev", false, id, sizeof(id)), -1);
    // The size argument sets the limit, not the real array: 3 leaves room for "de" and the
    // terminator.
    ASSERT_EQ(store.GetDeviceIdOf("dev$1", false, small, 3), 0);
    EXPECT_STREQ(small, "de");
}

// Unknown ids answer 0, the same as a plain "no", so these calls cannot tell a missing object from
// one of another kind.
TEST_F(DataCenterIndex, KindQuestions)
{
    EXPECT_EQ(store.IsDeviceIPC("dev"), 1);
    EXPECT_EQ(store.IsDeviceIPC("svr"), 0);
    EXPECT_EQ(store.IsDeviceIPC("nope"), 0);
    EXPECT_EQ(store.IsChannelOfSVR("svr$0"), 1);
    EXPECT_EQ(store.IsChannelOfSVR("dev$0"), 0);
    EXPECT_EQ(store.IsChannelOfSVR("nope"), 0);
    EXPECT_EQ(store.IsDecoder("dec"), 1);
    EXPECT_EQ(store.IsDecoder("dev"), 0);
}

// Grade 3 is the fallback for an empty slot, a number past the table and an unknown device alike.
// The cast turns -1 into the largest uint32_t, which must be caught by the range check before it
// is used as a slot.
TEST_F(DataCenterIndex, AlarmInputGrade)
{
    EXPECT_EQ(store.GetAlarmInputGrade("dev", 0), 5);
    EXPECT_EQ(store.GetAlarmInputGrade("dev", 1), 3);    // empty slot
    EXPECT_EQ(store.GetAlarmInputGrade("dev", 256), 3);  // past the table
    EXPECT_EQ(store.GetAlarmInputGrade("dev", static_cast<uint32_t>(-1)), 3);
    EXPECT_EQ(store.GetAlarmInputGrade("nope", 0), 3);
}

// Device "b" has no alarm input, so its slot 0 must give the fallback 3, not the grade 1 of the
// input in "a" that has no id. That input must still be found through its own device.
TEST(DataCenter, AlarmInputWithoutIdLendsItsGradeToNoEmptySlot)
{
    CDataCenter store;
    auto* org = new RUDOrganization();
    RUDDevice* a = NewDevice("a", "IPC", 1);
    AddAlarm(a, 0, "", 1);  // the document may leave an alarm input's id out
    org->AddDevice("a", a);
    org->AddDevice("b", NewDevice("b", "IPC", 1));
    store.SetOrganization(1, org);
    ASSERT_EQ(store.RebuildOrganizationIndex(), 0);
    EXPECT_EQ(store.GetAlarmInputGrade("b", 0), 3);
    EXPECT_EQ(store.GetAlarmInputGrade("a", 0), 1);
}

// The upper bound is the highest channel number in the table, not the declared count of 2: 5 is
// accepted and 6 gives -3. Other results are -2 for an unknown device and -1 for a null id. Either
// output may be null.
TEST_F(DataCenterIndex, ChannelIdAndTitle)
{
    char id[32] = "";
    char title[32] = "";
    ASSERT_EQ(store.GetChannelIdAndTitle("dev", 5, id, title), 0);  // the last channel
    EXPECT_STREQ(id, "dev$5");
    EXPECT_STREQ(title, "title of dev$5");
    // A gap in the numbers still counts as success: the id is emptied, but the title keeps the
    // text of the previous call. Callers have to look at the id before using the title.
    ASSERT_EQ(store.GetChannelIdAndTitle("dev", 3, id, title), 0);  // no channel 3: title untouched
    EXPECT_STREQ(id, "");
    EXPECT_STREQ(title, "title of dev$5");
    EXPECT_EQ(store.GetChannelIdAndTitle("dev", 6, id, title), -3);
    EXPECT_EQ(store.GetChannelIdAndTitle("dev", -1, id, title), -3);
    EXPECT_EQ(store.GetChannelIdAndTitle("nope", 0, id, title), -2);
    EXPECT_EQ(store.GetChannelIdAndTitle(nullptr, 0, id, title), -1);
    EXPECT_EQ(store.GetChannelIdAndTitle("dev", 0, nullptr, nullptr), 0);
}

// A device with no channels answers for number 0 with its own id and title. The call takes no
// buffer sizes, so each output must hold 32 bytes; the title is cut to 31 characters and a
// terminator.
TEST(DataCenter, ChannelIdAndTitleOfADeviceWithoutChannels)
{
    CDataCenter store;
    auto* org = new RUDOrganization();
    RUDDevice* device = NewDevice("nvs", "NVS", 0);
    device->title.Set("a title longer than thirty-one characters");
    org->AddDevice(device->id.c_str(), device);
    store.SetOrganization(1, org);
    ASSERT_EQ(store.RebuildOrganizationIndex(), 0);
    char id[32];
    char title[32];
    ASSERT_EQ(store.GetChannelIdAndTitle("nvs", 0, id, title), 0);
    EXPECT_STREQ(id, "nvs");
    EXPECT_STREQ(title, "a title longer than thirty-one ");
}

// The index starts at 1 and runs on across decoders, and the result is a one-bit mask within the
// decoder found. With 4 channels in "a" and 8 in "b", index 12 is channel 8 of "b", so bit 1 << 7,
// or 128; 13 is past the total and gives -1.
TEST(DataCenter, FindDecoderChannelCountsOverDecodersInIdOrder)
{
    CDataCenter store;
    auto* org = new RUDOrganization();
    org->AddDecoder("a", NewDecoder("a", 4));
    org->AddDecoder("b", NewDecoder("b", 8));
    store.SetOrganization(1, org);
    ASSERT_EQ(store.RebuildOrganizationIndex(), 0);
    struct Case {
        int32_t index;
        int result;
        const char* decoder;
        uint32_t bit;
    };
    const Case cases[] = {{1, 0, "a", 1}, {4, 0, "a", 8}, {5, 0, "b", 1}, {12, 0, "b", 128}, {13, -1, "", 0}};
    for (const Case& c : cases) {
        RUDServer* decoder = nullptr;
        uint32_t bit = 0;
        ASSERT_EQ(store.FindDecoderChannel(c.index, &decoder, &bit), c.result) << c.index;
        if (c.result == 0) {
            EXPECT_STREQ(decoder->id.c_str(), c.decoder) << c.index;
            EXPECT_EQ(bit, c.bit) << c.index;
        }
    }
}

// Objects whose number does not fit the fixed tables can still be found by id, but they must not
// be written to any slot, as that would be outside the arrays.
TEST(DataCenter, NumbersOutsideTheTablesAreIndexedWithoutASlot)
{
    CDataCenter store;
    auto* org = new RUDOrganization();
    RUDDevice* device = NewDevice("d", "IPC", 1);
    AddChannel(device, 300, "d$300");
    AddChannel(device, -2, "d$neg");
    AddAlarm(device, 256, "d$a256", 4);
    AddAlarmout(device, 1000, "dO1000");
    org->AddDevice(device->id.c_str(), device);
    store.SetOrganization(1, org);
    ASSERT_EQ(store.RebuildOrganizationIndex(), 0);
    CHANNEL_INFO channel;
    ASSERT_EQ(store.GetChannelInfo("d$300", &channel), 0);
    EXPECT_EQ(channel.number, 300);
    EXPECT_EQ(store.GetChannelInfo("d$neg", &channel), 0);
    ALARM_OUTPUT_INFO out;
    EXPECT_EQ(store.GetAlarmOutputInfo("dO1000", &out), 0);
    DEVICE_INFO info;
    ASSERT_EQ(store.GetDeviceInfo("d", &info), 0);
    for (int i = 0; i < kDeviceTableSlots; ++i) {
        EXPECT_STREQ(info.channelIds[i], "");
        EXPECT_STREQ(info.alarmInputIds[i], "");
        EXPECT_STREQ(info.alarmOutputIds[i], "");
    }
    // Rights of a channel whose number has no list entry: no right.
    EXPECT_EQ(store.CheckPlaybackRight("d$300", false, false), 1);
    EXPECT_EQ(store.CheckPlaybackRight("d$neg", false, false), 1);
    char id[32];
    // Channel 300 exists, yet the call by number refuses it, because it goes by the tables and
    // those have no such slot.
    EXPECT_EQ(store.GetChannelIdAndTitle("d", 300, id, nullptr), -3);
}

// ---- Rebuild ---------------------------------------------------------------------------------

TEST(DataCenterRebuild, NoGroupTreeGivesOneAndEmptyIndexes)
{
    CDataCenter store;
    // The result 1 means that there was no group tree to build from, and it differs from the 0 of
    // a normal rebuild.
    EXPECT_EQ(store.RebuildOrganizationIndex(), 1);
    auto* org = new RUDOrganization();
    org->AddDevice("d", NewDevice("d"));
    store.SetOrganization(4, org);
    ASSERT_EQ(store.RebuildOrganizationIndex(), 0);
    DEVICE_INFO info;
    EXPECT_EQ(store.GetDeviceInfo("d", &info), 0);
    EXPECT_EQ(store.RemoveOrganization(4), 0);
    EXPECT_EQ(store.RemoveOrganization(4), -1);
    // Rebuilding with no trees left must also empty the old indexes; otherwise "d" would still be
    // found after its group was removed.
    EXPECT_EQ(store.RebuildOrganizationIndex(), 1);
    EXPECT_EQ(store.GetDeviceInfo("d", &info), -1);
    EXPECT_TRUE(Resident(store).empty);
}

TEST(DataCenterRebuild, TwoGroupsGiveOneRecordPerDeviceWithRightsOred)
{
    CDataCenter store;
    OrganizationShape shape;
    shape.devices = 40;
    shape.channelsPerDevice = 4;
    shape.fanout = 2;
    shape.depth = 2;
    shape.group = 1;
    auto first = Parse(MakeOrganizationDocument(shape));
    shape.group = 2;
    auto second = Parse(MakeOrganizationDocument(shape));
    store.SetOrganization(1, first.release());
    store.SetOrganization(2, second.release());
    ASSERT_EQ(store.RebuildOrganizationIndex(), 0);
    EXPECT_EQ(Resident(store).grade, 2);

    CDataCenter::DeviceDmsMap ids;
    store.CollectDeviceIds(&ids);
    EXPECT_EQ(ids.size(), 40u);
    const std::string device = ids.begin()->first;
    // Live view is refused with 3 until the device status is 1, so this has to come before the
    // rights can be seen at all.
    store.SetDeviceStatus(device.c_str(), 1);
    // Group 1 grants live view on the odd channels, group 2 on the even ones: together on all.
    for (int n = 0; n < 4; ++n) {
        const std::string channel = device + "$" + std::to_string(n);
        EXPECT_EQ(store.CheckMonitorRight(channel.c_str(), false, false), 0) << channel;
    }
}

// A resident tree that holds only matrices counts as empty: the next group's tree is copied
// whole, departments included (merging would drop the departments the resident tree lacks).
TEST(DataCenterRebuild, FirstTreeOfMatricesOnlyIsReplacedByTheNextWithItsDepartments)
{
    CDataCenter store;
    auto* first = new RUDOrganization();
    first->grade = 3;
    first->modifiedTime = 10;
    first->AddMatrix("m", NewMatrix("m"));
    auto* second = new RUDOrganization();
    second->grade = 1;
    second->modifiedTime = 20;
    second->AddDevice("d", NewDevice("d"));
    auto* department = new RUDDepartment(nullptr);
    department->id = 7;
    department->AddDevice("inner", NewDevice("inner", "ipc", 1));
    second->AddDepartment(7, department);
    store.SetOrganization(1, first);
    store.SetOrganization(2, second);
    ASSERT_EQ(store.RebuildOrganizationIndex(), 0);
    DEVICE_INFO info;
    EXPECT_EQ(store.GetDeviceInfo("inner", &info), 0);  // the later group's department is there
    EXPECT_EQ(store.GetDeviceInfo("d", &info), 0);
    EXPECT_EQ(store.GetDeviceInfo("m", &info), -1);  // replaced by the copy
    // The first tree has grade 3, so 1 shows that its head was replaced and not merged. The time
    // alone would not prove it, as 20 is also the larger of the two.
    EXPECT_EQ(Resident(store).grade, 1);
    EXPECT_EQ(Resident(store).modifiedTime, 20u);
}

TEST(DataCenterRebuild, EmptyFirstTreeTakesTheNextOnesGradeAndTime)
{
    CDataCenter store;
    auto* first = new RUDOrganization();
    first->grade = 9;
    auto* second = new RUDOrganization();
    second->grade = 2;
    second->modifiedTime = 5;
    second->AddDevice("d", NewDevice("d"));
    store.SetOrganization(1, first);
    store.SetOrganization(2, second);
    ASSERT_EQ(store.RebuildOrganizationIndex(), 0);
    EXPECT_EQ(Resident(store).grade, 2);  // copied, not the larger
    EXPECT_EQ(Resident(store).modifiedTime, 5u);
}

// The resident tree is a copy, so putting in a new tree for group 1 leaves look-ups on the old
// data until the next rebuild, which has to drop the alarm input as well as add what is new.
TEST(DataCenterRebuild, LostAlarmInputLeavesTheIndex)
{
    CDataCenter store;
    auto* org = new RUDOrganization();
    RUDDevice* device = NewDevice("d", "IPC", 1);
    AddAlarm(device, 0, "d$a0", 2);
    org->AddDevice("d", device);
    store.SetOrganization(1, org);
    ASSERT_EQ(store.RebuildOrganizationIndex(), 0);
    EXPECT_EQ(store.GetAlarmInputGrade("d", 0), 2);

    auto* replaced = new RUDOrganization();
    replaced->AddDevice("d", NewDevice("d", "IPC", 1));
    store.SetOrganization(1, replaced);
    EXPECT_EQ(store.GetAlarmInputGrade("d", 0), 2);  // the resident tree changes only at a rebuild
    ASSERT_EQ(store.RebuildOrganizationIndex(), 0);
    EXPECT_EQ(store.GetAlarmInputGrade("d", 0), 3);
}

TEST(DataCenterRebuild, RemoveOrganizationsNotInKeepsListedGroups)
{
    CDataCenter store;
    for (uint32_t group : {1u, 2u, 3u}) {
        auto* org = new RUDOrganization();
        const std::string id = "d" + std::to_string(group);
        org->AddDevice(id.c_str(), NewDevice(id.c_str()));
        store.SetOrganization(group, org);
    }
    const int32_t groups[] = {2, 3};
    store.SetUserGroups(groups, 1);  // 3 is beyond the count: not kept
    // The groups to keep come from the list set just before, so SetUserGroups must run first. Only
    // group 2 is listed, so groups 1 and 3 go.
    EXPECT_EQ(store.RemoveOrganizationsNotIn(), 0);
    ASSERT_EQ(store.RebuildOrganizationIndex(), 0);
    DEVICE_INFO info;
    EXPECT_EQ(store.GetDeviceInfo("d1", &info), -1);
    EXPECT_EQ(store.GetDeviceInfo("d2", &info), 0);
    EXPECT_EQ(store.GetDeviceInfo("d3", &info), -1);

    // An empty list keeps no group, which leaves the next rebuild without a tree and gives 1.
    store.SetUserGroups(nullptr, 0);
    store.RemoveOrganizationsNotIn();
    EXPECT_EQ(store.RebuildOrganizationIndex(), 1);
}

// Clearing the index is undone by a rebuild, because the group trees stay in the store;
// ClearOrganizations drops those trees too. The resident grade survives the clearing.
TEST(DataCenterRebuild, ClearIndexKeepsGroupTreesAndGrade)
{
    CDataCenter store;
    auto* org = new RUDOrganization();
    org->grade = 7;
    org->AddDevice("d", NewDevice("d"));
    store.SetOrganization(1, org);
    ASSERT_EQ(store.RebuildOrganizationIndex(), 0);
    EXPECT_EQ(store.ClearOrganizationIndex(), 0);
    DEVICE_INFO info;
    EXPECT_EQ(store.GetDeviceInfo("d", &info), -1);
    EXPECT_EQ(Resident(store).grade, 7);
    ASSERT_EQ(store.RebuildOrganizationIndex(), 0);
    EXPECT_EQ(store.GetDeviceInfo("d", &info), 0);
    store.ClearOrganizations();
    EXPECT_EQ(store.RebuildOrganizationIndex(), 1);
}

TEST(DataCenterRebuild, CollectDeviceIdsGivesOneZeroedEntryPerDevice)
{
    CDataCenter store;
    auto* org = new RUDOrganization();
    for (const char* id : {"b", "a"}) {
        auto* device = new RUDDevice(nullptr);
        device->id.Set(id);
        org->AddDevice(id, device);
    }
    store.SetOrganization(1, org);
    ASSERT_EQ(store.RebuildOrganizationIndex(), 0);
    CDataCenter::DeviceDmsMap ids;
    // The stale entry checks that the map is replaced, not added to: two devices must give exactly
    // two entries.
    DEVICE_DMS_ENTRY stale{};
    stale.values[0] = 5;
    ids["old"] = stale;
    store.CollectDeviceIds(&ids);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_STREQ(ids["a"].deviceId, "a");
    for (int v : ids["b"].values)
        EXPECT_EQ(v, 0);
}

// ---- Status ----------------------------------------------------------------------------------

TEST(DataCenterStatus, DefaultsBitsAndClear)
{
    CDataCenter store;
    // Unknown and null ids have fixed answers: 2 for device and decoder status, 1 for a channel's
    // live state and 0 for status bits.
    EXPECT_EQ(store.GetDeviceStatus("d"), 2);
    EXPECT_EQ(store.GetDecoderStatus("d"), 2);
    EXPECT_EQ(store.GetChannelLiveState("c"), 1);
    EXPECT_EQ(store.GetStatusBits("x"), 0);
    EXPECT_EQ(store.GetDeviceStatus(nullptr), 2);

    store.SetDeviceStatus("d", 1);
    store.SetDecoderStatus("d", 1);
    store.SetChannelLiveState("c", 3);
    // The last argument sets the mask when 1 and clears it when 0, leaving other bits alone: 0x5,
    // then 0x7, then 0x3 once 0x4 is cleared. Clearing on an id not seen before leaves 0.
    store.SetStatusBits("x", 0x5, 1);
    store.SetStatusBits("x", 0x2, 1);
    store.SetStatusBits("x", 0x4, 0);
    store.SetStatusBits("fresh", 0x4, 0);
    store.SetStatus3("d", 1);
    EXPECT_EQ(store.GetDeviceStatus("d"), 1);
    EXPECT_EQ(store.GetDecoderStatus("d"), 1);
    EXPECT_EQ(store.GetChannelLiveState("c"), 3);
    EXPECT_EQ(store.GetStatusBits("x"), 0x3);
    EXPECT_EQ(store.GetStatusBits("fresh"), 0);

    store.ClearStatus();
    EXPECT_EQ(store.GetDeviceStatus("d"), 2);
    EXPECT_EQ(store.GetDecoderStatus("d"), 2);
    EXPECT_EQ(store.GetChannelLiveState("c"), 1);
    // ClearStatus resets the statuses and live states but keeps the status bits.
    EXPECT_EQ(store.GetStatusBits("x"), 0x3);
}

// ---- Rights ----------------------------------------------------------------------------------

TEST_F(DataCenterIndex, RightsResults)
{
    store.SetDeviceStatus("dev", 1);
    struct Case {
        const char* what;
        int result;
        // Lambdas without captures convert to plain function pointers, so each case gets the
        // fixture's store as an argument.
        int (*check)(CDataCenter&);
    };
    const Case cases[] = {
        {"live view of a granted channel", 0,
         [](CDataCenter& s) { return s.CheckMonitorRight("dev$0", false, false); }},
        {"live view of a channel without the list entry", 1,
         [](CDataCenter& s) { return s.CheckMonitorRight("dev$1", false, false); }},
        {"live view with the second right missing", 4,
         [](CDataCenter& s) { return s.CheckMonitorRight("dev$0", false, true); }},
        {"playback with the second right present", 0,
         [](CDataCenter& s) { return s.CheckPlaybackRight("dev$1", false, true); }},
        {"playback with the second right missing", 4,
         [](CDataCenter& s) { return s.CheckPlaybackRight("dev$0", false, true); }},
        {"device flag of live view", 0, [](CDataCenter& s) { return s.CheckMonitorRight("dev", true, false); }},
        {"device flag of playback not set", 1, [](CDataCenter& s) { return s.CheckPlaybackRight("dev", true, false); }},
        {"device without the 9009 flag", 4, [](CDataCenter& s) { return s.CheckMonitorRight("dev", true, true); }},
        {"code 9003 is never granted", 1, [](CDataCenter& s) { return s.CheckRight("dev$0", false, false, 9003); }},
        {"code 9002 through CheckRight", 0, [](CDataCenter& s) { return s.CheckRight("dev$1", false, false, 9002); }},
        {"code 9004 not granted", 1, [](CDataCenter& s) { return s.CheckRight("dev$0", false, false, 9004); }},
        {"unknown channel", 2, [](CDataCenter& s) { return s.CheckPlaybackRight("dev$9", false, false); }},
        {"unknown device", 2, [](CDataCenter& s) { return s.CheckMonitorRight("nope", true, false); }},
        {"device id given as channel", 2, [](CDataCenter& s) { return s.CheckRight("dev", false, false, 9001); }},
        {"no id", 2, [](CDataCenter& s) { return s.CheckRight(nullptr, true, false, 9001); }},
        {"svr never set online", 3, [](CDataCenter& s) { return s.CheckMonitorRight("svr$0", false, false); }},
        {"playback ignores the status", 1, [](CDataCenter& s) { return s.CheckPlaybackRight("svr$0", false, false); }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.check(store), c.result) << c.what;
}

// A status never set reads as 2 and gives the same result as 0. Channel 0 holds the right
// throughout, so the last check shows that the status alone was blocking it.
TEST_F(DataCenterIndex, OfflineDeviceGivesThreeBeforeRightsAreRead)
{
    EXPECT_EQ(store.CheckMonitorRight("dev$0", false, false), 3);
    store.SetDeviceStatus("dev", 0);
    EXPECT_EQ(store.CheckMonitorRight("dev$0", false, false), 3);
    store.SetDeviceStatus("dev", 1);
    EXPECT_EQ(store.CheckMonitorRight("dev$0", false, false), 0);
}

TEST(DataCenter, SessionValuesStartAtTheirDefaultsAndKeepWhatIsSet)
{
    CDataCenter store;
    EXPECT_EQ(store.GrantPerNum(), 100000);
    EXPECT_EQ(store.UserLevel(), 0);
    EXPECT_EQ(store.RightLevel(), 0);
    EXPECT_EQ(store.CmsOnline(), 0);
    store.SetUserLevel(200);
    store.SetRightLevel(5);
    store.SetCmsOnline(1);
    EXPECT_EQ(store.UserLevel(), 200);
    EXPECT_EQ(store.RightLevel(), 5);
    EXPECT_EQ(store.CmsOnline(), 1);
}

// The key is the device id followed by the channel number plus one, padded to three digits:
// channel 9 of "dev" gives "dev010". Channel 256 is the last one accepted; beyond it the buffer is
// left as it was, so the caller should fill it beforehand.
TEST(DataCenter, IvsChannelKeyUpToChannel256)
{
    const struct {
        int32_t channel;
        const char* key;
    } kCases[] = {{0, "dev001"}, {9, "dev010"}, {255, "dev256"}, {256, "dev257"}, {257, "untouched"}};
    for (const auto& c : kCases) {
        char key[32] = "untouched";
        CDataCenter::MakeIvsChannelKey(key, sizeof(key), c.channel, "dev");
        EXPECT_STREQ(key, c.key) << c.channel;
    }
    char small[5] = {};
    CDataCenter::MakeIvsChannelKey(small, sizeof(small), 0, "device");
    EXPECT_STREQ(small, "devi");  // cut to the buffer
}

TEST(DataCenter, UserGroupListIsTakenWhole)
{
    CDataCenter store;
    const int32_t ids[40] = {7, 8, 9};
    store.SetUserGroups(ids, 40);
    // The list holds at most 32 ids, and a longer one is cut to that.
    EXPECT_EQ(store.UserGroupCount(), 32);
    store.SetUserGroups(ids, 2);
    EXPECT_EQ(store.UserGroupCount(), 2);
    EXPECT_EQ(store.UserGroupAt(1), 8);
    // The earlier list had 9 at this position. Getting 0 shows that positions past the new count
    // are not read from old data.
    EXPECT_EQ(store.UserGroupAt(2), 0);
    EXPECT_EQ(store.UserGroupAt(-1), 0);
}
