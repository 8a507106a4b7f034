/*
 * Loads the default interface set from the client's resources and compares sample values, then
 * loads from an empty folder to check the fallbacks. Changing these values in the default skin
 * means changing them here.
 */
#include "client/shell/clientskin.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/tempdir.h"

namespace {

using qel::testing::TempDir;

TEST(ClientSkin, TheSkinOfTheInterfaceSetGivesColoursFontAndPictures)
{
    const std::string root = std::string(QEL_CLIENT_RESOURCES) + "/";
    CClientSkin config;
    ASSERT_TRUE(config.Load(root, "Interface\\Default"));
    EXPECT_EQ(config.m_DialogBkColor, RGB(30, 35, 43));
    EXPECT_EQ(config.m_FontColor, RGB(230, 234, 240));
    EXPECT_EQ(config.m_DrelmarBkColor, RGB(12, 14, 18));
    EXPECT_EQ(config.m_DrelmarPlayColor, RGB(18, 22, 28));
    EXPECT_EQ(config.m_nSkinFontSize, 90);
    EXPECT_EQ(config.m_strSkinFontType, "DejaVu Sans");
    // Indexing a missing key would insert an empty path, so the comparison fails without a crash.
    EXPECT_EQ(config.m_SkinImages["BackImage_Up"], root + "Interface\\Default\\frame.bmp");

    TempDir empty;
    CClientSkin missing;
    EXPECT_FALSE(missing.Load(empty.path() + "/", "Interface\\None"));
    EXPECT_EQ(missing.m_nSkinFontSize, 80);
    EXPECT_EQ(missing.m_strSkinFontType, "Ms Shell Dlg");
    EXPECT_EQ(missing.m_DrelmarPlayColor, 0u);
}

}  // namespace
