/*
 * Checks path resolution against files created in temporary folders, so the expected results are
 * the names as they stand on disk. The cases cover separators, wrong case, missing tails,
 * ambiguous names and relative names joined to a folder. The tests that look for differing case
 * need a file system that tells "B.ini" from "b.ini".
 */
#include "platform/win/filepath.h"

#include <gtest/gtest.h>

#include "platform/testing/tempdir.h"

namespace {

using qel::ResolvePath;
using qel::testing::TempDir;

TEST(ResolvePath, BackslashesBecomeSlashes)
{
    // Neither component has to exist: a missing name stays as written and only the separator
    // changes.
    EXPECT_EQ(ResolvePath("log\\QelClient"), "log/QelClient");
    EXPECT_EQ(ResolvePath(""), "");
}

TEST(ResolvePath, ExistingFileIsFoundWhateverTheCaseOfItsName)
{
    TempDir dir;
    dir.Write("Interface/Blue/Login_Config.ini", "x");
    EXPECT_EQ(ResolvePath(dir.path() + "\\INTERFACE\\blue\\login_config.ini"),
              dir.path() + "/Interface/Blue/Login_Config.ini");
    // A name that exists as written is taken as it is.
    EXPECT_EQ(ResolvePath(dir.path() + "/Interface"), dir.path() + "/Interface");
}

TEST(ResolvePath, MissingTailIsKeptSoNewFilesGoIntoTheExistingFolder)
{
    TempDir dir;
    dir.Write("Language/English.ini", "x");
    // "language" is corrected to the folder on disk, while "New.ini" has no match and keeps its
    // spelling.
    EXPECT_EQ(ResolvePath(dir.path() + "/language/New.ini"), dir.path() + "/Language/New.ini");
    EXPECT_EQ(ResolvePath(dir.path() + "/nope/sub/"), dir.path() + "/nope/sub/");
}

TEST(ResolvePath, TwoNamesDifferingOnlyInCaseGiveTheFirstInNameOrder)
{
    TempDir dir;
    dir.Write("skin/B.ini", "1");
    dir.Write("skin/b.ini", "2");
    // Both files match "B.INI"; 'B' (66) sorts before 'b' (98), so "B.ini" wins.
    EXPECT_EQ(ResolvePath(dir.path() + "/SKIN/B.INI"), dir.path() + "/skin/B.ini");
}

TEST(ResolveIn, ARelativeNameLiesInTheFolderAndAnAbsoluteOneIsKept)
{
    TempDir dir;
    dir.Write("Sound/Alarm.wav", "x");
    EXPECT_EQ(qel::ResolveIn(dir.path(), "sound\\alarm.wav"), dir.path() + "/Sound/Alarm.wav");
    EXPECT_EQ(qel::ResolveIn(dir.path() + "/", "sound/alarm.wav"), dir.path() + "/Sound/Alarm.wav");
    EXPECT_EQ(qel::ResolveIn("/elsewhere", dir.path() + "/Sound/Alarm.wav"), dir.path() + "/Sound/Alarm.wav");
    // With an empty folder nothing is put in front, not even a slash, which would make the name
    // absolute.
    EXPECT_EQ(qel::ResolveIn("", "sound/alarm.wav"), "sound/alarm.wav");
    EXPECT_EQ(qel::ResolveIn(dir.path(), ""), "");
}

TEST(EqualsNoCase, AsciiOnly)
{
    EXPECT_TRUE(qel::EqualsNoCase("Login_Config.ini", "LOGIN_config.INI"));
    EXPECT_FALSE(qel::EqualsNoCase("abc", "abcd"));
    // '[' (0x5B) and '{' (0x7B) differ by 0x20 just as 'A' and 'a' do, so a comparison that merely
    // ignored that bit would fail here.
    EXPECT_FALSE(qel::EqualsNoCase("[", "{"));
}

}  // namespace
