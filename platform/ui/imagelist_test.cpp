// Image lists: a strip cut into pictures with its mask colour transparent, tree items showing
// their pictures (the selected one while selected), and the drag picture.
#include "platform/ui/imagelist.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QLabel>
#include <QTreeWidget>

#include "platform/ui/controls.h"
#include "platform/ui/gdi.h"

namespace {

constexpr COLORREF kMask = RGB(255, 0, 255);

// A strip of count 16 x 16 pictures: picture i is filled with grey 10 * i, its top-left pixel in
// the mask colour.
CBitmap Strip(int count)
{
    QImage image(16 * count, 16, QImage::Format_RGB32);
    for (int i = 0; i < count; ++i)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                image.setPixel(16 * i + x, y, x == 0 && y == 0 ? qRgb(255, 0, 255) : qRgb(10 * i, 10 * i, 10 * i));
    CBitmap bitmap;
    bitmap.CreateFromImage(image);
    return bitmap;
}

QImage Picture(const QIcon& icon)
{
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST(ImageList, CutsAStripIntoPicturesWithTheMaskTransparent)
{
    CImageList list;
    EXPECT_EQ(list.Add(QPixmap(16, 16)), -1);  // not created
    ASSERT_TRUE(list.Create(16, 16, ILC_COLOR32 | ILC_MASK, 14, 0));
    CBitmap strip = Strip(14);
    EXPECT_EQ(list.Add(&strip, kMask), 0);
    ASSERT_EQ(list.GetImageCount(), 14);
    for (int i : {0, 5, 13}) {
        QImage p = Picture(list.Icon(i));
        EXPECT_EQ(qAlpha(p.pixel(0, 0)), 0) << i;
        EXPECT_EQ(qRed(p.pixel(8, 8)), 10 * i) << i;
        EXPECT_EQ(qAlpha(p.pixel(8, 8)), 255) << i;
    }
    EXPECT_TRUE(list.Icon(14).isNull());
    EXPECT_TRUE(list.Icon(-1).isNull());
    // A second strip goes on after the first; a bitmap narrower than a picture adds nothing.
    CBitmap two = Strip(2);
    EXPECT_EQ(list.Add(&two, kMask), 14);
    EXPECT_EQ(list.GetImageCount(), 16);
    QImage narrow(8, 16, QImage::Format_RGB32);
    CBitmap small;
    small.CreateFromImage(narrow);
    EXPECT_EQ(list.Add(&small, kMask), -1);
    EXPECT_EQ(list.Add(nullptr, kMask), -1);
    EXPECT_FALSE(list.Create(0, 16, ILC_COLOR32, 0, 0));
}

TEST(ImageList, TreeItemsShowTheirPictures)
{
    CWnd parent;
    parent.Create("QelPanel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 300}, nullptr, 0);
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASLINES, RECT{0, 0, 280, 280}, &parent, 100));
    CImageList list;
    list.Create(16, 16, ILC_COLOR32 | ILC_MASK, 14, 0);
    CBitmap strip = Strip(14);
    list.Add(&strip, kMask);
    HTREEITEM plain = tree.InsertItem("before the list", 3, 3);
    int image = -1, selected = -1;
    ASSERT_TRUE(tree.GetItemImage(plain, image, selected));
    EXPECT_EQ(image, 0);  // inserted without a list: no picture

    EXPECT_EQ(tree.SetImageList(&list, TVSIL_NORMAL), nullptr);
    EXPECT_EQ(tree.GetImageList(TVSIL_NORMAL), &list);
    HTREEITEM a = tree.InsertItem("a", 4, 5);
    HTREEITEM b = tree.InsertItem("b", 7, 7, a);
    ASSERT_TRUE(tree.GetItemImage(a, image, selected));
    EXPECT_EQ(image, 4);
    EXPECT_EQ(selected, 5);
    auto* widget = qobject_cast<QTreeWidget*>(tree.GetWidget());
    auto shown = [&](HTREEITEM item) {
        return qRed(Picture(reinterpret_cast<QTreeWidgetItem*>(item)->icon(0)).pixel(8, 8));
    };
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(shown(a), 40);
    EXPECT_EQ(shown(b), 70);
    tree.SelectItem(a);
    EXPECT_EQ(shown(a), 50);  // the selected picture while selected
    tree.SelectItem(b);
    EXPECT_EQ(shown(a), 40);
    EXPECT_TRUE(tree.SetItemImage(b, 12, 12));
    EXPECT_EQ(shown(b), 120);
    EXPECT_FALSE(tree.SetItemImage(nullptr, 1, 1));

    // The drop highlight moves from item to item and survives its item's deletion.
    EXPECT_TRUE(tree.SelectDropTarget(a));
    EXPECT_EQ(tree.GetDropHilightItem(), a);
    tree.DeleteItem(a);
    EXPECT_TRUE(tree.SelectDropTarget(nullptr));
    EXPECT_EQ(tree.GetDropHilightItem(), nullptr);
    parent.DestroyWindow();
}

// What the tree keeps of an item (its data, its image numbers, its picture) reaches the view as
// the roles it stands for: through the model, whichever way a delegate asks, and onto the screen.
TEST(ImageList, TreeItemPictureAndDataReachTheView)
{
    CWnd parent;
    parent.Create("QelPanel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 300}, nullptr, 0);
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 280, 280}, &parent, 100));
    CImageList list;
    list.Create(16, 16, ILC_COLOR32 | ILC_MASK, 14, 0);
    CBitmap strip = Strip(14);
    list.Add(&strip, kMask);
    tree.SetImageList(&list, TVSIL_NORMAL);
    HTREEITEM item = tree.InsertItem("camera", 7, 7);
    ASSERT_TRUE(tree.SetItemData(item, 0x1234567890ULL));
    EXPECT_EQ(tree.GetItemData(item), 0x1234567890ULL);
    auto* widget = qobject_cast<QTreeWidget*>(tree.GetWidget());
    ASSERT_NE(widget, nullptr);
    auto* qitem = reinterpret_cast<QTreeWidgetItem*>(item);
    const QModelIndex index = widget->indexFromItem(qitem);
    EXPECT_EQ(index.data(Qt::UserRole).toULongLong(), 0x1234567890ULL);
    EXPECT_EQ(qRed(Picture(index.data(Qt::DecorationRole).value<QIcon>()).pixel(8, 8)), 70);
    QModelRoleData roles[] = {QModelRoleData(Qt::DecorationRole), QModelRoleData(Qt::DisplayRole)};
    widget->model()->multiData(index, roles);
    EXPECT_EQ(qRed(Picture(roles[0].data().value<QIcon>()).pixel(8, 8)), 70);
    EXPECT_EQ(roles[1].data().toString(), QString("camera"));

    // The picture is painted in the item's row, and a new picture replaces it there.
    const QRect row = widget->visualItemRect(qitem);
    auto paintedInRow = [&](int grey) {
        const QImage screen = widget->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int pixels = 0;
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = row.left(); x <= row.right() && x < screen.width(); ++x)
                pixels += screen.pixel(x, y) == qRgb(grey, grey, grey);
        return pixels;
    };
    EXPECT_GE(paintedInRow(70), 100);
    EXPECT_TRUE(tree.SetItemImage(item, 12, 12));
    EXPECT_GE(paintedInRow(120), 100);
    EXPECT_LT(paintedInRow(70), 100);
    parent.DestroyWindow();
}

TEST(ImageList, DragPictureFollowsThePointerUntilTheEnd)
{
    CWnd parent;
    parent.Create("QelPanel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 300}, nullptr, 0);
    CTreeCtrl tree;
    tree.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 280, 280}, &parent, 100);
    CImageList list;
    list.Create(16, 16, ILC_COLOR32 | ILC_MASK, 14, 0);
    CBitmap strip = Strip(14);
    list.Add(&strip, kMask);
    tree.SetImageList(&list, TVSIL_NORMAL);
    HTREEITEM item = tree.InsertItem("Entrance camera", 7, 7);
    std::unique_ptr<CImageList> drag = tree.CreateDragImage(item);
    ASSERT_NE(drag, nullptr);
    int cx = 0, cy = 0;
    drag->GetImageSize(&cx, &cy);
    EXPECT_GT(cx, 20 + 16);  // picture and text
    EXPECT_EQ(tree.CreateDragImage(nullptr), nullptr);

    EXPECT_FALSE(CImageList::DragMove(POINT{0, 0}));  // nothing begun
    ASSERT_TRUE(drag->BeginDrag(0, POINT{-1, -1}));
    ASSERT_TRUE(CImageList::DragEnter(&tree, POINT{100, 120}));
    ASSERT_NE(CImageList::DragWindow(), nullptr);
    EXPECT_EQ(CImageList::DragWindow()->pos(), QPoint(101, 121));
    EXPECT_TRUE(CImageList::DragMove(POINT{150, 30}));
    EXPECT_EQ(CImageList::DragWindow()->pos(), QPoint(151, 31));
    CImageList::EndDrag();
    EXPECT_EQ(CImageList::DragWindow(), nullptr);
    EXPECT_FALSE(CImageList::DragMove(POINT{0, 0}));
    parent.DestroyWindow();
}

}  // namespace
