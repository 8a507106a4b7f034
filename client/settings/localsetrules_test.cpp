// The local settings pages' value rules as tables: what a key read becomes, and the PTZ time-out's
// check on Save.
#include "client/settings/localsetrules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LocalSetRules, KeysReadBecomeThePagesValues)
{
    // Each row feeds one number to all three rules: 1 becomes transport 1, stream entry 0 and
    // picture type 1. The values 3 and -1 lie just outside the transport's range 0..2.
    const struct {
        int value, transport, stream, pictureType;
    } cases[] = {
        {0, 0, 1, 0}, {1, 1, 0, 1}, {2, 2, 1, 1}, {3, 0, 1, 1}, {-1, 0, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(localsetrules::TransportIndex(c.value), c.transport);
        EXPECT_EQ(localsetrules::StreamIndex(c.value), c.stream);
        EXPECT_EQ(localsetrules::PictureType(c.value), c.pictureType);
    }
}

TEST(LocalSetRules, ThePtzTimeOutReadFallsBackToItsDefault)
{
    // 3601 stands under both flags: kept from the settings file, replaced by 30 from the defaults
    // file. The flag adds only the upper bound; values below 1 fall back either way.
    const struct {
        int value;
        bool defaults;
        int timeout;
    } cases[] = {
        {1, false, 1}, {3600, false, 3600}, {3601, false, 3601}, {0, false, 30}, {-5, false, 30},
        {1, true, 1},  {3600, true, 3600},  {3601, true, 30},    {0, true, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + (c.defaults ? " defaults" : " settings"));
        EXPECT_EQ(localsetrules::ReadPtzTimeout(c.value, c.defaults), c.timeout);
    }
}

TEST(LocalSetRules, ThePtzTimeOutIsCheckedBeforeItIsSaved)
{
    const std::string refused = "The value is not valid,resume the default value!";
    // A refused row still expects 30, because the caller gets a usable time-out along with the
    // message. "12s" passes as 12, since only the leading digits are read.
    const struct {
        const char* text;
        std::string message;
        int timeout;
    } cases[] = {
        {"1", "", 1},      {"45", "", 45},      {"3600", "", 3600},   {"3601", refused, 30}, {"0", refused, 30},
        {"", refused, 30}, {"-2", refused, 30}, {"abc", refused, 30}, {"12s", "", 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const localsetrules::PtzTimeoutCheck check = localsetrules::CheckPtzTimeout(c.text);
        EXPECT_EQ(check.message, c.message);
        EXPECT_EQ(check.timeout, c.timeout);
    }
}

}  // namespace
