/*
 * Exercises the object pool with a small counted class whose constructor and destructor keep a
 * tally of live objects. Objects leave through get() and come back either through release() at
 * count 0 or by a direct put(). The tally then shows what the pool kept and what it deleted.
 */
#include "base/rtp/cobjectpool.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/ov_api/ov_refcount.h"

namespace {

// Shared by all the tests here, so each must bring it back to 0; the pools live in inner blocks to
// be destroyed before that check.
int g_alive = 0;

class Item : public OV_IAddRefAble {
public:
    Item() { ++g_alive; }
    ~Item() override { --g_alive; }
    void setPool(CObjectPool<Item>* pool) { pool_ = pool; }
    int32_t release() override
    {
        // The count is kept in a local because put() may delete this object, after which no member
        // may be read.
        const int32_t n = OV_AtomicDecrement(&refCount_);
        if (n == 0)
            pool_->put(this);
        return n;
    }

private:
    CObjectPool<Item>* pool_ = nullptr;
};

Item* makeItem()
{
    return new Item();
}

TEST(CObjectPool, ReusesFreeObjectsFirstInFirstOut)
{
    {
        CObjectPool<Item> pool(&makeItem);
        Item* a = pool.get();
        Item* b = pool.get();
        EXPECT_NE(a, b);
        EXPECT_EQ(a->refCount(), 0);
        a->addRef();
        b->addRef();
        a->release();
        b->release();
        EXPECT_EQ(pool.freeCount(), 2);
        EXPECT_EQ(pool.get(), a);
        EXPECT_EQ(pool.get(), b);
        // The pool deletes only objects it holds, so both go back before it ends. Their counts are
        // still 0, so put() is called directly.
        pool.put(a);
        pool.put(b);
    }
    EXPECT_EQ(g_alive, 0);  // the pool deletes its free objects
}

TEST(CObjectPool, PutIntoFullPoolDeletesTheObject)
{
    {
        CObjectPool<Item> pool(&makeItem);
        std::vector<Item*> items;
        // One more than the default limit of 10000, so the last put() has to delete.
        for (int i = 0; i < 10001; ++i)
            items.push_back(pool.get());
        EXPECT_EQ(g_alive, 10001);
        for (Item* item : items)
            pool.put(item);
        EXPECT_EQ(pool.freeCount(), 10000);
        EXPECT_EQ(g_alive, 10000);
    }
    EXPECT_EQ(g_alive, 0);
}

}  // namespace

namespace {

TEST(CObjectPool, OrderHoldsWhileTheFreeRingWrapsAndGrows)
{
    {
        CObjectPool<Item> pool(&makeItem);
        std::vector<Item*> items;
        for (int i = 0; i < 60; ++i)
            items.push_back(pool.get());
        // 20 in, 5 out (the ring's start moves on), 40 more in (it wraps, then grows).
        for (int i = 0; i < 20; ++i)
            pool.put(items[static_cast<size_t>(i)]);
        std::vector<Item*> out;
        for (int i = 0; i < 5; ++i)
            out.push_back(pool.get());
        // The first 20 left a ring of 32, now starting at slot 5. Twelve more fill slots 20 to 31,
        // five wrap into 0 to 4, and the next finds it full and doubles it to 64, which must keep
        // the queue order.
        for (int i = 20; i < 60; ++i)
            pool.put(items[static_cast<size_t>(i)]);
        EXPECT_EQ(pool.freeCount(), 55);
        while (pool.freeCount() > 0)
            out.push_back(pool.get());
        // The 5 taken early followed by the 55 drained give the original order only if no step
        // reordered the queue.
        EXPECT_EQ(out, items);
        for (Item* item : out)
            pool.put(item);
    }
    EXPECT_EQ(g_alive, 0);
}

}  // namespace
