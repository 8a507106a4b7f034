// The simulated platform's generated organisation read by the client's own reader: alarm inputs
// with their grades, alarm outputs, IP cameras and decoders with their outputs.
#include "tools/simplatform/orggenerator.h"

#include <gtest/gtest.h>

#include <string>

#include "base/test/source_path.h"
#include "model/documents/xmlalarmenableparser.h"
#include "model/documents/xmlalarmglobalparser.h"
#include "model/documents/xmlalarmlinkparser.h"
#include "model/documents/xmlalarmlinktvwallparser.h"
#include "model/documents/xmlalarmmatrixparser.h"
#include "model/documents/xmlalarmschemeparser.h"
#include "model/documents/xmlmonitorschemeparser.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddepartment.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudmatrix.h"
#include "model/organization/rudorganization.h"
#include "model/organization/rudserver.h"
#include "model/organization/tvwallorganization.h"
#include "tools/simplatform/simdms.h"

namespace {

// Writes an organisation with the generator and reads it back through RUDOrganization, so a change
// to the XML on either side shows up here. Device numbers run on across departments: with two
// devices each, the first department holds dev1_1 and dev1_2.
TEST(OrgGenerator, AlarmInputsOutputsIpCamerasAndDecodersAreReadByTheClient)
{
    OrgShape shape;
    shape.departments = 2;
    shape.devicesPerDepartment = 2;
    shape.alarmInputsPerDevice = 4;
    shape.alarmOutputsPerDevice = 2;
    // One IP camera among the devices means the first one, dev1_1, gets type "IPC", while dev1_2
    // keeps the encoder type "1". The test needs both kinds side by side.
    shape.ipcDevices = 1;
    shape.decoders = 2;
    const std::string xml = GenerateOrganisationXml(1, shape);
    RUDOrganization organization;
    ASSERT_EQ(organization.Parse(xml.c_str(), xml.size()), 0);
    RUDDepartment* first = organization.FindDepartment(1);
    RUDDepartment* second = organization.FindDepartment(2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    RUDDevice* camera = first->FindDevice("dev1_1");
    RUDDevice* encoder = first->FindDevice("dev1_2");
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(encoder, nullptr);
    EXPECT_STREQ(camera->type.c_str(), "IPC");
    EXPECT_STREQ(encoder->type.c_str(), "1");
    // Every simulated device serves a sub stream: the device tree offers "Major" and "Accessory".
    EXPECT_EQ(camera->assiststream, 1);
    EXPECT_EQ(encoder->assiststream, 1);
    // Inputs numbered from 0 in the client, grades 1, 2, 3 in turn.
    const int32_t grades[] = {1, 2, 3, 1};
    // Four inputs are one more than there are grades, so the wrap is covered too: input 3 is back
    // at grade 1.
    for (int32_t n = 0; n < 4; ++n) {
        const RUDAlarm* input = encoder->GetAlarm(n);
        ASSERT_NE(input, nullptr) << n;
        EXPECT_EQ(input->alertgrade, grades[n]) << n;
    }
    // One past the last input has to give null, which shows that exactly four were read and that
    // the index is not clamped.
    EXPECT_EQ(encoder->GetAlarm(4), nullptr);
    ASSERT_NE(encoder->GetAlarmout(1), nullptr);
    // An output's id is the device id, the letter O and the output's index from 0, so index 1 of
    // dev1_2 is "dev1_2O1".
    EXPECT_STREQ(encoder->GetAlarmout(1)->id.c_str(), "dev1_2O1");
    EXPECT_EQ(encoder->GetAlarmout(2), nullptr);
    // Every input and output is granted (the alarm pages list only granted ones).
    for (int32_t n = 0; n < 4; ++n)
        EXPECT_EQ(encoder->rights->list9007[n], 1) << n;
    // The rights list is indexed by input number, like GetAlarm. Entry 4 belongs to no input and
    // must stay 0, so a grant written once too often fails here.
    EXPECT_EQ(encoder->rights->list9007[4], 0);
    EXPECT_EQ(encoder->rights->list9010[0], 1);
    EXPECT_EQ(encoder->rights->list9010[1], 1);
    EXPECT_EQ(encoder->rights->list9010[2], 0);

    // The decoders sit in the first department only, four outputs each.
    for (const char* id : {"dec1_1", "dec1_2"}) {
        RUDServer* decoder = first->FindDecoder(id);
        ASSERT_NE(decoder, nullptr) << id;
        EXPECT_EQ(decoder->GetChannelCount(), 4) << id;
        EXPECT_NE(decoder->GetChannel(3), nullptr) << id;
    }
    EXPECT_EQ(second->FindDecoder("dec1_1"), nullptr);

    // Without the options nothing of it is written.
    const std::string plain = GenerateOrganisationXml(1, OrgShape{});
    // These are searched for in the raw text, not in the parsed result. The blank after "<Alarm "
    // keeps it from matching "<Alarmout", and the bare numbers would match anywhere, even inside
    // an id.
    for (const char* absent : {"<Alarm ", "<Alarmout", "<Decoders", "\"IPC\"", "9007", "9010"})
        EXPECT_EQ(plain.find(absent), std::string::npos) << absent;
}

// Two documents made from one shape have to fit together: the organisation defines the decoders,
// and the TV-wall document names them by id for its screens.
TEST(OrgGenerator, TvWallsHaveScreensAndBigScreensOnTheDecodersOutputs)
{
    OrgShape shape;
    shape.decoders = 2;
    const std::string decoders = GenerateOrganisationXml(1, shape);
    RUDOrganization organization;
    ASSERT_EQ(organization.Parse(decoders.c_str(), decoders.size()), 0);
    RUDServer* dec1 = organization.FindDepartment(1)->FindDecoder("dec1_1");
    RUDServer* dec2 = organization.FindDepartment(1)->FindDecoder("dec1_2");
    EXPECT_EQ(organization.FindDepartment(1)->FindMatrix("mx1_1"), nullptr);
    // A matrix joins the first department when asked for.
    shape.matrices = 1;
    const std::string withMatrix = GenerateOrganisationXml(1, shape);
    // The matrix variant is parsed into an organisation of its own, because dec1 and dec2 point
    // into the first one and are still used below.
    RUDOrganization matrices;
    ASSERT_EQ(matrices.Parse(withMatrix.c_str(), withMatrix.size()), 0);
    ASSERT_NE(matrices.FindDepartment(1)->FindMatrix("mx1_1"), nullptr);
    EXPECT_STREQ(matrices.FindDepartment(1)->FindMatrix("mx1_1")->title.c_str(), "Matrix 1-1");
    // Back to the shape the decoders were read from, so that the wall document below is generated
    // without a matrix.
    shape.matrices = 0;
    ASSERT_NE(dec1, nullptr);
    ASSERT_NE(dec2, nullptr);
    EXPECT_EQ(dec1->decodermode, 1);
    EXPECT_EQ(dec2->decodermode, 0);
    // The largest split differs for each output, indexed from 0, so a mix-up of outputs is
    // noticed: output 2 must allow 36, not 9 or 4.
    const int32_t maxSplit[] = {16, 9, 36, 4};
    for (int32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(dec1->GetChannel(k)->maxsplitscreen, maxSplit[k]) << k;
        EXPECT_EQ(dec1->rights->list9008[k], 1) << k;
    }

    const std::string xml = GenerateTvWallOrganisationXml(1, shape);
    TVWallOrganization walls;
    ASSERT_EQ(walls.Parse(xml.c_str()), 0);
    TVWallDepartment* room = walls.departments.Find("w");
    ASSERT_NE(room, nullptr);
    // A wall's key is the group number given to the generator: 1 here, and 2 for the bare wall at
    // the end.
    TVWall* wall = room->tvWalls.Find(1);
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->rightValue, 1);
    EXPECT_EQ(wall->width, 400);
    ASSERT_EQ(wall->screens.Size(), 4u);
    // Screens are keyed from 1 and carry the same channelnum, so screen 4 names channel number 4
    // of dec1_1. GetChannel above counts from 0 instead.
    for (uint32_t k = 1; k <= 4; ++k) {
        EXPECT_STREQ(wall->screens.Find(k)->decoder, "dec1_1");
        EXPECT_EQ(wall->screens.Find(k)->channelnum, static_cast<int32_t>(k));
    }
    TVWallBigScreen* big = wall->bigScreens.Find(1);
    ASSERT_NE(big, nullptr);
    ASSERT_EQ(big->screens.Size(), 3u);
    EXPECT_EQ(big->screens.Find(2)->type, 2);
    // The big screen also reaches the second decoder, while the plain screens all use dec1_1.
    EXPECT_STREQ(big->screens.Find(3)->decoder, "dec1_2");
    EXPECT_EQ(big->screens.Find(3)->decodertype, 3);

    // Without decoders the wall is bare.
    TVWallOrganization bare;
    ASSERT_EQ(bare.Parse(GenerateTvWallOrganisationXml(2, OrgShape{}).c_str()), 0);
    ASSERT_NE(bare.departments.Find("w"), nullptr);
    // The wall itself is still written without decoders; only its list of screens is empty.
    EXPECT_EQ(bare.departments.Find("w")->tvWalls.Find(2)->screens.Size(), 0u);
}

TEST(DemoDocuments, EveryDocumentOfTheDemoSchemeIsReadByTheClientsReaders)
{
    // The file names are appended directly, so the path has to end in a slash.
    const std::string dir = SourcePath("tools/simplatform/demodocs/");
    XMLAlarmSchemeParser scheme;
    EXPECT_EQ(scheme.LoadFile((dir + "alarmScheme.xml").c_str()), 0);
    XMLAlarmGlobalParser global;
    EXPECT_EQ(global.LoadFile((dir + "1-global.xml").c_str()), 0);
    XMLAlarmEnableParser enable;
    EXPECT_EQ(enable.LoadFile((dir + "1-enable.xml").c_str()), 0);
    XMLAlarmLinkTvWallParser wall;
    EXPECT_EQ(wall.LoadFile((dir + "MatrixAlarmLink.xml").c_str()), 0);
    XMLAlarmMatrixParser matrix;
    EXPECT_EQ(matrix.LoadFile((dir + "alarmMatrix.xml").c_str()), 0);
    // Motion (type 3) on the first channel of dev1_1 (a linkage source is the channel) opens two
    // cameras and switches one output automatically for 15 s.
    XMLAlarmLinkParser link;
    ASSERT_EQ(link.LoadFile((dir + "1-link.xml").c_str()), 0);
    AlarmLinkDevice* device = link.FindDevice("ch1_1_1");
    ASSERT_NE(device, nullptr);
    AlarmLinkTypeEntry* motion = device->FindType(3);
    ASSERT_NE(motion, nullptr);
    int policies = 0;
    AlarmLinkPolicy policy;
    // Both calls fill the same policy object and return 0 as long as there is one; any other value
    // ends the count.
    for (int r = motion->GetFirstPolicy(&policy); r == 0; r = motion->GetNextPolicy(&policy))
        ++policies;
    EXPECT_EQ(policies, 2);
    AlarmLinkAction action;
    ASSERT_EQ(motion->GetFirstAction(&action), 0);
    // The action names its output by the id form of the generated organisation, so this is the
    // first output of dev1_1. A change to that form must be made in the demo document as well.
    EXPECT_STREQ(action.outputId, "dev1_1O0");
    EXPECT_EQ(action.autoCtrl, 1);
    EXPECT_EQ(action.stay, 15);
    EXPECT_STREQ(motion->GetSoundFile(), "sound/alarm.wav");
    // The TV-wall alarm link in force takes the same source: the motion alarm's channel.
    AlarmLinkCfg* mission = wall.FindCfg(1);
    ASSERT_NE(mission, nullptr);
    AlarmLinkCfgType* wallMotion = mission->GetType(3, false);
    ASSERT_NE(wallMotion, nullptr);
    EXPECT_NE(wallMotion->GetDevice("ch1_1_1"), nullptr);
}

// The scheme comes in two forms that differ in how channels are named, by plain number or by
// channel id. Both must give the same tasks, stay times and projects.
TEST(OrgGenerator, TheMonitorSchemeHasTheTourAndTheFourWindowRotation)
{
    for (bool numeric : {false, true}) {
        SCOPED_TRACE(numeric);
        XMLMonitorSchemeParser scheme;
        ASSERT_EQ(scheme.ParseString(GenerateMonitorSchemeXml(numeric).c_str()), 0) << scheme.GetLastError();
        ASSERT_NE(scheme.FindTask("Tour"), nullptr);
        MonitorTask* rotation = scheme.FindTask("Rotation");
        ASSERT_NE(rotation, nullptr);
        ASSERT_EQ(rotation->windowCount, 4);
        for (int w = 0; w < 4; ++w) {
            MonitorTaskWindow* window = rotation->GetWindow(w);
            ASSERT_NE(window, nullptr);
            ASSERT_EQ(window->GetItemCount(), 2);
            const MonitorTaskItem* first = window->GetFirstItem();
            // GetNextItem continues from GetFirstItem, so the order matters. The first item is
            // read after this step, so its pointer must remain valid when the cursor moves on.
            const MonitorTaskItem* second = window->GetNextItem();
            EXPECT_EQ(first->stayTime, 10);
            EXPECT_EQ(second->stayTime, 15);
            EXPECT_EQ(std::string(first->channelId),
                      numeric ? std::to_string(w + 1) : "ch1_1_" + std::to_string(w + 1));
            // Plain numbers count on through two devices of four channels. Window 2 shows "3" then
            // "7", which in the other form are ch1_1_3 then ch1_2_3.
            EXPECT_EQ(std::string(second->channelId),
                      numeric ? std::to_string(w + 5) : "ch1_2_" + std::to_string(w + 1));
        }
        MonitorProject* project = scheme.FindProject("Rotation all day");
        ASSERT_NE(project, nullptr);
        ASSERT_EQ(project->GetTaskCount(), 1);
        // A project refers to its task by id, not by name, so the generated ids have to match.
        EXPECT_EQ(project->GetFirstTask()->taskId, rotation->id);
        ASSERT_NE(scheme.FindProject("Daily"), nullptr);
    }
}

TEST(SimDmsControl, AnAlarmLineTakesAStateOfOneByte)
{
    CSimDms dms("dms1");
    EXPECT_TRUE(dms.Control("alarm dev1_1 2 0 1 1"));
    EXPECT_TRUE(dms.Control("alarm dev1_1 2 0 1 0"));
    EXPECT_TRUE(dms.Control("alarm dev1_1 2 0"));
    EXPECT_TRUE(dms.Control("alarm dev1_1 2 0 1 7"));  // ends it, as any state but 1
    // Cut down to one byte, 256 would become 0 and -1 would become 255, both acceptable states.
    // The line has to be refused before any such narrowing.
    EXPECT_FALSE(dms.Control("alarm dev1_1 2 0 1 256"));
    EXPECT_FALSE(dms.Control("alarm dev1_1 2 0 1 -1"));
    // The last two words may be left out, as above, but not the one before them.
    EXPECT_FALSE(dms.Control("alarm dev1_1 2"));
    // Only alarm lines were sent, and they leave the outputs alone: an output nothing has switched
    // reads -1, not 0.
    EXPECT_EQ(dms.OutputState("dev1_1$0"), -1);
}

}  // namespace
