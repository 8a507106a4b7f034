/*
 * Checks that the file index is -1 before anything loads it.
 */
#include "client/shell/userdatabase.h"

#include <gtest/gtest.h>

TEST(UserDataBase, HasNoFileIndexBeforeTheDatabaseOpens)
{
    const CUserDataBase database;
    EXPECT_EQ(database.FileIndexId(), -1);
}
