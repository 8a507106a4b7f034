// The skinned dialog frame with the default interface set: its shared skin, the caption buttons
// and their layout, closing, maximising and the control colours.
#include "ui/toolkit/popdlgframe.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <memory>

#include "platform/ui/cdc.h"
#include "platform/ui/hosts.h"
#include "ui/toolkit/skincommon.h"
#include "ui/toolkit/toolkitskin.h"

namespace {

// Every test registers a template under this id before it creates a frame from it.
constexpr UINT kFrameTemplate = 9201;

// Call this first in a test. The pixel sizes and colours expected below come from the loaded
// interface set, and Create and DoModal need the template to be registered.
void UseDefaultSkin()
{
    qel::toolkit::LoadToolkitSkin(QEL_CLIENT_RESOURCES "/", "Interface\\Default");
    DialogTemplate t;
    t.id = kFrameTemplate;
    t.cx = 200;
    t.cy = 100;
    t.style = WS_POPUP;
    t.items = {{"Edit", "", 300, 10, 40, 80, 12, WS_CHILD | WS_VISIBLE}};
    RegisterDialogTemplate(t);
}

// Gives a child's place in its parent's client coordinates, since GetWindowRect answers in screen
// coordinates. A missing child gives an all-zero rectangle, so a layout check fails on its numbers
// instead of on a null pointer.
RECT ChildRect(CWnd* parent, UINT id)
{
    RECT r{};
    if (CWnd* child = parent->GetDlgItem(static_cast<int>(id))) {
        child->GetWindowRect(&r);
        parent->ScreenToClient(&r);
    }
    return r;
}

}  // namespace

TEST(PopDlgFrame, TheSharedSkinComesFromPublicConfig)
{
    UseDefaultSkin();
    const FrameSkin& s = CPopDlgFrame::Skin();
    EXPECT_EQ(s.border.left, 6);
    EXPECT_EQ(s.border.top, 30);
    EXPECT_EQ(s.round.cx, 8);
    EXPECT_EQ(s.closeSize.cx, 22);
    EXPECT_EQ(s.maxSize.cy, 22);
    // Asserted, because the next check dereferences the image.
    ASSERT_TRUE(s.close[0].Image() && s.max[3].Image());
    EXPECT_EQ(s.close[0].Image()->size(), QSize(22, 22));
    EXPECT_EQ(qel::toolkit::GetSharedSkin().editBkColor, RGB(18, 22, 28));
}

TEST(PopDlgFrame, CaptionButtonsFollowTheFlagsAndLieAtTheRightEdge)
{
    UseDefaultSkin();
    CPopDlgFrame both("Presets", kFrameTemplate, nullptr, kFrameCloseButton | kFrameMaximizeButton, true);
    ASSERT_TRUE(both.Create(kFrameTemplate));
    // A known width makes the layout checkable. At 300 wide, the close button starts at 300 - 4 -
    // 22 = 274 and ends 4 short of the right edge, and the maximise button ends where it begins.
    both.MoveWindow(0, 0, 300, 150);
    RECT close = ChildRect(&both, IDC_FRAME_CLOSE), max = ChildRect(&both, IDC_FRAME_MAXIMIZE),
         title = ChildRect(&both, IDC_FRAME_TITLE);
    EXPECT_EQ(close.left, 300 - 4 - 22);
    EXPECT_EQ(close.top, 4);
    EXPECT_EQ(max.right, close.left);
    EXPECT_EQ(title.left, 12);
    EXPECT_EQ(title.right, max.left - 4);  // the title reaches to the caption buttons
    EXPECT_EQ(title.bottom - title.top, 24 - 7);
    EXPECT_EQ(both.TitleLabel().GetText(), "Presets");
    both.DestroyWindow();

    CPopDlgFrame none("Lock", kFrameTemplate, nullptr, 0, true);
    ASSERT_TRUE(none.Create(kFrameTemplate));
    EXPECT_EQ(none.GetDlgItem(IDC_FRAME_CLOSE), nullptr);
    EXPECT_EQ(none.GetDlgItem(IDC_FRAME_MAXIMIZE), nullptr);
    RECT before;
    none.GetWindowRect(&before);
    QTest::mouseDClick(none.GetWidget(), Qt::LeftButton, {}, QPoint(100, 60));
    EXPECT_FALSE(none.IsMaximized()) << "no maximise button: double clicks do nothing";
    none.DestroyWindow();
}

TEST(PopDlgFrame, CloseHidesOrEnds)
{
    UseDefaultSkin();
    CPopDlgFrame kept("Kept", kFrameTemplate, nullptr, kFrameCloseButton, false);
    ASSERT_TRUE(kept.Create(kFrameTemplate));
    kept.ShowWindow(SW_SHOW);
    kept.GetDlgItem(300)->SetWindowText("typed");
    QTest::mouseClick(kept.CloseButton().GetWidget(), Qt::LeftButton);
    EXPECT_FALSE(kept.IsWindowVisible());
    // A handle that is still valid shows that the window was hidden and not destroyed, so the text
    // typed into control 300 must survive the next show.
    EXPECT_NE(kept.GetSafeHwnd(), 0u);
    kept.ShowWindow(SW_SHOW);
    EXPECT_EQ(kept.GetDlgItem(300)->GetWindowText(), "typed");
    kept.DestroyWindow();

    CPopDlgFrame ended("Ended", kFrameTemplate, nullptr, kFrameCloseButton, true);
    // DoModal does not return until the dialog ends, so the click is queued beforehand and runs
    // inside its event loop. The button's widget is looked up only then, once the dialog has been
    // created.
    QTimer::singleShot(0, [&ended] { QTest::mouseClick(ended.CloseButton().GetWidget(), Qt::LeftButton); });
    EXPECT_EQ(ended.DoModal(), IDCANCEL);
}

TEST(PopDlgFrame, DoubleClickTogglesBetweenTheWorkAreaAndThePreviousRectangle)
{
    UseDefaultSkin();
    auto screens = std::make_shared<qel::ui::ScriptedScreens>();
    // The work area is 40 lower than the monitor, so a height of 1040 proves that the frame fills
    // the work area and not the whole 1080.
    screens->monitors.push_back({RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}, true});
    qel::ui::Hosts::Set(screens);
    CPopDlgFrame frame("Map", kFrameTemplate, nullptr, kFrameCloseButton | kFrameMaximizeButton, true);
    ASSERT_TRUE(frame.Create(kFrameTemplate));
    frame.MoveWindow(100, 80, 300, 150);
    QTest::mouseDClick(frame.GetWidget(), Qt::LeftButton, {}, QPoint(150, 100));
    RECT r;
    frame.GetWindowRect(&r);
    EXPECT_TRUE(frame.IsMaximized());
    EXPECT_EQ(r.right - r.left, 1920);
    EXPECT_EQ(r.bottom - r.top, 1040);
    // The way back goes through the button's command, so the double click and the button are both
    // shown to drive the same toggle.
    frame.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FRAME_MAXIMIZE, BN_CLICKED), 0);
    frame.GetWindowRect(&r);
    EXPECT_FALSE(frame.IsMaximized());
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.right - r.left, 300);
    frame.DestroyWindow();
    // The scripted monitor was set for the whole process and would otherwise stay in place for the
    // tests that follow.
    qel::ui::Hosts::Set(std::shared_ptr<qel::ui::IScreens>());
}

TEST(PopDlgFrame, EditsAreDrawnOnTheEditColourAndEverythingElseOnTheDialogColour)
{
    UseDefaultSkin();
    CPopDlgFrame frame("Colours", kFrameTemplate, nullptr, kFrameCloseButton, true);
    ASSERT_TRUE(frame.Create(kFrameTemplate));
    const qel::toolkit::SharedSkin& skin = qel::toolkit::GetSharedSkin();
    CDC dc;
    // The device context travels as a CDC pointer in wParam, and the answer is the brush for the
    // control's background.
    HBRUSH editBrush = reinterpret_cast<HBRUSH>(
        frame.SendMessage(WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(&dc), frame.GetDlgItem(300)->m_hWnd));
    EXPECT_EQ(dc.GetBkColor(), skin.editBkColor);
    EXPECT_EQ(dc.GetBkMode(), OPAQUE);
    EXPECT_EQ(dc.GetTextColor(), skin.fontColor);
    ASSERT_NE(editBrush, nullptr);
    // For an edit the two colours differ: the text background is the edit colour, while the
    // returned brush has the dialog colour.
    EXPECT_EQ(editBrush->Brush().color(), qel::ui::ToQColor(skin.dialogBkColor));
    CDC dc2;
    HBRUSH listBrush =
        reinterpret_cast<HBRUSH>(frame.SendMessage(WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(&dc2), 0));
    ASSERT_NE(listBrush, nullptr);
    // A list box works the other way round. The brush has the edit colour and the text is
    // transparent, so the brush shows behind the letters.
    EXPECT_EQ(listBrush->Brush().color(), qel::ui::ToQColor(skin.editBkColor));
    EXPECT_EQ(dc2.GetBkMode(), TRANSPARENT);
    frame.DestroyWindow();
}
