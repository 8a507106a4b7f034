/*
 * Compares a sealed index with a std::map that was assigned the same ids in the same order. Store
 * fills both, and each case then checks the size, the hits, the misses and a swap.
 */
#include "model/datastore/channelindex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/ov_api/ov_string.h"

namespace {

// Fills a record as the store's rebuild does: the id and a number that tells the records apart.
void Store(ChannelIndex& index, const std::string& id, int32_t number, std::map<std::string, int32_t>& expected)
{
    CHANNEL_INFO& record = index.Add(id);
    // Add may hand back the record a long id already has, so the old content is cleared before the
    // fields are set.
    std::memset(&record, 0, sizeof(record));
    OV_CopyString(record.channelId, id.c_str());
    record.number = number;
    expected[id] = number;
}

// The sealed index answers as a map assigned in the same order would: a table of fills.
TEST(ChannelIndex, FindsWhatAMapAssignedInTheSameOrderHolds)
{
    // The first 31 characters are the fixed text, so cutting the id there gives one that just fits
    // the field.
    const std::string longId = "camera-of-a-site-with-long-ids-" + std::string(10, 'z');  // 41 characters
    struct Case {
        const char* name;
        std::vector<std::string> ids;
    };
    // The numbers count up from 1 in each case, so for b, a, b, c, b the record of b must hold 5
    // and the size must be 3.
    const Case cases[] = {
        {"empty", {}},
        {"in order", {"ch1_1_1", "ch1_1_2", "ch1_2_1"}},
        {"out of order", {"ch1_2_1", "ch1_1_10", "ch1_1_2", "ch1_1_1"}},
        {"the last of equal ids wins", {"b", "a", "b", "c", "b"}},
        {"prefixes of each other", {"ch1", "ch1_1", "ch", "ch1_"}},
        {"31 characters fit the field", {std::string(31, 'a'), std::string(30, 'a'), std::string(31, 'a')}},
        {"longer ids beside them", {longId, longId.substr(0, 31), longId + "1", longId}},
    };
    for (const Case& c : cases) {
        ChannelIndex index;
        std::map<std::string, int32_t> expected;
        int32_t number = 0;
        for (const std::string& id : c.ids)
            Store(index, id, ++number, expected);
        // Find searches the vector by order, so it may be called only after this.
        index.Seal();
        EXPECT_EQ(index.Size(), expected.size()) << c.name;
        for (const auto& [id, n] : expected) {
            const CHANNEL_INFO* record = index.Find(id);
            ASSERT_NE(record, nullptr) << c.name << ": " << id;
            EXPECT_EQ(record->number, n) << c.name << ": " << id;
        }
        for (const char* absent : {"", "absent", "ch1_1_3", "ch1_1_1x"})
            EXPECT_EQ(index.Find(absent), nullptr) << c.name << ": " << absent;
        // At 35 characters this id is looked up among the long ones, where it is merely a prefix
        // of a stored id.
        EXPECT_EQ(index.Find(longId.substr(0, 35)), nullptr) << c.name;

        ChannelIndex other;
        other.swap(index);
        EXPECT_EQ(index.Size(), 0u) << c.name;
        EXPECT_EQ(other.Size(), expected.size()) << c.name;
    }
}

}  // namespace
