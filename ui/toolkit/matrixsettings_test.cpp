// The matrix widgets' settings from matrix_config.ini.
#include "ui/toolkit/matrixsettings.h"

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "platform/win/profile.h"

namespace {

// One program folder for the whole test program (the paths are computed once per process).
const std::string& Folder()
{
    // The initialiser runs on the first call alone, so later calls return the same path without
    // writing the files again.
    static const std::string folder = [] {
        // The process id keeps test programs running at the same time out of each other's folder;
        // the closing slash is needed because file paths are appended directly.
        std::string root =
            (std::filesystem::temp_directory_path() / ("qel-matrix-" + std::to_string(::getpid()))).string() + "/";
        std::filesystem::create_directories(root + "Interface/Default/MatrixBmp/Chinese");
        CConfigBase::SetProgramFolder(root);
        std::string ini = root + "Interface/Default/MatrixBmp/Chinese/matrix_config.ini";
        WritePrivateProfileString("Bitmaps", "Card1_IsVisible", "1", ini.c_str());
        WritePrivateProfileString("Bitmaps", "Card1_BmpPath", "card.bmp", ini.c_str());
        // Fan is hidden but names the same existing bitmap as Card1, so its refused Draw tests the
        // flag and not an absent file.
        WritePrivateProfileString("Bitmaps", "Fan_IsVisible", "0", ini.c_str());
        WritePrivateProfileString("Bitmaps", "Fan_BmpPath", "card.bmp", ini.c_str());
        WritePrivateProfileString("Position", "Card1_Pos", "5, 6, 25, 16", ini.c_str());
        // Five decimal numbers, then two colours in hexadecimal without a prefix.
        WritePrivateProfileString("UseRate", "MemoryUse", "1,2,3,4,5,FF00,4040", ini.c_str());
        WritePrivateProfileString("TextSet", "Clock", "30", ini.c_str());
        // The empty middle field must leave the colour at its default while the format after it is
        // still read.
        WritePrivateProfileString("TextSet", "Temp", "18,,37", ini.c_str());
        WritePrivateProfileString("TextSet", "Cpu", "12,FF,1,DejaVu Sans", ini.c_str());
        QImage card(20, 10, QImage::Format_RGB32);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x)
                card.setPixel(x, y, y < 5 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
        card.save(QString::fromStdString(root + "Interface/Default/MatrixBmp/Chinese/card.bmp"), "BMP");
        return root;
    }();
    // The folder goes when the test program ends.
    static const struct Remover {
        // The remover is constructed after the folder string and so destroyed before it; the path
        // is still valid here.
        ~Remover() { std::filesystem::remove_all(Folder()); }
    } remover;
    return folder;
}

}  // namespace

TEST(MatrixSettings, BitmapsPositionsUseRatesAndTextStyles)
{
    // Called for its effect: the program folder has to be set before the first widget is made.
    Folder();
    CBmpBase card, fan;
    ASSERT_TRUE(card.SetName("Card1"));
    fan.SetName("Fan");
    EXPECT_FALSE(card.SetName(nullptr));
    EXPECT_TRUE(card.m_visible);
    ASSERT_TRUE(card.m_bitmap.Image());
    EXPECT_FALSE(fan.m_visible);
    QImage target(40, 30, QImage::Format_RGB32);
    target.fill(Qt::white);
    {
        CDC dc(&target);
        EXPECT_FALSE(fan.Draw(&dc, 0, 0));
        // The card covers rows 5 to 14 of the target. The clip starts at row 10, so only the
        // bitmap's blue rows, 5 to 9, are painted.
        RECT lowerHalf{0, 10, 40, 30};
        EXPECT_TRUE(card.Draw(&dc, 5, 5, &lowerHalf));
    }
    EXPECT_EQ(target.pixel(6, 6), qRgb(255, 255, 255)) << "the upper half lies outside the clip";
    EXPECT_EQ(target.pixel(6, 11), qRgb(0, 0, 255));

    CPosBase pos;
    pos.SetName("Card1");
    EXPECT_EQ(pos.m_rect.left, 5);
    EXPECT_EQ(pos.m_rect.bottom, 16);
    pos.OffsetPos(1, 2);
    EXPECT_EQ(pos.m_rect.top, 8);

    CDrawRectArray memory, other;
    memory.SetName("MemoryUse");
    // The file has no Network entry, so the member defaults must survive loading.
    other.SetName("Network");
    EXPECT_EQ(memory.m_values[4], 5);
    EXPECT_EQ(memory.m_colors[0], 0xFF00u);
    EXPECT_EQ(memory.m_colors[1], 0x4040u);
    EXPECT_EQ(other.m_values[0], 10);
    EXPECT_EQ(other.m_colors[0], 0xFFB333u);

    CDrawText clock, temp, cpu;
    clock.SetName("Clock");
    temp.SetName("Temp");
    cpu.SetName("Cpu");
    EXPECT_EQ(clock.m_height, 30);
    EXPECT_EQ(clock.m_color, 0xF5E7B6u);
    EXPECT_EQ(temp.m_height, 18);
    EXPECT_EQ(temp.m_color, 0xF5E7B6u);
    EXPECT_EQ(temp.m_format, 37u);
    EXPECT_EQ(cpu.m_color, 0xFFu);
    EXPECT_EQ(cpu.m_face, "DejaVu Sans");
}
