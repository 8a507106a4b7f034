/*
 * Formats event records against a real data store holding a small organisation and compares the
 * finished texts. The fixture builds the tree and indexes it, Record packs a typed record into a
 * logic command, and FormatEventText then asks the context for the names. This covers the look-ups
 * and the formatter together.
 */
#include "client/shell/datastoreeventtext.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/ov_api/ov_string.h"
#include "logic/core/records/alarmrecords.h"
#include "logic/core/records/clientrecords.h"
#include "logic/core/records/devicerecords.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"
#include "model/organization/rudserver.h"

namespace {

// The caller gets a raw pointer and hands it on to the organisation; the tests delete none of
// these nodes.
RUDDevice* NewDevice(const char* id, const char* type, const char* title)
{
    auto* device = new RUDDevice(nullptr);
    device->id.Set(id);
    device->type.Set(type);
    device->title.Set(title);
    device->channel = 4;
    return device;
}

// An organisation with an encoder, an IP camera and a decoder, indexed by a real data store.
class DataStoreEventText : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* org = new RUDOrganization();
        RUDDevice* dvr = NewDevice("D1", "NVS", "Gate DVR");
        auto* channel = new RUDChannel(nullptr);
        channel->number = 2;
        channel->id.Set("D1$2");
        channel->title.Set("Car park");
        ASSERT_EQ(dvr->AddChannel(2, channel), 0);
        // Shares number 2 with the video channel above but has another title, so mixing up the two
        // look-ups would show in the text.
        auto* input = new RUDAlarm(nullptr);
        input->number = 2;
        input->id.Set("D1$a2");
        input->title.Set("Door contact");
        ASSERT_EQ(dvr->AddAlarm(2, input), 0);
        org->AddDevice(dvr->id.c_str(), dvr);
        RUDDevice* ipc = NewDevice("C9", "IPC", "Lobby IPC");
        org->AddDevice(ipc->id.c_str(), ipc);
        auto* decoder = new RUDServer(nullptr);
        decoder->id.Set("X1");
        decoder->title.Set("Wall decoder");
        org->AddDecoder(decoder->id.c_str(), decoder);
        store.SetOrganization(1, org);
        // The index is rebuilt after the whole tree is in place, since the look-ups by id are made
        // against the store.
        ASSERT_EQ(store.RebuildOrganizationIndex(), 0);
    }

    // Starts from a zeroed command, sets the event id and lets the record write its own fields
    // into it.
    static LOGIC_COMMAND Record(int32_t id, const auto& record)
    {
        LOGIC_COMMAND r{};
        r.id = id;
        record.Write(r);
        return r;
    }

    // Declared before the context, which keeps a reference to the store; the null language leaves
    // the texts untranslated.
    CDataCenter store;
    CDataStoreEventTextContext context{store, nullptr};
};

TEST_F(DataStoreEventText, NamesComeFromTheOrganisation)
{
    EXPECT_EQ(FormatEventText(Record(ETI_DeviceStatus, records::DeviceStatus{.status = 1, .deviceId = "D1"}), context),
              "Device[D1][Gate DVR] is online");
    // X1 exists only as a decoder in the tree, so its title shows that the decoder look-up was
    // used.
    EXPECT_EQ(
        FormatEventText(Record(ETI_DeviceStatus, records::DeviceStatus{.status = 2, .fromDevice = 2, .deviceId = "X1"}),
                        context),
        "Decoder [X1][Wall decoder] is offline");
    // The text counts channels from one: channel 2 of the record appears as 3, while the name is
    // looked up with 2.
    EXPECT_EQ(
        FormatEventText(Record(ETI_Alarm, records::AlarmEvent{.channel = 2, .type = 2, .state = 1, .deviceId = "D1"}),
                        context),
        "Device[D1][Gate DVR], alarm channel[3][Door contact], outer alarm occured");
    // The same channel number with type 4 takes the video channel's title instead of the alarm
    // input's.
    EXPECT_EQ(
        FormatEventText(Record(ETI_Alarm, records::AlarmEvent{.channel = 2, .type = 4, .state = 0, .deviceId = "D1"}),
                        context),
        "Device[D1][Gate DVR], video channel[3][Car park], video cover disappeared");
    // For the IP camera the text names the device alone, without a channel part.
    EXPECT_EQ(
        FormatEventText(Record(ETI_Alarm, records::AlarmEvent{.channel = 0, .type = 3, .state = 1, .deviceId = "C9"}),
                        context),
        "IPC[C9][Lobby IPC], motion detect occured");
    EXPECT_EQ(FormatEventText(Record(ETI_GrantResult, records::GrantResult{.result = 0, .deviceId = "nope"}), context),
              "");
}

}  // namespace
