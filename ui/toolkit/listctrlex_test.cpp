// List controls: check states toggled on the first column, row colours from records, progress
// bars that follow their rows.
#include "ui/toolkit/listctrlex.h"

#include <gtest/gtest.h>

namespace {

class Host : public CWnd {
public:
    Host() { Create("QelTest", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0); }
    ~Host() override { DestroyWindow(); }
};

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
    list.SetExtendedStyle(LVS_EX_CHECKBOXES);
    EXPECT_FALSE(list.IsItemChecked(1)) << "a row never set is unchecked";
    RECT row;
    ASSERT_TRUE(list.GetItemRect(1, &row));
    int y = (row.top + row.bottom) / 2;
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
    CMyList::SetOccurColor(RGB(200, 0, 0));
    CMyList::SetNormalColor(RGB(0, 200, 0));
    CMyList::SetLevelColors(RGB(10, 0, 0), RGB(20, 0, 0), RGB(30, 0, 0));
    const ListRecordState records[] = {
        {false, 1, true, 2},  {false, 1, false, 0}, {false, 2, false, 0},
        {true, 1, true, 3},   {false, 1, true, 7},  // a level outside 1..3
        {false, 9, false, 0},                       // another kind
    };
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
    EXPECT_EQ(list.RowColor(3), RGB(1, 1, 1)) << "handled";
    EXPECT_EQ(list.RowColor(4), RGB(1, 1, 1)) << "not the previous row's colour";
    EXPECT_EQ(list.RowColor(5), RGB(1, 1, 1));
}

TEST(ProgressList, DeletingARowRemovesItsBarAndMovesLaterBarsUp)
{
    Host host;
    CProgressListCtrl list;
    Fill(list, host, 4);
    for (int row = 1; row <= 3; ++row)
        list.AddProgress(row, 1);
    list.SetProgress(3, 1, 70);
    ASSERT_EQ(list.ProgressAt(3, 1).size(), 1u);
    list.DeleteItem(2);
    EXPECT_EQ(list.ProgressAt(3, 1).size(), 0u);
    ASSERT_EQ(list.ProgressAt(2, 1).size(), 1u);
    EXPECT_EQ(list.ProgressAt(2, 1)[0]->GetPos(), 70) << "row 3's bar is now row 2's";
    EXPECT_EQ(list.ProgressAt(1, 1).size(), 1u);
}
