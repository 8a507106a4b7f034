/*
 * Checks SortNewEntries and FindEntry on sequences small enough to work out by hand. A table of
 * cases runs the same entries through a vector and a deque, which must end with the same order and
 * count. Move-only entries then go through the sort, and the last test looks up keys that are
 * present and keys that are not. The int beside each key tells entries of equal key apart, so the
 * expected lists show which one was kept.
 */
#include "base/utils/sortedindex.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Entry = std::pair<std::string, int>;

// The view points into the entry's own string, so it is good only until that entry is moved or
// changed.
const auto keyOf = [](const auto& entry) { return std::string_view(entry.first); };

// An entry that can only be moved, as the map control's entries (their texts in one allocation).
struct MovedEntry {
    // The unique_ptr makes a copy of an entry a compile error. It is null once moved from, so a
    // key must not be read from an entry that has given its contents away.
    std::unique_ptr<std::string> key;
    int value = 0;
};

template <typename Entries>
std::vector<Entry> Listed(const Entries& entries)
{
    return std::vector<Entry>(entries.begin(), entries.end());
}

struct SortCase {
    const char* name;
    std::vector<Entry> sorted;    // already in order, one per key
    std::vector<Entry> appended;  // in the order they came
    std::vector<Entry> want;
};

TEST(SortedIndex, SortsTheNewEntriesInAmongTheOthersAndKeepsTheLastOfEachKey)
{
    // In "new among the old" the appended e, a, c lie at positions 2, 3, 4. They are put in order
    // as a, c, e behind b, d, and the merge then gives a, b, c, d, e.
    const SortCase cases[] = {
        {"nothing", {}, {}, {}},
        {"nothing new", {{"a", 1}, {"b", 2}}, {}, {{"a", 1}, {"b", 2}}},
        {"first fill", {}, {{"c", 1}, {"a", 2}, {"b", 3}}, {{"a", 2}, {"b", 3}, {"c", 1}}},
        {"repeated keys, the last kept", {}, {{"b", 1}, {"a", 2}, {"b", 3}, {"a", 4}, {"b", 5}}, {{"a", 4}, {"b", 5}}},
        {"new among the old",
         {{"b", 1}, {"d", 2}},
         {{"e", 3}, {"a", 4}, {"c", 5}},
         {{"a", 4}, {"b", 1}, {"c", 5}, {"d", 2}, {"e", 3}}},
        {"a new entry replaces an old one", {{"a", 1}, {"b", 2}}, {{"b", 3}, {"b", 4}}, {{"a", 1}, {"b", 4}}},
        {"in order already", {{"a", 1}}, {{"b", 2}, {"c", 3}}, {{"a", 1}, {"b", 2}, {"c", 3}}},
        {"reversed", {}, {{"d", 1}, {"c", 2}, {"b", 3}, {"a", 4}}, {{"a", 4}, {"b", 3}, {"c", 2}, {"d", 1}}},
        {"a key and its prefix", {{"ab", 1}}, {{"a", 2}, {"", 3}}, {{"", 3}, {"a", 2}, {"ab", 1}}},
    };
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Entry> vector = c.sorted;
        vector.insert(vector.end(), c.appended.begin(), c.appended.end());
        // Copied before the vector is sorted, so both containers start from the same unsorted
        // tail.
        std::deque<Entry> deque(vector.begin(), vector.end());
        EXPECT_EQ(SortNewEntries(vector, c.sorted.size(), keyOf), c.want.size());
        EXPECT_EQ(vector, c.want);
        EXPECT_EQ(SortNewEntries(deque, c.sorted.size(), keyOf), c.want.size());
        EXPECT_EQ(Listed(deque), c.want);
    }
}

TEST(SortedIndex, MovesEntriesThatCannotBeCopied)
{
    std::deque<MovedEntry> entries;
    for (int i : {5, 3, 9, 3, 1}) {
        // The value is ten times the key plus the arrival position: 50, 31, 92, 33, 14. Key 3
        // comes twice, and 33 in the result shows that the later one stayed.
        entries.push_back(MovedEntry{std::make_unique<std::string>(std::to_string(i)), i * 10 + int(entries.size())});
    }
    const auto movedKey = [](const MovedEntry& entry) { return std::string_view(*entry.key); };
    ASSERT_EQ(SortNewEntries(entries, 0, movedKey), 4u);
    std::vector<std::pair<std::string, int>> listed;
    for (const MovedEntry& entry : entries) {
        listed.emplace_back(*entry.key, entry.value);
    }
    EXPECT_EQ(listed, (std::vector<std::pair<std::string, int>>{{"1", 14}, {"3", 33}, {"5", 50}, {"9", 92}}));
}

TEST(SortedIndex, FindsAKeyOnlyWhereItHasAnEntry)
{
    // Keys compare as text, not as numbers, so "cam$10" stands before "cam$2". FindEntry needs
    // this order.
    std::vector<Entry> entries = {{"cam$1", 1}, {"cam$10", 2}, {"cam$2", 3}, {"dev", 4}};
    const std::vector<Entry>& read = entries;
    for (const auto& [key, want] :
         std::vector<std::pair<std::string, int>>{{"cam$1", 1}, {"cam$10", 2}, {"cam$2", 3}, {"dev", 4}}) {
        const Entry* found = FindEntry(read, std::string_view(key), keyOf);
        ASSERT_NE(found, nullptr) << key;
        EXPECT_EQ(found->second, want) << key;
    }
    // "cam$3" makes the search stop at "dev", where only the comparison of keys turns it down;
    // "dev " and "zzz" run to the end.
    for (const char* missing : {"", "cam", "cam$", "cam$3", "dev ", "zzz", "a"}) {
        EXPECT_EQ(FindEntry(read, std::string_view(missing), keyOf), nullptr) << missing;
    }
    // Found in a sequence that may be written, the entry may be changed where it lies.
    FindEntry(entries, std::string_view("dev"), keyOf)->second = 40;
    EXPECT_EQ(entries.back().second, 40);
    const std::vector<Entry> none;
    EXPECT_EQ(FindEntry(none, std::string_view("a"), keyOf), nullptr);
}

}  // namespace
