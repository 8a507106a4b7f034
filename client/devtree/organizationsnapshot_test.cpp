// The device tree's copy of the organisation, read through the tree's view: every text, number,
// right and flag of the resident tree's departments, devices, matrices, decoders and their
// children, and a copy that stays as it was when the store's tree is replaced.
#include "client/devtree/organizationsnapshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/datastore/datacenter.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddepartment.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudmatrix.h"
#include "model/organization/rudorganization.h"
#include "model/organization/rudserver.h"

namespace {

using Node = IOrganizationView::Node;

// A device of the type text with channels (number, camera text), one alarm input and one output.
template <class Device>
Device* MakeDevice(const std::string& id, const char* type, const std::vector<std::pair<int, const char*>>& channels)
{
    // The device starts with a null parent, and the raw pointer goes back to MakeOrganization,
    // which hands it to a department or to the root. RUDDevice and RUDMatrix take the same fields,
    // so one template fills both.
    auto* device = new Device(nullptr);
    device->id.Set(id.c_str());
    device->title.Set(("Title " + id).c_str());
    device->type.Set(type);
    device->ip.Set("10.0.0.7");
    device->manufacturer.Set("telvo");
    device->model.Set("NVR-16");
    device->desc.Set("east gate");
    // The recorded counts are lower than the numbers used below: 2 channels although channel 5 may
    // be added, and 1 alarm input although the input is number 3. The counting test depends on
    // that gap.
    device->assiststream = 1;
    device->channel = 2;
    device->alert = 1;
    // Just entry 1 of list9001 is set, so a test can ask for entry 1 and get a yes, and for entry
    // 0 and get a no.
    RUD_RIGHTS* rights = device->rights.Mutable();
    rights->hasRights = 1;
    rights->right9001 = 1;
    rights->list9001[1] = 1;
    // Numbers may leave gaps. The pair {5, "3"} on "nvr-1" becomes channel 5 with the id
    // "nvr-1$5", the title "Camera 5" and the camera text "3".
    for (const auto& [number, camera] : channels) {
        auto* channel = new RUDChannel(device);
        channel->number = number;
        channel->id.Set((id + "$" + std::to_string(number)).c_str());
        channel->title.Set(("Camera " + std::to_string(number)).c_str());
        channel->camera.Set(camera);
        device->AddChannel(number, channel);
    }
    auto* in = new RUDAlarm(device);
    // Input 3 is the device's sole alarm input, so its number differs from its position 0 in the
    // list, and a test can tell the two apart.
    in->number = 3;
    in->id.Set((id + "$in3").c_str());
    in->title.Set("Door contact");
    device->AddAlarm(3, in);
    auto* out = new RUDAlarmout(device);
    out->number = 0;
    out->id.Set((id + "$out0").c_str());
    out->title.Set("Siren");
    device->AddAlarmout(0, out);
    return device;
}

// Root / "Hall" (id 5): the NVR "nvr-1" (channels 0 and 5), the matrix "mx-1" (channel 0) and the
// decoder "nvd-1" (2 outputs); the root itself holds the IPC "ipc-1" (channel 0).
RUDOrganization* MakeOrganization(const char* hallName = "Hall")
{
    // The hall's name is the one thing a caller can vary. A tree built with "Lobby" is otherwise
    // equal to the first, so the name alone shows which tree a copy was read from.
    auto* org = new RUDOrganization();
    auto* hall = new RUDDepartment(org);
    hall->id = 5;
    hall->name.Set(hallName);
    hall->AddDevice("nvr-1", MakeDevice<RUDDevice>("nvr-1", "NVR", {{0, "2"}, {5, "3"}}));
    hall->AddMatrix("mx-1", MakeDevice<RUDMatrix>("mx-1", "MCD", {{0, "1"}}));
    // The decoder is filled by hand and gets no address, manufacturer, model or description, so
    // the tests can check that those texts read as empty.
    auto* decoder = new RUDServer(hall);
    decoder->id.Set("nvd-1");
    decoder->title.Set("Wall decoder");
    decoder->type.Set("NVD");
    decoder->channel = 2;
    // The record has hasRights but not right9001, which separates having rights at all from
    // carrying one particular right.
    decoder->rights.Mutable()->hasRights = 1;
    for (int n = 0; n < 2; ++n) {
        auto* output = new RUDChannel(decoder);
        output->number = n;
        output->id.Set(("nvd-1$" + std::to_string(n)).c_str());
        // Titles count from 1 and numbers from 0: output number 1 is titled "Output 2".
        output->title.Set(("Output " + std::to_string(n + 1)).c_str());
        decoder->AddChannel(n, output);
    }
    hall->AddDecoder("nvd-1", decoder);
    org->AddDepartment(5, hall);
    org->AddDevice("ipc-1", MakeDevice<RUDDevice>("ipc-1", "IPC", {{0, "2"}}));
    return org;
}

// Builds the sample organisation in a store, copies it into a snapshot and looks up the nodes the
// tests share. Those node pointers belong to the copy made in SetUp, so a test that reloads the
// snapshot has to fetch its nodes again from Root().
class OrganizationSnapshotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const int32_t groups[] = {1};
        // The user group and the organisation carry the same number, 1. The tree has to be stored
        // and indexed before Reload, because the snapshot is filled from what the store holds at
        // that moment.
        store_.SetUserGroups(groups, 1);
        store_.SetOrganization(1, MakeOrganization());
        ASSERT_EQ(store_.RebuildOrganizationIndex(), 0);
        snapshot_.Reload();
        root_ = snapshot_.Root();
        ASSERT_NE(root_, nullptr);
        std::string departments;
        // The names are gathered just for the failure message, so a wrong department count shows
        // what was there instead.
        for (Node d : snapshot_.ChildDepartments(root_))
            departments += snapshot_.Title(d) + "/" + snapshot_.Id(d) + " ";
        ASSERT_EQ(snapshot_.ChildDepartments(root_).size(), 1u) << departments;
        hall_ = snapshot_.ChildDepartments(root_)[0];
        // The sizes are asserted before any element is taken: a failed ASSERT leaves SetUp,
        // whereas [0] on an empty vector would be undefined.
        ASSERT_EQ(snapshot_.ChildDevices(hall_).size(), 1u);
        ASSERT_EQ(snapshot_.ChildMatrices(hall_).size(), 1u);
        ASSERT_EQ(snapshot_.ChildDecoders(hall_).size(), 1u);
        ASSERT_EQ(snapshot_.ChildDevices(root_).size(), 1u);
        nvr_ = snapshot_.ChildDevices(hall_)[0];
        matrix_ = snapshot_.ChildMatrices(hall_)[0];
        decoder_ = snapshot_.ChildDecoders(hall_)[0];
        ipc_ = snapshot_.ChildDevices(root_)[0];
    }
    // Title, id, ip, type, manufacturer, model and description of n, "|"-joined.
    std::string Texts(Node n) const
    {
        // A text the node lacks still leaves its place between the bars, so "Hall|5|||||" means a
        // title, an id and five empty fields.
        return snapshot_.Title(n) + "|" + snapshot_.Id(n) + "|" + snapshot_.Ip(n) + "|" + snapshot_.TypeText(n) + "|" +
               snapshot_.Manufacturer(n) + "|" + snapshot_.Model(n) + "|" + snapshot_.Description(n);
    }
    CDataCenter store_;
    // Takes the address of store_, so store_ has to be declared above it: members are built in
    // declaration order and destroyed in reverse.
    COrganizationSnapshot snapshot_{&store_};
    Node root_ = nullptr, hall_ = nullptr, nvr_ = nullptr, matrix_ = nullptr, decoder_ = nullptr, ipc_ = nullptr;
};

TEST_F(OrganizationSnapshotTest, TextsAndRightsReadBackAsTheResidentTreeHoldsThem)
{
    EXPECT_EQ(snapshot_.Type(hall_), IOrganizationView::kDepartment);
    EXPECT_EQ(Texts(hall_), "Hall|5|||||");
    struct Case {
        Node node;
        int type;
        std::string texts;
    };
    const std::vector<Case> devices = {
        {nvr_, IOrganizationView::kDevice, "Title nvr-1|nvr-1|10.0.0.7|NVR|telvo|NVR-16|east gate"},
        {matrix_, IOrganizationView::kMatrix, "Title mx-1|mx-1|10.0.0.7|MCD|telvo|NVR-16|east gate"},
        {ipc_, IOrganizationView::kDevice, "Title ipc-1|ipc-1|10.0.0.7|IPC|telvo|NVR-16|east gate"},
        {decoder_, IOrganizationView::kDecoder, "Wall decoder|nvd-1||NVD|||"},
    };
    for (const Case& c : devices) {
        // Names the device in the failure output, since all four run through the same three
        // checks.
        SCOPED_TRACE(c.texts);
        EXPECT_EQ(snapshot_.Type(c.node), c.type);
        EXPECT_EQ(Texts(c.node), c.texts);
        EXPECT_TRUE(snapshot_.HasRights(c.node));
    }
    // subStream follows assiststream, which MakeDevice sets to 1 and the hand-made decoder leaves
    // alone.
    EXPECT_EQ(COrganizationSnapshot::N(nvr_)->subStream, 1);
    EXPECT_EQ(COrganizationSnapshot::N(decoder_)->subStream, 0);
    // Rights: the device's own record; its children and the department carry none.
    EXPECT_TRUE(snapshot_.CarriesRight(nvr_, RIGHT_LIVE_VIEW));
    // The last argument picks the entry of list9001: entry 1 was set, entry 0 was not.
    EXPECT_TRUE(snapshot_.Grants(nvr_, RIGHT_LIVE_VIEW, 1));
    EXPECT_FALSE(snapshot_.Grants(nvr_, RIGHT_LIVE_VIEW, 0));
    EXPECT_FALSE(snapshot_.CarriesRight(decoder_, RIGHT_LIVE_VIEW));
    EXPECT_FALSE(snapshot_.HasRights(hall_));

    // Channels, alarm inputs and outputs: title, id, number, kind and device; the device's texts
    // stay the device's.
    const std::vector<Node> channels = snapshot_.Channels(nvr_);
    // The list holds the channels that exist, without gaps, so channel 5 is at position 1.
    // Channel(), in contrast, looks up by number and gives null for the missing channel 1.
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(Texts(channels[0]), "Camera 0|nvr-1$0|||||");
    EXPECT_EQ(Texts(channels[1]), "Camera 5|nvr-1$5|||||");
    // The camera text "2" gives kind 1 and "3" gives kind 2.
    EXPECT_EQ(snapshot_.CameraKind(channels[0]), 1);
    EXPECT_EQ(snapshot_.CameraKind(channels[1]), 2);
    EXPECT_EQ(snapshot_.ChannelNumber(channels[1]), 5);
    EXPECT_EQ(snapshot_.Channel(nvr_, 5), channels[1]);
    EXPECT_EQ(snapshot_.Channel(nvr_, 1), nullptr);
    ASSERT_EQ(snapshot_.AlarmInCount(nvr_), 1);
    ASSERT_EQ(snapshot_.AlarmOutCount(nvr_), 1);
    // AlarmIn and AlarmOut take a position, not a number: input 3 is found at position 0, and
    // position 1 is past the end and gives null.
    EXPECT_EQ(Texts(snapshot_.AlarmIn(nvr_, 0)), "Door contact|nvr-1$in3|||||");
    EXPECT_EQ(Texts(snapshot_.AlarmOut(nvr_, 0)), "Siren|nvr-1$out0|||||");
    EXPECT_EQ(snapshot_.AlarmIn(nvr_, 1), nullptr);
    ASSERT_EQ(snapshot_.DecoderChannelCount(decoder_), 2);
    // The tree gave this output the id "nvd-1$1", but the copy keeps no id for a decoder's output.
    // Its title and number are what identify it.
    EXPECT_EQ(Texts(snapshot_.DecoderChannel(decoder_, 1)), "Output 2||||||");
    EXPECT_EQ(snapshot_.ChannelNumber(snapshot_.DecoderChannel(decoder_, 1)), 1);
    // Children lead back to their device but hold no rights, devices or channels of their own.
    // Asking them gives false or an empty list.
    for (Node child : {channels[0], channels[1], snapshot_.AlarmIn(nvr_, 0), snapshot_.AlarmOut(nvr_, 0)}) {
        EXPECT_EQ(snapshot_.DeviceOf(child), nvr_);
        EXPECT_FALSE(snapshot_.HasRights(child));
        EXPECT_TRUE(snapshot_.ChildDevices(child).empty());
        EXPECT_TRUE(snapshot_.Channels(child).empty());
    }
    EXPECT_EQ(snapshot_.DeviceOf(snapshot_.DecoderChannel(decoder_, 0)), decoder_);
}

TEST_F(OrganizationSnapshotTest, DevicesCountTheirHighestChannelAndInputAndFlagThoseThatExist)
{
    const auto* nvr = COrganizationSnapshot::N(nvr_);
    // The count is the larger of the recorded count and the highest number plus one: max(2, 5 + 1)
    // = 6 here, and max(1, 3 + 1) = 4 for the inputs.
    EXPECT_EQ(nvr->channelCount, 6);  // 2 in the record, channel 5 present
    EXPECT_EQ(nvr->alarmInCount, 4);  // 1 in the record, input 3 present
    EXPECT_EQ(nvr->typeCode, 0);
    EXPECT_EQ(COrganizationSnapshot::N(ipc_)->typeCode, 1);
    // Here the record wins: channel 0 alone would give 1, but the record says 2.
    EXPECT_EQ(COrganizationSnapshot::N(ipc_)->channelCount, 2);
    // Walks the whole range rather than the numbers in use, so a stray flag on a number without a
    // channel or input fails too.
    for (int n = 0; n < 256; ++n) {
        EXPECT_EQ(nvr->ChannelFlags().test(static_cast<size_t>(n)), n == 0 || n == 5) << n;
        EXPECT_EQ(nvr->AlarmInFlags().test(static_cast<size_t>(n)), n == 3) << n;
    }
    // A channel, a department and the root have no flags.
    for (Node other : {snapshot_.Channels(nvr_)[0], hall_, root_}) {
        EXPECT_TRUE(COrganizationSnapshot::N(other)->ChannelFlags().none());
        EXPECT_TRUE(COrganizationSnapshot::N(other)->AlarmInFlags().none());
    }
}

TEST_F(OrganizationSnapshotTest, TheCopyStaysUntilReloadedAndReloadOrClearReplacesIt)
{
    // The store's tree replaced: the copy still reads the old one until it is reloaded.
    store_.SetOrganization(1, MakeOrganization("Lobby"));
    ASSERT_EQ(store_.RebuildOrganizationIndex(), 0);
    EXPECT_EQ(snapshot_.Title(hall_), "Hall");
    EXPECT_EQ(Texts(nvr_), "Title nvr-1|nvr-1|10.0.0.7|NVR|telvo|NVR-16|east gate");
    // From here on the nodes found in SetUp belong to the replaced copy, so root and hall are
    // looked up anew.
    snapshot_.Reload();
    Node root = snapshot_.Root();
    ASSERT_EQ(snapshot_.ChildDepartments(root).size(), 1u);
    Node hall = snapshot_.ChildDepartments(root)[0];
    EXPECT_EQ(snapshot_.Title(hall), "Lobby");
    ASSERT_EQ(snapshot_.ChildDevices(hall).size(), 1u);
    EXPECT_EQ(Texts(snapshot_.ChildDevices(hall)[0]), "Title nvr-1|nvr-1|10.0.0.7|NVR|telvo|NVR-16|east gate");
    EXPECT_EQ(snapshot_.Channels(snapshot_.ChildDevices(hall)[0]).size(), 2u);
    EXPECT_EQ(snapshot_.ChildDevices(root).size(), 1u);

    // Clear leaves no root at all, while a Reload without a store, checked below, still makes a
    // root that has no children.
    snapshot_.Clear();
    EXPECT_EQ(snapshot_.Root(), nullptr);
    COrganizationSnapshot storeless;
    storeless.Reload();
    ASSERT_NE(storeless.Root(), nullptr);
    EXPECT_TRUE(storeless.ChildDepartments(storeless.Root()).empty());
    EXPECT_TRUE(storeless.ChildDevices(storeless.Root()).empty());
}

// The copy reads the resident tree's own texts, not copies of them, and they stay readable
// after the store drops its trees (a logout) or replaces them, until the copy is reloaded.
TEST_F(OrganizationSnapshotTest, TextsAreTheResidentTreesOwnAndOutliveItsClearing)
{
    // Taken before the store changes, so both rounds below read the channel through a pointer from
    // the old copy.
    const Node channel = snapshot_.Channels(nvr_)[1];
    store_.WithResidentTree([&](RUDOrganization& tree) {
        RUDDevice* ipc = tree.FindDevice("ipc-1");
        // A failed ASSERT inside the lambda leaves the lambda alone; the test body goes on after
        // it.
        ASSERT_NE(ipc, nullptr);
        // On plain character pointers EXPECT_EQ compares addresses, not letters. Equal addresses
        // prove that the copy and the tree share one text.
        EXPECT_EQ(COrganizationSnapshot::N(ipc_)->title.data(), ipc->title.c_str());
        EXPECT_EQ(COrganizationSnapshot::N(ipc_)->id.data(), ipc->id.c_str());
        EXPECT_EQ(COrganizationSnapshot::N(ipc_)->Model().data(), ipc->model.c_str());
    });
    // Round 0 drops the trees as a logout does, and round 1 puts a new one in their place. The old
    // copy has to read the same after both.
    for (int round = 0; round < 2; ++round) {
        if (round == 0) {
            store_.ClearOrganizationIndex();
            store_.ClearOrganizations();
        } else {
            store_.SetOrganization(1, MakeOrganization("Lobby"));
            ASSERT_EQ(store_.RebuildOrganizationIndex(), 0);
        }
        EXPECT_EQ(Texts(hall_), "Hall|5|||||") << round;
        EXPECT_EQ(Texts(nvr_), "Title nvr-1|nvr-1|10.0.0.7|NVR|telvo|NVR-16|east gate") << round;
        EXPECT_EQ(snapshot_.Title(channel) + "|" + snapshot_.Id(channel), "Camera 5|nvr-1$5") << round;
        EXPECT_EQ(Texts(decoder_), "Wall decoder|nvd-1||NVD|||") << round;
    }
    // Texts a node lacks are empty, never null: callers pass them on as C strings.
    EXPECT_STREQ(COrganizationSnapshot::N(snapshot_.DecoderChannel(decoder_, 0))->id.data(), "");
    EXPECT_STREQ(COrganizationSnapshot::N(root_)->title.data(), "");
    EXPECT_STREQ(COrganizationSnapshot::N(hall_)->Ip().data(), "");
    snapshot_.Reload();
    EXPECT_EQ(snapshot_.Title(snapshot_.ChildDepartments(snapshot_.Root())[0]), "Lobby");
}

}  // namespace
