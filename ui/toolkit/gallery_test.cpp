// The look of the toolkit with the project's own skin: the gallery picture is compared with the
// committed reference (QEL_UPDATE_REFERENCE=1 rewrites it), so a change of look shows in review.
#include "ui/toolkit/gallery.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>

TEST(ToolkitGallery, MatchesTheReferencePicture)
{
    std::filesystem::create_directories(QEL_SCREENSHOT_DIR);
    const std::string shot = std::string(QEL_SCREENSHOT_DIR) + "/toolkit-gallery.png";
    ASSERT_TRUE(SaveToolkitGallery(QEL_CLIENT_RESOURCES "/", shot));
    const std::string reference = QEL_TOOLKIT_TESTDATA "/toolkit-gallery-reference.png";
    if (std::getenv("QEL_UPDATE_REFERENCE") != nullptr)
        std::filesystem::copy_file(shot, reference, std::filesystem::copy_options::overwrite_existing);
    QImage got(QString::fromStdString(shot));
    QImage want(QString::fromStdString(reference));
    ASSERT_FALSE(want.isNull()) << "no reference picture; run with QEL_UPDATE_REFERENCE=1";
    ASSERT_EQ(got.size(), want.size());
    got = got.convertToFormat(QImage::Format_RGB32);
    want = want.convertToFormat(QImage::Format_RGB32);
    // Text rendering may differ by a few pixels between machines: allow 1% of pixels off by
    // more than 48 in a channel.
    long off = 0;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x) {
            QRgb a = got.pixel(x, y), b = want.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) > 48 || std::abs(qGreen(a) - qGreen(b)) > 48 ||
                std::abs(qBlue(a) - qBlue(b)) > 48)
                ++off;
        }
    EXPECT_LE(off, got.width() * got.height() / 100) << "see " << shot;
}

TEST(ToolkitGallery, TheMessageBoxIsSkinnedFromTheDefaultSet)
{
    const std::string shot = std::string(QEL_SCREENSHOT_DIR) + "/toolkit-message-box.png";
    ASSERT_TRUE(SaveToolkitMessageBox(QEL_CLIENT_RESOURCES "/", shot));
    QImage got(QString::fromStdString(shot));
    EXPECT_EQ(got.size(), QSize(380, 170));
}

TEST(ToolkitGallery, TheNotifierWearsTheDefaultSetsCard)
{
    const std::string shot = std::string(QEL_SCREENSHOT_DIR) + "/toolkit-notifier.png";
    ASSERT_TRUE(SaveToolkitNotifier(QEL_CLIENT_RESOURCES "/", shot));
    EXPECT_EQ(QImage(QString::fromStdString(shot)).size(), QSize(235, 159));
}
