/*
 * Checks that numbers drawn from one counter by four threads at once are neither lost nor
 * repeated.
 */
#include "client/shell/requestnumbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

TEST(RequestNumbers, AreUniqueAcrossThreads)
{
    CRequestNumbers c;
    // Each thread fills its own vector, so the counter is the only object they share. The outer
    // vector keeps its size, which keeps the references valid.
    std::vector<std::vector<int32_t>> taken(4);
    std::vector<std::thread> threads;
    for (auto& mine : taken) {
        threads.emplace_back([&c, &mine] {
            for (int i = 0; i < 1000; ++i)
                mine.push_back(c.Next());
        });
    }
    for (std::thread& t : threads)
        t.join();
    std::vector<int32_t> all;
    for (const auto& mine : taken)
        all.insert(all.end(), mine.begin(), mine.end());
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), 4000u);
    EXPECT_EQ(all.front(), 1);
    EXPECT_EQ(all.back(), 4000);  // every value once: none lost, none repeated
}
