// Tabs with pages, tab reordering by dragging, and the off-screen DC.
#include "ui/toolkit/tabctrl.h"

#include <gtest/gtest.h>

#include <QPixmap>
#include <QTest>
#include <QWidget>
#include <filesystem>

#include "platform/ui/controls.h"

namespace {

// A visible top-level parent, because a child window only counts as visible when its parents are.
class Host : public CWnd {
public:
    Host() { Create("QelTest", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0); }
    ~Host() override { DestroyWindow(); }
};

// Records the activations as index and page id; the other notifications keep their empty defaults.
struct Sink : ITabEventSink {
    void OnTabActivated(int index, int pageId) override { activated.emplace_back(index, pageId); }
    std::vector<std::pair<int, int>> activated;
};

}  // namespace

TEST(TabCtrlSSL, PagesAreShownOnePerTabAndKeepTheirFocus)
{
    Host host;
    CTabCtrlSSL tabs;
    ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 380, 280}, &host, 50));
    // AddPage inserts the tab before it checks the page, so a refused page must also take its tab
    // back.
    EXPECT_EQ(tabs.AddPage("None", 7, nullptr), -1);
    EXPECT_EQ(tabs.GetItemCount(), 0) << "no tab is left behind";
    CWnd pages[2];
    CEdit edits[2][2];
    for (int i = 0; i < 2; ++i) {
        // The pages start without WS_VISIBLE under the host; AddPage moves them under the tab
        // control and shows only the first.
        pages[i].Create("QelPage", "", WS_CHILD, RECT{0, 0, 10, 10}, &host, 60 + i);
        for (int e = 0; e < 2; ++e)
            edits[i][e].Create(WS_CHILD | WS_VISIBLE, RECT{10, 10 + e * 30, 200, 32 + e * 30}, &pages[i], 100 + e);
    }
    EXPECT_EQ(tabs.AddPage("Video", 11, &pages[0]), 0);
    EXPECT_EQ(tabs.AddPage("Alarms", 12, &pages[1]), 1);
    EXPECT_TRUE(pages[0].IsWindowVisible());
    EXPECT_FALSE(pages[1].IsWindowVisible());
    EXPECT_EQ(tabs.GetPageId(1), 12);
    EXPECT_EQ(tabs.GetPageId(2), -1);
    RECT r;
    pages[0].GetWindowRect(&r);
    // The window rectangle is in screen coordinates and has to be converted before it can be
    // compared with the position SizePage chose.
    tabs.ScreenToClient(&r);
    EXPECT_EQ(r.left, 3);
    EXPECT_EQ(r.right - r.left, 380 - 7);

    // This focus has to replace the handle AddPage recorded, and it must survive a visit to the
    // other tab.
    edits[0][1].SetFocus();
    EXPECT_EQ(tabs.ActivatePage(1), 1);
    EXPECT_FALSE(pages[0].IsWindowVisible());
    EXPECT_TRUE(pages[1].IsWindowVisible());
    // Selecting the current tab again succeeds with 1, while an index past the end gives 0.
    EXPECT_EQ(tabs.ActivatePage(1), 1);
    EXPECT_EQ(tabs.ActivatePage(5), 0);
    tabs.ActivatePage(0);
    EXPECT_EQ(pages[0].GetWidget()->focusWidget(), edits[0][1].GetWidget()) << "tab 0's page had its second edit";

    Sink sink;
    // Attached only now, so that the list holds nothing but the click that follows.
    tabs.SetEventSink(&sink);
    QRect second = qel::ui::ToQRect([&] {
        RECT t;
        tabs.GetItemRect(1, &t);
        return t;
    }());
    // A real click takes the notification path through OnChildNotify, where ActivatePage would
    // bypass it; the sink should receive index 1 and page id 12.
    QTest::mouseClick(tabs.GetWidget(), Qt::LeftButton, {}, second.center());
    ASSERT_EQ(sink.activated.size(), 1u);
    EXPECT_EQ(sink.activated[0], std::make_pair(1, 12));
    EXPECT_TRUE(pages[1].IsWindowVisible());
    tabs.RemoveAllPages();
    EXPECT_EQ(tabs.GetItemCount(), 0);
    EXPECT_NE(pages[1].GetSafeHwnd(), 0u) << "pages are not destroyed";
}

TEST(TabCtrlEx, ColoursAndTabTexts)
{
    Host host;
    CTabCtrlEx tabs;
    tabs.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 200}, &host, 51);
    EXPECT_EQ(tabs.GetColors().pageArea, 0x343434u);
    // Seven different values, so that a mixed-up argument would show; the border is the last one.
    tabs.SetColors(1, 2, 3, 4, 5, 6, 7);
    EXPECT_EQ(tabs.GetColors().border, 7u);
    tabs.InsertTab(0, "One");
    tabs.InsertTab(1, "Two");
    EXPECT_EQ(tabs.TabText(1), "Two");
}

TEST(MemDC, DrawsOffScreenAndCopiesToTheTargetAtItsRectangle)
{
    QImage target(40, 30, QImage::Format_RGB32);
    target.fill(Qt::white);
    {
        CDC dc(&target);
        // The area is 20 by 20. The red square covers its top left quarter, in target coordinates:
        // (12, 7) lies in the square, (25, 20) only in the area and (5, 5) outside both.
        RECT area{10, 5, 30, 25};
        {
            // The inner scope ends the off-screen DC, and its destructor does the copying, while
            // the target DC still exists.
            CMemDC mem(&dc, &area);
            RECT inside{10, 5, 20, 15};
            mem.FillSolidRect(&inside, RGB(255, 0, 0));
            EXPECT_EQ(target.pixel(12, 7), qRgb(255, 255, 255)) << "nothing reaches the target before the end";
        }
    }
    EXPECT_EQ(target.pixel(12, 7), qRgb(255, 0, 0));
    EXPECT_EQ(target.pixel(25, 20), qRgb(0, 0, 0)) << "the rest of the rectangle is the off-screen picture";
    EXPECT_EQ(target.pixel(5, 5), qRgb(255, 255, 255));
}

// What the off-screen picture starts with: black; the target's background colour (the map
// control's way); or, over a target that cannot be read back (a window's paint), nothing, so what
// lies behind stays where the off-screen drawing leaves it clear.
TEST(MemDC, StartsBlackWithTheTargetsBackgroundColourOrClearOverAWindow)
{
    // The last field is the colour expected at (25, 20), inside the area but not drawn on.
    struct Case {
        bool copyBackground;
        CMemDC::Blank blank;
        bool pixmap;
        QRgb untouched;
    };
    // Where the background is copied, the blank colour has no effect: the image case starts from
    // the white picture, and the pixmap case starts transparent and lets the white beneath show
    // through.
    const Case cases[] = {
        {false, CMemDC::Blank::Black, false, qRgb(0, 0, 0)},
        {false, CMemDC::Blank::TargetBkColor, false, qRgb(0x10, 0x20, 0x40)},
        {true, CMemDC::Blank::TargetBkColor, false, qRgb(255, 255, 255)},
        {true, CMemDC::Blank::TargetBkColor, true, qRgb(255, 255, 255)},
    };
    for (const Case& c : cases) {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPixmap pixmap(40, 30);
        pixmap.fill(Qt::white);
        {
            // The cast gives both branches of the conditional a common type.
            CDC dc(c.pixmap ? static_cast<QPaintDevice*>(&pixmap) : &image);
            // Must be set before the off-screen DC is made, because its constructor reads the
            // colour.
            dc.SetBkColor(RGB(0x10, 0x20, 0x40));
            RECT area{10, 5, 30, 25};
            // Declared after dc and therefore destroyed before it, so the picture is copied while
            // dc can still draw.
            CMemDC mem(&dc, &area, c.copyBackground, c.blank);
            RECT inside{10, 5, 20, 15};
            mem.FillSolidRect(&inside, RGB(255, 0, 0));
        }
        // The pixmap is converted to the image's format so that the same pixel comparisons serve
        // both targets.
        const QImage result = c.pixmap ? pixmap.toImage().convertToFormat(QImage::Format_RGB32) : image;
        EXPECT_EQ(result.pixel(12, 7), qRgb(255, 0, 0));
        EXPECT_EQ(result.pixel(25, 20), c.untouched) << c.copyBackground << c.pixmap;
        EXPECT_EQ(result.pixel(5, 5), qRgb(255, 255, 255));
    }
}

TEST(TabCtrlEx, DraggingTheFirstTabOverTheSecondExchangesThem)
{
    Host host;
    CTabCtrlEx tabs;
    tabs.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 380, 200}, &host, 52);
    // Enabled before the tabs are inserted, since InsertTab records names and rectangles only
    // then.
    tabs.SetDragEnable(true);
    for (const char* name : {"Live", "Playback", "Map"})
        tabs.InsertTab(tabs.GetItemCount(), name);
    // Measured before the drag, because the exchange lays the tabs out anew.
    RECT first, second;
    ASSERT_TRUE(tabs.GetItemRect(0, &first));
    ASSERT_TRUE(tabs.GetItemRect(1, &second));
    int y = (first.top + first.bottom) / 2;
    // A click beside the tabs does nothing.
    tabs.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(370, y));
    tabs.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(370, y));
    EXPECT_EQ(tabs.TabText(0), "Live");
    // The press three pixels inside the first tab makes Live the dragged name. A single move to
    // the middle of Playback is enough for the exchange, and the release selects Live at index 1.
    tabs.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(first.left + 3, y));
    tabs.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((second.left + second.right) / 2, y));
    tabs.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM((second.left + second.right) / 2, y));
    EXPECT_EQ(tabs.TabText(0), "Playback");
    EXPECT_EQ(tabs.TabText(1), "Live");
    EXPECT_EQ(tabs.TabText(2), "Map");
    EXPECT_EQ(tabs.GetCurSel(), 1) << "the dragged tab stays selected at its new place";
}

TEST(TabCtrlSSL, VerticalTabsRunDownTheLeftSideAndThePageFillsTheRest)
{
    Host host;
    {
        CTabCtrlSSL tabs;
        ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE | TCS_VERTICAL, RECT{0, 0, 380, 280}, &host, 50));
        CWnd pages[3];
        for (int i = 0; i < 3; ++i) {
            pages[i].Create("QelPage", "", WS_CHILD, RECT{0, 0, 10, 10}, &host, 60 + i);
            ASSERT_EQ(tabs.AddPage("Page " + std::to_string(i), i, &pages[i]), i);
        }
        RECT first, second;
        ASSERT_TRUE(tabs.GetItemRect(0, &first));
        ASSERT_TRUE(tabs.GetItemRect(1, &second));
        EXPECT_GE(second.top, first.bottom) << "one tab below the other";
        EXPECT_EQ(second.left, first.left);
        EXPECT_EQ(tabs.GetRowCount(), 1);
        // With one column, the tab's width is all that SizePage sets aside for the tabs.
        int t = first.right - first.left;
        EXPECT_LT(t, 100) << "the tabs are a narrow column";
        RECT page;
        pages[0].GetWindowRect(&page);
        tabs.ScreenToClient(&page);
        // The page starts three pixels right of the column and five from the top, and is 380 - t -
        // 6 wide and 280 - 10 high.
        EXPECT_EQ(page.left, t + 3);
        EXPECT_EQ(page.top, 5);
        EXPECT_EQ(page.right - page.left, 380 - t - 6);
        EXPECT_EQ(page.bottom - page.top, 280 - 10);
        EXPECT_LE(first.right, page.left) << "tabs on the left of the page";
        // The folder has to exist first, because saving an image does not create it. The picture
        // is only for looking at; its saving is not checked.
        std::filesystem::create_directories(QEL_SCREENSHOT_DIR);
        tabs.GetWidget()->grab().save(QString(QEL_SCREENSHOT_DIR) + "/toolkit-vertical-tabs.png");
    }
}

TEST(TabCtrlSSL, TheRowCountFollowsTheLaidOutTabs)
{
    Host host;
    CTabCtrlSSL tabs;
    // Only 200 pixels wide, too narrow for six of these titles side by side.
    ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 280}, &host, 50));
    EXPECT_EQ(tabs.GetRowCount(), 1) << "no tabs";
    CWnd pages[6];
    for (int i = 0; i < 6; ++i) {
        pages[i].Create("QelPage", "", WS_CHILD, RECT{0, 0, 10, 10}, &host, 60 + i);
        tabs.AddPage("Channel group " + std::to_string(i), i, &pages[i]);
    }
    // More tabs than the width holds stay on one row that scrolls; the page sits under that row.
    EXPECT_EQ(tabs.GetRowCount(), 1);
    RECT tab, page;
    tabs.GetItemRect(0, &tab);
    pages[0].GetWindowRect(&page);
    tabs.ScreenToClient(&page);
    // The page's top is one tab height plus five; a second counted row would add another tab
    // height.
    EXPECT_EQ(page.top, tab.bottom - tab.top + 5);
}
