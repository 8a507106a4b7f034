/*
 * Checks who owns the reference at each step of the handle registry, using objects that count
 * their own destruction, and that handles stay distinct when several threads register at once. The
 * last two tests cover OV_Event: a signal set early is kept, and one set by another thread ends
 * the wait.
 */
#include "base/utils/ov_handleregistry.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/utils/ov_event.h"

namespace {

// Adds to the caller's counter when destroyed, so a test can see the release after the object is
// gone. The counter must outlive the object.
class Counted : public OV_IAddRefAble {
public:
    explicit Counted(int* deaths) : deaths_(deaths) {}
    ~Counted() override { ++*deaths_; }

private:
    int* deaths_;
};

class Other : public OV_IAddRefAble {};

TEST(OV_HandleRegistry, TakeGivesTheObjectOnceWithItsReference)
{
    OV_HandleRegistry registry;
    int deaths = 0;
    auto* object = new Counted(&deaths);
    // This is the only reference, the one meant for the receiver; the release below therefore
    // returns 0 and destroys the object.
    object->addRef();
    uint32_t handle = registry.Put(object);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(registry.Take(handle), object);
    EXPECT_EQ(registry.Take(handle), nullptr);  // a second read of the same record finds nothing
    EXPECT_EQ(object->release(), 0);
    EXPECT_EQ(deaths, 1);
}

TEST(OV_HandleRegistry, NullAndUnknownHandles)
{
    OV_HandleRegistry registry;
    EXPECT_EQ(registry.Put(nullptr), 0u);
    EXPECT_EQ(registry.Take(0), nullptr);
    EXPECT_EQ(registry.Take(12345), nullptr);
    EXPECT_EQ(registry.Discard(7), -1);
}

TEST(OV_HandleRegistry, TakeAsWrongTypeReleasesTheObject)
{
    OV_HandleRegistry registry;
    int deaths = 0;
    auto* object = new Counted(&deaths);
    object->addRef();
    EXPECT_EQ(registry.TakeAs<Other>(registry.Put(object)), nullptr);
    EXPECT_EQ(deaths, 1);
}

TEST(OV_HandleRegistry, DiscardAndDestructionReleaseWhatIsLeft)
{
    int deaths = 0;
    {
        // The inner scope ends the registry before the last check, so b is released by the
        // destructor while a went through Discard.
        OV_HandleRegistry registry;
        auto* a = new Counted(&deaths);
        a->addRef();
        auto* b = new Counted(&deaths);
        b->addRef();
        EXPECT_EQ(registry.Discard(registry.Put(a)), 0);
        EXPECT_EQ(deaths, 1);
        registry.Put(b);
    }
    EXPECT_EQ(deaths, 2);
}

TEST(OV_HandleRegistry, HandlesAreDistinctAcrossThreads)
{
    OV_HandleRegistry registry;
    std::vector<std::vector<uint32_t>> handles(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread appends to its own inner list, and the outer vector is sized beforehand, so
        // the lists need no lock.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                auto* o = new Other;
                o->addRef();
                handles[t].push_back(registry.Put(o));
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    // A handle given twice would leave fewer than 4 * 500 entries in the map.
    EXPECT_EQ(registry.Count(), 2000u);
    for (auto& list : handles) {
        for (uint32_t h : list) {
            ASSERT_EQ(registry.Discard(h), 0);
        }
    }
    EXPECT_EQ(registry.Count(), 0u);
}

TEST(OV_Event, SetBeforeWaitIsKeptAndWaitClearsIt)
{
    OV_Event event;
    event.Set();
    EXPECT_TRUE(event.Wait(1000));
    EXPECT_FALSE(event.Wait(1));
}

TEST(OV_Event, SetFromAnotherThreadWakesTheWaiter)
{
    OV_Event event;
    // The order of Set and Wait is open here; the event passes either way because the signal is
    // remembered.
    std::thread setter([&] { event.Set(); });
    EXPECT_TRUE(event.Wait(5000));
    setter.join();
}

}  // namespace
