// The toolkit's controls: skinned buttons, slider and label, combo boxes and edits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include "ui/toolkit/editimage.h"
#include "ui/toolkit/mybutton.h"
#include "ui/toolkit/skinbutton.h"
#include "ui/toolkit/skincombo.h"
#include "ui/toolkit/skinedit.h"
#include "ui/toolkit/skinslider.h"
#include "ui/toolkit/staticex.h"
#include "ui/toolkit/testskin.h"
#include "ui/toolkit/toolkitskin.h"

namespace {

// Top-level popup of 400 by 200 that the tests use as the parent of their controls. It keeps the
// lParam of every WM_SKIN_SLIDER_POS in arrival order, so a test can check both how many
// notifications came and what each one carried.
class Host : public CWnd {
public:
    Host() { Create("QelTest", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 200}, nullptr, 0); }
    ~Host() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_SKIN_SLIDER_POS)
            sliderMessages.push_back(lParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<LPARAM> sliderMessages;
};

// Fills the caller's bitmap with one colour and returns its handle through CBitmap's conversion.
// The bitmap stays the owner of the pixels, so it has to remain alive while the handle is in use.
HBITMAP Solid(CBitmap& bitmap, int w, int h, QColor color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    bitmap.CreateFromImage(image);
    return bitmap;
}

}  // namespace

// Gives each look its own colour, so that the pixel at (0, 0) of the image returned by
// ImageForState tells which look was chosen: red for normal, green for pressed, blue for hover.
TEST(SkinButton, DisabledFallsBackToNormalAndForcedStatesOverride)
{
    CBitmap normal, pressed, hover;
    Solid(normal, 10, 10, Qt::red);
    Solid(pressed, 10, 10, Qt::green);
    Solid(hover, 10, 10, Qt::blue);
    CxSkinButton button;
    button.SetSkin(normal, pressed, hover, 0, 0, 1, 0, 0);
    // The fourth handle, the disabled look, was given as 0, so the disabled state has to come out
    // as the normal red image.
    EXPECT_EQ(QColor(CBitmap::ImageOf(button.ImageForState(ODS_DISABLED, false))->pixel(0, 0)), QColor(Qt::red));
    // A fixed state wins over the state passed in: 2 gives the hover image although the item state
    // is 0 and the flag false.
    button.SetFixedState(2);
    EXPECT_EQ(QColor(CBitmap::ImageOf(button.ImageForState(0, false))->pixel(0, 0)), QColor(Qt::blue));
    button.SetFixedState(0);
    button.ToggleFixedState();
    EXPECT_EQ(button.GetFixedState(), 1);
    EXPECT_EQ(QColor(CBitmap::ImageOf(button.ImageForState(0, false))->pixel(0, 0)), QColor(Qt::green));
    button.ToggleFixedState();
    EXPECT_EQ(button.GetFixedState(), 0);
    // Draw modes are clamped to 0..2 and not refused: 5 is stored as 2, and -1 below as 0.
    button.SetSkin(normal, pressed, hover, 0, 0, 5, 0, 0);
    EXPECT_EQ(button.GetDrawMode(), 2);
    button.SetSkin(normal, pressed, hover, 0, 0, -1, 0, 0);
    EXPECT_EQ(button.GetDrawMode(), 0);
}

// A dialog template's push button taken over by the skin (as DDX_Control does) is drawn from the
// skin's images with its window text, and SetText changes what it shows.
TEST(SkinButton, ATemplatesPushButtonTakenOverIsDrawnFromTheSkinWithItsText)
{
    Host host;
    CBitmap normal;
    Solid(normal, 10, 10, Qt::red);
    auto shot = [](CWnd& wnd) { return wnd.GetWidget()->grab().toImage(); };
    // Counts the pixels that are not pure red. The skin paints the whole button red, so whatever
    // differs is text, including the blended edges of its letters.
    auto textPixels = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += QColor(image.pixel(x, y)) != QColor(Qt::red) ? 1 : 0;
        return count;
    };
    struct Case {
        const char* caption;
        DWORD type;
        const char* text;  // given with SetText, or none
        bool drawsText;
    } cases[] = {
        {"START", BS_PUSHBUTTON, nullptr, true},
        {"START", BS_DEFPUSHBUTTON, "Stop", true},
        {"", BS_PUSHBUTTON, "Stop", true},
        {"", BS_PUSHBUTTON, nullptr, false},
    };
    UINT id = 40;
    for (const Case& c : cases) {
        CButton plain;
        ASSERT_TRUE(plain.Create(c.caption, WS_CHILD | WS_VISIBLE | c.type, RECT{0, 0, 80, 24}, &host, ++id));
        const HWND hwnd = plain.m_hWnd;
        CxSkinButton button;
        ASSERT_TRUE(button.SubclassWindow(hwnd)) << c.caption;
        // Stretching makes the 10 by 10 image cover all of the 80 by 24 button. Any area left
        // unpainted would be counted as text by textPixels.
        button.SetSkin(normal, normal, normal, normal, 0, CxSkinButton::kStretch, 0, 0);
        button.SetTextColor(RGB(255, 255, 255));
        if (c.text != nullptr)
            button.SetText(c.text);
        EXPECT_EQ(button.GetButtonStyle(), static_cast<UINT>(BS_OWNERDRAW)) << c.caption;
        const QImage image = shot(button);
        EXPECT_EQ(QColor(image.pixel(1, 1)), QColor(Qt::red)) << "the skin's image, " << c.caption;
        EXPECT_EQ(textPixels(image) > 0, c.drawsText) << c.caption << " " << (c.text ? c.text : "-");
        if (c.text != nullptr && *c.caption != 0) {
            button.SetText("");
            EXPECT_NE(shot(button), image) << "SetText changes what shows";
        }
        // Each button uses the same rectangle of the host, so it is destroyed before the next
        // round creates another there.
        button.DestroyWindow();
    }
    // A group box the skin takes over stays a group box.
    CButton group;
    ASSERT_TRUE(group.Create("Scan", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, RECT{0, 30, 80, 90}, &host, ++id));
    CxSkinButton skinnedGroup;
    ASSERT_TRUE(skinnedGroup.SubclassWindow(group.m_hWnd));
    EXPECT_EQ(skinnedGroup.GetButtonStyle(), static_cast<UINT>(BS_GROUPBOX));
    skinnedGroup.DestroyWindow();
}

// The background is 110 pixels wide and the thumb 10, which leaves 100 pixels of travel. With the
// range 0 to 100 one pixel equals one unit, so positions and mouse coordinates can be compared
// directly.
TEST(SkinSlider, GeometryClicksDragsAndNotifications)
{
    Host host;
    CBitmap thumb, back;
    Solid(thumb, 10, 10, Qt::white);
    Solid(back, 110, 20, Qt::darkGray);
    CSkinSlider slider;
    slider.SetBitmaps(thumb, thumb, thumb, thumb, back);
    ASSERT_TRUE(slider.Create("QelSkinSlider", "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 110, 20}, &host, 5));
    slider.SetRange(0, 100);
    slider.SetPos(50);
    EXPECT_EQ(slider.ThumbPosition(50).x, 50);
    EXPECT_EQ(slider.ThumbPosition(50).y, 5);
    EXPECT_EQ(slider.ValueAt(100), 100);
    EXPECT_EQ(slider.ValueAt(500), 100);
    // A click right of the thumb moves its left edge there; the release tells the owner.
    QTest::mouseClick(slider.GetWidget(), Qt::LeftButton, {}, QPoint(80, 10));
    EXPECT_EQ(slider.GetPos(), 80);
    // Press and release together give a single message, whose lParam is the bare position without
    // the leave flag.
    ASSERT_EQ(host.sliderMessages.size(), 1u);
    EXPECT_EQ(host.sliderMessages[0], 80);
    // A value outside the range is refused and not clamped, so the thumb stays at 80 instead of
    // going to 100.
    slider.SetPos(120);
    EXPECT_EQ(slider.GetPos(), 80) << "outside the range";
    // A press on the thumb holds it: SetPos is ignored until the release.
    QTest::mousePress(slider.GetWidget(), Qt::LeftButton, {}, QPoint(84, 10));
    slider.SetPos(10);
    EXPECT_EQ(slider.GetPos(), 80);
    QTest::mouseRelease(slider.GetWidget(), Qt::LeftButton, {}, QPoint(84, 10));
    slider.SetPos(10);
    EXPECT_EQ(slider.GetPos(), 10);
    // Equal minimum and maximum: the thumb stays left and clicks give 0.
    slider.SetRange(5, 5);
    // With no distance between the ends there is no scale to divide by; ValueAt then answers 0,
    // even though 0 lies outside the range 5 to 5.
    EXPECT_EQ(slider.ThumbPosition(5).x, 0);
    EXPECT_EQ(slider.ValueAt(60), 0);
}

TEST(SkinSlider, LeavingAfterHoverPostsThePositionWithBitSixteen)
{
    Host host;
    CBitmap thumb, back;
    Solid(thumb, 10, 10, Qt::white);
    Solid(back, 110, 20, Qt::darkGray);
    CSkinSlider slider;
    slider.SetBitmaps(thumb, thumb, thumb, thumb, back);
    slider.Create("QelSkinSlider", "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 110, 20}, &host, 5);
    slider.SetPos(30);
    // The move has to come first: it marks the slider as hovered, and the leave notification is
    // tied to that.
    slider.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    slider.SendMessage(WM_MOUSELEAVE, 0, 0);
    // The notification is posted, so it reaches the host's WindowProc only once pending messages
    // are processed.
    qel::ui::ProcessPendingMessages(20);
    ASSERT_EQ(host.sliderMessages.size(), 1u);
    EXPECT_EQ(host.sliderMessages[0], 30 + kSliderLeaveFlag);
}

// FindBestItem looks for the text anywhere in the items, with case respected, and prefers the item
// where it starts earliest. Gate is at position 0 of item 2, while Front gate holds only the
// lower-case form, so the answer is 2; gate on the other hand is found only in item 1.
TEST(AutoSelectCombo, FindsTheLowestPositionCaseSensitively)
{
    Host host;
    CAutoSelectCmb combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, RECT{0, 0, 150, 24}, &host, 9));
    for (const char* item : {"Camera 12", "Front gate", "Gate 2"})
        combo.AddString(item);
    EXPECT_EQ(combo.FindBestItem("Gate"), 2);
    EXPECT_EQ(combo.FindBestItem("12"), 0);
    // The empty text starts at position 0 of every item, and the first of the equals wins.
    EXPECT_EQ(combo.FindBestItem(""), 0);
    EXPECT_EQ(combo.FindBestItem("gate"), 1);
    EXPECT_EQ(combo.FindBestItem("zoom"), -1);
    // Typing highlights the item but keeps the typed text.
    auto* line = qobject_cast<QComboBox*>(combo.GetWidget())->lineEdit();
    ASSERT_NE(line, nullptr);
    combo.SetCurSel(-1);
    line->clear();
    QTest::keyClicks(line, "Gate");
    EXPECT_EQ(combo.GetCurSel(), 2);
    EXPECT_EQ(line->text().toStdString(), "Gate");
}

// Walks one combo box through a whole session: typing, refining, closing in two ways, deleting and
// choosing with the mouse. Each step starts from the state the previous one left, so the order
// cannot be changed.
TEST(AutoSelectCombo, OpensTheListAndKeepsTheTypingInTheEdit)
{
    Host host;
    CAutoSelectCmb combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, RECT{0, 0, 150, 24}, &host, 9));
    for (const char* item : {"Camera 12", "Front gate", "Gate 2", "Gate 12"})
        combo.AddString(item);
    combo.SetCurSel(-1);
    host.GetWidget()->activateWindow();
    // Qt gives keyboard focus only within the active window, so the focus checks below would fail
    // without waiting for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.GetWidget()));
    auto* line = qobject_cast<QComboBox*>(combo.GetWidget())->lineEdit();
    line->setFocus();
    QWidget* comboWidget = combo.GetWidget();
    auto focusInEdit = [&] {
        return QApplication::focusWidget() == line || QApplication::focusWidget() == comboWidget;
    };
    ASSERT_TRUE(focusInEdit());
    EXPECT_FALSE(combo.IsDropListOpen());

    // The first match opens the list on the item; the edit keeps the focus and the typed text.
    QTest::keyClicks(line, "Gat");
    ASSERT_TRUE(combo.IsDropListOpen());
    EXPECT_EQ(combo.DropList()->currentIndex().row(), 2);
    EXPECT_TRUE(focusInEdit());
    EXPECT_EQ(line->text().toStdString(), "Gat") << "the typing is not completed";
    // Typing goes on in the edit while the list stays open and follows the best match.
    QTest::keyClicks(line, "e 1");
    // Gate 1 is contained only in Gate 12, so the selection moves from item 2 to item 3.
    EXPECT_EQ(line->text().toStdString(), "Gate 1");
    EXPECT_EQ(line->cursorPosition(), 6);
    EXPECT_TRUE(combo.IsDropListOpen());
    EXPECT_EQ(combo.GetCurSel(), 3);
    EXPECT_EQ(combo.DropList()->currentIndex().row(), 3);
    EXPECT_TRUE(focusInEdit());
    // The list opens under the combo box.
    QPoint below = combo.GetWidget()->mapToGlobal(QPoint(0, combo.GetWidget()->height()));
    EXPECT_EQ(combo.DropList()->geometry().topLeft(), below);

    // A click into the edit field closes it, and so does Escape; clicking an item of an open list
    // chooses it and closes the list.
    QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(5, line->height() / 2));
    EXPECT_FALSE(combo.IsDropListOpen());
    // The click may have put the cursor near the start, so End comes first; the two Backspaces
    // then turn Gate 1 into Gate.
    QTest::keyClick(line, Qt::Key_End);
    QTest::keyClick(line, Qt::Key_Backspace);
    QTest::keyClick(line, Qt::Key_Backspace);
    EXPECT_EQ(line->text().toStdString(), "Gate");
    ASSERT_TRUE(combo.IsDropListOpen()) << "Gate 2 matches first";
    EXPECT_EQ(combo.GetCurSel(), 2);
    QTest::keyClick(line, Qt::Key_Escape);
    EXPECT_FALSE(combo.IsDropListOpen());
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(line, Qt::Key_Backspace);
    EXPECT_EQ(line->text().toStdString(), "");
    ASSERT_TRUE(combo.IsDropListOpen()) << "the empty text is found in the first item";
    EXPECT_EQ(combo.GetCurSel(), 0);
    // Moves the selection to item 1, so that item 0 below can only come from the click.
    QTest::keyClicks(line, "Fr");
    EXPECT_EQ(combo.GetCurSel(), 1);
    QListView* list = combo.DropList();
    QRect first = list->visualRect(list->model()->index(0, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_FALSE(combo.IsDropListOpen());
    EXPECT_EQ(combo.GetCurSel(), 0);
    EXPECT_EQ(line->text().toStdString(), "Camera 12");
    EXPECT_TRUE(focusInEdit());
}

// Types eight letters with seven refused characters between them, so the expected text is just the
// letters in order.
TEST(LimitEdits, RefuseNameBreakingCharactersAndPaste)
{
    Host host;
    CMyCharLimitEdit skinned;
    CharLimitEdit plain;
    ASSERT_TRUE(skinned.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 150, 22}, &host, 11));
    ASSERT_TRUE(plain.Create(WS_CHILD | WS_VISIBLE, RECT{0, 30, 150, 52}, &host, 12));
    for (CEdit* edit : {static_cast<CEdit*>(&skinned), static_cast<CEdit*>(&plain)}) {
        QTest::keyClicks(edit->GetWidget(), "a\"b&c'd/e<f>g\\h");
        EXPECT_EQ(edit->GetWindowText(), "abcdefgh");
        // Pasting is tried as a message and as Ctrl+V, and neither may change the text; the
        // context menu is off because it would offer Paste too.
        EXPECT_EQ(edit->SendMessage(WM_PASTE), 0);
        QTest::keyClick(edit->GetWidget(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit->GetWindowText(), "abcdefgh");
        EXPECT_EQ(edit->GetWidget()->contextMenuPolicy(), Qt::NoContextMenu);
    }
}

TEST(SkinEdit, APasswordEditPaintsOneStarPerCharacter)
{
    Host host;
    CEditEx edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_PASSWORD, RECT{0, 0, 150, 22}, &host, 13));
    edit.SetWindowText("pass");
    EXPECT_EQ(edit.PaintedText(), "****");
    CEditEx plain;
    plain.Create(WS_CHILD | WS_VISIBLE, RECT{0, 30, 150, 52}, &host, 14);
    // A doubled carriage return before the line feed is painted as one: a, CR, CR, LF, b becomes
    // a, CR, LF, b.
    plain.SetWindowText("a\r\r\nb");
    EXPECT_EQ(plain.PaintedText(), "a\r\nb");
}

// The set's edit image is loaded with the set and given to any skinned edit that asks for it.
TEST(SkinEdit, TheSetsEditImageIsLoadedWithTheSetAndDrawsTheEditsThatAskForIt)
{
    qel::toolkit::testing::SkinFolder folder;
    folder.Image("edit.bmp", 40, 20, QColor(0x20, 0x80, 0x40));
    folder.Write("public_config.ini", "MainSettings", "EditImage_Normal", "edit.bmp");
    folder.Write("public_config.ini", "MainSettings", "Font_Color", "1,2,3");
    qel::toolkit::LoadToolkitSkin(folder.Root(), folder.Set());
    ASSERT_NE(qel::toolkit::SharedEditImage(), HBITMAP{});

    Host host;
    CEditEx skinned, plain;
    ASSERT_TRUE(skinned.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 160, 32}, &host, 15));
    ASSERT_TRUE(plain.Create(WS_CHILD | WS_VISIBLE, RECT{10, 50, 160, 72}, &host, 16));
    // Loading the set changes no edit by itself; only the one passed here gets the image, and
    // plain serves as the comparison.
    qel::toolkit::ApplySharedEditSkin(skinned);
    const QImage shot = host.GetWidget()->grab().toImage();
    // Host coordinates: (140, 21) lies inside the first edit, whose area is 10 to 160 by 10 to 32,
    // and (140, 61) inside the second. (300, 100) is bare host, so equal colours there mean that
    // the second edit does not stand out.
    EXPECT_EQ(shot.pixelColor(140, 21).name(), "#208040");
    EXPECT_EQ(shot.pixelColor(140, 61), shot.pixelColor(300, 100)) << "an edit without the image is not seen";
    EXPECT_EQ(skinned.GetWidget()->palette().color(QPalette::Text), QColor(1, 2, 3)) << "the skin's text colour";

    // A set that names no edit image forgets the old one.
    qel::toolkit::testing::SkinFolder bare;
    bare.Write("public_config.ini", "MainSettings", "Font_Color", "1,2,3");
    // The shared image belongs to the whole process, so loading the bare set also keeps it from
    // reaching the tests that run later.
    qel::toolkit::LoadToolkitSkin(bare.Root(), bare.Set());
    EXPECT_EQ(qel::toolkit::SharedEditImage(), HBITMAP{});
}

// The set's combo images are loaded with the set and drawn by any skinned combo box that asks for
// them: the normal look, the disabled look while disabled.
TEST(SkinCombo, TheSetsComboImagesAreLoadedWithTheSetAndDrawTheCombosThatAskForThem)
{
    qel::toolkit::testing::SkinFolder folder;
    // Four colours that differ, so a painted pixel tells which look was drawn: the first while the
    // box is enabled, the last while it is disabled.
    const std::pair<const char*, QColor> looks[] = {{"ComboImage_Up", QColor(0x20, 0x80, 0x40)},
                                                    {"ComboImage_Down", QColor(0x80, 0x20, 0x40)},
                                                    {"ComboImage_Over", QColor(0x40, 0x20, 0x80)},
                                                    {"ComboImage_Disable", QColor(0x50, 0x50, 0x50)}};
    for (const auto& [key, colour] : looks) {
        folder.Image(std::string(key) + ".bmp", 60, 20, colour);
        folder.Write("public_config.ini", "MainSettings", key, std::string(key) + ".bmp");
    }
    qel::toolkit::LoadToolkitSkin(folder.Root(), folder.Set());
    for (int state = 0; state < 4; ++state)
        ASSERT_NE(qel::toolkit::SharedComboImage(state), HBITMAP{}) << state;
    EXPECT_EQ(qel::toolkit::SharedComboImage(4), HBITMAP{});

    Host host;
    CSkinCbx combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, RECT{10, 10, 160, 32}, &host, 17));
    qel::toolkit::ApplySharedComboSkin(combo);
    EXPECT_EQ(combo.GetWidget()->grab().toImage().pixelColor(75, 11).name(), "#208040");
    combo.EnableWindow(FALSE);
    EXPECT_EQ(combo.GetWidget()->grab().toImage().pixelColor(75, 11).name(), "#505050");

    // A set that names no combo images forgets the old ones.
    qel::toolkit::testing::SkinFolder bare;
    bare.Write("public_config.ini", "MainSettings", "Font_Color", "1,2,3");
    qel::toolkit::LoadToolkitSkin(bare.Root(), bare.Set());
    for (int state = 0; state < 4; ++state)
        EXPECT_EQ(qel::toolkit::SharedComboImage(state), HBITMAP{}) << state;
}

// A skinned dialog colours its edits when they paint; an edit's frame image stays seen over that.
TEST(SkinEdit, TheFrameImageStaysOverTheColourTheDialogGivesItsEdits)
{
    // Answers each control's colour request with one dark brush and a text colour of its own. Both
    // differ from the values given to the edit, so the checks show whose colour won.
    class ColouringHost : public Host {
    public:
        HBRUSH OnCtlColor(CDC* dc, CWnd*, UINT) override
        {
            dc->SetTextColor(RGB(9, 9, 9));
            return &brush;
        }
        CBrush brush{RGB(0x1E, 0x23, 0x2B)};
    } host;
    CEditEx skinned, plain;
    ASSERT_TRUE(skinned.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 160, 32}, &host, 15));
    ASSERT_TRUE(plain.Create(WS_CHILD | WS_VISIBLE, RECT{10, 50, 160, 72}, &host, 16));
    CBitmap image;
    skinned.SetBkBitmap(Solid(image, 40, 20, QColor(0x20, 0x80, 0x40)));
    skinned.SetTextColor(RGB(1, 2, 3));
    const QImage shot = host.GetWidget()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(140, 21).name(), "#208040");
    EXPECT_EQ(shot.pixelColor(140, 61).name(), "#1e232b") << "without an image, the dialog's colour";
    EXPECT_NE(skinned.GetWidget()->styleSheet().indexOf("#010203"), -1) << "the edit keeps its own text colour";
}

// A new label is green on black, but its background colour counts as not valid at first.
TEST(StaticEx, KeepsItsColoursAndText)
{
    Host host;
    CStaticEx label;
    label.Create("", WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 16}, &host, 0xFFFF);
    EXPECT_EQ(label.GetTextColor(), RGB(0, 255, 0));
    EXPECT_EQ(label.GetBkColor(), RGB(0, 0, 0));
    EXPECT_FALSE(label.IsBkColorValid());
    label.SetText("Camera 1");
    label.SetBkColorValid(true);
    EXPECT_EQ(label.GetText(), "Camera 1");
}

namespace {
// Collects marker messages with their lParam in arrival order. The range test needs
// WM_MARKER_PRESSED to be the lowest and WM_MARKER_DRAGGED the highest of the three numbers, with
// WM_MARKER_RELEASED between them.
class MarkerHost : public Host {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message >= WM_MARKER_PRESSED && message <= WM_MARKER_DRAGGED)
            got.emplace_back(message, lParam);
        return Host::WindowProc(message, wParam, lParam);
    }
    std::vector<std::pair<UINT, LPARAM>> got;
};
}  // namespace

TEST(MarkerButton, TheThumbStaysOnItsTrackAndReportsItsOffset)
{
    MarkerHost host;
    CMyButton thumb;
    // The button spans 45 to 55, so its centre is at 50, the same as m_origin below, and the drag
    // starts at offset 0.
    ASSERT_TRUE(thumb.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, RECT{45, 10, 55, 30}, &host, 77));
    thumb.m_y = 10;
    thumb.m_origin = 50;  // the centre at value 0
    thumb.m_length = 200;
    // Mouse points are relative to the button: pressed at x 5 and moved to x 65 makes 65 - 5 = 60.
    thumb.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    thumb.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(65, 5));   // 60 pixels right
    thumb.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(500, 5));  // far beyond the end
    thumb.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    qel::ui::ProcessPendingMessages(20);
    ASSERT_EQ(host.got.size(), 4u);
    EXPECT_EQ(host.got[0], std::make_pair(WM_MARKER_PRESSED, LPARAM{0}));
    EXPECT_EQ(host.got[1], std::make_pair(WM_MARKER_DRAGGED, LPARAM{60}));
    EXPECT_EQ(host.got[2], std::make_pair(WM_MARKER_DRAGGED, LPARAM{200})) << "clamped to the track length";
    EXPECT_EQ(host.got[3], std::make_pair(WM_MARKER_RELEASED, LPARAM{200}));
}

TEST(MarkerButton, EachKindLoadsItsPictureFromTheDefaultSet)
{
    for (int kind = CMyButton::kThumb; kind <= CMyButton::kEndMarker; ++kind) {
        CMyButton marker;
        marker.m_kind = kind;
        EXPECT_TRUE(marker.LoadImage(QEL_CLIENT_RESOURCES "/", "Interface\\Default")) << kind;
    }
}

TEST(SkinCombo, ADisabledComboShowsItsDisabledLookAndTheNormalOneWhenEnabledAgain)
{
    Host host;
    CSkinCbx combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, RECT{0, 0, 30, 24}, &host, 8));
    EXPECT_EQ(combo.PaintedState(), 0);
    combo.EnableWindow(FALSE);
    EXPECT_EQ(combo.PaintedState(), 3);
    combo.EnableWindow(TRUE);
    EXPECT_EQ(combo.PaintedState(), 0);
    // Narrower than both 18-pixel ends: the ends overlap and no middle is drawn.
    CBitmap look;
    QImage image(60, 24, QImage::Format_RGB32);
    // Left 18 columns red, right 18 (42 to 59) blue and the middle 24 green, so each part of the
    // look can be told by its colour.
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 24; ++y)
            image.setPixel(x, y, x < 18 ? qRgb(255, 0, 0) : x >= 42 ? qRgb(0, 0, 255) : qRgb(0, 255, 0));
    look.CreateFromImage(image);
    combo.SetBitmaps(look, look, look, look);
    QImage shot = combo.GetWidget()->grab().toImage();
    // At 30 pixels wide the ends need 36, so they share 6 columns: the right end begins at 30 - 18
    // = 12, x 2 is still red and x 28 is blue.
    EXPECT_EQ(QColor(shot.pixel(2, 12)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(shot.pixel(28, 12)), QColor(0, 0, 255));
    for (int x = 0; x < 30; ++x)
        EXPECT_NE(QColor(shot.pixel(x, 12)), QColor(0, 255, 0)) << x;
}

// The picture is red except for its top row, which holds the key colour; the button is drawn on
// blue, so that a pixel of that row shows whether the key colour was left out.
TEST(SkinButton, KeyColouredPixelsShowWhatLiesBehindInTransparentMode)
{
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (int x = 0; x < 10; ++x)
        picture.setPixel(x, 0, qRgb(255, 0, 255));
    CBitmap normal;
    normal.CreateFromImage(picture);
    CxSkinButton button;
    button.SetTransparentColor(RGB(255, 0, 255));
    button.SetSkin(normal, normal, normal, normal, 0, 0, 0, 0);
    QImage target(10, 10, QImage::Format_RGB32);
    target.fill(Qt::blue);
    {
        // The inner block ends the CDC, and with it the drawing on target, before the pixels are
        // read.
        CDC dc(&target);
        DRAWITEMSTRUCT item;
        item.hDC = &dc;
        item.rcItem = RECT{0, 0, 10, 10};
        button.DrawItem(&item);
    }
    EXPECT_EQ(target.pixel(3, 0), qRgb(0, 0, 255)) << "the key colour shows the background";
    EXPECT_EQ(target.pixel(3, 5), qRgb(255, 0, 0));
}
