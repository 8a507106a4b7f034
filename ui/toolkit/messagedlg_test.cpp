// The skinned message box: the buttons, codes, default button and icon of every style, Escape,
// Enter and the close button, the text growth, and the three entry points.
#include "ui/toolkit/messagedlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>

#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/skincommon.h"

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
