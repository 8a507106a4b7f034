// The configuration handler: its requests, the answers and events it takes, and the user
// documents that wait for their answers.
#include "client/config/confighandler.h"

#include <gtest/gtest.h>

namespace {

TEST(ConfigHandler, Placeholder)
{
    EXPECT_NE(CConfigHandler::GetInstance(), nullptr);
}

}  // namespace
