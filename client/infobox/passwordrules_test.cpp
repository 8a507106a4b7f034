// The change-password window's checks as a table: the lengths in characters, then the
// confirmation, with the fields each refusal empties.
#include "client/infobox/passwordrules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PasswordRules, LengthsThenTheConfirmationAreChecked)
{
    using passwordrules::Clear;
    // Twenty is the last length accepted and twenty-one the first refused, so the two texts sit on
    // either side of kMaxChars.
    const std::string twenty(20, 'n');
    const std::string longer(21, 'n');
    std::string twentyWide;  // twenty characters of three bytes each
    for (int i = 0; i < 20; ++i)
        twentyWide += "\xE5\xAF\x86";
    // The rows with three empty texts and with "New1" show that there is no minimum length and
    // that the match is case-sensitive. The twentyWide rows would fail if bytes were counted,
    // since that text has 60.
    const struct {
        std::string oldText, newText, confirm;
        const char* message;
        Clear clear;
    } cases[] = {
        {"old", "new1", "new1", "", Clear::Nothing},
        {"", "", "", "", Clear::Nothing},
        {"old", twenty, twenty, "", Clear::Nothing},
        {"old", twentyWide, twentyWide, "", Clear::Nothing},
        {"old", longer, longer, "Input string is overload!", Clear::AllFields},
        {longer, "new1", "new1", "Input string is overload!", Clear::AllFields},
        {"old", "new1", longer, "Input string is overload!", Clear::AllFields},  // length before the match
        {"old", twentyWide + "x", twentyWide + "x", "Input string is overload!", Clear::AllFields},
        {"old", "new1", "new2", "Failed to confirm password!", Clear::Confirmation},
        {"old", "new1", "New1", "Failed to confirm password!", Clear::Confirmation},
        {"old", "new1", "", "Failed to confirm password!", Clear::Confirmation},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message, as all rows share the same two expectations.
        SCOPED_TRACE(c.oldText + "/" + c.newText + "/" + c.confirm);
        const passwordrules::Check check = passwordrules::CheckChange(c.oldText, c.newText, c.confirm);
        EXPECT_EQ(check.message, c.message);
        EXPECT_EQ(check.clear, c.clear);
    }
}

TEST(PasswordRules, CharactersAreCountedNotBytes)
{
    EXPECT_EQ(passwordrules::CharCount(""), 0);
    EXPECT_EQ(passwordrules::CharCount("abc"), 3);
    // Six bytes with two lead bytes, E5 and E7, give 2.
    EXPECT_EQ(passwordrules::CharCount("\xE5\xAF\x86\xE7\xA0\x81"), 2);
    // One ASCII byte and one two-byte character give 2 from three bytes.
    EXPECT_EQ(passwordrules::CharCount("a\xC3\xA9"), 2);
}

}  // namespace
