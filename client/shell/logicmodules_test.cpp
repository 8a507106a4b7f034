/*
 * Checks that a server key gets one module and that a second request for it yields null.
 */
#include "client/shell/logicmodules.h"

#include <gtest/gtest.h>

TEST(LogicModules, OneLogicModulePerServerKey)
{
    CLogicModules modules;
    EXPECT_EQ(modules.GetCurrentLogicMdl(), nullptr);
    CLogicMdl* first = modules.AddLogicModule(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(modules.AddLogicModule(0), nullptr);
    EXPECT_EQ(modules.GetCurrentLogicMdl(), first);
    // Adding key 1 leaves key 0 current.
    EXPECT_NE(modules.AddLogicModule(1), nullptr);
    EXPECT_EQ(modules.GetCurrentLogicMdl(), first);
}
