/*
 * Drives the alarm processor through its public calls and compares the events, TV-wall commands,
 * decoder window uses and kept alarms that come out. Most tests stay on one thread: they edit the
 * documents in force, hand over an alarm or a scheme change, then take the resulting events. One
 * fixture adds a TV-wall mission, and another makes a queue of two and blocks the processor's
 * thread inside an alarm. Where the real thread runs, the pending map is read after the thread has
 * been stopped, because that map belongs to the processor's thread.
 */
#include "client/alarm/alarmprocessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/test/captured_log.h"
#include "client/alarm/alarmharness.h"
#include "logic/core/records/alarmrecords.h"
#include "model/documents/xmlalarmlinktvwallparser.h"

namespace {

using alarmtest::DeviceAlarm;
using alarmtest::Harness;
using alarmtest::SchemeChanged;
using alarmtest::TakenEvent;

// Type numbers as a device alarm carries them. They also index the type enables, select the global
// notice and form the first half of a pending key.
constexpr int32_t kVideoLost = 1;
constexpr int32_t kInput = 2;
constexpr int32_t kMotion = 3;
constexpr int32_t kIvs = 101;

// An NVS "nvr" with channels 0, 1, 2 and 40 and alarm input 3; an IPC "ipc" with channel 0. The
// scheme arms motion on nvr channel 0 and ipc channel 0, input 3, and IVS on nvr channel 1; the
// linkage shows nvr$1 for motion on nvr$0 with its own sound, keeps input 3 out of the
// information window and shows ipc$0 for motion on the IPC; the global notices allow sound and
// view with their own files.
class AlarmProcessorTest : public ::testing::Test {
protected:
    // Builds the organisation first and the three alarm documents after it. The table test calls
    // this again for each of its cases to get back to the same starting state.
    void SetUp() override
    {
        auto* organization = new RUDOrganization();
        RUDDevice* nvr = alarmtest::NewDevice("nvr", "NVS");
        for (int32_t number : {0, 1, 2, 40})
            alarmtest::AddChannel(nvr, number, "nvr$" + std::to_string(number));
        // The organisation knows the input as "nvr$a3", while the linkage further down is found
        // under "nvrA3", so the two names must not be mixed up.
        alarmtest::AddAlarmInput(nvr, 3, "nvr$a3");
        organization->AddDevice("nvr", nvr);
        RUDDevice* ipc = alarmtest::NewDevice("ipc", "IPC");
        alarmtest::AddChannel(ipc, 0, "ipc$0");
        organization->AddDevice("ipc", ipc);
        h.SetOrganization(organization);

        h.WithDocuments([](const CDataCenter::AlarmDocuments& d) {
            for (uint8_t type : {1, 2, 3, 4, 101})
                d.enable.typeEnables[type] = 1;
            AlarmEnableDevice* nvr = d.enable.AddDevice("nvr");
            // The arming flags belong to one channel and one type: channel 0 is armed for motion,
            // channel 1 for IVS and input 3 as an input. Any other pair on the recorder, such as
            // video loss on channel 40, starts unarmed and its alarm is kept.
            nvr->GetChannel(0)->motion = 1;
            nvr->GetChannel(1)->intelalarm = 1;
            nvr->SetOutsideEnable(3, 1);
            d.enable.AddDevice("ipc")->GetChannel(0)->motion = 1;

            // Motion on a recorder channel is linked under the channel's own id. The policy sets
            // just the camera, so its window and stay keep their defaults, which a later test
            // reads back as 0 and 10.
            AlarmLinkTypeEntry* motion = d.link.AddDevice("nvr$0")->AddType(kMotion);
            AlarmLinkPolicy policy;
            std::strcpy(policy.cameraId, "nvr$1");
            motion->AddPolicy(policy);
            motion->SetSoundFile("link.wav");
            // In a linkage entry a view of 1 takes the show flag away, the opposite of the notices
            // below, where 1 allows. Input 3 therefore gives flags 0x10000, a sound without a
            // display, and it still gets a video event although the entry has no policy.
            d.link.AddDevice("nvrA3")->AddType(kInput)->view = 1;
            AlarmLinkPolicy ipcPolicy;
            std::strcpy(ipcPolicy.cameraId, "ipc$0");
            // This entry is keyed by the bare device id, although the camera it shows is "ipc$0".
            // It names no sound file, so an alarm on the IPC falls back to the global one.
            d.link.AddDevice("ipc")->AddType(kMotion)->AddPolicy(ipcPolicy);

            // The file name contains the type, for example "global3.wav" for motion, so an
            // expected sound path tells whether the linkage's or the notice's file was chosen, and
            // for which type.
            for (uint8_t type : {1, 2, 3, 101}) {
                AlarmNoticeEntry* notice = d.global.notices.Find(type);
                notice->sound = 1;
                notice->view = 1;
                notice->SetFile(("global" + std::to_string(type) + ".wav").c_str());
            }
        });
    }

    // The returned entry lies inside the linkage document itself, so changes through it take
    // effect there. It is meant for use within a WithDocuments callback and needs the "nvr$0"
    // entry to be present.
    AlarmLinkTypeEntry* MotionLink(const CDataCenter::AlarmDocuments& d)
    {
        return d.link.FindDevice("nvr$0")->FindType(kMotion);
    }

    // Keeps the order in which the events were taken, because the tests also check that the video
    // event (14) comes before the record event (13).
    std::vector<int32_t> Ids(const std::vector<TakenEvent>& events)
    {
        std::vector<int32_t> ids;
        for (const TakenEvent& event : events)
            ids.push_back(event.record.id);
        return ids;
    }

    Harness h;
};

// A result of 0 with one event shows that these types go round both the switch and the scheme: a
// motion alarm under the same switch gives -2 and is kept. Channel 9 does not exist on "nvr", so
// it is passed on without being looked up.
TEST_F(AlarmProcessorTest, AlwaysShownTypesGiveOneRecordEventWhateverTheSchemeAndTheSwitch)
{
    h.state.globalAlarm.Set(0);
    // Empties the arming document and the linkage, so nothing is left that could arm, show or give
    // a sound to these alarms.
    h.WithDocuments([](const CDataCenter::AlarmDocuments& d) {
        XMLAlarmEnableParser empty;
        d.enable.CopyFrom(&empty);
        d.link.ClearDevices();
    });
    for (int32_t type : {5, 6, 7, 104, 105}) {
        SCOPED_TRACE(type);
        LOGIC_COMMAND record = DeviceAlarm("nvr", type, 9, 1);
        // The alarm read here is a separate value. The number 77 reaches the record through the
        // Write below, and the record event must carry it on.
        records::DeviceAlarm alarm = records::DeviceAlarm::Read(record);
        alarm.alarmNumber = 77;
        alarm.Write(record);
        EXPECT_EQ(h.processor.OnDeviceAlarm(record), 0);
        const std::vector<TakenEvent> events = h.TakeEvents();
        // A fatal check, because the lines below index the first event, which must not happen on
        // an empty list.
        ASSERT_EQ(Ids(events), std::vector<int32_t>{13});
        EXPECT_EQ(events[0].record.kind, LK_NOTIFY);
        const records::AlarmEvent e = records::AlarmEvent::Read(events[0].record);
        EXPECT_EQ(e.channel, 9);
        EXPECT_EQ(e.type, type);
        EXPECT_EQ(e.state, 1);
        EXPECT_EQ(e.flags, 1);
        EXPECT_EQ(e.time, h.clock);
        EXPECT_EQ(e.level, 0);
        EXPECT_EQ(e.deviceId, "nvr");
        EXPECT_EQ(e.soundPath, "");
        EXPECT_EQ(e.alarmNumber, 77);
    }
    EXPECT_TRUE(h.processor.Pending().empty());
}

// What one armed or unarmed alarm gives: the events by id and the record event's flags and sound.
struct AlarmCase {
    const char* name;
    // Applied to the freshly built fixture documents before the alarm is handled.
    std::function<void(const CDataCenter::AlarmDocuments&)> edit;
    // Decides whether a record event with flags 0 is still posted: with an e-map loaded it is,
    // without one it is not.
    bool emapLoaded;
    const char* device;
    int32_t type;
    // For an input alarm this is the number of the input, 3 in the table, and not a camera
    // channel.
    int32_t channel;
    int32_t state;
    // The ids in posting order. An empty list means that nothing may be posted, and the flags and
    // sound below are then not compared.
    std::vector<int32_t> events;
    // A sum of the display flags: 0x10001 is the sound flag 0x10000 plus the show flag 1, while 1
    // means shown but silent.
    int32_t flags;      // of event 13
    const char* sound;  // of event 13
};

// Each row changes one thing against the fixture, so a failing row points at a single rule: the
// state of the alarm, the linkage, the global notice, the e-map or the way the linkage is looked
// up.
TEST_F(AlarmProcessorTest, ArmedAlarmsGiveTheEventsAndFlagsTheLinkageAndNoticesSay)
{
    auto none = [](const CDataCenter::AlarmDocuments&) {};
    const std::vector<AlarmCase> cases = {
        {"beginning motion: video, then the record with the linkage's own sound",
         none,
         false,
         "nvr",
         kMotion,
         0,
         1,
         {14, 13},
         0x10001,
         "link.wav"},
        {"ending motion: no video, no sound", none, false, "nvr", kMotion, 0, 0, {13}, 1, ""},
        {"linkage disables the sound",
         [this](const auto& d) { MotionLink(d)->notice = 1; },
         false,
         "nvr",
         kMotion,
         0,
         1,
         {14, 13},
         1,
         ""},
        {"global notice without sound silences it",
         [](const auto& d) { d.global.notices.Find(kMotion)->sound = 0; },
         false,
         "nvr",
         kMotion,
         0,
         1,
         {14, 13},
         1,
         ""},
        {"without a linkage file the global file plays",
         [this](const auto& d) { MotionLink(d)->SetSoundFile(""); },
         false,
         "nvr",
         kMotion,
         0,
         1,
         {14, 13},
         0x10001,
         "global3.wav"},
        {"no linkage entry: the notice alone decides",
         [](const auto& d) { d.link.DeleteDevice("nvr$0"); },
         false,
         "nvr",
         kMotion,
         0,
         1,
         {13},
         0x10001,
         "global3.wav"},
        {"hidden and silent: nothing at all",
         [this](const auto& d) {
             // With display and sound both taken away the flags come to 0, and without an e-map
             // such an event is not posted. The alarm is an ending one, so no video event comes
             // either.
             MotionLink(d)->view = 1;
             MotionLink(d)->notice = 1;
         },
         false,
         "nvr",
         kMotion,
         0,
         0,
         {},
         0,
         ""},
        {"hidden and silent with an e-map loaded: flags 0",
         [this](const auto& d) {
             // The same settings as in the row before give flags 0 again, but the loaded e-map
             // makes the record event go out all the same.
             MotionLink(d)->view = 1;
             MotionLink(d)->notice = 1;
         },
         true,
         "nvr",
         kMotion,
         0,
         0,
         {13},
         0,
         ""},
        {"alarm input 3: \"%sA%d\" linkage hides it, the global file sounds",
         none,
         false,
         "nvr",
         kInput,
         3,
         1,
         {14, 13},
         0x10000,
         "global2.wav"},
        {"an IPC's channel alarm is linked under the device id",
         none,
         false,
         "ipc",
         kMotion,
         0,
         1,
         {14, 13},
         0x10001,
         "global3.wav"},
    };
    for (const AlarmCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Edits must not leak from row to row. The third row sets the linkage's notice to 1, which
        // silences the sound, and the fifth row expects the sound flag again.
        SetUp();
        h.WithDocuments(c.edit);
        // The e-map is set or freed for each row, because it is not among the things SetUp puts
        // back.
        if (c.emapLoaded)
            h.store.SetEMapXml(6, "<Emap>");
        else
            h.store.FreeEMapXml();
        // Drops whatever is still waiting, so that the list taken after the alarm holds this row's
        // events alone.
        h.TakeEvents();
        EXPECT_EQ(h.processor.OnDeviceAlarm(DeviceAlarm(c.device, c.type, c.channel, c.state)), 0);
        const std::vector<TakenEvent> events = h.TakeEvents();
        // A mismatch ends the whole test here, so the rows after a failing one are not run.
        ASSERT_EQ(Ids(events), c.events);
        for (const TakenEvent& event : events) {
            // A video event brings its data in a separate structure with its own copy of the
            // linkage, so it is checked there and must not be read as a record event.
            if (event.record.id == 14) {
                EXPECT_STREQ(event.video.deviceId, c.device);
                EXPECT_EQ(event.video.channel, c.channel);
                EXPECT_EQ(event.video.alarmType, c.type);
                ASSERT_NE(event.video.link, nullptr);
                EXPECT_FALSE(event.video.link->IsEmpty());
                continue;
            }
            const records::AlarmEvent e = records::AlarmEvent::Read(event.record);
            EXPECT_EQ(e.channel, c.channel);
            EXPECT_EQ(e.type, c.type);
            EXPECT_EQ(e.state, c.state);
            EXPECT_EQ(e.flags, c.flags);
            EXPECT_EQ(e.time, h.clock);
            EXPECT_EQ(e.level, 2);
            EXPECT_EQ(e.deviceId, c.device);
            EXPECT_EQ(e.soundPath, c.sound);
            EXPECT_EQ(e.alarmNumber, 0);
        }
        // An armed alarm is handled at once and leaves nothing behind, even in the row where no
        // event was posted.
        EXPECT_TRUE(h.processor.Pending().empty());
    }
}

// The input is armed in the scheme but missing from the organisation, where "nvr" has input 3
// alone. It passes the arming check, so it is not kept, and then finds no input to report. The
// result is still 0.
TEST_F(AlarmProcessorTest, AnInputTheDeviceLacksPostsNothingAndIsNotKept)
{
    h.WithDocuments([](const auto& d) { d.enable.FindDevice("nvr")->SetOutsideEnable(5, 1); });
    EXPECT_EQ(h.processor.OnDeviceAlarm(DeviceAlarm("nvr", kInput, 5, 1)), 0);
    EXPECT_TRUE(h.TakeEvents().empty());
    EXPECT_TRUE(h.processor.Pending().empty());
}

// Changing the document shows nothing by itself: the kept alarm comes out when the scheme change
// record triggers the re-check. The event must carry the alarm's own time, 1234, and not the time
// of the re-check.
TEST_F(AlarmProcessorTest, AKeptAlarmIsShownWithItsOwnTimeOnceTheSchemeArmsIt)
{
    h.WithDocuments([](const auto& d) { d.enable.FindDevice("nvr")->GetChannel(0)->motion = 0; });
    h.Push(DeviceAlarm("nvr", kMotion, 0, 1, 1234));
    EXPECT_TRUE(h.TakeEvents().empty());
    ASSERT_EQ(h.processor.Pending().count("nvr"), 1u);

    h.WithDocuments([](const auto& d) { d.enable.FindDevice("nvr")->GetChannel(0)->motion = 1; });
    h.Push(SchemeChanged());
    const std::vector<TakenEvent> events = h.TakeEvents();
    // A kept alarm that gets armed gives the same two events in the same order as one that was
    // armed on arrival.
    ASSERT_EQ(Ids(events), (std::vector<int32_t>{14, 13}));
    const records::AlarmEvent shown = records::AlarmEvent::Read(events[1].record);
    EXPECT_EQ(shown.time, 1234);
    EXPECT_EQ(shown.flags, 0x10001);
    EXPECT_TRUE(h.processor.Pending().empty());
}

// Both alarms have the key (3, 0), so the second replaces the first: state 1 at time 100 becomes
// state 0 at time 200. The re-check then sees an ended alarm and gives flags 1, without sound or
// video.
TEST_F(AlarmProcessorTest, OnlyTheNewestStateIsKeptSoAnEndedAlarmNeitherSoundsNorShowsVideo)
{
    h.WithDocuments([](const auto& d) { d.enable.FindDevice("nvr")->GetChannel(0)->motion = 0; });
    h.Push(DeviceAlarm("nvr", kMotion, 0, 1, 100));
    h.Push(DeviceAlarm("nvr", kMotion, 0, 0, 200));
    h.WithDocuments([](const auto& d) { d.enable.FindDevice("nvr")->GetChannel(0)->motion = 1; });
    h.Push(SchemeChanged());
    const std::vector<TakenEvent> events = h.TakeEvents();
    ASSERT_EQ(Ids(events), std::vector<int32_t>{13});
    const records::AlarmEvent shown = records::AlarmEvent::Read(events[0].record);
    EXPECT_EQ(shown.state, 0);
    EXPECT_EQ(shown.flags, 1);
    EXPECT_EQ(shown.time, 200);
}

// Motion on channel 0 is armed here, so -2 comes from the switch alone. The re-check asks the
// arming document and not the switch, which is why the alarm appears although the switch is still
// off.
TEST_F(AlarmProcessorTest, WithTheSwitchOffAlarmsAreKeptAndTheRecheckShowsThemAnyway)
{
    h.state.globalAlarm.Set(0);
    EXPECT_EQ(h.processor.OnDeviceAlarm(DeviceAlarm("nvr", kMotion, 0, 0, 300)), -2);
    EXPECT_TRUE(h.TakeEvents().empty());
    h.Push(SchemeChanged());
    EXPECT_EQ(Ids(h.TakeEvents()), std::vector<int32_t>{13});
}

TEST_F(AlarmProcessorTest, ChannelFortyIsKeptUnderItsOwnKeyBesideTypeTwoChannelEight)
{
    // Both unarmed: kept apart, although type x 32 + channel would give both 72.
    h.Push(DeviceAlarm("nvr", kVideoLost, 40, 1, 400));
    h.Push(DeviceAlarm("nvr", kInput, 8, 0, 500));
    // A reference into the processor's own map. After the re-check below the device is looked up
    // again, since an entry that had been removed would leave this reference dangling.
    const auto& kept = h.processor.Pending().at("nvr");
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept.at({kVideoLost, 40}).alarmTime, 400);
    EXPECT_EQ(kept.at({kInput, 8}).state, 0);

    // Arms video loss on channel 40 and nothing else, so the re-check takes out one alarm and
    // leaves the input alarm of number 8. No linkage exists for "nvr$40", hence no video event.
    h.WithDocuments([](const auto& d) { d.enable.FindDevice("nvr")->GetChannel(40)->lost = 1; });
    h.Push(SchemeChanged());
    const std::vector<TakenEvent> events = h.TakeEvents();
    ASSERT_EQ(Ids(events), std::vector<int32_t>{13});
    const records::AlarmEvent shown = records::AlarmEvent::Read(events[0].record);
    EXPECT_EQ(shown.channel, 40);
    EXPECT_EQ(shown.type, kVideoLost);
    EXPECT_EQ(h.processor.Pending().at("nvr").size(), 1u);
}

// Video loss on the IPC is not armed, so the re-check cannot remove this alarm by showing it. It
// goes because the new organisation holds "nvr" alone, and it goes without an event.
TEST_F(AlarmProcessorTest, KeptAlarmsOfADeviceLeavingTheOrganisationGoAtTheNextRecheck)
{
    h.Push(DeviceAlarm("ipc", kVideoLost, 0, 1));
    ASSERT_EQ(h.processor.Pending().count("ipc"), 1u);
    auto* organization = new RUDOrganization();
    organization->AddDevice("nvr", alarmtest::NewDevice("nvr", "NVS"));
    h.SetOrganization(organization);
    h.Push(SchemeChanged());
    EXPECT_TRUE(h.processor.Pending().empty());
    EXPECT_TRUE(h.TakeEvents().empty());
}

TEST_F(AlarmProcessorTest, IvsAlarmsEndingAreDroppedUnarmedLoseTheirPicturesArmedCarryTheirText)
{
    // Channel 1 is armed for IVS, so it is the ending state and not the arming that drops this
    // alarm.
    h.Push(DeviceAlarm("nvr", kIvs, 1, 0));
    EXPECT_TRUE(h.TakeEvents().empty());

    // Enters picture files under number 55, the number the alarm then carries. Channel 2 is not
    // armed for IVS, so the alarm is dropped instead of kept and the entry for 55 goes with it,
    // which the result -1 of the later lookup shows.
    IVS_PICTURE_FILES files{};
    std::strcpy(files.picturePath, "/nonexistent/qel-alarm-test.jpg");
    h.store.AddIvsPictureFiles(&files, 55);
    LOGIC_COMMAND unarmed = DeviceAlarm("nvr", kIvs, 2, 1);
    records::DeviceAlarm unarmedAlarm = records::DeviceAlarm::Read(unarmed);
    unarmedAlarm.alarmNumber = 55;
    unarmedAlarm.Write(unarmed);
    h.Push(unarmed);
    EXPECT_TRUE(h.TakeEvents().empty());
    EXPECT_EQ(h.store.GetIvsPictureFiles(55, &files), -1);
    EXPECT_TRUE(h.processor.Pending().empty());

    // A text area without any NUL after the device id: the event keeps the text bounded and its
    // sound path intact.
    LOGIC_COMMAND armed = DeviceAlarm("nvr", kIvs, 1, 1);
    records::DeviceAlarm armedAlarm = records::DeviceAlarm::Read(armed);
    armedAlarm.alarmNumber = 56;
    armedAlarm.Write(armed);
    records::AlarmRuleText::Fill(armed, 'I');
    records::Text2::Fill(armed, 'S');
    h.Push(armed);
    const std::vector<TakenEvent> events = h.TakeEvents();
    ASSERT_EQ(Ids(events), std::vector<int32_t>{13});
    const records::AlarmEvent e = records::AlarmEvent::Read(events[0].record);
    EXPECT_EQ(e.deviceId, "nvr");
    // The text stops after its 128 characters, with none of the S characters filled in beside it,
    // and the sound path after it is still the global file of type 101.
    EXPECT_EQ(e.ruleName, std::string(128, 'I'));
    EXPECT_EQ(e.soundPath, "global101.wav");
    EXPECT_EQ(e.alarmNumber, 56);
}

// Covers an empty device id, texts without a terminating NUL, numbers outside the usual ranges and
// an unknown record id. An empty device id is the one case here that returns -1; the odd numbers
// are kept like other unarmed alarms.
TEST_F(AlarmProcessorTest, BadRecordsAreRefusedOrKeptWithoutOverrun)
{
    EXPECT_EQ(h.processor.OnDeviceAlarm(DeviceAlarm("", kMotion, 0, 1)), -1);

    LOGIC_COMMAND noNul = DeviceAlarm("", kMotion, 0, 1);
    // Without a NUL the device id ends with its field, so the alarm is kept under exactly 64 x
    // characters and none of the y characters follow. That no such device exists does not stop it
    // from being kept.
    records::Text1::Fill(noNul, 'x');
    records::Text2::Fill(noNul, 'y');
    EXPECT_EQ(h.processor.OnDeviceAlarm(noNul), 0);
    EXPECT_EQ(h.processor.Pending().count(std::string(64, 'x')), 1u);

    // The values lie at and beyond the edges of a byte. Cut to one byte, type 259 would become 3
    // and channel 256 would become 0, which is the armed motion of channel 0, so the full numbers
    // must be compared.
    for (int32_t type : {-5, 0, 259, 1000, 0x7FFFFFFF}) {
        for (int32_t channel : {-1, 256, 300, 0x7FFFFFFF}) {
            SCOPED_TRACE(std::to_string(type) + "/" + std::to_string(channel));
            EXPECT_EQ(h.processor.OnDeviceAlarm(DeviceAlarm("nvr", type, channel, 1)), 0);
        }
    }
    EXPECT_TRUE(h.TakeEvents().empty());
    // Type 259 reads as motion in a byte; it must not arm through motion's flag of channel 0.
    EXPECT_EQ(h.processor.Pending().at("nvr").count({259, 256}), 1u);

    // Apart from its id this is the alarm that gives the events 14 and 13 elsewhere, so the empty
    // result shows that the id alone makes the queue's reader drop it.
    LOGIC_COMMAND other = DeviceAlarm("nvr", kMotion, 0, 1);
    other.id = 2004;
    h.Push(other);
    EXPECT_TRUE(h.TakeEvents().empty());
}

// The values go past what small fields could hold: window 200 and the largest 16-bit stay, 65535,
// next to a stay of 0. They must arrive unchanged and in the order in which the policies were
// added.
TEST_F(AlarmProcessorTest, ALinkageOfOddPoliciesTravelsWhole)
{
    h.WithDocuments([this](const auto& d) {
        AlarmLinkPolicy wide;
        std::strcpy(wide.cameraId, "nvr$2");
        wide.window = 200;
        wide.stay = 65535;
        MotionLink(d)->AddPolicy(wide);
        AlarmLinkPolicy four;
        std::strcpy(four.cameraId, "nvr$40");
        four.window = 4;
        four.stay = 0;
        MotionLink(d)->AddPolicy(four);
    });
    h.Push(DeviceAlarm("nvr", kMotion, 0, 1));
    std::vector<TakenEvent> events = h.TakeEvents();
    ASSERT_EQ(Ids(events), (std::vector<int32_t>{14, 13}));
    AlarmLinkTypeEntry& link = *events[0].video.link;
    std::vector<std::pair<int, int>> policies;
    AlarmLinkPolicy policy;
    // The linkage keeps its own position while it is walked: the first call starts at the front,
    // and a result other than 0 ends the loop.
    for (int rc = link.GetFirstPolicy(&policy); rc == 0; rc = link.GetNextPolicy(&policy))
        policies.emplace_back(policy.window, policy.stay);
    EXPECT_EQ(policies, (std::vector<std::pair<int, int>>{{0, 10}, {200, 65535}, {4, 0}}));
    // The copy is the window's: the scheme's entry is untouched by it.
    link.DeletePolicy("nvr$1");
    h.WithDocuments([this](const auto& d) { EXPECT_TRUE(MotionLink(d)->HasPolicy("nvr$1")); });
}

// ---- The TV-wall alarm link ----

class TvWallLinkTest : public AlarmProcessorTest {
protected:
    // Puts mission 7 on top of the base documents: motion on "nvr$0" shows camera "nvr$1" at
    // preset 5 in window 1, sub-TV 2, for 30 seconds. Window 1 is output 3 of decoder "dec-1",
    // split into 4.
    void SetUp() override
    {
        AlarmProcessorTest::SetUp();
        XMLAlarmLinkTvWallParser& links = h.state.tvWalls.GetTvWallAlarmLinks();
        links.ClearCfgs();
        AlarmLinkCfg* mission = links.AddCfg(7);
        AlarmLinkSource source;
        std::strcpy(source.deviceId, "nvr$0");
        std::strcpy(source.cameraId, "nvr$1");
        source.type = kMotion;
        mission->AddPolicy(source, 5);
        mission->AddWindowLink(source, 1, 2, 1, 30);
        mission->AddWindowExtern(1)->Set("dec-1", 3, 4, 0);
        // The processor parses the mission again when a new one is published, so edits to the
        // links count from the next publish on.
        h.state.tvWalls.PublishTvWallMission(7);
    }

    // Links the same alarm and camera to one more window of mission 7, on output 9 of "dec-2", and
    // publishes again so that the next alarm sees it.
    void AddWindow(int32_t window, int32_t subTv, int32_t stay, int32_t split)
    {
        AlarmLinkCfg* mission = h.state.tvWalls.GetTvWallAlarmLinks().FindCfg(7);
        AlarmLinkSource source;
        std::strcpy(source.deviceId, "nvr$0");
        std::strcpy(source.cameraId, "nvr$1");
        source.type = kMotion;
        mission->AddWindowLink(source, window, subTv, 1, stay);
        mission->AddWindowExtern(window)->Set("dec-2", 9, split, 0);
        h.state.tvWalls.PublishTvWallMission(7);
    }
};

TEST_F(TvWallLinkTest, ABeginningAlarmSplitsPutsTheCameraOnTheWindowAndPostsThePresetMove)
{
    h.Push(DeviceAlarm("nvr", kMotion, 0, 1));
    // One linked window gives two commands: first the split of output 3 into 4, then the task for
    // window 1, sub-TV 2. The split comes first, so the sub-TV exists when the task arrives.
    ASSERT_EQ(h.matrix.size(), 2u);
    EXPECT_EQ(h.matrix[0].id, "dec-1");
    EXPECT_EQ(h.matrix[0].operation, 3);
    EXPECT_EQ(h.matrix[0].body, "");
    EXPECT_EQ(h.matrix[0].first, 3);
    EXPECT_EQ(h.matrix[0].second, 4);
    EXPECT_EQ(h.matrix[1].id, "dec-1");
    EXPECT_EQ(h.matrix[1].operation, 1);
    EXPECT_EQ(h.matrix[1].first, 1);
    EXPECT_EQ(h.matrix[1].second, 2);

    // The command's text is parsed back with the scheme parser, so the check covers what a
    // receiver would read and not the exact spelling of the XML.
    XMLTVWallSchemeParser sent;
    ASSERT_EQ(sent.ParseString(h.matrix[1].body.c_str()), 0);
    TVWallTask* task = sent.FindTask("Temp");
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->windowCount, 4);
    TVWallWindow* window = task->GetWindow(1);
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(window->decoderId, "dec-1");
    EXPECT_EQ(window->tvIdx, 3);  // the decoder output, not the window number
    EXPECT_EQ(window->splitNum, 4);
    TVWallSubTv* subTv = window->GetSubTv(2);
    ASSERT_NE(subTv, nullptr);
    TVWallTaskItem* item = subTv->GetFirstItem();
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->channelId, "nvr$1");
    EXPECT_STREQ(item->deviceId, "nvr");
    EXPECT_EQ(item->number, 1);
    EXPECT_EQ(item->stayTime, 30);
    EXPECT_EQ(item->preset, 5);

    // A use is recorded under decoder, output and sub-TV joined by "&". The middle number is
    // output 3 and not window 1, because the window has to be given back on the decoder.
    auto uses = h.state.tvWalls.DecoderWindowUses().All();
    ASSERT_EQ(uses.count("dec-1&3&2"), 1u);
    EXPECT_EQ(uses["dec-1&3&2"].start, h.clock);
    EXPECT_EQ(uses["dec-1&3&2"].stay, 30);

    // The preset move waits for the UI thread.
    EXPECT_TRUE(h.presets.empty());
    h.RunUiWork();
    ASSERT_EQ(h.presets.size(), 1u);
    EXPECT_EQ(h.presets[0].camera, "nvr$1");
    EXPECT_FALSE(h.presets[0].isDevice);
    EXPECT_EQ(h.presets[0].preset, 5);
}

// The second alarm comes 20 seconds after the first and moves the start of the same entry. The
// stay of 30 then runs out 50 seconds after the first alarm instead of 30.
TEST_F(TvWallLinkTest, ASecondAlarmRefreshesTheWindowsEntryInsteadOfAddingOne)
{
    h.Push(DeviceAlarm("nvr", kMotion, 0, 1));
    h.clock += 20;
    h.Push(DeviceAlarm("nvr", kMotion, 0, 1));
    auto uses = h.state.tvWalls.DecoderWindowUses().All();
    ASSERT_EQ(uses.size(), 1u);
    EXPECT_EQ(uses.begin()->second.start, h.clock);
    // Given back once, after the second stay.
    EXPECT_TRUE(h.state.tvWalls.DecoderWindowUses().TakeExpired(h.clock + 29).empty());
    // The end of the stay is inclusive: at 29 seconds nothing has expired, at 30 the window has.
    // Taking it removes it, so a later call finds nothing.
    EXPECT_EQ(h.state.tvWalls.DecoderWindowUses().TakeExpired(h.clock + 30).size(), 1u);
    EXPECT_TRUE(h.state.tvWalls.DecoderWindowUses().TakeExpired(h.clock + 100).empty());
}

TEST_F(TvWallLinkTest, EndingAlarmsOtherMissionsAndWindowsOutsideTheTaskSendNothing)
{
    h.Push(DeviceAlarm("nvr", kMotion, 0, 0));
    EXPECT_TRUE(h.matrix.empty());

    AddWindow(4, 0, 10, 4);    // no window 4 in a task of four
    AddWindow(200, 0, 10, 4);  // nor 200
    AddWindow(2, 4, 10, 4);    // sub-TV 4 of a window split in four
    // Takes out the one valid window, so that just the three impossible ones are left when the
    // alarm comes. A task of four has windows 0 to 3, and a window split in four has sub-TVs 0 to
    // 3.
    h.state.tvWalls.GetTvWallAlarmLinks().FindCfg(7)->RemoveWindowLinksOfWindow(1);
    h.state.tvWalls.PublishTvWallMission(7);
    h.Push(DeviceAlarm("nvr", kMotion, 0, 1));
    EXPECT_TRUE(h.matrix.empty());
    EXPECT_TRUE(h.state.tvWalls.DecoderWindowUses().All().empty());

    // Publishing 0 leaves no mission in force. The queued UI work is never run in this test, so
    // the last check also proves that none of the three alarms asked for a preset move.
    h.state.tvWalls.PublishTvWallMission(0);
    h.Push(DeviceAlarm("nvr", kMotion, 0, 1));
    EXPECT_TRUE(h.matrix.empty());
    EXPECT_TRUE(h.uiWork.empty());
}

TEST_F(TvWallLinkTest, StaysOfZeroAndTheLargestAreEnteredAsGivenAndNoPresetMeansNoMove)
{
    AlarmLinkCfg* mission = h.state.tvWalls.GetTvWallAlarmLinks().FindCfg(7);
    AlarmLinkSource source;
    std::strcpy(source.deviceId, "nvr$0");
    std::strcpy(source.cameraId, "nvr$1");
    source.type = kMotion;
    // A preset of 255 stands for no preset, so the commands go out but no camera move is posted.
    mission->AddPolicy(source, 255);
    mission->RemoveWindowLinksOfWindow(1);
    mission->AddWindowLink(source, 0, 0, 1, 0);
    mission->AddWindowLink(source, 3, 1, 1, 65535);
    mission->AddWindowExtern(0)->Set("dec-0", 1, 1, 1);
    mission->AddWindowExtern(3)->Set("dec-3", 2, 2, 0);
    h.state.tvWalls.PublishTvWallMission(7);
    h.Push(DeviceAlarm("nvr", kMotion, 0, 1));
    // Two windows with a split and a task each. Window 0 has a split of 1 and still gets its split
    // command.
    EXPECT_EQ(h.matrix.size(), 4u);
    EXPECT_TRUE(h.uiWork.empty());
    auto uses = h.state.tvWalls.DecoderWindowUses().All();
    EXPECT_EQ(uses["dec-0&1&0"].stay, 0);
    EXPECT_EQ(uses["dec-3&2&1"].stay, 65535);
    // Visitor mode: the decoder gets the camera's login.
    ASSERT_GE(h.matrix.size(), 2u);
    EXPECT_NE(h.matrix[1].body.find("secret"), std::string::npos);
    // A stay of 0 has expired at the very second it began, so "dec-0" comes back at once, while
    // "dec-3" keeps its 65535 seconds.
    const auto expired = h.state.tvWalls.DecoderWindowUses().TakeExpired(h.clock);
    ASSERT_EQ(expired.size(), 1u);
    EXPECT_EQ(expired[0].decoderId, "dec-0");
}

// ---- Threads ----

TEST_F(AlarmProcessorTest, DocumentsReplacedWhileThousandsOfAlarmsRunOnTheThread)
{
    // The same mission as in the TV-wall fixture, so the alarms on the thread also go through the
    // decoder window uses and the task commands.
    XMLAlarmLinkTvWallParser& links = h.state.tvWalls.GetTvWallAlarmLinks();
    AlarmLinkCfg* mission = links.AddCfg(7);
    AlarmLinkSource source;
    std::strcpy(source.deviceId, "nvr$0");
    std::strcpy(source.cameraId, "nvr$1");
    source.type = kMotion;
    mission->AddPolicy(source, 5);
    mission->AddWindowLink(source, 1, 2, 1, 30);
    mission->AddWindowExtern(1)->Set("dec-1", 3, 4, 0);
    h.state.tvWalls.PublishTvWallMission(7);

    // Private copies of the documents in force, taken before the thread starts. The replacing
    // thread needs them to put the full scheme back after a round with the empty one.
    XMLAlarmEnableParser enable;
    XMLAlarmLinkParser link;
    XMLAlarmGlobalParser global;
    h.WithDocuments([&](const CDataCenter::AlarmDocuments& d) {
        enable.CopyFrom(&d.enable);
        link.CopyFrom(&d.link);
        global.CopyFrom(&d.global);
    });
    ASSERT_TRUE(h.processor.start());
    std::atomic<bool> done{false};
    // As the scheme selection does: the documents lock, and no store lock inside it.
    std::thread replacer([&] {
        XMLAlarmEnableParser empty;
        for (int i = 0; !done.load(); ++i) {
            h.WithDocuments([&](const CDataCenter::AlarmDocuments& d) {
                // Even rounds arm the scheme and odd rounds empty it, so alarms are processed in
                // one moment and kept in the next.
                d.enable.CopyFrom(i % 2 == 0 ? &enable : &empty);
                d.link.CopyFrom(&link);
                d.global.CopyFrom(&global);
            });
            // Every sixteenth round changes the mission: round 0 publishes 7, round 16 publishes
            // 0, round 32 publishes 7 again. The thread thus meets a new mission version in the
            // middle of its work.
            if (i % 16 == 0)
                h.state.tvWalls.PublishTvWallMission(i % 32 == 0 ? 7 : 0);
        }
    });
    // As the main window does: events and decoder windows taken while the processor stores them.
    std::thread taker([&] {
        while (!done.load()) {
            h.TakeEvents();
            h.state.tvWalls.DecoderWindowUses().TakeExpired(h.clock + 1000);
            std::this_thread::yield();
        }
    });
    constexpr int kAlarms = 3000;
    for (int i = 0; i < kAlarms; ++i) {
        // Every third alarm goes to the IPC, and the states alternate between ending and
        // beginning. The six scheme changes in between make the kept alarms come out while
        // documents are being replaced. How many events result depends on timing, so no number is
        // expected.
        h.processor.PushMessage(DeviceAlarm(i % 3 == 0 ? "ipc" : "nvr", kMotion, 0, i % 2));
        if (i % 500 == 0)
            h.processor.PushMessage(SchemeChanged());
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (h.processor.QueueLength() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(h.processor.QueueLength(), 0u);
    // An empty queue means that the last record was taken, not that it is finished. The processor
    // is stopped while the two helpers still run, and they are told to end afterwards, before the
    // joins that would otherwise never return.
    EXPECT_TRUE(h.processor.stop());
    done = true;
    replacer.join();
    taker.join();
    EXPECT_GE(h.processor.QueuePeak(), 1u);
}

// An idle pass waits on the queue's event rather than polling it: an alarm pushed while it waits
// (the idle wait far longer than the test) is taken by that same pass.
TEST_F(AlarmProcessorTest, AnAlarmPushedWhileIdleIsTakenByTheWaitingPass)
{
    h.processor.SetIdleWaitMs(3600 * 1000);
    std::atomic<bool> returned{false};
    std::thread pass([&] {
        h.processor.run();
        returned = true;
    });
    // One deadline of 60 seconds covers both waiting loops, far below the idle wait of an hour, so
    // a pass that sleeps through the push shows up as a failure and not as a slow success.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!h.processor.Waiting() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Not a fatal check: leaving the function here would destroy a thread that has not been
    // joined, which ends the program.
    EXPECT_TRUE(h.processor.Waiting());
    EXPECT_FALSE(returned.load());
    h.processor.PushMessage(DeviceAlarm("nvr", 5, 9, 1));  // a type that is always shown
    while (!returned.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Remembered before the extra push below, because that push also lets the pass return and
    // would hide that the alarm had not woken it.
    const bool taken = returned.load();
    if (!taken)
        h.processor.PushMessage(SchemeChanged());  // ends the wait all the same
    pass.join();
    EXPECT_TRUE(taken);
    EXPECT_EQ(h.processor.QueueLength(), 0u);
    EXPECT_EQ(Ids(h.TakeEvents()), std::vector<int32_t>{13});
}

// A stop ends an idle wait at once.
TEST_F(AlarmProcessorTest, AStopEndsTheIdleWait)
{
    h.processor.SetIdleWaitMs(3600 * 1000);
    ASSERT_TRUE(h.processor.start());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!h.processor.Waiting() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(h.processor.Waiting());
    // The stop must wake the idle event itself, since nothing is pushed and the wait would
    // otherwise go on for an hour.
    EXPECT_TRUE(h.processor.stop());
}

// The bounded queue (two device alarms here). The processor's thread is held inside the processing
// of an alarm when a test needs the queue to stay full.
class AlarmQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Known devices: a scheme change keeps their alarms (nothing arms them).
        auto* organization = new RUDOrganization();
        for (const char* id : {"d0", "d1", "d2", "d3"})
            organization->AddDevice(id, alarmtest::NewDevice(id, "NVS"));
        h.SetOrganization(organization);
        h.state.globalAlarm.Set(1);
        // Called on the processor's thread with the documents lock held, so while the gate is shut
        // nobody else can take that lock. A test must not touch the documents between Hold and
        // Release, or it would wait for itself.
        h.lockWatch = [this](bool taken) {
            if (!taken)
                return;
            std::unique_lock<std::mutex> guard(gateLock_);
            // Counted and announced before the wait, so a test can tell that the thread has
            // arrived here. The wait gives up the gate's mutex, which lets Release get in.
            ++held_;
            gate_.notify_all();
            gate_.wait(guard, [this] { return !hold_; });
        };
    }
    void TearDown() override
    {
        // The gate opens before the stop, because a thread blocked in it could not end. This also
        // covers a test that returned early on a failed check.
        Release();
        h.processor.stop();
    }

    // The thread stops inside the next alarm it processes until Release.
    void Hold()
    {
        std::lock_guard<std::mutex> guard(gateLock_);
        hold_ = true;
    }
    // The gate stays open afterwards: later alarms pass through it until Hold is called again.
    void Release()
    {
        std::lock_guard<std::mutex> guard(gateLock_);
        hold_ = false;
        gate_.notify_all();
    }
    // Starts the thread, lets it take a first alarm and hold there, and fills the queue behind it.
    void StartHeldWithAFullQueue()
    {
        // The gate is shut before the thread starts, otherwise the first alarm could run through
        // before anyone holds it.
        Hold();
        ASSERT_TRUE(h.processor.start());
        ASSERT_EQ(h.processor.PushMessage(DeviceAlarm("d0", kMotion, 0, 1)), 0);
        std::unique_lock<std::mutex> guard(gateLock_);
        // Waits until the first alarm has left the queue and is being processed. Just then are
        // both places free for "d1" and "d2"; a push made earlier could still find "d0" in the
        // queue.
        ASSERT_TRUE(gate_.wait_for(guard, std::chrono::seconds(60), [this] { return held_ == 1; }));
        guard.unlock();
        ASSERT_EQ(h.processor.PushMessage(DeviceAlarm("d1", kMotion, 0, 1)), 0);
        ASSERT_EQ(h.processor.PushMessage(DeviceAlarm("d2", kMotion, 0, 1)), 0);
        ASSERT_EQ(h.processor.QueueLength(), 2u);
    }
    static bool WaitFor(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Asks once more after the loop, so a condition that became true right at the deadline
        // still counts.
        return done();
    }
    // The devices of the alarms the processor kept (none of them is armed).
    std::vector<std::string> Kept()
    {
        // The pending map is ordered by device id, so the list comes out sorted whatever the order
        // of arrival. Call this once the thread has stopped or when it was never started.
        std::vector<std::string> ids;
        for (const auto& [id, alarms] : h.processor.Pending())
            ids.push_back(id);
        return ids;
    }

    Harness h{2};
    std::mutex gateLock_;
    std::condition_variable gate_;
    // Both this flag and the counter below are guarded by gateLock_.
    bool hold_ = false;
    int held_ = 0;
};

// Without the thread nobody would make room: the alarm is refused at once, logged and counted;
// scheme changes need no room and one at the back stands for the next.
TEST_F(AlarmQueueTest, AFullQueueRefusesAnAlarmAtOnceWhileNoThreadTakesRecords)
{
    CapturedLog log;
    EXPECT_EQ(h.processor.PushMessage(DeviceAlarm("d0", kMotion, 0, 1)), 0);
    EXPECT_EQ(h.processor.PushMessage(DeviceAlarm("d1", kMotion, 0, 1)), 0);
    // Channel 4 differs from the type 3 and the state 1, so the expected log line also shows that
    // the numbers are not swapped.
    EXPECT_EQ(h.processor.PushMessage(DeviceAlarm("d2", kMotion, 4, 1)), -1);
    EXPECT_EQ(h.processor.Refused(), 1u);
    const std::string lines = log.take();
    EXPECT_NE(lines.find("alarm queue full (2 alarms): record 2002 of device \"d2\" (type 3, channel 4, state 1) "
                         "refused, 1 refused so far"),
              std::string::npos)
        << lines;
    // The first scheme change goes in although both alarm places are taken. The second finds one
    // at the back and is merged into it, which gives a length of 3 and not 4.
    EXPECT_EQ(h.processor.PushMessage(SchemeChanged()), 0);
    EXPECT_EQ(h.processor.PushMessage(SchemeChanged()), 0);
    EXPECT_EQ(h.processor.QueueLength(), 3u);
    EXPECT_EQ(h.processor.Drain(), 3);
    EXPECT_EQ(Kept(), (std::vector<std::string>{"d0", "d1"}));
    // Draining has made room again, so the refusal was no lasting state.
    EXPECT_EQ(h.processor.PushMessage(DeviceAlarm("d3", kMotion, 0, 1)), 0);
}

// The logic thread waits while the processor works through the queue: nothing is lost.
TEST_F(AlarmQueueTest, APushIntoAFullQueueWaitsUntilTheThreadTakesARecord)
{
    StartHeldWithAFullQueue();
    // With a wait of an hour the push can end in time only because a record is taken.
    h.processor.SetFullWaitMs(3600 * 1000);
    // The value 1 is neither of the two results of a push, so it shows below that the call has not
    // returned yet.
    std::atomic<int> result{1};
    std::thread logic([&] { result = h.processor.PushMessage(DeviceAlarm("d3", kMotion, 0, 1)); });
    EXPECT_TRUE(WaitFor([&] { return h.processor.WaitingForRoom() == 1; }));
    EXPECT_EQ(result.load(), 1);
    // A scheme change from the UI thread does not wait behind it.
    EXPECT_EQ(h.processor.PushMessage(SchemeChanged()), 0);
    Release();
    logic.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_TRUE(WaitFor([&] { return h.processor.QueueLength() == 0; }));
    // Stopped before the kept alarms are read: the queue can be empty while the thread still works
    // on the last record.
    EXPECT_TRUE(h.processor.stop());
    EXPECT_EQ(h.processor.Refused(), 0u);
    EXPECT_EQ(Kept(), (std::vector<std::string>{"d0", "d1", "d2", "d3"}));
}

// A processor that takes nothing for a whole full wait costs one alarm, logged and counted, and
// the logic thread goes on.
TEST_F(AlarmQueueTest, AnAlarmThatFindsNoRoomForAWholeWaitIsRefused)
{
    StartHeldWithAFullQueue();
    // The held thread takes nothing, so the wait is never renewed and ends after these 20
    // milliseconds.
    h.processor.SetFullWaitMs(20);
    CapturedLog log;
    EXPECT_EQ(h.processor.PushMessage(DeviceAlarm("d3", kMotion, 0, 1)), -1);
    EXPECT_EQ(h.processor.Refused(), 1u);
    EXPECT_NE(log.take().find("device \"d3\" (type 3, channel 0, state 1) refused, 1 refused so far"),
              std::string::npos);
    Release();
    EXPECT_TRUE(WaitFor([&] { return h.processor.QueueLength() == 0; }));
    EXPECT_TRUE(h.processor.stop());
    EXPECT_EQ(Kept(), (std::vector<std::string>{"d0", "d1", "d2"}));
}

// The shut-down does not wait out a push waiting for room.
TEST_F(AlarmQueueTest, AStopEndsAPushWaitingForRoom)
{
    StartHeldWithAFullQueue();
    h.processor.SetFullWaitMs(3600 * 1000);
    std::atomic<int> result{1};
    std::thread logic([&] { result = h.processor.PushMessage(DeviceAlarm("d3", kMotion, 0, 1)); });
    EXPECT_TRUE(WaitFor([&] { return h.processor.WaitingForRoom() == 1; }));
    // On a thread of its own, because the stop cannot finish while the processor is held at the
    // gate, and the gate is opened further down.
    std::thread stopper([&] { h.processor.stop(); });
    // Joined before the gate opens: no record has been taken by then, so the stop alone must have
    // ended the wait, and the alarm counts as refused.
    logic.join();
    EXPECT_EQ(result.load(), -1);
    EXPECT_EQ(h.processor.Refused(), 1u);
    Release();
    stopper.join();
    EXPECT_EQ(h.processor.state(), ThreadBase::kIdle);
}

}  // namespace
