/*
 * Exercises the node information table through its public calls. The first test walks the edge
 * cases of empty and missing keys on one small table. The second plays the same calls on the table
 * and on a std::map and compares the two at the end, for three insertion orders that send keys
 * through the append, waiting and folding paths.
 */
#include "mapctrl/nodeinfotable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

NodeInfo Info(const std::string& name, int32_t type, int32_t state, const std::string& extra)
{
    NodeInfo info;
    info.strName = name;
    info.lType = type;
    info.lState = state;
    info.strExtra = extra;
    return info;
}

// The key is only printed with a failure, to tell which entry differs.
void ExpectSame(const NodeInfo& got, const NodeInfo& want, const std::string& key)
{
    EXPECT_EQ(got.strName, want.strName) << key;
    EXPECT_EQ(got.lType, want.lType) << key;
    EXPECT_EQ(got.lState, want.lState) << key;
    EXPECT_EQ(got.strExtra, want.strExtra) << key;
}

TEST(NodeInfoTable, EmptyKeysAndMissingEntries)
{
    NodeInfoTable table;
    EXPECT_EQ(table.Set("", Info("x", 1, 1, "")), -1);
    EXPECT_FALSE(table.Has(""));
    EXPECT_FALSE(table.Has("cam"));
    EXPECT_EQ(table.Update("cam", Info("x", 1, 1, "")), -1);
    NodeInfo untouched = Info("kept", 7, 3, "more");
    EXPECT_EQ(table.Get("cam", &untouched), -1);
    ExpectSame(untouched, Info("kept", 7, 3, "more"), "cam");
    // A default record still makes an entry: being present is what counts, not what the record
    // holds.
    EXPECT_EQ(table.Set("cam", NodeInfo{}), 0);
    EXPECT_TRUE(table.Has("cam"));
    EXPECT_EQ(table.Update("cam", Info("Gate", 10, 1, "cam")), 0);
    NodeInfo got;
    ASSERT_EQ(table.Get("cam", &got), 0);
    ExpectSame(got, Info("Gate", 10, 1, "cam"), "cam");
    EXPECT_EQ(table.Update("", Info("x", 1, 1, "")), -1);
    EXPECT_EQ(table.Size(), 1u);
    table.Clear();
    EXPECT_FALSE(table.Has("cam"));
    EXPECT_EQ(table.Size(), 0u);
}

// Keys set in order, in reverse and shuffled (so that keys wait and are folded in, many times),
// set again, updated and read: the table answers as an ordered map of the same calls does.
TEST(NodeInfoTable, AnswersAsAMapWhateverTheOrderOfTheKeys)
{
    std::vector<std::string> keys;
    // The keys run from "dev1_0$0" to "dev1_599$9" by number, which is not their byte order:
    // "dev1_10$0" sorts before "dev1_9$9". So even the first order makes some keys wait.
    for (int i = 0; i < 6000; ++i)
        keys.push_back("dev1_" + std::to_string(i / 10) + "$" + std::to_string(i % 10));
    std::vector<std::string> reversed(keys.rbegin(), keys.rend());
    std::vector<std::string> shuffled = keys;
    // The fixed seed gives the same shuffle on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    for (const std::vector<std::string>* order : {&keys, &reversed, &shuffled}) {
        NodeInfoTable table;
        std::map<std::string, NodeInfo> model;
        for (size_t i = 0; i < order->size(); ++i) {
            const std::string& key = (*order)[i];
            ASSERT_EQ(table.Set(key, NodeInfo{}), 0);
            model[key] = NodeInfo{};
            // Every third entry gets its information at once, with a long name now and then.
            if (i % 3 == 0) {
                // Multiples of 30 get the long name, one in ten of the entries updated here. The
                // update may meet its entry in the deque or still waiting, and both must take it.
                const NodeInfo info = Info(i % 30 == 0 ? std::string(300, 'n') : "Camera " + key,
                                           static_cast<int32_t>(i % 11), static_cast<int32_t>(i % 4), key);
                ASSERT_EQ(table.Update(key, info), 0);
                model[key] = info;
            }
            // A key set again keeps one entry with the new information.
            if (i % 97 == 0) {
                // Index i / 2 is never past i, so this key has been set already: at i = 97 it is
                // number 48. A second entry for it would show in the size check below.
                const std::string& again = (*order)[i / 2];
                const NodeInfo info = Info("again", 2, 2, "");
                ASSERT_EQ(table.Set(again, info), 0);
                model[again] = info;
            }
        }
        ASSERT_EQ(table.Size(), model.size());
        for (const auto& [key, want] : model) {
            ASSERT_TRUE(table.Has(key)) << key;
            NodeInfo got;
            ASSERT_EQ(table.Get(key, &got), 0) << key;
            ExpectSame(got, want, key);
        }
        // The highest number set is 599, and "dev1_" is merely the start of real keys, so a match
        // on a prefix would be caught here.
        EXPECT_FALSE(table.Has("dev1_9999$0"));
        EXPECT_FALSE(table.Has("dev1_"));
    }
}

}  // namespace
