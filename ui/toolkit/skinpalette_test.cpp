// Every window draws from the skin: the views, lists, combo boxes' open lists and file dialogs the
// window layer makes take the skin's colours, a selected alarm row reads, and the
// notifier's texts read on the set's notice card.
#include "ui/toolkit/skinpalette.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QTreeWidget>
#include <functional>

#include "platform/ui/controls.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/listctrlex.h"
#include "ui/toolkit/toolkitskin.h"

namespace {

class Host : public CWnd {
public:
    Host() { Create("QelTest", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0); }
    ~Host() override { DestroyWindow(); }
};

// The project's own set, loaded as the client loads it at start-up.
void LoadDefaultSet()
{
    qel::toolkit::LoadToolkitSkin(QEL_CLIENT_RESOURCES "/", "Interface\\Default");
}

QColor SkinColour(COLORREF c)
{
    return qel::ui::ToQColor(c);
}

}  // namespace

TEST(SkinPalette, EveryViewAndDialogTheWindowLayerMakesDrawsFromTheSkin)
{
    LoadDefaultSet();
    const qel::toolkit::SharedSkin& skin = qel::toolkit::GetSharedSkin();
    Host host;
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 180, 140}, &host, 40));
    tree.InsertItem("Department 1");
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, RECT{190, 0, 390, 140}, &host, 41));
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 120);
    list.InsertItem(0, "Row");
    CListBox box;
    ASSERT_TRUE(box.Create(WS_CHILD | WS_VISIBLE, RECT{0, 150, 180, 290}, &host, 42));
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, RECT{190, 150, 390, 300}, &host, 43));
    combo.AddString("One");
    auto* comboWidget = qobject_cast<QComboBox*>(combo.GetWidget());
    ASSERT_NE(comboWidget, nullptr);
    QFileDialog files(nullptr, "Export");
    files.setOption(QFileDialog::DontUseNativeDialog);

    const std::pair<const char*, QWidget*> views[] = {{"device tree", tree.GetWidget()},
                                                      {"report list", list.GetWidget()},
                                                      {"list box", box.GetWidget()},
                                                      {"combo box's open list", comboWidget->view()},
                                                      {"file dialog", &files}};
    for (const auto& [name, widget] : views) {
        const QPalette palette = widget->palette();
        EXPECT_EQ(palette.color(QPalette::Base), SkinColour(skin.editBkColor)) << name;
        EXPECT_EQ(palette.color(QPalette::Window), SkinColour(skin.dialogBkColor)) << name;
        EXPECT_EQ(palette.color(QPalette::Text), SkinColour(skin.fontColor)) << name;
        EXPECT_GE(qel::toolkit::ContrastRatio(palette.color(QPalette::Text), palette.color(QPalette::Base)), 4.5)
            << name;
    }
    // The picture: the tree's empty area is the skin's field, not white.
    const QImage shot = tree.GetWidget()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() - 10), SkinColour(skin.editBkColor));
}

// A selected row reads: its text has a contrast of at least 4.5 on its field, in the row's own
// colour (an alarm's red, a grade's colour) where that reads on the highlight, and the field is
// still the selection's.
TEST(SkinPalette, ASelectedRowReadsInItsOwnColourWhereThatReads)
{
    LoadDefaultSet();
    const qel::toolkit::SharedSkin& skin = qel::toolkit::GetSharedSkin();
    const COLORREF colours[] = {skin.listAlarmColor, skin.listNormalColor, RGB(255, 0, 0), RGB(0, 255, 0),
                                RGB(255, 255, 0),    RGB(0, 0, 255),       RGB(0, 0, 128), RGB(174, 0, 0)};
    for (COLORREF colour : colours) {
        const QColor wanted = SkinColour(colour);
        SCOPED_TRACE(wanted.name().toStdString());
        Host host;
        CListCtrlEx list;
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, RECT{0, 0, 380, 280}, &host, 30));
        list.EnableOwnerDraw();
        list.InsertColumn(0, "Alarm", LVCFMT_LEFT, 300);
        list.InsertItem(0, "Motion detected");
        list.SetRowColor(0, colour);
        list.SetItemSelected(0, TRUE);
        RECT row;
        ASSERT_TRUE(list.GetItemRect(0, &row));
        const QImage shot = list.GetWidget()->grab().toImage();
        const QColor field = shot.pixelColor(290, (row.top + row.bottom) / 2);
        EXPECT_NE(field, SkinColour(list.m_rowBkColor)) << "the selection is still seen";
        // The text's ink: the pixel of the label that stands out most from the field.
        QColor ink = field;
        for (int y = row.top + 2; y < row.bottom - 2; ++y)
            for (int x = row.left + 5; x < row.left + 120; ++x)
                if (qel::toolkit::ContrastRatio(shot.pixelColor(x, y), field) > qel::toolkit::ContrastRatio(ink, field))
                    ink = shot.pixelColor(x, y);
        EXPECT_GE(qel::toolkit::ContrastRatio(ink, field), 4.5)
            << "text " << ink.name().toStdString() << " on " << field.name().toStdString();
        const QColor highlight = list.GetWidget()->palette().color(QPalette::Highlight);
        if (qel::toolkit::ContrastRatio(highlight, wanted) >= 4.5) {
            EXPECT_EQ(ink, wanted) << "a colour that reads on the highlight is kept";
            EXPECT_EQ(field, highlight);
        }
    }
}

// The rule behind it, over highlights of other sets too.
TEST(SkinPalette, ASelectedRowKeepsItsColourOnlyWhereItReads)
{
    const QColor blue(45, 127, 210);     // the project's set: its highlight
    const QColor light(230, 234, 240);   // and its text, the highlighted text
    const QColor pale(200, 220, 255);    // a light highlight
    const QColor alarmRed(232, 93, 80);  // the set's alarm colour
    struct Case {
        const char* name;
        QColor highlight, row, highlighted;
        bool keepsRow;
    };
    const Case cases[] = {
        {"black on the set's blue", blue, QColor(Qt::black), light, true},
        {"alarm red on the set's blue", blue, alarmRed, light, false},
        {"the set's normal colour on its blue", blue, light, light, true},
        {"yellow on the set's blue, darkened for the text", blue, QColor(255, 255, 0), light, true},
        {"navy on the set's blue", blue, QColor(0, 0, 128), light, false},
        {"dark red on a light highlight", pale, QColor(174, 0, 0), QColor(Qt::black), true},
        {"alarm red on a light highlight", pale, alarmRed, QColor(Qt::black), false},
        {"white on white, a set without colours: the field darkens", QColor(Qt::white), QColor(Qt::white),
         QColor(Qt::white), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qel::toolkit::SelectedRowColours shown = qel::toolkit::SelectedRow(c.highlight, c.row, c.highlighted);
        EXPECT_GE(qel::toolkit::ContrastRatio(shown.field, shown.text), qel::toolkit::kReadableContrast);
        EXPECT_EQ(shown.text == c.row, c.keepsRow) << shown.text.name().toStdString();
        if (qel::toolkit::ContrastRatio(c.highlight, c.row) >= qel::toolkit::kReadableContrast)
            EXPECT_EQ(shown.field, c.highlight);
    }
}

// The notifier writes its caption and text in RGB(0, 0, 200) on the set's notice card.
TEST(SkinPalette, TheNotifiersTextsReadOnTheSetsNoticeCard)
{
    QImage card(QEL_CLIENT_RESOURCES "/Interface/Default/notifier.bmp");
    ASSERT_FALSE(card.isNull());
    const QColor text(0, 0, 200);
    const QRect rects[] = {QRect(QPoint(10, 10), QPoint(card.width() - 11, 49)),
                           QRect(QPoint(10, 60), QPoint(card.width() - 11, card.height() - 26))};
    for (const QRect& r : rects)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                ASSERT_GE(qel::toolkit::ContrastRatio(card.pixelColor(x, y), text), 4.5) << x << "," << y;
}

// The information box on the bottom tool bar writes information lines in RGB(46, 74, 135) and
// alarm lines in RGB(174, 0, 0) over "InfoBack.bmp" (full screen) or "InfoBack1.bmp" (normal).
TEST(SkinPalette, TheInformationBoxsLinesReadOnBothOfItsBackgrounds)
{
    const QColor texts[] = {QColor(46, 74, 135), QColor(174, 0, 0)};
    for (const char* name : {"InfoBack.bmp", "InfoBack1.bmp"}) {
        QImage back(QString(QEL_CLIENT_RESOURCES "/Interface/Default/") + name);
        ASSERT_FALSE(back.isNull()) << name;
        for (const QColor& text : texts)
            for (int y = 1; y < back.height() - 1; ++y)
                for (int x = 1; x < back.width() - 1; ++x)
                    ASSERT_GE(qel::toolkit::ContrastRatio(back.pixelColor(x, y), text), 4.5)
                        << name << " " << x << "," << y << " " << text.name().toStdString();
    }
}

TEST(SkinPalette, ASetWithoutColoursLeavesTheStylesOwnPalette)
{
    qel::toolkit::SharedSkin bare;
    bare.fontColor = bare.dialogBkColor = 0;
    qel::toolkit::ApplySkinPalette(bare);
    Host host;
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 180, 140}, &host, 40));
    EXPECT_GE(qel::toolkit::ContrastRatio(tree.GetWidget()->palette().color(QPalette::Text),
                                          tree.GetWidget()->palette().color(QPalette::Base)),
              4.5);
    LoadDefaultSet();
}
