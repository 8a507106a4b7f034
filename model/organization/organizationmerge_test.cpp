/*
 * Checks the merge by comparing whole trees and by looking at single nodes. For most of the tests
 * small helpers write XML bodies, Load parses them into organisations, and the table-driven test
 * compares the dump of the merged resident with the dump of a parsed expected document.
 * Controllers and regions are built by hand instead, node by node, and checked through lookups,
 * pointers and parents. Several tests merge the same pair twice, since a repeated merge must leave
 * the resident as the first one did.
 */
#include "model/organization/organizationmerge.h"

#include <gtest/gtest.h>

#include <string>

#include "base/ov_api/ov_string.h"
#include "model/organization/rudchannel.h"
#include "model/organization/rudcontroller.h"
#include "model/organization/ruddepartment.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudmatrix.h"
#include "model/organization/rudorganization.h"
#include "model/organization/rudregion.h"
#include "model/organization/rudserver.h"
#include "model/organization/test/organizationdump.h"

namespace {

// The title serves the device and its channels alike, so a dump shows from which side the channels
// came. Device("A", "a", "9001:1", 2) gives channel="2" and two Channel elements, num 1 and 2,
// both titled "a". Arguments go into the XML unescaped and must hold no markup.
std::string Device(const std::string& id, const std::string& title, const std::string& rights, int channels)
{
    std::string text = "<Device id=\"" + id + "\" type=\"1\" ip=\"\" title=\"" + title + "\" desc=\"\" rights=\"" +
                       rights + "\" model=\"\" manufacturer=\"\" channel=\"" + std::to_string(channels) + "\">";
    for (int n = 1; n <= channels; ++n)
        text += "<Channel num=\"" + std::to_string(n) + "\" id=\"\" camera=\"2\" title=\"" + title + "\"/>";
    return text + "</Device>";
}

// The body goes in as it is, so calls can be nested: Department(1, Department(2, "")) puts d2
// inside d1.
std::string Department(int id, const std::string& body)
{
    return "<Department id=\"" + std::to_string(id) + "\" type=\"\" name=\"d" + std::to_string(id) + "\">" + body +
           "</Department>";
}

std::string Matrix(const std::string& id, const std::string& rights)
{
    return "<Matrix id=\"" + id + "\" ip=\"\" title=\"\" desc=\"\" manufacturer=\"\" decoderchan=\"1\" " +
           "encoderchan=\"1\" rights=\"" + rights + "\"/>";
}

std::string Decoder(const std::string& id, const std::string& rights)
{
    return "<Decoders id=\"" + id + "\" type=\"\" title=\"\" rights=\"" + rights + "\"/>";
}

void Load(RUDOrganization& org, const std::string& body)
{
    const std::string text = "<Organization grade=\"1\">" + body + "</Organization>";
    // A failed ASSERT_EQ leaves only this function, which must return void for it; the body is
    // printed to tell which document was refused.
    ASSERT_EQ(org.Parse(text.data(), text.size()), 0) << body;
}

// The three documents are bodies without the Organization element, which Load puts around them.
// The name is more than a label: one that starts with "matrix" gets its expected tree adjusted
// before the comparison.
struct MergeCase {
    const char* name;
    std::string resident;
    std::string incoming;
    std::string expected;  // the resident's document after the merge
};

TEST(MergeOrganization, Cases)
{
    // Rights are expected as a union: "9001:1" with "9001:2" gives "9001:1,2", and "9001:2$9004"
    // adds the right 9004 as well. Where both sides hold the device, title and channel count stay
    // the resident's, so 1 channel against 3 incoming remains 1.
    const MergeCase cases[] = {
        {"device on both sides gains rights, new device is cloned", Department(1, Device("A", "a", "9001:1", 1)),
         Department(1, Device("A", "a", "9001:2", 1) + Device("B", "b", "9002:1", 2)),
         Department(1, Device("A", "a", "9001:1,2", 1) + Device("B", "b", "9002:1", 2))},
        {"department only incoming is skipped with its devices", Department(1, ""),
         Department(2, Device("C", "c", "9001", 1)), Department(1, "")},
        {"resident keeps its title and channels", Device("A", "resident", "", 1), Device("A", "incoming", "9005", 3),
         Device("A", "resident", "9005", 1)},
        {"matrix merges the device part's rights only", Matrix("M", "9001:1"), Matrix("M", "9001:2$9004"),
         Matrix("M", "9001:1,2$9004") + "<!-- decoder part keeps 9001:1 -->"},
        {"decoders are merged like devices", Decoder("D", "9101:1"), Decoder("D", "9101:2") + Decoder("E", ""),
         Decoder("D", "9101:1,2") + Decoder("E", "")},
        {"into an empty organisation: top-level nodes, no departments", "",
         Device("A", "a", "", 1) + Matrix("M", "") + Decoder("D", "") + Department(1, Device("B", "b", "", 1)),
         Device("A", "a", "", 1) + Matrix("M", "") + Decoder("D", "")},
        {"nested departments merge recursively", Department(1, Department(2, Device("A", "a", "9001:1", 1))),
         Department(1, Department(2, Device("A", "a", "9001:5", 1) + Device("Z", "z", "", 1)) + Department(3, "")),
         Department(1, Department(2, Device("A", "a", "9001:1,5", 1) + Device("Z", "z", "", 1)))},
    };
    for (const MergeCase& c : cases) {
        RUDOrganization resident;
        RUDOrganization incoming;
        RUDOrganization expected;
        Load(resident, c.resident);
        Load(incoming, c.incoming);
        // The expected text takes the same way through the parser as the other two, so the dumps
        // differ only by what the merge did.
        Load(expected, c.expected);
        // rfind with position 0 tests for a prefix. The decoder rights must be taken before the
        // merge: read afterwards, they would match whatever the merge had done to them.
        if (std::string(c.name).rfind("matrix", 0) == 0) {
            // The reader copies the matrix rights into the decoder part; the merge must not.
            expected.FindMatrix("M")->decoder->rights = resident.FindMatrix("M")->decoder->rights;
        }
        ASSERT_EQ(MergeOrganization(&resident, &incoming), 0) << c.name;
        EXPECT_EQ(DumpTree(resident), DumpTree(expected)) << c.name;
        EXPECT_EQ(incoming.GetNextDevice(), nullptr) << c.name;  // its cursors stand at the end

        const std::string once = DumpTree(resident);
        // This time the clones of the first merge are found by id, so they only get rights they
        // already have.
        ASSERT_EQ(MergeOrganization(&resident, &incoming), 0) << c.name;
        EXPECT_EQ(DumpTree(resident), once) << c.name << ": twice differs from once";
    }
}

TEST(MergeOrganization, ClonesAreKeyedByTheStoredIdAndOwnedByTheResident)
{
    // 40 characters are more than the id field keeps. The clone is stored and keyed under the
    // first 31, so a lookup with all 40 finds nothing in the resident.
    const std::string longId(40, 'x');
    RUDOrganization resident;
    RUDOrganization incoming;
    Load(resident, "");
    Load(incoming, Device(longId, "long", "9001", 1));
    ASSERT_EQ(MergeOrganization(&resident, &incoming), 0);
    EXPECT_EQ(resident.FindDevice(longId.c_str()), nullptr);
    RUDDevice* clone = resident.FindDevice(longId.substr(0, 31).c_str());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->parent, &resident);
    EXPECT_NE(clone, incoming.FindDevice(longId.c_str()));

    // A second merge looks the device up by its stored id and finds the clone.
    ASSERT_EQ(MergeOrganization(&resident, &incoming), 0);
    // Counted by a walk, because a lookup by id would return one device even if a second had been
    // added.
    int devices = 0;
    for (RUDDevice* d = resident.GetFirstDevice(); d != nullptr; d = resident.GetNextDevice())
        ++devices;
    EXPECT_EQ(devices, 1);
}

TEST(MergeOrganization, MissingArgumentChangesNothing)
{
    RUDOrganization org;
    Load(org, Device("A", "a", "", 1));
    // The organisation merge is tried with either side missing; the other three get null for both
    // and must return before they read through a pointer.
    EXPECT_EQ(MergeOrganization(nullptr, &org), -1);
    EXPECT_EQ(MergeOrganization(&org, nullptr), -1);
    EXPECT_EQ(MergeDepartment(nullptr, nullptr), -1);
    EXPECT_EQ(MergeRegion(nullptr, nullptr), -1);
    EXPECT_EQ(MergeRegionDevice(nullptr, nullptr), -1);
}

TEST(MergeOrganization, ControllersGainRightsOrAreCloned)
{
    RUDOrganization resident;
    RUDOrganization incoming;
    auto* mine = new RUDDoorController(nullptr);
    // The id field and the key given to AddDoorController must agree: the merge takes the id from
    // the incoming node and looks for it among the resident's keys.
    OV_CopyString(mine->id, "door");
    // A new node holds no record yet, so Mutable() makes one with all rights 0 before this one is
    // set.
    mine->rights.Mutable()->right9001 = 1;
    resident.AddDoorController("door", mine);
    auto* theirs = new RUDDoorController(nullptr);
    OV_CopyString(theirs->id, "door");
    theirs->rights.Mutable()->right9004 = 1;
    incoming.AddDoorController("door", theirs);
    auto* host = new RUDAlarmController(nullptr);
    OV_CopyString(host->id, "host");
    incoming.AddAlarmController("host", host);
    auto* pe = new CFLPEDevice(nullptr);
    OV_CopyString(pe->id, "pe");
    incoming.AddPEDevice("pe", pe);

    ASSERT_EQ(MergeOrganization(&resident, &incoming), 0);
    // The same pointer as before shows that the resident's node was changed in place, not
    // replaced; it now has 9001 of its own and 9004 from the incoming one.
    EXPECT_EQ(resident.FindDoorController("door"), mine);
    EXPECT_EQ(mine->rights->right9001, 1);
    EXPECT_EQ(mine->rights->right9004, 1);
    ASSERT_NE(resident.FindAlarmController("host"), nullptr);
    // The resident must hold a clone, since the incoming tree keeps its own node.
    EXPECT_NE(resident.FindAlarmController("host"), host);
    EXPECT_NE(resident.FindPEDevice("pe"), nullptr);
}

// The region comes back without a parent; the caller passes it on to a department with AddRegion.
RUDRegion* NewRegion(const char* id)
{
    auto* region = new RUDRegion(nullptr);
    OV_CopyString(region->id, id);
    return region;
}

// AddRegionChannel is called once per listed id, in that order and for repeated ids too, so a test
// can offer duplicates.
RUDRegionDevice* NewRegionDevice(const char* id, std::initializer_list<const char*> channels)
{
    auto* device = new RUDRegionDevice(nullptr);
    OV_CopyString(device->id, id);
    for (const char* channelId : channels) {
        auto* channel = new RUDRegionChannel(nullptr);
        OV_CopyString(channel->id, channelId);
        device->AddRegionChannel(channel);
    }
    return device;
}

// Walks with the device's own cursor and puts a space after each id, the last included, so one
// string comparison checks order, gaps and duplicates.
std::string ChannelIds(RUDRegionDevice* device)
{
    std::string ids;
    for (RUDRegionChannel* c = device->GetFirstRegionChannel(); c != nullptr; c = device->GetNextRegionChannel())
        ids += std::string(c->id) + " ";
    return ids;
}

TEST(MergeDepartment, RegionsMergeDownToTheirChannels)
{
    RUDDepartment resident(nullptr);
    RUDDepartment incoming(nullptr);
    RUDRegion* shared = NewRegion("shared");
    shared->AddRegionDevice("rd", NewRegionDevice("rd", {"c1", "c2"}));
    resident.AddRegion("shared", shared);

    RUDRegion* theirs = NewRegion("shared");
    // Against the resident's c1 and c2, the c2 is skipped, the first c3 is added and the second c3
    // then finds it, which leaves "c1 c2 c3 ".
    theirs->AddRegionDevice("rd", NewRegionDevice("rd", {"c2", "c3", "c3"}));
    theirs->AddRegionDevice("new", NewRegionDevice("new", {"n1"}));
    incoming.AddRegion("shared", theirs);
    incoming.AddRegion("only", NewRegion("only"));

    ASSERT_EQ(MergeDepartment(&resident, &incoming), 0);
    EXPECT_EQ(resident.FindRegion("shared"), shared);
    EXPECT_EQ(ChannelIds(shared->FindRegionDevice("rd")), "c1 c2 c3 ");
    ASSERT_NE(shared->FindRegionDevice("new"), nullptr);
    EXPECT_EQ(shared->FindRegionDevice("new")->parent, shared);
    RUDRegion* added = resident.FindRegion("only");
    ASSERT_NE(added, nullptr);
    // One reference, the department's: neither cloning nor merging may leave another behind, or
    // the region would outlive its department.
    EXPECT_EQ(added->refCount(), 1);
    EXPECT_EQ(added->parent, &resident);

    ASSERT_EQ(MergeDepartment(&resident, &incoming), 0);
    EXPECT_EQ(ChannelIds(shared->FindRegionDevice("rd")), "c1 c2 c3 ");
    // The clone of the first merge is still the one in place, so the second merge went into it
    // instead of adding another.
    EXPECT_EQ(resident.FindRegion("only"), added);
}

}  // namespace
