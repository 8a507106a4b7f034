/*
 * Runs the audio group document through its public calls: loading, saving, parsing, printing and
 * editing. Small inputs are written inline, with InGroup supplying the surrounding root and group;
 * the larger case comes from a fixture file with two groups. Results are checked on the objects
 * and, where the written form matters, on the printed text. The expected codes are -1 for a wrong
 * root or an unknown entry, -301 for a missing number and -302 for a missing text.
 */
#include "model/documents/xmlaudiogroupparser.h"

#include <gtest/gtest.h>

#include <string>

#include "base/test/temp_dir.h"
#include "model/documents/testsupport.h"

namespace {

// Prints into a 64 KiB buffer and cuts the result to the reported length. EXPECT is used because
// the ASSERT macros cannot stand in a function that returns a value.
std::string Print(XMLAudioGroupParser& doc)
{
    std::string buffer(1 << 16, '\0');
    int length = 0;
    EXPECT_EQ(doc.ToString(buffer.data(), static_cast<int>(buffer.size()), &length), 0);
    return buffer.substr(0, static_cast<size_t>(length));
}

// Counter, group id and name are fixed, so tests reach the group with FindGroup(1).
std::string InGroup(const std::string& devices)
{
    return "<AudioConfig id=\"1\"><Group id=\"1\" name=\"g\">" + devices + "</Group></AudioConfig>";
}

TEST(AudioGroups, FileAndTextRoundTripByteForByte)
{
    const std::string fixture = doctest::Fixture("audio-groups-two-groups.xml");
    XMLAudioGroupParser doc;
    ASSERT_EQ(doc.LoadFile(fixture.c_str()), 0);
    EXPECT_EQ(doc.GetIdCreator(), 7u);
    AudioGroup* g = doc.FindGroup(2);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetMemberCount(), 4);
    // A channel number of -1 has to survive the unsigned read and the signed write.
    EXPECT_EQ(g->FindDevice("dev-b")->GetFirstChannel()->ChnlNum, -1);

    TempDir dir;
    const std::string out = dir.path() + "/audio.xml";
    ASSERT_EQ(doc.SaveFile(out.c_str()), 0);
    // Files are compared as raw bytes, so a change in indentation, line ends or attribute order
    // fails here too. The printed text has a layout of its own, hence the conversion of the
    // fixture in the next check.
    EXPECT_EQ(doctest::ReadBytes(out), doctest::ReadBytes(fixture));
    EXPECT_EQ(Print(doc), doctest::FileFormToTextForm(doctest::ReadBytes(fixture)));
}

TEST(AudioGroups, NamesInASingleByteCodePageSurviveSaveLoadAndText)
{
    // The first two names hold lead bytes without their continuation bytes, the last one is valid
    // UTF-8. They take both ways back, through a file and through a string.
    const char* const names[] = {"Caf\xE9 \xE0 la gare", "\xC4\xD6\xDC", "\xE4\xB8\xAD\xE6\x96\x87"};
    XMLAudioGroupParser doc;
    for (const char* name : names)
        ASSERT_NE(doc.AddGroup(name), nullptr);

    TempDir dir;
    const std::string path = dir.path() + "/audio.xml";
    ASSERT_EQ(doc.SaveFile(path.c_str()), 0);
    XMLAudioGroupParser loaded;
    ASSERT_EQ(loaded.LoadFile(path.c_str()), 0);
    XMLAudioGroupParser parsed;
    ASSERT_EQ(parsed.ParseString(Print(doc).c_str()), 0);
    for (const char* name : names) {
        EXPECT_NE(loaded.FindGroupByName(name), nullptr) << name;
        EXPECT_NE(parsed.FindGroupByName(name), nullptr) << name;
    }
    EXPECT_EQ(Print(loaded), Print(doc));
}

TEST(AudioGroups, EmptyDocument)
{
    XMLAudioGroupParser doc;
    // A new document has counter 0 and still writes its root, so the output can be read again.
    EXPECT_EQ(Print(doc), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<AudioConfig id=\"0\" />\n");
}

TEST(AudioGroups, DeviceWithoutIsDevEnableIsATargetWithoutChannels)
{
    XMLAudioGroupParser doc;
    ASSERT_EQ(doc.ParseString(InGroup("<Device id=\"d\"><channel ChnlNum=\"1\" CameraId=\"c\"/></Device>").c_str()), 0);
    AudioGroupDevice* d = doc.FindGroup(1)->FindDevice("d");
    EXPECT_EQ(d->IsEnabled(), 1);
    EXPECT_EQ(d->GetChannelCount(), 0);
    // The missing flag is written out as "1", so the next read takes the device as enabled by its
    // own attribute.
    EXPECT_NE(Print(doc).find("<Device id=\"d\" IsDevEnable=\"1\" />"), std::string::npos);
}

TEST(AudioGroups, DisabledDeviceCountsItsChannelsOnly)
{
    XMLAudioGroupParser doc;
    ASSERT_EQ(doc.ParseString(InGroup("<Device id=\"d\" IsDevEnable=\"0\"><channel ChnlNum=\"1\" CameraId=\"c1\"/>"
                                      "<channel ChnlNum=\"2\" CameraId=\"c2\"/></Device>")
                                  .c_str()),
              0);
    // The device itself adds nothing because its flag is 0, which leaves its two channels.
    EXPECT_EQ(doc.FindGroup(1)->GetMemberCount(), 2);
}

TEST(AudioGroups, SameDeviceTwiceMergesChannelsAndTakesTheLaterFlag)
{
    // The flag goes from 1 through 5, stored as 1, to 0, and the last element wins. The channels
    // are appended in document order, so a, b and c are all kept.
    XMLAudioGroupParser doc;
    ASSERT_EQ(
        doc.ParseString(InGroup("<Device id=\"d\" IsDevEnable=\"1\"><channel ChnlNum=\"1\" CameraId=\"a\"/></Device>"
                                "<Device id=\"d\" IsDevEnable=\"5\"><channel ChnlNum=\"2\" CameraId=\"b\"/></Device>"
                                "<Device id=\"d\" IsDevEnable=\"0\"><channel ChnlNum=\"3\" CameraId=\"c\"/></Device>")
                            .c_str()),
        0);
    AudioGroupDevice* d = doc.FindGroup(1)->FindDevice("d");
    EXPECT_EQ(d->IsEnabled(), 0);
    ASSERT_EQ(d->GetChannelCount(), 3);
    EXPECT_STREQ(d->GetFirstChannel()->CameraId, "a");
    EXPECT_STREQ(d->GetNextChannel()->CameraId, "b");
    EXPECT_STREQ(d->GetNextChannel()->CameraId, "c");
    EXPECT_EQ(d->GetNextChannel(), nullptr);
}

TEST(AudioGroups, MissingPartsGiveTheirCodesAndKeepWhatWasRead)
{
    // The expected code is kept as text so that both columns fit one string array; std::stoi turns
    // it back into a number.
    const std::string cases[][2] = {
        {"<AudioConfig/>", "-301"},
        {"<AudioConfig id=\"1\"><Group name=\"g\"/></AudioConfig>", "-301"},
        {"<AudioConfig id=\"1\"><Group id=\"1\"/></AudioConfig>", "-302"},
        {InGroup("<Device/>"), "-302"},
        {InGroup("<Device id=\"d\" IsDevEnable=\"1\"><channel CameraId=\"c\"/></Device>"), "-301"},
        {InGroup("<Device id=\"d\" IsDevEnable=\"1\"><channel ChnlNum=\"1\"/></Device>"), "-302"},
        {"<Audio/>", "-1"},
    };
    for (const auto& c : cases) {
        XMLAudioGroupParser doc;
        // This group must be gone after each failed parse, the one with the wrong root included,
        // since reading clears the document first.
        doc.AddGroup("old");
        EXPECT_EQ(doc.ParseString(c[0].c_str()), std::stoi(c[1])) << c[0];
        EXPECT_EQ(doc.FindGroupByName("old"), nullptr) << c[0];
    }
    XMLAudioGroupParser doc;
    // The second group lacks its name, so reading stops there. Group 1 and the counter 3 were
    // stored before that and stay.
    EXPECT_EQ(doc.ParseString("<AudioConfig id=\"3\"><Group id=\"1\" name=\"a\"/><Group id=\"2\"/></AudioConfig>"),
              -302);
    EXPECT_NE(doc.FindGroup(1), nullptr);
    EXPECT_EQ(doc.GetIdCreator(), 3u);
}

TEST(AudioGroups, AddGroupFollowsTheCounterAndSkipsIdsInUse)
{
    XMLAudioGroupParser doc;
    ASSERT_EQ(doc.LoadFile(doctest::Fixture("audio-groups-two-groups.xml").c_str()), 0);
    // The fixture's counter is 7, so the next id is 8 although its groups have other ids.
    EXPECT_EQ(doc.AddGroup("new")->id, 8u);
    // The counter says 1 but group 2 exists, so the new group must get 3. Taking 2 would hand it
    // the device "d" and overwrite the name "kept".
    ASSERT_EQ(doc.ParseString("<AudioConfig id=\"1\"><Group id=\"2\" name=\"kept\"><Device id=\"d\" IsDevEnable=\"1\"/>"
                              "</Group></AudioConfig>"),
              0);
    AudioGroup* added = doc.AddGroup("fresh");
    EXPECT_EQ(added->id, 3u);
    EXPECT_EQ(added->FindDevice("d"), nullptr);
    EXPECT_STREQ(doc.FindGroup(2)->name, "kept");
    EXPECT_EQ(doc.AddGroup(nullptr), nullptr);
}

TEST(AudioGroups, FindByNameDeleteAndCopy)
{
    XMLAudioGroupParser doc;
    doc.AddGroup("same");
    doc.AddGroup("same")->AddDevice("d", 1);
    // Both groups have this name, and the walk in ascending id order meets id 1 first.
    EXPECT_EQ(doc.FindGroupByName("same")->id, 1u);
    EXPECT_EQ(doc.DeleteGroup(9), -1);
    EXPECT_EQ(doc.CopyFrom(nullptr), -1);
    XMLAudioGroupParser copy;
    ASSERT_EQ(copy.CopyFrom(&doc), 0);
    // The channel is added after the copy was taken, so a count of 0 in the copy proves that the
    // two documents share no devices.
    doc.FindGroup(2)->FindDevice("d")->AddChannel(1, "c");
    EXPECT_EQ(copy.FindGroup(2)->FindDevice("d")->GetChannelCount(), 0);
    // The copy's cursor starts at the end, so Next gives null until GetFirstGroup has been called.
    EXPECT_EQ(copy.GetNextGroup(), nullptr);
    EXPECT_EQ(copy.GetFirstGroup()->id, 1u);
    EXPECT_EQ(doc.DeleteGroup(1), 0);
    EXPECT_EQ(doc.FindGroup(1), nullptr);
}

TEST(AudioGroups, LongTextsAreCut)
{
    XMLAudioGroupParser doc;
    AudioGroup* g = doc.AddGroup(std::string(300, 'n').c_str());
    EXPECT_EQ(std::string(g->name).size(), 255u);
    AudioGroupDevice* d = g->AddDevice(std::string(40, 'd').c_str(), 1);
    EXPECT_EQ(std::string(d->id).size(), 31u);
    // The lookup needs the full 40 characters, because the map key is not cut although the id
    // field is.
    EXPECT_NE(g->FindDevice(std::string(40, 'd').c_str()), nullptr);
    EXPECT_EQ(std::string(d->AddChannel(1, std::string(40, 'c').c_str())->CameraId).size(), 31u);
}

}  // namespace
