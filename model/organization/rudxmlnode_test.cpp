/*
 * Exercises the keyed child collections of a node through the organisation root: adding and
 * refusing children, cursor walks, clearing, cloning, swapping and deleting whole trees. Small
 * builders make devices and departments without a parent, and the walk helpers turn a cursor walk
 * into a list of ids to compare with the expected key order. A child taken by an Add belongs to
 * the tree from then on, while a refused one stays with the case, which must dispose of it. The
 * last two cases cover text keys made under an open arena and the reuse of an arena's large
 * blocks.
 */
#include "model/organization/rudxmlnode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/ov_api/ov_string.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddepartment.h"
#include "model/organization/ruddevice.h"
#include "model/organization/ruddomain.h"
#include "model/organization/rudmatrix.h"
#include "model/organization/rudorganization.h"
#include "model/organization/rudserver.h"

namespace {

// The caller owns the device until an Add takes it. The id field can keep less than the text
// given, which the copy case below relies on.
RUDDevice* NewDevice(const char* id)
{
    auto* device = new RUDDevice(nullptr);
    device->id.Set(id);
    return device;
}

// The id is set here as well as being passed to Add later, because CopyTree files clones under the
// field and not under the key.
RUDDepartment* NewDepartment(int32_t id)
{
    auto* department = new RUDDepartment(nullptr);
    department->id = id;
    return department;
}

// Leaves the node's device cursor at the end, so it must not be called inside another device walk
// of the same node. It reads the id fields, which show the key order only where key and field were
// given the same text.
std::vector<std::string> DeviceWalk(RUDXmlNode& node)
{
    std::vector<std::string> ids;
    for (RUDDevice* d = node.GetFirstDevice(); d != nullptr; d = node.GetNextDevice())
        ids.push_back(d->id.c_str());
    return ids;
}

std::vector<int32_t> DepartmentWalk(RUDXmlNode& node)
{
    std::vector<int32_t> ids;
    for (RUDDepartment* d = node.GetFirstDepartment(); d != nullptr; d = node.GetNextDepartment())
        ids.push_back(d->id);
    return ids;
}

TEST(RUDXmlNode, DuplicateKeyIsRefusedAndLeavesBothChildrenAlone)
{
    RUDOrganization org;
    RUDDevice* first = NewDevice("A");
    ASSERT_EQ(org.AddDevice("A", first), 0);
    EXPECT_EQ(first->parent, &org);

    // A parent other than org makes it visible whether the refused Add touched the child's parent
    // pointer.
    RUDDepartment other(nullptr);
    RUDDevice* second = new RUDDevice(&other);
    EXPECT_EQ(org.AddDevice("A", second), -1);
    EXPECT_EQ(org.FindDevice("A"), first);
    EXPECT_EQ(first->parent, &org);
    EXPECT_EQ(second->parent, &other);  // untouched, still the caller's
    delete second;

    // The key B is free, so it is the missing child alone that is refused.
    EXPECT_EQ(org.AddDevice("B", nullptr), -1);
}

TEST(RUDXmlNode, NullKeyIsRefusedWithoutTakingTheChild)
{
    RUDOrganization org;
    // A stack object works here only because the refused Add does not take it; a node taken by the
    // tree would be deleted by it.
    RUDDevice device(nullptr);
    EXPECT_EQ(org.AddDevice(nullptr, &device), -1);
    EXPECT_EQ(device.parent, nullptr);
    EXPECT_EQ(org.FindDevice(nullptr), nullptr);
}

TEST(RUDXmlNode, TextKeysWalkInByteOrderAndAreExact)
{
    RUDOrganization org;
    for (const char* id : {"A1", "9", "10", "a1", "\xC3\xA9", "1"})
        ASSERT_EQ(org.AddDevice(id, NewDevice(id)), 0) << id;
    // Bytes compare as unsigned: 0xC3 comes after 'a' (0x61), where signed chars would put it
    // first. "1" precedes "10" as its prefix, and "10" precedes "9" because '1' is below '9'.
    EXPECT_EQ(DeviceWalk(org), (std::vector<std::string>{"1", "10", "9", "A1", "a1", "\xC3\xA9"}));
    EXPECT_EQ(org.FindDevice("a1")->id.c_str(), std::string("a1"));
    // Keys are neither trimmed nor read as numbers: a trailing blank or a leading zero makes a
    // different key.
    EXPECT_EQ(org.FindDevice("A1 "), nullptr);
    EXPECT_EQ(org.FindDevice("01"), nullptr);
}

TEST(RUDXmlNode, DepartmentKeysWalkInSignedNumericOrder)
{
    RUDOrganization org;
    for (int32_t id : {40, 5, -3, 12, 0})
        ASSERT_EQ(org.AddDepartment(id, NewDepartment(id)), 0);
    // Keys compare as signed numbers: taken as unsigned, -3 would be 4294967293 and come last.
    EXPECT_EQ(DepartmentWalk(org), (std::vector<int32_t>{-3, 0, 5, 12, 40}));
    RUDDepartment duplicate(nullptr);
    EXPECT_EQ(org.AddDepartment(12, &duplicate), -1);
}

TEST(RUDXmlNode, CursorsOfAFreshNodeStandAtTheEnd)
{
    RUDOrganization org;
    org.AddDevice("A", NewDevice("A"));
    // Next without a First before it gives nothing although a child is there: a new cursor stands
    // at the end, not in front of the first entry.
    EXPECT_EQ(org.GetNextDevice(), nullptr);
    EXPECT_EQ(org.GetFirstDevice()->id.c_str(), std::string("A"));
    EXPECT_EQ(org.GetNextDevice(), nullptr);
    EXPECT_EQ(org.GetNextDevice(), nullptr);  // stays at the end
    // Collections that never received a child answer First and Next alike with null.
    EXPECT_EQ(org.GetFirstMatrix(), nullptr);
    EXPECT_EQ(org.GetNextDecoder(), nullptr);
    EXPECT_EQ(org.GetFirstPEDevice(), nullptr);
}

// The cursor stays with its entry, not with a position: while B is current, adding A in front does
// not bring B up again, and C, added behind, is still reached.
TEST(RUDXmlNode, AddDuringAWalkDoesNotMoveTheCursor)
{
    RUDOrganization org;
    org.AddDevice("B", NewDevice("B"));
    EXPECT_EQ(org.GetFirstDevice()->id.c_str(), std::string("B"));
    org.AddDevice("A", NewDevice("A"));  // before the cursor
    org.AddDevice("C", NewDevice("C"));  // after it
    EXPECT_EQ(org.GetNextDevice()->id.c_str(), std::string("C"));
    EXPECT_EQ(org.GetNextDevice(), nullptr);
}

TEST(RUDXmlNode, WalksOfDifferentNodesAreIndependent)
{
    RUDOrganization org;
    // Sub-departments get the ids 10 * id and 10 * id + 1, so the list below shows whose they are:
    // 10 and 11 belong to 1, 20 and 21 to 2.
    for (int32_t id : {1, 2}) {
        RUDDepartment* d = NewDepartment(id);
        d->AddDepartment(10 * id, NewDepartment(10 * id));
        d->AddDepartment(10 * id + 1, NewDepartment(10 * id + 1));
        org.AddDepartment(id, d);
    }
    std::vector<int32_t> seen;
    for (RUDDepartment* d = org.GetFirstDepartment(); d != nullptr; d = org.GetNextDepartment()) {
        seen.push_back(d->id);
        // The inner walk moves the cursor inside d, not the one inside org, so the outer walk goes
        // on where it was.
        for (RUDDepartment* s = d->GetFirstDepartment(); s != nullptr; s = d->GetNextDepartment())
            seen.push_back(s->id);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 10, 11, 2, 20, 21}));
}

TEST(RUDXmlNode, ClearEmptiesEveryCollectionAndParksTheCursors)
{
    RUDOrganization org;
    org.grade = 4;
    org.AddDevice("A", NewDevice("A"));
    org.AddDepartment(1, NewDepartment(1));
    // The id fields of this decoder, the matrix and the domain are not set: Add files a child
    // under the key it is given.
    org.AddDecoder("D", new RUDServer(nullptr));
    org.AddMatrix("M", new RUDMatrix(nullptr));
    org.AddDomain("X", new RUDDomain(nullptr));
    // Puts the device cursor on A, so that the Next after Clear would show a cursor still pointing
    // at the deleted child.
    org.GetFirstDevice();
    org.Clear();
    EXPECT_EQ(org.GetNextDevice(), nullptr);
    EXPECT_EQ(org.GetFirstDevice(), nullptr);
    EXPECT_EQ(org.GetFirstDepartment(), nullptr);
    EXPECT_EQ(org.GetFirstDecoder(), nullptr);
    EXPECT_EQ(org.GetFirstMatrix(), nullptr);
    // RUDXmlNode offers neither a find nor a walk for domains, so the accepted second X has to
    // serve as proof.
    RUDDomain* domain = new RUDDomain(nullptr);
    EXPECT_EQ(org.AddDomain("X", domain), 0);  // the old one is gone
    EXPECT_EQ(org.grade, 4);
    EXPECT_EQ(org.nodeType, RUD_NODE_ORGANIZATION);
}

TEST(RUDXmlNode, HasNoChildrenCountsEveryCollection)
{
    RUDOrganization org;
    EXPECT_TRUE(org.HasNoChildren());
    org.AddMatrix("M", new RUDMatrix(nullptr));  // a tree of matrices only is not empty
    EXPECT_FALSE(org.HasNoChildren());
    org.Clear();
    EXPECT_TRUE(org.HasNoChildren());
    org.AddDomain("X", new RUDDomain(nullptr));
    EXPECT_FALSE(org.HasNoChildren());
}

TEST(RUDXmlNode, CopyTreeReplacesChildrenByClonesKeyedByTheirOwnId)
{
    RUDOrganization source;
    // The id field cuts the 40 characters to 31, while source files the device under all 40. Key
    // and field now differ, which shows which of the two CopyTree uses.
    RUDDevice* device = NewDevice("0123456789012345678901234567890123456789");  // cut to 31
    source.AddDevice("0123456789012345678901234567890123456789", device);
    RUDDepartment* department = NewDepartment(7);
    department->AddDevice("inner", NewDevice("inner"));
    source.AddDepartment(7, department);

    RUDOrganization target;
    // Present beforehand to show that the copy replaces the children instead of adding to them.
    target.AddDevice("old", NewDevice("old"));
    ASSERT_EQ(target.CopyTree(&source), 0);
    EXPECT_EQ(target.FindDevice("old"), nullptr);
    EXPECT_EQ(target.FindDevice("0123456789012345678901234567890123456789"), nullptr);
    // These are the first 31 characters, the clone's id field, so the full text above no longer
    // finds it.
    RUDDevice* copied = target.FindDevice("0123456789012345678901234567890");
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, device);
    EXPECT_EQ(copied->parent, &target);
    RUDDepartment* copiedDepartment = target.FindDepartment(7);
    ASSERT_NE(copiedDepartment, nullptr);
    // The copy goes all the way down, and the inner clone must name the cloned department as its
    // parent, not the one in source.
    ASSERT_NE(copiedDepartment->FindDevice("inner"), nullptr);
    EXPECT_EQ(copiedDepartment->FindDevice("inner")->parent, copiedDepartment);
    EXPECT_EQ(copiedDepartment->parent, &target);
}

// An empty source differs from no source: it empties the target and returns 0, where null returns
// -1 and leaves the children.
TEST(RUDXmlNode, CopyTreeFromAChildlessNodeLeavesNone)
{
    RUDOrganization target;
    target.AddDevice("A", NewDevice("A"));
    target.AddDepartment(1, NewDepartment(1));
    RUDOrganization empty;
    EXPECT_EQ(target.CopyTree(&empty), 0);
    EXPECT_EQ(target.GetFirstDevice(), nullptr);
    EXPECT_EQ(target.GetFirstDepartment(), nullptr);
}

TEST(RUDXmlNode, CopyTreeOfNoSourceChangesNothing)
{
    RUDOrganization target;
    target.AddDevice("A", NewDevice("A"));
    EXPECT_EQ(target.CopyTree(nullptr), -1);
    EXPECT_NE(target.FindDevice("A"), nullptr);
    // Were the target emptied before cloning, the source would be gone too, so copying a node onto
    // itself needs care of its own.
    EXPECT_EQ(target.CopyTree(&target), 0);  // onto itself: nothing lost
    EXPECT_NE(target.FindDevice("A"), nullptr);
}

TEST(RUDOrganization, CopyFromCopiesGradeTimeAndChildren)
{
    RUDOrganization source;
    source.grade = 7;
    // Bit 40 lies above 32 bits, so a copy through a 32-bit value would give 0 and be noticed.
    source.modifiedTime = 1ull << 40;
    source.AddDevice("A", NewDevice("A"));
    RUDOrganization copy;
    copy.AddDepartment(3, NewDepartment(3));
    // A refused copy keeps department 3; the successful one below drops it.
    EXPECT_EQ(copy.CopyFrom(nullptr), -1);
    EXPECT_NE(copy.FindDepartment(3), nullptr);
    ASSERT_EQ(copy.CopyFrom(&source), 0);
    EXPECT_EQ(copy.grade, 7);
    EXPECT_EQ(copy.modifiedTime, 1ull << 40);
    EXPECT_EQ(copy.FindDepartment(3), nullptr);
    ASSERT_NE(copy.FindDevice("A"), nullptr);
    EXPECT_NE(copy.FindDevice("A"), source.FindDevice("A"));
}

TEST(RUDXmlNode, DeletingTheRootDeletesEveryNodeBelow)
{
    // Under ASan a leak or a double delete fails the run.
    auto* org = new RUDOrganization();
    RUDDepartment* department = NewDepartment(1);
    RUDDevice* device = NewDevice("A");
    device->AddChannel(0, new RUDChannel(nullptr));
    device->AddAlarm(0, new RUDAlarm(nullptr));
    device->AddAlarmout(0, new RUDAlarmout(nullptr));
    department->AddDevice("A", device);
    auto* matrix = new RUDMatrix(nullptr);
    // The decoder hangs on a field of the matrix, not in a keyed collection, so deleting the
    // children of the tree reaches it and its channel only through the matrix's own destruction.
    matrix->decoder = new RUDServer(nullptr);
    matrix->decoder->AddChannel(0, new RUDChannel(nullptr));
    department->AddMatrix("M", matrix);
    org->AddDepartment(1, department);
    delete org;
}

}  // namespace

namespace {

// A rebuilt tree is swapped in under the store's lock: the children change hands whole and each
// names its new parent, so walking up from a node found through an index reaches the tree in use.
TEST(RUDXmlNode, SwapChildrenMovesEveryChildAndItsParent)
{
    RUDOrganization inUse;
    RUDOrganization rebuilt;
    inUse.AddDevice("old", NewDevice("old"));
    rebuilt.AddDevice("new", NewDevice("new"));
    rebuilt.AddDepartment(5, NewDepartment(5));
    inUse.grade = 1;
    rebuilt.grade = 2;

    // Parent pointers have to be rewritten on both sides: if only the collections changed hands,
    // "new" would still name rebuilt as its parent.
    inUse.SwapChildren(rebuilt);
    ASSERT_NE(inUse.FindDevice("new"), nullptr);
    EXPECT_EQ(inUse.FindDevice("new")->parent, &inUse);
    ASSERT_NE(inUse.FindDepartment(5), nullptr);
    EXPECT_EQ(inUse.FindDepartment(5)->parent, &inUse);
    EXPECT_EQ(inUse.FindDevice("old"), nullptr);
    ASSERT_NE(rebuilt.FindDevice("old"), nullptr);
    EXPECT_EQ(rebuilt.FindDevice("old")->parent, &rebuilt);
    EXPECT_EQ(inUse.grade, 1);  // the nodes' own fields stay

    // This node never had a child, so its collections were never made; the exchange has to work
    // with one side missing.
    RUDOrganization empty;
    inUse.SwapChildren(empty);
    EXPECT_TRUE(inUse.HasNoChildren());
    EXPECT_EQ(empty.FindDevice("new")->parent, &empty);
}

}  // namespace

namespace {

// Keys made while a tree's memory is open (longer than any short-string buffer, one of them
// with bytes above 0x7F) walk in byte order, are found whole and outlive nothing: the tree is
// cleared and used again.
TEST(RUDXmlNode, TextKeysInATreesMemoryWalkInByteOrderAndAreExact)
{
    const std::string base = "34020000001320100000";
    RUDOrganization org;
    // The second round fills the cleared tree with the same keys, so a key left over from the
    // first would make an Add return -1.
    for (int round = 0; round < 2; ++round) {
        {
            // The arena is open only within this block. The walk, the finds and Clear below run
            // after it is closed, on nodes that were made while it was open.
            const NodeArenaScope scope = org.OpenArena();
            for (const std::string& id : {base + "\xC3\xA9", base + "9", base + "10", base, std::string("")})
                ASSERT_EQ(org.AddDevice(id.c_str(), NewDevice(id.c_str())), 0) << id;
            RUDDevice* again = NewDevice("again");
            EXPECT_EQ(org.AddDevice(base.c_str(), again), -1);
            // The node's own operator delete is used here, which handles nodes from an arena and
            // from the heap alike.
            delete again;
        }
        // A prefix sorts before its extensions, so the empty key leads, then base alone, then base
        // followed by '1', '9' and 0xC3.
        EXPECT_EQ(DeviceWalk(org), (std::vector<std::string>{"", base, base + "10", base + "9", base + "\xC3\xA9"}));
        ASSERT_NE(org.FindDevice((base + "10").c_str()), nullptr);
        EXPECT_EQ(org.FindDevice((base + "10").c_str())->parent, &org);
        // This text extends the key base and is itself a prefix of base + "10"; it must match
        // neither.
        EXPECT_EQ(org.FindDevice((base + "1").c_str()), nullptr);
        ASSERT_NE(org.FindDevice(""), nullptr);
        org.Clear();
        EXPECT_TRUE(org.HasNoChildren());
    }
}

// The large blocks of a tree that is given back serve the next large tree, which reads back what
// it wrote.
TEST(NodeArena, LargeBlocksOfATreeGivenBackServeTheNextOne)
{
    // Blocks kept from earlier trees would blur the result, so the case starts with none and
    // leaves none behind.
    NodeArena::DropKeptBlocks();
    constexpr size_t kText = 1024;
    constexpr int kTexts = 5 * 1024;  // five megabytes: three large blocks
    // Only the addresses outlive the first arena, which ends with the inner block; they are
    // compared later but no longer read through.
    std::vector<const char*> first;
    {
        NodeArena arena;
        arena.Expect(size_t{64} << 20);
        for (int i = 0; i < kTexts; ++i) {
            char* text = arena.AllocateText(kText);
            ASSERT_NE(text, nullptr);
            std::fill(text, text + kText, 'a');
            first.push_back(text);
        }
    }
    NodeArena arena;
    arena.Expect(size_t{64} << 20);
    std::vector<char*> second;
    for (int i = 0; i < kTexts; ++i) {
        char* text = arena.AllocateText(kText);
        ASSERT_NE(text, nullptr);
        // Each text is filled with its index modulo 256, so neighbouring texts differ and an
        // overlap would spoil the count below.
        std::fill(text, text + kText, static_cast<char>(i));
        second.push_back(text);
    }
    const std::set<const char*> earlier(first.begin(), first.end());
    // One returned address is enough; how many of the blocks are reused is left open.
    EXPECT_GT(std::count_if(second.begin(), second.end(), [&](const char* text) { return earlier.count(text) != 0; }),
              0);
    // Checked in a loop of its own, after the last write, so that a later text written over an
    // earlier one is caught too.
    for (int i = 0; i < kTexts; ++i)
        ASSERT_EQ(std::count(second[i], second[i] + kText, static_cast<char>(i)), static_cast<long>(kText)) << i;
    NodeArena::DropKeptBlocks();
}

}  // namespace
