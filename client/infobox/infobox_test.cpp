// The information box's lines (adding, recycling, scrolling, hovering, clicking) and the password
// dialog's checks and answers.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "client/infobox/modifypassworddlg.h"
#include "client/infobox/systeminfodlg.h"
#include "client/services/bartestsupport.h"
#include "ui/toolkit/windowcodes.h"

namespace {

using qel::bars::testing::ProgramFolder;
using qel::bars::testing::RecordingHost;
using qel::bars::testing::RecordingMain;
using qel::bars::testing::ScreenshotPath;

struct InfoFixture {
    ProgramFolder folder;
    RecordingMain main;
    RecordingHost host;
    CSystemInfoDlg box{host, folder.Context()};
    InfoFixture()
    {
        host.main = &main;
        EXPECT_TRUE(box.Create(&main));
        box.MoveWindow(0, 0, 260, 48);
    }
};

TEST(InfoBox, AFullBoxRecyclesTheOldestLineNotOnScreen)
{
    InfoFixture f;
    for (int i = 1; i <= 11; ++i)
        f.box.AddInfoText(i, "info " + std::to_string(i));
    // New lines count as not on screen: the eleventh takes the place of the oldest.
    EXPECT_EQ(f.box.Lines().size(), 10u);
    EXPECT_EQ(f.box.InfoCount(), 10);
    EXPECT_EQ(f.box.Lines().front().text, "info 2");
}

TEST(InfoBox, RecyclingPicksTheKindByTheCounts)
{
    InfoFixture f;
    for (int i = 1; i <= 3; ++i)
        f.box.AddInfoText(i, "info " + std::to_string(i));
    f.box.Scroll();  // the three lines are on screen now
    for (int i = 1; i <= 7; ++i)
        f.box.AddAlarmText(100 + i, "alarm " + std::to_string(i));
    ASSERT_EQ(f.box.Lines().size(), 10u);
    // Fewer than four information lines: the oldest alarm line not on screen goes.
    f.box.AddInfoText(4, "info 4");
    EXPECT_EQ(f.box.Lines().size(), 10u);
    EXPECT_EQ(f.box.InfoCount(), 4);
    EXPECT_EQ(f.box.AlarmCount(), 6);
    auto has = [&](const std::string& text) {
        for (const STATICITEM& line : f.box.Lines())
            if (line.text == text)
                return true;
        return false;
    };
    EXPECT_FALSE(has("alarm 1"));
    EXPECT_TRUE(has("info 1"));
    // Six alarm lines: a new alarm takes the place of the oldest alarm line not on screen.
    f.box.AddAlarmText(200, "alarm 8");
    EXPECT_FALSE(has("alarm 2"));
    EXPECT_EQ(f.box.AlarmCount(), 6);
    EXPECT_EQ(f.box.Lines().front().text, "info 1");
}

TEST(InfoBox, LinesScrollAndLeaveWhenTheirRecordsAreGone)
{
    InfoFixture f;
    std::vector<int> held = {1, 2};
    f.box.SetRecordQuery([&](int id) { return std::find(held.begin(), held.end(), id) != held.end(); });
    f.box.AddInfoText(1, "first");
    f.box.AddInfoText(2, "");
    f.box.AddInfoText(0, "no record");
    f.box.AddAlarmText(0, "ignored: no record");
    EXPECT_EQ(f.box.Lines().size(), 3u);
    const int y = f.box.FirstLineY();
    f.box.Scroll();
    EXPECT_EQ(f.box.FirstLineY(), y - 1);
    EXPECT_EQ(f.box.Lines().size(), 2u);  // the line without a record is finished
    EXPECT_EQ(f.box.Lines().front().shown, 0);
    EXPECT_EQ(f.box.Lines().back().shown, 1);  // an empty text takes no place
    held = {2};
    f.box.Scroll();  // "first" is inside the band: it stays until it has scrolled past
    EXPECT_EQ(f.box.Lines().size(), 2u);
    for (int i = 0; i < 40; ++i)
        f.box.Scroll();
    EXPECT_EQ(f.box.Lines().size(), 1u);
    f.box.AddInfoText(2, "second");
    for (int i = 0; i < 200; ++i)
        f.box.Scroll();
    // Past the top the lines start again from below the band.
    EXPECT_GT(f.box.FirstLineY(), -30);
}

// While the lines scroll, none shows cut at the box's top or bottom edge: a line is drawn only
// when it is whole inside the box. The box is looked at for a whole pass of three lines.
TEST(InfoBox, NoLineShowsCutAtTheBoxEdges)
{
    InfoFixture f;
    QWidget* widget = f.box.GetWidget();
    f.box.AddInfoText(1, "Connected to the CMS 127.0.0.1");
    f.box.AddAlarmText(2, "dev1_1 channel 1: Motion detection alarm");
    f.box.AddInfoText(3, "Camera 7 is back online");
    size_t drawn = 0;
    for (int tick = 0; tick < 120; ++tick) {
        f.box.Scroll();
        widget->grab();  // paints
        for (int y : f.box.DrawnLines()) {
            EXPECT_GE(y, 0) << "tick " << tick;
            EXPECT_LE(y + f.box.TextHeight(), widget->height()) << "tick " << tick;
        }
        drawn += f.box.DrawnLines().size();
        if (tick == 20)
            EXPECT_TRUE(qel::ui::SaveWindowImage(&f.box, ScreenshotPath("client-info-box")));
    }
    EXPECT_GT(drawn, 0u);
}

TEST(InfoBox, HoverStopsTheLinesAndAClickOpensTheInformationCentre)
{
    InfoFixture f;
    f.box.AddAlarmText(7, "Alarm input 1 of Gate camera");
    f.box.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_FALSE(f.box.IsScrolling());
    f.box.SendMessage(WM_MOUSELEAVE, 0, 0);
    EXPECT_TRUE(f.box.IsScrolling());
    f.box.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
    EXPECT_NE(std::find(f.main.messages.begin(), f.main.messages.end(), WM_SHOW_INFO_CENTRE), f.main.messages.end());
    f.box.SetBackground(f.folder.Root() + "Interface/Default/missing.bmp");
    ASSERT_EQ(f.folder.Boxes().questions.size(), 1u);
    EXPECT_EQ(f.folder.Boxes().questions[0].text, "The information box's background picture could not be loaded.");
    f.box.SetBackground("");
    EXPECT_EQ(f.folder.Boxes().questions.size(), 1u);
}

struct PasswordFixture {
    ProgramFolder folder;
    RecordingHost host;
    CModifyPasswordDlg dlg{host, folder.Context()};
    PasswordFixture() { EXPECT_TRUE(dlg.Create(IDD_MODIFY_PASSWORD, nullptr)); }
    void Fill(const std::string& oldText, const std::string& newText, const std::string& confirm)
    {
        dlg.OldEdit().SetWindowText(oldText);
        dlg.NewEdit().SetWindowText(newText);
        dlg.ConfirmEdit().SetWindowText(confirm);
    }
};

TEST(ChangePassword, AnOverlongTextClearsAllThreeFields)
{
    PasswordFixture f;
    f.Fill("old", std::string(21, 'n'), std::string(21, 'n'));
    f.dlg.OnConfirm();
    ASSERT_EQ(f.folder.Boxes().questions.size(), 1u);
    EXPECT_EQ(f.folder.Boxes().questions[0].text, "Input string is overload!");
    EXPECT_EQ(f.folder.Boxes().questions[0].caption, "System Prompt");
    EXPECT_EQ(f.folder.Boxes().questions[0].type, MB_ICONEXCLAMATION);
    EXPECT_EQ(f.dlg.OldEdit().GetWindowText(), "");
    EXPECT_EQ(f.dlg.NewEdit().GetWindowText(), "");
    EXPECT_EQ(f.dlg.ConfirmEdit().GetWindowText(), "");
    EXPECT_TRUE(f.host.changes.empty());
}

TEST(ChangePassword, AMismatchClearsOnlyTheConfirmation)
{
    PasswordFixture f;
    f.Fill("old", "new1", "new2");
    f.dlg.OnConfirm();
    ASSERT_EQ(f.folder.Boxes().questions.size(), 1u);
    EXPECT_EQ(f.folder.Boxes().questions[0].text, "The new password and its confirmation differ.");
    EXPECT_EQ(f.dlg.OldEdit().GetWindowText(), "old");
    EXPECT_EQ(f.dlg.NewEdit().GetWindowText(), "new1");
    EXPECT_EQ(f.dlg.ConfirmEdit().GetWindowText(), "");
    f.dlg.ShowWindow(SW_SHOW);
    EXPECT_TRUE(qel::ui::SaveWindowImage(&f.dlg, ScreenshotPath("client-change-password")));
}

TEST(ChangePassword, TheLockScreenTakesTheNewPasswordOnlyAfterASuccess)
{
    PasswordFixture f;
    f.host.changeResult = 0;
    f.Fill("old", "new1", "new1");
    f.dlg.OnConfirm();
    EXPECT_EQ(f.host.changes, std::vector<std::string>{"old>new1"});
    EXPECT_EQ(f.host.loginPassword, "");
    EXPECT_FALSE(f.dlg.IsModalRunning());
    f.host.changeResult = 1;
    f.dlg.OnConfirm();
    EXPECT_EQ(f.host.loginPassword, "new1");
}

TEST(ChangePassword, TheAnswersTellTheOperator)
{
    ProgramFolder folder;
    const struct {
        int result, code, returned;
        const char* text;
        UINT style;
    } cases[] = {
        {0, 0, 1, "The password has been changed.", 0},  // "Success to modify password!" in the English set
        {6, 424, 0, "Invalid old password!", MB_ICONEXCLAMATION},
        {6, 530, 0, "Failed to write new password to database!", MB_ICONEXCLAMATION},
        {6, 1, 0, "Failed to modify password!", MB_ICONEXCLAMATION},
        {3, 0, 0, nullptr, 0},
    };
    for (const auto& c : cases) {
        folder.Boxes().questions.clear();
        EXPECT_EQ(ReportPasswordChangeAnswer(folder.Context(), c.result, c.code), c.returned);
        if (c.text == nullptr) {
            EXPECT_TRUE(folder.Boxes().questions.empty());
            continue;
        }
        ASSERT_EQ(folder.Boxes().questions.size(), 1u);
        EXPECT_EQ(folder.Boxes().questions[0].text, c.text);
        EXPECT_EQ(folder.Boxes().questions[0].caption, "System Prompt");
        EXPECT_EQ(folder.Boxes().questions[0].type, c.style);
    }
}

}  // namespace
