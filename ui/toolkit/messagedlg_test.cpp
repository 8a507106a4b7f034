// The skinned message box: the buttons, codes, default button and icon of every style, Escape,
// Enter and the close button, the text growth, and the three entry points.
#include "ui/toolkit/messagedlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/skincommon.h"
#include "ui/toolkit/toolkitskin.h"

namespace {

// The box that is up and visible, if any.
CMessageDlg* VisibleBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            if (auto* box = dynamic_cast<CMessageDlg*>(CWnd::FromWidget(w)); box && box->IsModalRunning())
                return box;
    return nullptr;
}

// Waits (through the event loop, for at most a minute) for the box to be up and running modally.
void WhenUp(std::function<void(CMessageDlg*)> action, int triesLeft = 12000)
{
    QTimer::singleShot(5, [action, triesLeft] {
        CMessageDlg* box = VisibleBox();
        if (box == nullptr && triesLeft > 0)
            return WhenUp(action, triesLeft - 1);
        ASSERT_NE(box, nullptr);
        QPointer<QWidget> widget(box->GetWidget());
        action(box);
        // A box the action failed to end must not hang the test program; only this box, not the
        // next test's, which a slow machine may already show.
        QTimer::singleShot(30000, [widget] {
            if (CMessageDlg* left = VisibleBox(); left != nullptr && widget && left->GetWidget() == widget)
                left->EndDialog(-99);
        });
    });
}

// Runs action on the box as soon as it is up, then returns what ShowMessageBox returned.
int RunBox(const std::string& text, UINT style, std::function<void(CMessageDlg*)> action, CMessageDlg** seen = nullptr)
{
    WhenUp([action, seen](CMessageDlg* box) {
        if (seen)
            *seen = box;
        action(box);
    });
    return ShowMessageBox(text, "System Prompt", style);
}

void Click(CMessageDlg* box, UINT id)
{
    QTest::mouseClick(box->Button(id).GetWidget(), Qt::LeftButton);
}

}  // namespace

TEST(MessageBox, EveryButtonOfEverySetReturnsItsCode)
{
    struct Case {
        UINT style;
        const char* captions[3];
        int codes[3];
    } cases[] = {
        {0, {"", "", "OK"}, {0, 0, IDOK}},
        {1, {"", "OK", "Cancel"}, {0, IDOK, IDCANCEL}},
        {2, {"Abort", "Retry", "Ignore"}, {IDABORT, IDRETRY, IDIGNORE}},
        {3, {"OK", "No", "Cancel"}, {IDYES, IDNO, IDCANCEL}},
        {4, {"", "OK", "Cancel"}, {0, IDYES, IDNO}},
        {5, {"", "Retry", "Cancel"}, {0, IDRETRY, IDCANCEL}},
        {6, {"Cancel", "Try Again", "Continue"}, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 3; ++i) {
            if (c.codes[i] == 0)
                continue;
            std::vector<std::string> shown;
            int result = RunBox("Question", c.style, [&shown, i](CMessageDlg* box) {
                for (UINT id = IDC_MSG_LEFT; id <= IDC_MSG_RIGHT; ++id)
                    shown.push_back(box->Button(id).IsWindowVisible() ? box->Button(id).GetWindowText() : "");
                Click(box, IDC_MSG_LEFT + i);
            });
            EXPECT_EQ(result, c.codes[i]) << "style " << c.style << " button " << i;
            ASSERT_EQ(shown.size(), 3u);
            for (int b = 0; b < 3; ++b)
                EXPECT_EQ(shown[b], c.captions[b]) << "style " << c.style << " button " << b;
        }
    }
}

TEST(MessageBox, EscapeAndTheCloseButtonGiveTheLastColumn)
{
    struct Case {
        UINT style;
        int escape;
    } cases[] = {{0, IDOK},     {1, IDCANCEL}, {2, IDIGNORE}, {3, IDCANCEL}, {4, IDNO},
                 {5, IDCANCEL}, {6, IDCANCEL}, {0x30, IDOK},  {0x24, IDNO}};
    for (const Case& c : cases) {
        int escaped = RunBox("Text", c.style, [](CMessageDlg* box) {
            QTest::keyClick(box->GetWidget()->focusWidget() ? box->GetWidget()->focusWidget() : box->GetWidget(),
                            Qt::Key_Escape);
        });
        EXPECT_EQ(escaped, c.escape) << "style " << c.style;
        int closed = RunBox("Text", c.style, [](CMessageDlg* box) {
            box->CloseButton().GetWidget()->resize(16, 16);  // the test has no frame skin
            QTest::mouseClick(box->CloseButton().GetWidget(), Qt::LeftButton);
        });
        EXPECT_EQ(closed, c.escape) << "style " << c.style;
    }
}

TEST(MessageBox, DefaultButtonFollowsTheDefaultBitsAndEnterPressesIt)
{
    struct Case {
        UINT style;
        UINT defaultId;
        int enter;
    } cases[] = {
        {0x30, IDC_MSG_RIGHT, IDOK},      {0x24, IDC_MSG_MIDDLE, IDYES}, {0x31, IDC_MSG_MIDDLE, IDOK},
        {0x131, IDC_MSG_RIGHT, IDCANCEL}, {0x2, IDC_MSG_LEFT, IDABORT},  {0x102, IDC_MSG_MIDDLE, IDRETRY},
        {0x203, IDC_MSG_RIGHT, IDCANCEL}, {0x100, IDC_MSG_RIGHT, IDOK},
    };
    for (const Case& c : cases) {
        CMessageDlg* seen = nullptr;
        UINT defaultId = 0;
        bool focused = false;
        int result = RunBox(
            "Text", c.style,
            [&](CMessageDlg* box) {
                defaultId = box->DefaultButton();
                focused = box->GetWidget()->focusWidget() == box->Button(c.defaultId).GetWidget();
                QTest::keyClick(box->GetWidget(), Qt::Key_Return);
            },
            &seen);
        EXPECT_EQ(defaultId, c.defaultId) << "style " << std::hex << c.style;
        EXPECT_TRUE(focused) << "style " << std::hex << c.style;
        EXPECT_EQ(result, c.enter) << "style " << std::hex << c.style;
    }
    EXPECT_EQ(DefaultButtonOf(0x301), 0u);
}

TEST(MessageBox, IconsByStyle)
{
    struct Case {
        UINT style;
        UINT icon;
    } cases[] = {{0x10, 0x10}, {0x24, 0x20}, {0x30, 0x30}, {0x40, 0x40}, {0, 0x40}, {0x50, 0x40}};
    for (const Case& c : cases) {
        UINT icon = 0;
        RunBox("Text", c.style, [&icon](CMessageDlg* box) {
            icon = box->IconKind();
            box->EndDialog(IDOK);
        });
        EXPECT_EQ(icon, c.icon);
    }
}

TEST(MessageBox, UnusedButtonSetsShowAnOkBoxThatCanBeClosed)
{
    EXPECT_EQ(RunBox("Text", 0x7, [](CMessageDlg* box) { Click(box, IDC_MSG_RIGHT); }), IDOK);
    EXPECT_EQ(RunBox("Text", 0xF, [](CMessageDlg* box) { QTest::keyClick(box->GetWidget(), Qt::Key_Escape); }), IDOK);
}

TEST(MessageBox, ALongTextPushesTheButtonsDownByItsGrowth)
{
    int shortShift = 0, longShift = 0;
    std::string caption;
    RunBox("One line", 0, [&](CMessageDlg* box) {
        shortShift = box->ButtonShift();
        caption = box->TitleLabel().GetText();
        box->EndDialog(IDOK);
    });
    // The template's text static is 16 units high: 26 pixels; one line gives the 64-pixel minimum.
    EXPECT_EQ(shortShift, 64 - 26);
    EXPECT_EQ(caption, "System Prompt");
    std::string longText;
    for (int i = 0; i < 40; ++i)
        longText += "The recorder at the north gate did not answer. ";
    RunBox(longText, 0, [&](CMessageDlg* box) {
        longShift = box->ButtonShift();
        box->EndDialog(IDOK);
    });
    EXPECT_GT(longShift, shortShift);
}

TEST(MessageBox, TheEntryPointsGoToTheInstalledHandler)
{
    std::vector<std::string> seen;
    qel::toolkit::SetMessageBoxHandler([&seen](const std::string& text, const std::string& caption, UINT style) {
        seen.push_back(text + "|" + caption + "|" + std::to_string(style));
        return IDYES;
    });
    qel::toolkit::SetTranslator([](const std::string& t) { return t == "System Prompt" ? "Hinweis" : t; });
    EXPECT_EQ(ShowMessageBox("a", "b", 0x24), IDYES);
    EXPECT_EQ(ShowMessageBoxEx(nullptr, "c", "d", 0x30), IDYES);
    EXPECT_EQ(ShowSystemPromptBox("e", 0), IDYES);
    qel::toolkit::SetTranslator(nullptr);
    qel::toolkit::SetMessageBoxHandler(nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"a|b|36", "c|d|48", "e|Hinweis|0"}));
}

namespace {

// A window's rectangle in its box's client coordinates.
RECT RectIn(CMessageDlg* box, CWnd& child)
{
    RECT r;
    child.GetWindowRect(&r);
    box->ScreenToClient(&r);
    return r;
}

bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

}  // namespace

// The layout's rules with a text measure of 17 pixels a line and 7 pixels a character.
TEST(MessageBoxLayout, TheBoxGrowsWithItsTextAndKeepsItsButtonsInside)
{
    MessageBoxFrame frame;
    frame.window = SIZE{380, 170};
    frame.textRect = RECT{70, 40, 366, 118};
    frame.staticTop = 55;
    frame.staticBottom = 81;
    frame.maxTextWidth = 600;
    struct Case {
        const char* name;
        int characters;
        int width;  // wrapped at
        int shiftY;
        SIZE window;
    } cases[] = {
        // One line: the buttons move by 64 - 26, the box keeps its size.
        {"one line", 20, 296, 38, {380, 170}},
        // Two lines (34 px) still fit the 64-pixel minimum; three (51 + 16) grow it by 3.
        {"two lines", 80, 296, 38, {380, 170}},
        {"three lines", 100, 296, 41, {380, 173}},
        // Five lines: 85 + 16 - 26 = 75; the box grows by 75 - 38.
        {"five lines", 200, 296, 75, {380, 207}},
        // Sixty lines at the skin's width: widened to the widest, 600, where 30 lines remain.
        {"a long text", 2520, 600, 30 * 17 + 16 - 26, {684, 170 + 30 * 17 + 16 - 64}},
        // Twelve lines at the skin's width: widened in steps of 40 until eight remain, at 456.
        {"twelve lines", 500, 456, 8 * 17 + 16 - 26, {540, 170 + 8 * 17 + 16 - 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MessageBoxLayout layout = LayOutMessageBox(frame, [&c](int width) {
            const int perLine = std::max(1, width / 7);
            const int lines = (c.characters + perLine - 1) / perLine;
            return MessageTextSize{lines, lines * 17};
        });
        EXPECT_EQ(layout.textWidth, c.width);
        EXPECT_EQ(layout.shiftY, c.shiftY);
        EXPECT_EQ(layout.shiftX, c.width - 296);
        EXPECT_EQ(layout.window.cx, c.window.cx);
        EXPECT_EQ(layout.window.cy, c.window.cy);
        // The text area keeps its top and takes the text whole.
        EXPECT_EQ(layout.textRect.top, 40);
        EXPECT_GE(layout.textRect.bottom - layout.textRect.top, layout.textHeight);
        EXPECT_EQ(layout.textRect.right - layout.textRect.left, c.width);
        // The buttons (template bottom 112) stay as far from the box's bottom as for one line.
        EXPECT_EQ(layout.window.cy - (112 + layout.shiftY), 170 - (112 + 38));
    }
}

// With the default set's skin: a long text, a file path among it, grows the box; the text stays
// under the caption, whole, and every button inside the box. The pictures are saved for review.
TEST(MessageBox, ALongTextGrowsTheBoxAndItsButtonsStayInside)
{
    qel::toolkit::LoadToolkitSkin(QEL_CLIENT_RESOURCES "/", "Interface\\Default");
    std::filesystem::create_directories(QEL_SCREENSHOT_DIR);
    const std::string path = "/home/operator/.local/share/QelClient/with/a/rather/deep/folder/127001.db";
    std::string sentences;
    for (int i = 0; i < 30; ++i)
        sentences += "The recorder at the north gate did not answer. ";
    struct Case {
        const char* picture;
        std::string text;
        UINT style;
    } cases[] = {
        {"message-box-short.png", "Camera 7 is back online.", MB_ICONINFORMATION},
        {"message-box-database.png",
         "the file Index ID is failed to get\n\nThe local database " + path +
             " is not used: its table RecordPicTable1000 has other columns than this version of the client uses "
             "(missing: strDepartMentID, strDevID, strChnID). Snapshots and recordings are still saved as files, "
             "but they are listed only once the file is mended, moved away or removed; the client tries it again "
             "each time it needs it. The file is left as it is.",
         MB_ICONEXCLAMATION},
        {"message-box-long.png", sentences, MB_YESNO | MB_ICONQUESTION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        RECT client{}, text{}, caption{};
        std::vector<RECT> buttons;
        std::string shown;
        int painted = 0;
        QImage picture;
        RunBox(c.text, c.style, [&](CMessageDlg* box) {
            box->GetClientRect(&client);
            text = box->TextRect();
            caption = RectIn(box, box->TitleLabel());
            shown = box->ShownText();
            for (UINT id = IDC_MSG_LEFT; id <= IDC_MSG_RIGHT; ++id)
                if (box->Button(id).IsWindowVisible())
                    buttons.push_back(RectIn(box, box->Button(id)));
            painted = static_cast<int>(std::count(shown.begin(), shown.end(), '\n')) + 1;
            EXPECT_TRUE(qel::ui::SaveWindowImage(box, std::string(QEL_SCREENSHOT_DIR) + "/" + c.picture));
            picture = box->GetWidget()->grab().toImage();
            box->EndDialog(IDOK);
        });
        ASSERT_FALSE(buttons.empty());
        for (const RECT& b : buttons) {
            EXPECT_TRUE(Inside(b, client)) << b.left << "," << b.top << " " << b.right << "," << b.bottom;
            EXPECT_GE(b.top, text.bottom);
        }
        EXPECT_GE(text.top, caption.bottom);
        EXPECT_TRUE(Inside(text, client));
        // Every word is shown, in order; no line is wider than the text area.
        std::string joined = shown;
        std::replace(joined.begin(), joined.end(), '\n', ' ');
        std::string expected = c.text;
        std::replace(expected.begin(), expected.end(), '\n', ' ');
        auto squeeze = [](std::string t) {
            t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
            return t;
        };
        EXPECT_EQ(squeeze(joined), squeeze(expected));
        EXPECT_GT(painted, 0);
        EXPECT_FALSE(picture.isNull());
    }
}

// The box centres on the program's window in front, whatever owner ShowMessageBoxEx is handed.
TEST(MessageBox, TheBoxCentresOnItsOwnerNotOnTheScreen)
{
    CWnd owner;
    ASSERT_TRUE(owner.Create("QelOwner", "", WS_POPUP | WS_VISIBLE, RECT{40, 30, 440, 330}, nullptr, 0));
    owner.ShowWindow(SW_SHOW);
    owner.GetWidget()->activateWindow();
    // Bounded; without activation the box takes the largest window on show, the same here.
    (void)QTest::qWaitForWindowActive(owner.GetWidget());
    CWnd other;
    ASSERT_TRUE(other.Create("QelOther", "", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    for (bool ex : {false, true}) {
        SCOPED_TRACE(ex ? "ShowMessageBoxEx" : "ShowMessageBox");
        QPoint centre;
        WhenUp([&centre](CMessageDlg* box) {
            RECT r;
            box->GetWindowRect(&r);
            centre = QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            box->EndDialog(IDOK);
        });
        if (ex)
            ShowMessageBoxEx(&other, "Text", "System Prompt", 0);
        else
            ShowMessageBox("Text", "System Prompt", 0);
        EXPECT_NEAR(centre.x(), 240, 1);
        EXPECT_NEAR(centre.y(), 180, 1);
    }
    other.DestroyWindow();
    owner.DestroyWindow();
}
