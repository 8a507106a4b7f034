// The favourites page's name checks as a table.
#include "client/favorites/favoriterules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs each row through CheckName and compares the whole message, so a changed wording fails as
// well as a changed rule. Rows that break two rules at once pin down which message wins.
TEST(FavoriteRules, ANameHoldsNoMarkupAndAFoldersIsNeitherEmptyNorItsSiblings)
{
    // An empty message means the name is accepted; taken is passed as siblingHasName.
    const struct {
        const char* name;
        bool folder;
        bool taken;
        const char* message;
    } cases[] = {
        {"Gate", false, false, ""},
        {"Gate", true, false, ""},
        {"Gate & Yard", false, false, "The name can't include char of '&'!"},
        {"Gate's", true, false, "The name can't include char of '''!"},
        {"\"Gate\"", false, false, "The name can't include char of '\"'!"},
        {"<Gate", false, false, "The name can't include char of < or >!"},
        {"Gate>", true, true, "The name can't include char of < or >!"},  // characters first
        {"&'", false, false, "The name can't include char of '&'!"},      // '&' before '''
        {"", false, false, ""},                                           // a camera keeps its own
        {"", true, false, "The name can't be empty!"},
        {"Gate", true, true, "The same name is exist!"},
        {"Gate", false, true, ""},  // cameras may share a name
    };
    // A failed row does not stop the others. The streamed text tells the rows apart: the name in
    // quotes, then both flags as digits, such as 'Gate' 11 for a taken folder name.
    for (const auto& c : cases)
        EXPECT_EQ(favoriterules::CheckName(c.name, c.folder, c.taken), c.message)
            << "'" << c.name << "' " << c.folder << c.taken;
}

}  // namespace
