/*
 * Creates the property page inside a real container window and checks its parent, style, size,
 * single label and strings.
 */
#include "mapctrl/korvaneproppage.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

TEST(KorvanePropPage, AChildPageOfTheTemplatesSizeWithOnlyItsPlaceholderText)
{
    CWnd container;
    ASSERT_TRUE(container.Create("QelTest", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 420, 160}, nullptr, 0));
    {
        // The inner scope ends the page's life before its container is destroyed.
        CKorvanePropPage page;
        ASSERT_TRUE(page.CreatePage(&container));
        EXPECT_EQ(page.GetParent(), &container);
        EXPECT_EQ(page.GetStyle() & WS_CHILD, WS_CHILD);
        RECT client;
        page.GetClientRect(&client);
        // Dialog units depend on the dialog font, so the expected pixels are converted here
        // instead of being written as fixed numbers.
        RECT units{0, 0, 250, 62};
        MapDialogUnits(&units);
        EXPECT_EQ(client.right, units.right);
        EXPECT_EQ(client.bottom, units.bottom);
        const auto labels = page.GetWidget()->findChildren<QLabel*>();
        ASSERT_EQ(labels.size(), 1);
        EXPECT_FALSE(labels.front()->text().isEmpty());
        EXPECT_EQ(page.GetCaption(), "常规");
        EXPECT_EQ(CKorvanePropPage::GetTypeName(), "Korvane Property Page");
        EXPECT_TRUE(page.UpdateData(TRUE));
        EXPECT_TRUE(page.UpdateData(FALSE));
        page.DestroyWindow();
    }
    // An id outside the string table must give an empty text.
    EXPECT_EQ(LoadKorvaneString(3), "");
    container.DestroyWindow();
}
