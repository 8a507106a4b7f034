#include "model/datastore/lockedmap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace {

// A value whose destruction asks the table for another key from a second thread: that look-up
// can only finish while the table's lock is free. On a fault the look-up stays blocked until the
// lock is released, so the table outlives the test and the thread holds its own flag.
struct Probe {
    CLockedMap<int, Probe>* table = nullptr;
    std::shared_ptr<std::atomic<bool>> lookedUp;
    bool* seen = nullptr;
    Probe() = default;
    Probe(CLockedMap<int, Probe>* t, bool* s) : table(t), lookedUp(std::make_shared<std::atomic<bool>>(false)), seen(s)
    {
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;
    Probe(Probe&& other) noexcept : table(other.table), lookedUp(std::move(other.lookedUp)), seen(other.seen)
    {
        other.table = nullptr;
    }
    Probe& operator=(Probe&& other) noexcept
    {
        std::swap(table, other.table);
        std::swap(lookedUp, other.lookedUp);
        std::swap(seen, other.seen);
        return *this;
    }
    ~Probe()
    {
        if (table == nullptr)
            return;
        CLockedMap<int, Probe>* t = table;
        std::shared_ptr<std::atomic<bool>> flag = lookedUp;
        std::thread([t, flag] {
            t->With([](auto& map) { return map.count(99); });
            flag->store(true);
        }).detach();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!flag->load() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        *seen = flag->load();
    }
};

TEST(CLockedMap, RemoveFreesTheValueAfterReleasingTheLock)
{
    static CLockedMap<int, Probe> table;
    bool lookedUp = false;
    table.With([&](auto& map) { map.emplace(1, Probe(&table, &lookedUp)); });
    EXPECT_EQ(table.Remove(1), 0);
    EXPECT_TRUE(lookedUp);
    EXPECT_EQ(table.Remove(1), -1);
}

TEST(CLockedMap, ModifyAndGetWorkOnPresentKeysOnly)
{
    CLockedMap<std::string, int> table;
    EXPECT_EQ(table.Modify("a", [](int& v) { v = 5; }), -1);
    table.Set("a", 1);
    EXPECT_EQ(table.Modify(std::string_view("a"), [](int& v) { v += 4; }), 0);
    int out = 0;
    EXPECT_EQ(table.Get(std::string_view("a"), &out), 0);
    EXPECT_EQ(out, 5);
    EXPECT_EQ(table.GetOr("b", 7), 7);
}

}  // namespace
