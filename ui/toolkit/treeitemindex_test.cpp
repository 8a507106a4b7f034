/*
 * Checks TreeItemIndex against a std::map that receives the same ids and handles in the same
 * order. The first test alternates stores with look-ups over small tables of ids and ends each
 * table with Clear. The second does one large fill, overwrites a few ids, and then compares the
 * size and each look-up.
 */
#include "ui/toolkit/treeitemindex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

// Makes a handle that is only compared, never dereferenced. Counting from 1 keeps it apart from
// the nullptr Find gives for an absent id: 1 becomes 16, 2 becomes 32.
HTREEITEM ItemNumber(uintptr_t n)
{
    return reinterpret_cast<HTREEITEM>(n * 16);
}

// The index answers as a map assigned in the same order would, whatever the order of the stores
// and look-ups: a table of store rounds, each checked against the map after it.
TEST(TreeItemIndex, FindsWhatAMapAssignedInTheSameOrderHolds)
{
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> rounds;  // ids stored, then every id looked up
    };
    const Case cases[] = {
        {"empty", {{}}},
        {"one", {{"ch1_1_1"}}},
        {"in order", {{"a", "b", "c", "d"}}},
        {"reversed", {{"d", "c", "b", "a"}}},
        {"the last of equal ids wins", {{"b", "a", "b", "c", "b", "a"}}},
        {"later rounds merge into the sorted ones", {{"m", "c", "x"}, {"a", "m", "z"}, {"c"}, {}, {"b", "y", "a"}}},
        {"ids that are prefixes of others", {{"ch1_1_10", "ch1_1_1", "ch1_1_1x", "ch1_1"}, {"ch1_1_1"}}},
        {"long ids", {{std::string(40, 'q') + "2", std::string(40, 'q') + "1", std::string(40, 'q') + "2"}}},
    };
    for (const Case& c : cases) {
        TreeItemIndex index;
        std::map<std::string, HTREEITEM> expected;
        uintptr_t next = 1;
        for (const auto& round : c.rounds) {
            for (const std::string& id : round) {
                // The counter moves on with each store, so a repeated id gets a new handle and a
                // stale one shows. For b, a, b, c, b, a the stores are numbered 1 to 6, and the
                // map ends with a = 96, b = 80, c = 64.
                index.Set(id, ItemNumber(next));
                expected[id] = ItemNumber(next);
                ++next;
            }
            for (const auto& [id, item] : expected)
                EXPECT_EQ(index.Find(id), item) << c.name << ": " << id;
            EXPECT_EQ(index.Find("absent"), nullptr) << c.name;
            EXPECT_EQ(index.Find(""), nullptr) << c.name;
            // A std::map iterates in ascending key order, so Entries must come back sorted by id
            // with one entry per id.
            const std::vector<std::pair<std::string, HTREEITEM>> inOrder(expected.begin(), expected.end());
            EXPECT_EQ(index.Entries(), inOrder) << c.name;
        }
        index.Clear();
        EXPECT_TRUE(index.Entries().empty()) << c.name;
        for (const auto& [id, item] : expected)
            EXPECT_EQ(index.Find(id), nullptr) << c.name << ": " << id;
    }
}

// An organisation's worth of channel ids stored in the tree's order, some twice, then found.
TEST(TreeItemIndex, AHundredThousandChannelsAreFoundByTheirIds)
{
    TreeItemIndex index;
    std::map<std::string, HTREEITEM> expected;
    uintptr_t next = 1;
    for (int device = 1; device <= 10000; ++device)
        for (int channel = 1; channel <= 10; ++channel) {
            const std::string id = "ch1_" + std::to_string(device) + "_" + std::to_string(channel);
            index.Set(id, ItemNumber(next));
            expected[id] = ItemNumber(next++);
        }
    // Eleven ids are stored again under new handles, so the expected size stays 100000 while the
    // later handle must win.
    for (int device = 5000; device <= 5010; ++device) {
        const std::string id = "ch1_" + std::to_string(device) + "_3";
        index.Set(id, ItemNumber(next));
        expected[id] = ItemNumber(next++);
    }
    ASSERT_EQ(index.Entries().size(), expected.size());
    for (const auto& [id, item] : expected)
        ASSERT_EQ(index.Find(id), item) << id;
}

}  // namespace
