/*
 * Takes one store through an unknown number, a replacement, a null locator and a clear.
 */
#include "model/datastore/ivsalarmstore.h"

#include <gtest/gtest.h>

namespace {

TEST(IvsAlarmStore, ALaterAlarmWithTheSameNumberReplacesTheEntry)
{
    CIvsAlarmStore store;
    CIvsAlarmStore::Entry entry;
    EXPECT_EQ(store.Get(17, &entry), -1);
    store.Add(17, 2, "ivs/17.jpg");
    store.Add(18, 5, nullptr);
    store.Add(17, 3, "ivs/17b.jpg");
    ASSERT_EQ(store.Get(17, &entry), 0);
    // The second Add for 17 replaced type and locator together.
    EXPECT_EQ(entry.type, 3);
    EXPECT_EQ(entry.url, "ivs/17b.jpg");
    ASSERT_EQ(store.Get(18, &entry), 0);
    EXPECT_EQ(entry.url, "");
    // Three calls to Add used only two numbers, 17 and 18, hence 2.
    EXPECT_EQ(store.Count(), 2u);

    store.SetCurrentText("/pictures/IVS/ivs_alarm_picture.jpg");
    store.Clear();
    EXPECT_EQ(store.Count(), 0u);
    EXPECT_EQ(store.CurrentText(), "/pictures/IVS/ivs_alarm_picture.jpg");  // the picture text stays
}

}  // namespace
