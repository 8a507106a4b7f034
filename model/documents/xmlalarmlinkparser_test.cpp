/*
 * Exercises the alarm linkage document through its public calls: reading, changing, copying,
 * writing and the status codes. The cases load a fixture or an inline string, go from device to
 * alarm type to the records under the cursor, and compare written output as exact text. Print
 * turns a document back into text and Policy builds a record, so a case states just the values it
 * is about. Every case builds its own documents, so their order does not matter.
 */
#include "model/documents/xmlalarmlinkparser.h"

#include <gtest/gtest.h>

#include <string>

#include "base/test/temp_dir.h"
#include "model/documents/testsupport.h"
#include "model/documents/xmlalarmglobalparser.h"

namespace {

// Returns just the bytes that ToString reports in length, without the unused zeros of the 64 KiB
// buffer; a document with longer text needs a larger one. The check has to be an EXPECT, because a
// failing ASSERT returns without a value and does not compile in a function that returns a string.
std::string Print(XMLAlarmLinkParser& doc)
{
    std::string buffer(1 << 16, '\0');
    int length = 0;
    EXPECT_EQ(doc.ToString(buffer.data(), static_cast<int>(buffer.size()), &length), 0);
    return buffer.substr(0, static_cast<size_t>(length));
}

// Sets camera and window only; preset stays 255 and stay 10 from the struct's defaults. snprintf
// cuts a longer id to 31 characters and still ends it with a zero byte.
AlarmLinkPolicy Policy(const char* camera, uint8_t window)
{
    AlarmLinkPolicy p;
    std::snprintf(p.cameraId, sizeof(p.cameraId), "%s", camera);
    p.window = window;
    return p;
}

TEST(AlarmLink, FileAndTextRoundTripByteForByte)
{
    const std::string fixture = doctest::Fixture("alarm-link-two-devices.xml");
    XMLAlarmLinkParser doc;
    ASSERT_EQ(doc.LoadFile(fixture.c_str()), 0);
    AlarmLinkTypeEntry* motion = doc.FindDevice("dev-a")->FindType(kAlarmMotionDetect);
    ASSERT_NE(motion, nullptr);
    AlarmLinkPolicy p;
    ASSERT_EQ(motion->GetFirstPolicy(&p), 0);
    EXPECT_EQ(p.preset, 255);
    ASSERT_EQ(motion->GetNextPolicy(&p), 0);
    // 65535 is the largest value the 16-bit stay can hold.
    EXPECT_EQ(p.stay, 65535);
    EXPECT_EQ(motion->GetNextPolicy(&p), -1);
    EXPECT_TRUE(doc.FindDevice("dev-a")->FindType(kAlarmNotDriverRoad)->HasAction("dev-aO2"));

    TempDir dir;
    const std::string out = dir.path() + "/link.xml";
    ASSERT_EQ(doc.SaveFile(out.c_str()), 0);
    // Compared as raw bytes, so the fixture has to match the writer's layout, attribute order and
    // line ends exactly. The text from ToString is compared with the converted fixture instead.
    EXPECT_EQ(doctest::ReadBytes(out), doctest::ReadBytes(fixture));
    EXPECT_EQ(Print(doc), doctest::FileFormToTextForm(doctest::ReadBytes(fixture)));
}

TEST(AlarmLink, NewRecordsAndEmptySoundFileAreWrittenWithTheirDefaults)
{
    XMLAlarmLinkParser doc;
    AlarmLinkTypeEntry* e = doc.AddDevice("d")->AddType(kAlarmVideoLost);
    EXPECT_TRUE(e->IsEmpty());
    e->AddPolicy(AlarmLinkPolicy());
    e->AddAction(AlarmLinkAction());
    EXPECT_FALSE(e->IsEmpty());
    // Pins the attribute names as well as the defaults: preset is written as prePoint, and an
    // action's outputId goes out as cameraId. An empty sound file leaves no trace in the text.
    EXPECT_EQ(Print(doc),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<AlarmLink>\n  <AlarmDevice id=\"d\">\n"
              "    <VideoLost resumeTask=\"0\" notice=\"0\" view=\"0\" popVideo=\"0\" capturePic=\"0\">\n"
              "      <Policy cameraId=\"\" window=\"0\" prePoint=\"255\" stay=\"10\" />\n"
              "      <Action cameraId=\"\" action=\"0\" auto=\"0\" stay=\"10\" />\n"
              "    </VideoLost>\n  </AlarmDevice>\n</AlarmLink>\n");
    // The writer walked the entry's cursors to the end.
    AlarmLinkPolicy p;
    EXPECT_EQ(e->GetNextPolicy(&p), -1);
    EXPECT_EQ(e->GetFirstPolicy(&p), 0);
}

TEST(AlarmLink, PopVideoDefaultsAndFirstDuplicateTypeWins)
{
    XMLAlarmLinkParser doc;
    // The first MotionDetect has no popVideo, which reads as 0 and is no error. The second carries
    // the opposite of each flag the first one sets, so resumeTask 1 and notice 0 below show that
    // it was ignored, although AddType by itself replaces an entry.
    ASSERT_EQ(doc.ParseString("<AlarmLink><AlarmDevice id=\"d\">"
                              "<VideoLost resumeTask=\"0\" notice=\"0\" view=\"0\" popVideo=\"1\" capturePic=\"0\"/>"
                              "<MotionDetect resumeTask=\"1\" notice=\"0\" view=\"0\" capturePic=\"0\"/>"
                              "<MotionDetect resumeTask=\"0\" notice=\"1\" view=\"1\" popVideo=\"1\" capturePic=\"1\"/>"
                              "</AlarmDevice></AlarmLink>"),
              0);
    AlarmLinkTypeEntry* motion = doc.FindDevice("d")->FindType(kAlarmMotionDetect);
    EXPECT_EQ(motion->popVideo, 0);
    EXPECT_EQ(motion->resumeTask, 1);
    EXPECT_EQ(motion->notice, 0);
    EXPECT_EQ(doc.FindDevice("d")->FindType(kAlarmVideoLost)->popVideo, 1);
}

TEST(AlarmLink, UpdateDeleteAndDuplicates)
{
    AlarmLinkTypeEntry e(kAlarmExternal);
    e.AddPolicy(Policy("c1", 1));
    e.AddPolicy(Policy("c1", 2));
    // Two records share the id c1, with windows 1 and 2. The update hits the first and overwrites
    // its id too, so the list becomes c9 with window 5, then c1 with window 2, and c1 now means
    // the second record.
    EXPECT_EQ(e.UpdatePolicy("c1", Policy("c9", 5)), 0);
    AlarmLinkPolicy p;
    e.GetFirstPolicy(&p);
    EXPECT_STREQ(p.cameraId, "c9");
    e.GetNextPolicy(&p);
    EXPECT_STREQ(p.cameraId, "c1");
    EXPECT_EQ(p.window, 2);
    EXPECT_EQ(e.UpdatePolicy("zz", Policy("c9", 5)), -1);
    EXPECT_EQ(e.DeletePolicy("c1"), 0);
    EXPECT_EQ(e.DeletePolicy("c1"), -1);
    EXPECT_EQ(e.DeleteAction("x"), -1);
    EXPECT_FALSE(e.HasPolicy(nullptr));
}

TEST(AlarmLink, AddDeviceReplacesAndLongIdsAreCut)
{
    XMLAlarmLinkParser doc;
    EXPECT_EQ(doc.AddDevice(nullptr), nullptr);
    doc.AddDevice("d")->AddType(kAlarmFiber);
    // Replacing destroys the first device with its Fiber entry, so a pointer kept from the earlier
    // AddDevice would dangle.
    AlarmLinkDevice* fresh = doc.AddDevice("d");
    EXPECT_EQ(fresh->FindType(kAlarmFiber), nullptr);

    const std::string id(40, 'k');
    const std::string camera(40, 'c');
    ASSERT_EQ(doc.ParseString(("<AlarmLink><AlarmDevice id=\"" + id +
                               "\"><Fiber resumeTask=\"0\" notice=\"0\" view=\"0\" capturePic=\"0\">"
                               "<Policy cameraId=\"" +
                               camera +
                               "\" window=\"1\" prePoint=\"300\" stay=\"70000\"/>"
                               "</Fiber></AlarmDevice></AlarmLink>")
                                  .c_str()),
              0);
    // Lookup goes by the map key, which keeps all 40 characters, while the device's own id has
    // room for 31 and the terminator.
    ASSERT_TRUE(doc.HasDevice(id.c_str()));
    EXPECT_EQ(std::string(doc.FindDevice(id.c_str())->GetId()), id.substr(0, 31));
    AlarmLinkPolicy p;
    ASSERT_EQ(doc.FindDevice(id.c_str())->FindType(kAlarmFiber)->GetFirstPolicy(&p), 0);
    EXPECT_EQ(std::string(p.cameraId), camera.substr(0, 31));
    // Numbers that are too large are not rejected but keep their low bits: 300 - 256 = 44 for the
    // 8-bit preset, 70000 - 65536 = 4464 for the 16-bit stay.
    EXPECT_EQ(p.preset, 300 & 0xFF);
    EXPECT_EQ(p.stay, 70000 & 0xFFFF);
    const std::string text = Print(doc);
    // The writer uses the cut id and not the key, so once written and read back the device is
    // found under the 31 characters only.
    EXPECT_NE(text.find("id=\"" + id.substr(0, 31) + "\""), std::string::npos);
    EXPECT_EQ(text.find(id), std::string::npos);
}

TEST(AlarmLink, MissingPartsGiveTheirCodesAndKeepWhatWasRead)
{
    // popVideo may be absent without an error, so the code in each case built on this tag comes
    // from the Policy or Action after it.
    const char* type = "<VideoLost resumeTask=\"0\" notice=\"0\" view=\"0\" capturePic=\"0\">";
    const std::string cases[][2] = {
        {"<AlarmLink/>", "0"},
        {"<Link/>", "-201"},
        {"<AlarmLink><AlarmDevice/></AlarmLink>", "-402"},
        {"<AlarmLink><AlarmDevice id=\"d\"><VideoLost resumeTask=\"0\" notice=\"0\" "
         "view=\"0\"/></AlarmDevice></AlarmLink>",
         "-401"},
        {std::string("<AlarmLink><AlarmDevice id=\"d\">") + type +
             "<Policy window=\"1\" prePoint=\"1\" stay=\"1\"/></VideoLost></AlarmDevice></AlarmLink>",
         "-402"},
        {std::string("<AlarmLink><AlarmDevice id=\"d\">") + type +
             "<Policy cameraId=\"c\" window=\"1\" stay=\"1\"/></VideoLost></AlarmDevice></AlarmLink>",
         "-401"},
        {std::string("<AlarmLink><AlarmDevice id=\"d\">") + type +
             "<Action cameraId=\"c\" action=\"1\" stay=\"1\"/></VideoLost></AlarmDevice></AlarmLink>",
         "-401"},
    };
    for (const auto& c : cases) {
        XMLAlarmLinkParser doc;
        // The old device must be gone in every case, even under a wrong root (-201): text that
        // parses drops the earlier devices whatever its content turns out to be.
        doc.AddDevice("old");
        EXPECT_EQ(doc.ParseString(c[0].c_str()), std::stoi(c[1])) << c[0];
        EXPECT_FALSE(doc.HasDevice("old")) << c[0];
    }
    XMLAlarmLinkParser doc;
    // The second policy has its cameraId but no window, hence -401 and not -402. The device, its
    // type and the policy before the bad one stay.
    EXPECT_EQ(doc.ParseString((std::string("<AlarmLink><AlarmDevice id=\"d\">") + type +
                               "<Policy cameraId=\"ok\" window=\"1\" prePoint=\"1\" stay=\"1\"/>"
                               "<Policy cameraId=\"bad\"/></VideoLost></AlarmDevice></AlarmLink>")
                                  .c_str()),
              -401);
    EXPECT_TRUE(doc.FindDevice("d")->FindType(kAlarmVideoLost)->HasPolicy("ok"));
    // Text that does not parse fails before the devices are dropped, so d from the previous call
    // is still there.
    EXPECT_EQ(doc.ParseString("<AlarmLink"), -101);
    EXPECT_TRUE(doc.HasDevice("d"));
}

TEST(AlarmLink, CopyFromIsDeep)
{
    XMLAlarmLinkParser doc;
    ASSERT_EQ(doc.LoadFile(doctest::Fixture("alarm-link-two-devices.xml").c_str()), 0);
    XMLAlarmLinkParser copy;
    EXPECT_EQ(copy.CopyFrom(nullptr), -1);
    ASSERT_EQ(copy.CopyFrom(&doc), 0);
    // Changes the source only; if the copy shared its entries, the policy would vanish there as
    // well.
    doc.FindDevice("dev-a")->FindType(kAlarmMotionDetect)->DeletePolicy("dev-a$0");
    EXPECT_TRUE(copy.FindDevice("dev-a")->FindType(kAlarmMotionDetect)->HasPolicy("dev-a$0"));
    EXPECT_EQ(Print(copy),
              doctest::FileFormToTextForm(doctest::ReadBytes(doctest::Fixture("alarm-link-two-devices.xml"))));
    AlarmLinkTypeEntry entry;
    EXPECT_EQ(entry.CopyFrom(nullptr), -1);
}

}  // namespace
