// List controls: check states toggled on the first column, row colours from records, progress
// bars that follow their rows.
#include "ui/toolkit/listctrlex.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTreeWidget>

namespace {

// Parent window for the lists. Tests declare it before the list, so the list is destroyed first.
class Host : public CWnd {
public:
    Host() { Create("QelTest", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0); }
    ~Host() override { DestroyWindow(); }
};

// Returns void because ASSERT_TRUE needs it; a failed assertion leaves only this function, not the
// calling test. Column 0 covers x = 0 to 119 and column 1 the next 150 pixels, which the tests'
// click and pixel positions rely on.
template <typename List>
void Fill(List& list, Host& host, int rows)
{
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, RECT{0, 0, 380, 280}, &host, 30));
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 120);
    list.InsertColumn(1, "Progress", LVCFMT_LEFT, 150);
    for (int i = 0; i < rows; ++i)
        list.InsertItem(i, "Row " + std::to_string(i));
}

}  // namespace

TEST(ListCtrlEx, ClickingTheFirstColumnTogglesTheCheckOtherColumnsDoNot)
{
    Host host;
    CListCtrlEx list;
    Fill(list, host, 3);
    // Without this style a click on the first column would change nothing.
    list.SetExtendedStyle(LVS_EX_CHECKBOXES);
    EXPECT_FALSE(list.IsItemChecked(1)) << "a row never set is unchecked";
    RECT row;
    ASSERT_TRUE(list.GetItemRect(1, &row));
    int y = (row.top + row.bottom) / 2;
    // x = 60 falls in the first column; x = 200 below falls in the second, where a press must
    // leave the tick alone.
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, y));
    EXPECT_TRUE(list.IsItemChecked(1));
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, y));
    EXPECT_TRUE(list.IsItemChecked(1));
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, y));
    EXPECT_FALSE(list.IsItemChecked(1));
    EXPECT_EQ(list.SetItemChecked(2, true), 1);
    EXPECT_TRUE(list.IsItemChecked(2));
}

TEST(MyList, RowColoursComeFromTheRecords)
{
    Host host;
    CMyList list;
    Fill(list, host, 6);
    list.m_textColor = RGB(1, 1, 1);
    // The colours are static and stay set for later tests in the same process.
    CMyList::SetOccurColor(RGB(200, 0, 0));
    CMyList::SetNormalColor(RGB(0, 200, 0));
    CMyList::SetLevelColors(RGB(10, 0, 0), RGB(20, 0, 0), RGB(30, 0, 0));
    const ListRecordState records[] = {
        {false, 1, true, 2},  {false, 1, false, 0}, {false, 2, false, 0},
        {true, 1, true, 3},   {false, 1, true, 7},  // a grade outside 1..3: listed and coloured as grade 1
        {false, 9, false, 0},                       // another kind
    };
    // Each row's item data is its index in records, which the reader uses to find the record.
    for (int i = 0; i < 6; ++i)
        list.SetItemData(i, static_cast<uintptr_t>(i));
    list.SetRecordReader([&records](uintptr_t data, ListRecordState* state) {
        *state = records[data];
        return true;
    });
    list.UpdateRowColors();
    EXPECT_EQ(list.RowColor(0), RGB(20, 0, 0));
    EXPECT_EQ(list.RowColor(1), RGB(200, 0, 0));
    EXPECT_EQ(list.RowColor(2), RGB(0, 200, 0));
    // This record is also a grade 3 alarm, so it shows that handled wins over RGB(30, 0, 0).
    EXPECT_EQ(list.RowColor(3), RGB(1, 1, 1)) << "handled";
    EXPECT_EQ(list.RowColor(4), RGB(10, 0, 0)) << "grade 1's colour, not the previous row's";
    EXPECT_EQ(list.RowColor(5), RGB(1, 1, 1));
}

TEST(ProgressList, DeletingARowRemovesItsBarAndMovesLaterBarsUp)
{
    Host host;
    CProgressListCtrl list;
    Fill(list, host, 4);
    for (int row = 1; row <= 3; ++row)
        list.AddProgress(row, 1);
    // The position marks this bar, so that it can be recognised after it changes rows.
    list.SetProgress(3, 1, 70);
    ASSERT_EQ(list.ProgressAt(3, 1).size(), 1u);
    // Row 2's own bar goes and row 3's takes its place, which leaves no bar on row 3.
    list.DeleteItem(2);
    EXPECT_EQ(list.ProgressAt(3, 1).size(), 0u);
    ASSERT_EQ(list.ProgressAt(2, 1).size(), 1u);
    EXPECT_EQ(list.ProgressAt(2, 1)[0]->GetPos(), 70) << "row 3's bar is now row 2's";
    EXPECT_EQ(list.ProgressAt(1, 1).size(), 1u);
}

TEST(ListCtrlEx, DraggingTheVerticalThumbScrollsLiveAndVerticallyOnly)
{
    // The view follows the thumb while it is dragged (the bar tracks), and only along that bar.
    Host host;
    CListCtrlEx list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, RECT{0, 0, 380, 280}, &host, 30));
    // Two 400-pixel columns in a 380-pixel list, with 200 rows, make both scroll bars necessary.
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 400);
    list.InsertColumn(1, "Where", LVCFMT_LEFT, 400);
    for (int i = 0; i < 200; ++i)
        list.InsertItem(i, "Row " + std::to_string(i));
    list.EnableOwnerDraw();
    auto* view = qobject_cast<QTreeWidget*>(list.GetWidget());
    view->doItemsLayout();  // the layout the next event-loop turn would do
    QScrollBar* vertical = view->verticalScrollBar();
    QScrollBar* horizontal = view->horizontalScrollBar();
    ASSERT_GT(vertical->maximum(), 50);
    ASSERT_GT(horizontal->maximum(), 100);
    horizontal->setValue(100);
    // Without tracking the value would change only on release, and the checks made during the drag
    // would fail.
    ASSERT_TRUE(vertical->hasTracking());

    auto topRow = [&] { return view->indexAt(QPoint(5, 5)).row(); };
    vertical->setSliderDown(true);  // the thumb is grabbed
    int dragged = vertical->maximum() / 2;
    vertical->setSliderPosition(dragged);
    // Before the release the list already shows the rows at the thumb's place.
    EXPECT_EQ(vertical->value(), dragged);
    int top = topRow();
    // Maximum plus page step stands for the full length of 200 rows. With a maximum of 180 and a
    // page step of 20, the thumb at 90 gives 90 * 200 / 200 = row 90. Two rows of slack cover
    // rounding and partly visible rows.
    EXPECT_NEAR(top, dragged * 200 / (vertical->maximum() + vertical->pageStep()), 2);
    EXPECT_EQ(horizontal->value(), 100) << "the other bar does not move";
    vertical->setSliderPosition(vertical->maximum());
    EXPECT_GT(topRow(), top);
    vertical->setSliderDown(false);  // released
    EXPECT_EQ(vertical->value(), vertical->maximum());
    EXPECT_EQ(horizontal->value(), 100);
    // Row 199 is the last of the 200, so it must lie wholly inside the viewport once the thumb is
    // at its maximum.
    QRect last = view->visualItemRect(view->topLevelItem(199));
    EXPECT_GE(last.top(), 0);
    EXPECT_LE(last.bottom(), view->viewport()->height()) << "the last row is in view at the end";
}

TEST(ListCtrlEx, ResizingAColumnRepaintsTheGridAtItsNewEdge)
{
    Host host;
    CListCtrlEx list;
    Fill(list, host, 5);
    // Red differs from the default row background and the black text, so a red pixel can only be
    // the grid.
    list.m_gridColor = RGB(255, 0, 0);
    list.EnableOwnerDraw();
    auto* view = qobject_cast<QTreeWidget*>(list.GetWidget());
    RECT row;
    ASSERT_TRUE(list.GetItemRect(1, &row));
    // Samples the middle of row 1, away from the horizontal grid lines at its top and bottom. Each
    // call grabs the viewport again, so it shows the current column widths.
    auto pixel = [&](int x) {
        QImage shot = view->viewport()->grab().toImage();
        int y = view->visualItemRect(view->topLevelItem(1)).center().y();
        return QColor(shot.pixel(x, y));
    };
    // The painter draws the line on the cell's last pixel: a column 120 wide starting at 0 ends at
    // 119, and one 200 wide at 199.
    EXPECT_EQ(pixel(119), QColor(Qt::red)) << "the grid line ends the 120-pixel column";
    view->header()->resizeSection(0, 200);  // what the operator's drag of the divider ends with
    EXPECT_EQ(pixel(199), QColor(Qt::red)) << "the grid follows the new width";
    EXPECT_NE(pixel(119), QColor(Qt::red)) << "the old line is gone";
}
