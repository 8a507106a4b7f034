// The matrix status panel offscreen with the interface set's settings: its widgets in order, the
// background's size, the clock drawn with the digit pictures of a given time, the refresh tick and
// closing that hides, and the line of each panel that no status fills.
#include "client/tvwall/matrixdevstatusdlg.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <ctime>
#include <string>
#include <typeinfo>

#include "client/services/bartestsupport.h"

namespace {

const std::string kFolder = std::string(QEL_CLIENT_RESOURCES) + "/Interface/Default/MatrixBmp/Chinese/";

QImage Picture(const std::string& name)
{
    return QImage(QString::fromStdString(kFolder + name)).convertToFormat(QImage::Format_RGB32);
}

// True when the picture is drawn at (x, y) of the image.
bool Shows(const QImage& image, const QImage& picture, int x, int y)
{
    if (picture.isNull()) {
        return false;
    }
    for (int py = 0; py < picture.height(); ++py) {
        for (int px = 0; px < picture.width(); ++px) {
            if (image.pixel(x + px, y + py) != picture.pixel(px, py)) {
                return false;
            }
        }
    }
    return true;
}

TEST(MatrixDevStatusPanel, DrawsTheBackgroundAndTheClockOfTheGivenTime)
{
    CConfigBase::SetProgramFolder(std::string(QEL_CLIENT_RESOURCES) + "/");
    CMatrixDevStatusDlg panel;
    const char* const order[] = {"CDrawBackGround", "CDrawFan",   "CDrawTime",   "CDrawCard",       "CDrawNetUse",
                                 "CDrawMemUse",     "CDrawPower", "CDrawCpuUse", "CDrawTemperature"};
    ASSERT_EQ(panel.Widgets().size(), std::size(order));
    for (size_t k = 0; k < std::size(order); ++k) {
        const CDrawObjctBase& widget = *panel.Widgets()[k];
        EXPECT_NE(std::string(typeid(widget).name()).find(order[k]), std::string::npos) << k;
    }
    EXPECT_EQ(panel.BackgroundWidth(), 640);
    EXPECT_EQ(panel.BackgroundHeight(), 400);
    EXPECT_EQ(panel.RefreshMode(), 1);

    std::tm when{};
    when.tm_year = 2026 - 1900;
    when.tm_mon = 11;
    when.tm_mday = 14;
    when.tm_hour = 5;
    when.tm_min = 43;
    when.tm_sec = 21;
    when.tm_isdst = -1;
    const std::time_t fixed = std::mktime(&when);
    panel.Clock().SetClock([fixed] { return fixed; });
    ASSERT_TRUE(panel.Create());
    panel.SetMatrixId("matrix1");
    EXPECT_EQ(panel.MatrixId(), "matrix1");
    panel.ShowWindow(SW_SHOW);
    const QImage image = panel.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);

    // The settings place hh:mm:ss from x 500 and yyyy-mm-dd from x 340 (inside the frame).
    const int dx = CPopDlgFrame::Skin().border.left;
    const int dy = CPopDlgFrame::Skin().border.top;
    const char* const clock[] = {"time0.bmp", "time5.bmp",     "timecolon.bmp", "time4.bmp",
                                 "time3.bmp", "timecolon.bmp", "time2.bmp",     "time1.bmp"};
    const int clockX[] = {500, 516, 532, 540, 556, 572, 580, 596};
    for (int k = 0; k < 8; ++k) {
        EXPECT_TRUE(Shows(image, Picture(clock[k]), dx + clockX[k], dy + 8)) << clock[k] << " at " << k;
    }
    const char* const date[] = {"date2.bmp", "date0.bmp", "date2.bmp",     "date6.bmp", "datecolon.bmp",
                                "date1.bmp", "date2.bmp", "datecolon.bmp", "date1.bmp", "date4.bmp"};
    int x = 340;
    for (int k = 0; k < 10; ++k) {
        EXPECT_TRUE(Shows(image, Picture(date[k]), dx + x, dy + 11)) << date[k] << " at " << k;
        x += (k == 4 || k == 7) ? 8 : 12;
    }
    // The background outside the clock.
    const QImage background = Picture("background.bmp");
    EXPECT_EQ(image.pixel(dx + 100, dy + 100), background.pixel(100, 100));

    // Each tick refreshes; closing hides the panel.
    panel.OnTimer(1);
    EXPECT_EQ(panel.RefreshMode(), 2);
    panel.CloseFrame();
    EXPECT_FALSE(panel.IsWindowVisible());
}

// The clock reads evenly spaced: in each of its places (the settings' "Time1".."Time8" and
// "Date1".."Date10", 16 and 12 pixels wide, 8 for a colon or a dash) the digit's ink stands in the
// middle, every digit 0-9 and the ones among them (on the right edge a one reads as a gap).
TEST(MatrixDevStatusPanel, EachClockDigitStandsInTheMiddleOfItsPlace)
{
    CConfigBase::SetProgramFolder(std::string(QEL_CLIENT_RESOURCES) + "/");
    CMatrixDevStatusDlg panel;
    ASSERT_TRUE(panel.Create());
    panel.ShowWindow(SW_SHOW);
    const int dx = CPopDlgFrame::Skin().border.left;
    const int dy = CPopDlgFrame::Skin().border.top;
    // The places' left edges, widths, tops and heights in the panel (the settings').
    struct Place {
        int left, width;
    };
    const Place time[] = {{500, 16}, {516, 16}, {532, 8}, {540, 16}, {556, 16}, {572, 8}, {580, 16}, {596, 16}};
    const Place date[] = {{340, 12}, {352, 12}, {364, 12}, {376, 12}, {388, 8},
                          {396, 12}, {408, 12}, {420, 8},  {428, 12}, {440, 12}};
    const int days[][6] = {{2011, 11, 11, 11, 11, 11}, {2018, 7, 29, 23, 45, 6}};
    for (const auto& d : days) {
        std::tm when{};
        when.tm_year = d[0] - 1900;
        when.tm_mon = d[1] - 1;
        when.tm_mday = d[2];
        when.tm_hour = d[3];
        when.tm_min = d[4];
        when.tm_sec = d[5];
        when.tm_isdst = -1;
        const std::time_t fixed = std::mktime(&when);
        panel.Clock().SetClock([fixed] { return fixed; });
        panel.Invalidate();
        const QImage image = panel.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        auto expectCentred = [&](const Place& p, int top, int height, const char* what, int k) {
            const QRgb ground = image.pixel(dx + p.left, dy + top);
            int first = -1, last = -1;
            for (int x = 0; x < p.width; ++x)
                for (int y = 0; y < height; ++y)
                    if (image.pixel(dx + p.left + x, dy + top + y) != ground) {
                        first = first < 0 ? x : first;
                        last = x;
                        break;
                    }
            ASSERT_GE(first, 0) << what << " " << k;
            EXPECT_LE(std::abs(first - (p.width - 1 - last)), 1)
                << what << " place " << k << " of " << d[0] << ": ink " << first << ".." << last;
        };
        for (int k = 0; k < 8; ++k)
            expectCentred(time[k], 8, 24, "time", k);
        for (int k = 0; k < 10; ++k)
            expectCentred(date[k], 11, 18, "date", k);
    }
}

// No status reaches the panel: the card panel and the panel of fans, power supplies and
// temperatures each say in a line across their middle that the platform reports none.
TEST(MatrixDevStatusPanel, EachEmptyPanelSaysThatThePlatformReportsNoStatus)
{
    CConfigBase::SetProgramFolder(std::string(QEL_CLIENT_RESOURCES) + "/");
    qel::bars::testing::ProgramFolder folder;
    CMatrixDevStatusDlg panel(nullptr, &folder.Context());
    ASSERT_TRUE(panel.Create());
    panel.ShowWindow(SW_SHOW);
    const QImage image = panel.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The settings place the card slots over 26..614 x 70..250 and the fans, power supplies and
    // temperatures over 40..588 x 300..348 (inside the frame).
    const int dx = CPopDlgFrame::Skin().border.left;
    const int dy = CPopDlgFrame::Skin().border.top;
    const struct {
        const char* panel;
        QRect place;
    } panels[] = {{"cards", QRect(dx + 26, dy + 70, 588, 180)}, {"units", QRect(dx + 40, dy + 300, 548, 48)}};
    for (const auto& p : panels)
        EXPECT_GE(qel::bars::testing::ContrastToGround(image, p.place), 96) << p.panel;
    EXPECT_TRUE(qel::ui::SaveWindowImage(&panel, qel::bars::testing::ScreenshotPath("matrix-status-panel-notes")));
}

}  // namespace
