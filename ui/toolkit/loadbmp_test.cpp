// The skin loader: background loading and its error messages, window size and stretch point,
// the stretched background, control rectangles and the controls it creates.
#include "ui/toolkit/loadbmp.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/ui/cdc.h"
#include "ui/toolkit/skinbutton.h"
#include "ui/toolkit/skincombo.h"
#include "ui/toolkit/skinslider.h"
#include "ui/toolkit/staticex.h"
#include "ui/toolkit/testskin.h"

using qel::toolkit::testing::BoxRecorder;
using qel::toolkit::testing::SkinFolder;

namespace {

// The window is its own loader: it passes itself to Init as the owner.
class SkinWindow : public CWnd, public CLoadBmp {
public:
    // Starts at 10 x 10, so a later client size of 100 or 120 proves that Init resized the window.
    SkinWindow() { Create("QelTest", "", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0); }
    ~SkinWindow() override { DestroyWindow(); }
    void Load(const SkinFolder& folder, const std::string& file)
    {
        // The file name is given relative to the root, with the set folder in front, as Init
        // expects.
        Init(this, folder.Set() + "\\" + file, folder.Set(), folder.Root(), 0);
    }
    void LoadControls() override
    {
        // Runs inside Init, so a test must add its creators before it calls Load.
        for (auto& create : creators)
            create(this);
    }
    std::vector<std::function<void(SkinWindow*)>> creators;
};

// Writes a complete skin. Each state image has one plain colour of its own, so a single pixel of a
// cut piece tells which background it came from.
void WriteBackgrounds(const SkinFolder& f, const std::string& file)
{
    f.Image("up.bmp", 100, 60, QColor(10, 20, 30), true);
    f.Image("over.bmp", 100, 60, QColor(40, 50, 60));
    f.Image("down.bmp", 100, 60, QColor(70, 80, 90));
    f.Image("dis.bmp", 100, 60, QColor(100, 110, 120));
    f.Write(file, "MainSettings", "BackImage_Up", "up.bmp");
    f.Write(file, "MainSettings", "BackImage_Over", "over.bmp");
    f.Write(file, "MainSettings", "BackImage_Down", "down.bmp");
    f.Write(file, "MainSettings", "BackImage_Disable", "dis.bmp");
    f.Write(file, "MainSettings", "MainWindow_Size", "100,60");
}

}  // namespace

TEST(SkinValues, PointsRectanglesAndColoursReadLikeTheSkinFiles)
{
    // Spaces around the numbers and a minus sign are accepted.
    POINT p = ParsePointText(" 12 , -3");
    EXPECT_EQ(p.x, 12);
    EXPECT_EQ(p.y, -3);
    RECT r = ParseRectText("1,2,3,4");
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.bottom, 4);
    // Reading stops being useful at the first part that is no number: the 7 is kept, and the
    // fields checked after it are 0.
    RECT partial = ParseRectText("7,x");
    EXPECT_EQ(partial.left, 7);
    EXPECT_EQ(partial.top, 0);
    EXPECT_EQ(partial.right, 0);
    // 256 is not clamped to 255 but comes out as 0. An empty text gives black, which is what a
    // control with no colour key gets.
    EXPECT_EQ(qel::toolkit::ParseSkinColor("255,0,256"), RGB(255, 0, 0));
    EXPECT_EQ(qel::toolkit::ParseSkinColor(""), RGB(0, 0, 0));
}

TEST(SkinValues, AValueIsCutToSixtyThreeCharacters)
{
    SkinFolder f;
    // The limit of 63 characters cuts the value silently: 70 characters are written and the last 7
    // are lost.
    f.Write("a.ini", "S", "K", std::string(70, 'v'));
    EXPECT_EQ(qel::toolkit::ReadSkinValue(f.SetPath() + "/a.ini", "S", "K"), std::string(63, 'v'));
}

TEST(SkinLoader, MissingUpImageKeyLoadsNothingAndSaysNothing)
{
    SkinFolder f;
    // Only the size is written. LoadBackgrounds returns at once on the missing up image, yet Init
    // goes on to size the window and create the controls.
    f.Write("w.ini", "MainSettings", "MainWindow_Size", "120,80");
    BoxRecorder boxes;
    SkinWindow w;
    bool controlsMade = false;
    w.creators.push_back([&](SkinWindow*) { controlsMade = true; });
    w.Load(f, "w.ini");
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(controlsMade);
    RECT rect;
    w.GetClientRect(&rect);
    EXPECT_EQ(rect.right, 120);
    EXPECT_EQ(rect.bottom, 80);
    // The stretch point defaults to half of 120 x 80.
    EXPECT_EQ(w.StretchPoint().x, 60);
    EXPECT_EQ(w.StretchPoint().y, 40);
}

TEST(SkinLoader, LoadErrorsNameThePathWithTheirStyles)
{
    struct Case {
        const char* key;
        // The up image reports with MB_OK, which is 0, and the other five with MB_ICONEXCLAMATION,
        // which is 0x30.
        UINT style;
    } cases[] = {{"BackImage_Up", 0},         {"BackImage_Over", 0x30}, {"BackImage_Down", 0x30},
                 {"BackImage_Disable", 0x30}, {"Background", 0x30},     {"ButtonImage", 0x30}};
    for (const Case& c : cases) {
        SkinFolder f;
        WriteBackgrounds(f, "w.ini");
        // Overrides one key of an otherwise complete skin, so the failure can come from this key
        // alone.
        f.Write("w.ini", "MainSettings", c.key, "missing.bmp");
        BoxRecorder boxes;
        SkinWindow w;
        w.Load(f, "w.ini");
        // Exactly one box, because loading stops at the first failure.
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.key;
        EXPECT_EQ(boxes.boxes[0].text, "Load background image: " + f.Root() + "Interface\\Test\\missing.bmp failed!");
        EXPECT_EQ(boxes.boxes[0].caption, "System Prompt");
        EXPECT_EQ(boxes.boxes[0].style, c.style) << c.key;
        RECT rect;
        w.GetClientRect(&rect);
        EXPECT_EQ(rect.right, 100) << "the window is still sized";
    }
}

TEST(SkinLoader, AnImageNameOfSixtyFourCharactersFailsToLoad)
{
    SkinFolder f;
    WriteBackgrounds(f, "w.ini");
    // 60 letters and ".bmp" make 64 characters, one more than a value can hold. The file exists
    // under its full name, so only the cut can make the load fail.
    std::string longName = std::string(60, 'a') + ".bmp";
    f.Image(longName, 10, 10, Qt::red);
    f.Write("w.ini", "MainSettings", "BackImage_Down", longName);
    BoxRecorder boxes;
    SkinWindow w;
    w.Load(f, "w.ini");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].style, 0x30u);
    // The reported path ends in ".bm", the name as it was read and not as it was written.
    EXPECT_NE(boxes.boxes[0].text.find(longName.substr(0, 63) + " failed!"), std::string::npos);
}

TEST(SkinLoader, TheTranslatorTranslatesTheErrorWords)
{
    SkinFolder f;
    f.Write("w.ini", "MainSettings", "BackImage_Up", "none.bmp");
    // Wrapping each text in angle brackets shows which parts pass through the translator: the two
    // phrases and the caption do, while the path and punctuation do not.
    qel::toolkit::SetTranslator([](const std::string& t) { return "<" + t + ">"; });
    BoxRecorder boxes;
    SkinWindow w;
    w.Load(f, "w.ini");
    // The translator is global, so it is removed before the first ASSERT, which would leave the
    // test early and let it leak into later tests.
    qel::toolkit::SetTranslator(nullptr);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // 25 characters are the 21 of the phrase, two brackets, the colon and the space.
    EXPECT_EQ(boxes.boxes[0].text.substr(0, 25), "<Load background image>: ");
    EXPECT_EQ(boxes.boxes[0].text.substr(boxes.boxes[0].text.size() - 10), " <failed>!");
    EXPECT_EQ(boxes.boxes[0].caption, "<System Prompt>");
    EXPECT_EQ(boxes.boxes[0].style, 0u);
}

namespace {

// A 10 x 6 design whose every pixel encodes its own coordinates.
QImage CoordinateImage(int w, int h)
{
    // The factors keep the values of a 10 x 6 image within a byte: the last pixel is (180, 200,
    // 100). Blue is 100 everywhere, so a painted pixel is never black.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 20, y * 40, 100));
    return image;
}

// A 10 x 6 design whose four backgrounds are the coordinate image.
void WriteCoordinateSkin(const SkinFolder& f)
{
    CoordinateImage(10, 6).save(QString::fromStdString(f.SetPath() + "/c.bmp"), "BMP");
    // All four keys are needed to load without an error box. No "Background" key is written, so
    // DrawBackground falls back to the normal image.
    for (const char* key : {"BackImage_Up", "BackImage_Over", "BackImage_Down", "BackImage_Disable"})
        f.Write("w.ini", "MainSettings", key, "c.bmp");
    f.Write("w.ini", "MainSettings", "MainWindow_Size", "10,6");
}

QImage Paint(SkinWindow& w, int width, int height)
{
    // DrawBackground reads the client size, so the window is resized to match the output image
    // first.
    w.MoveWindow(0, 0, width, height);
    QImage out(width, height, QImage::Format_RGB32);
    // Pixels that DrawBackground leaves out stay black and so differ from every pixel of the
    // coordinate image.
    out.fill(Qt::black);
    CDC dc(&out);
    w.DrawBackground(&dc);
    return out;
}

}  // namespace

TEST(SkinBackground, StretchesOnlyTheColumnAndRowAtTheStretchPoint)
{
    SkinFolder f;
    WriteCoordinateSkin(f);
    BoxRecorder boxes;
    SkinWindow w;
    w.Load(f, "w.ini");
    ASSERT_TRUE(boxes.boxes.empty());

    // At the design size nothing is stretched and the output must equal the source pixel for
    // pixel.
    QImage same = Paint(w, 10, 6);
    EXPECT_EQ(same, CoordinateImage(10, 6).convertToFormat(QImage::Format_RGB32));

    // Both larger: corners unchanged, column 5 and row 3 repeated.
    QImage big = Paint(w, 16, 9);
    EXPECT_EQ(big.pixel(0, 0), qRgb(0, 0, 100));
    // The right and bottom parts move by the extra size: (15, 8) less (6, 3) is source pixel (9,
    // 5).
    EXPECT_EQ(big.pixel(15, 8), qRgb(9 * 20, 5 * 40, 100));
    EXPECT_EQ(big.pixel(4, 2), qRgb(4 * 20, 2 * 40, 100));
    // Columns 5 to 10 are the stretched area, so x = 8 shows source column 5.
    EXPECT_EQ(big.pixel(8, 0), qRgb(5 * 20, 0, 100));
    EXPECT_EQ(big.pixel(0, 5), qRgb(0, 3 * 40, 100));
    // Inside both stretched areas, columns 5 to 10 and rows 3 to 5, the single pixel (5, 3) fills
    // everything.
    EXPECT_EQ(big.pixel(9, 4), qRgb(5 * 20, 3 * 40, 100));
    EXPECT_EQ(big.pixel(11, 6), qRgb(5 * 20, 3 * 40, 100));  // the source's (5, 3) moved by (6, 3)

    // Moving the stretch point moves the stretched column.
    w.SetStretchCorner(2, 3);
    QImage moved = Paint(w, 16, 6);
    // This window is only wider, by 6, so columns 2 to 7 now repeat source column 2, and x = 15
    // still maps to column 9.
    EXPECT_EQ(moved.pixel(5, 0), qRgb(2 * 20, 0, 100));
    EXPECT_EQ(moved.pixel(15, 0), qRgb(9 * 20, 0, 100));
    EXPECT_EQ(moved.pixel(1, 5), qRgb(20, 5 * 40, 100));
}

TEST(SkinBackground, WiderButNotTallerClipsTheSidesAndSqueezesTheMiddle)
{
    SkinFolder f;
    WriteCoordinateSkin(f);
    SkinWindow w;
    w.Load(f, "w.ini");
    // Four columns wider and three rows shorter than the design, which takes the branch for wider
    // windows only.
    QImage wide = Paint(w, 14, 3);
    EXPECT_EQ(wide.pixel(0, 2), qRgb(0, 2 * 40, 100));        // left part 1:1, clipped
    EXPECT_EQ(wide.pixel(13, 2), qRgb(9 * 20, 2 * 40, 100));  // right part 1:1, clipped
    // Six rows go into three, so row 2 shows source row 4. Clipping, as at the sides, would have
    // shown row 2.
    EXPECT_EQ(wide.pixel(6, 2), qRgb(5 * 20, 4 * 40, 100));   // column 5 squeezed from 6 rows into 3
}

TEST(SkinControls, RectanglesFollowIsVisibleExceptForSkinnedButtons)
{
    SkinFolder f;
    WriteBackgrounds(f, "w.ini");
    // "Ok" and "Name" both lack an IsVisible key. The button is placed all the same, while the
    // label "Name" ends up empty.
    f.Write("w.ini", "Ctl", "Ok_Position", "10,10,40,30");
    f.Write("w.ini", "Ctl", "Ok_Text", "Apply");
    f.Write("w.ini", "Ctl", "Ok_TextColor", "1,2,3");
    f.Write("w.ini", "Ctl", "Ok_TipText", "Apply the settings");
    f.Write("w.ini", "Ctl", "Name_Position", "5,5,50,20");
    f.Write("w.ini", "Ctl", "Shown_IsVisible", "1");
    f.Write("w.ini", "Ctl", "Shown_Position", "5,35,95,55");
    f.Write("w.ini", "Ctl", "Shown_TextColor", "200,100,50");
    f.Write("w.ini", "Ctl", "Shown_BackValide", "1");
    // The controls are declared before the window and so are destroyed after it.
    CxSkinButton button;
    CStaticEx hidden, shown;
    SkinWindow w;
    w.creators.push_back([&](SkinWindow* s) {
        const std::string path = s->SkinFilePath();
        s->CreateSkinButton("Ok", "Ctl", path, &button, 100);
        s->CreateSkinStatic("Name", "Ctl", path, &hidden);
        s->CreateSkinStatic("Shown", "Ctl", path, &shown);
    });
    w.Load(f, "w.ini");
    RECT r;
    button.GetWindowRect(&r);
    // GetWindowRect gives screen coordinates, while the skin file's positions are relative to the
    // client area.
    w.ScreenToClient(&r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right, 40);
    EXPECT_EQ(button.GetText(), "Apply");
    EXPECT_EQ(button.GetTextColor(), RGB(1, 2, 3));
    EXPECT_EQ(button.GetToolTipText(), "Apply the settings");
    // CreateSkinButton sets no delay, so this value comes from the button class.
    EXPECT_EQ(button.GetToolTipDelay(), 600);
    // The pieces are cut from the four backgrounds at the button's rectangle.
    auto normal = CBitmap::ImageOf(button.ImageForState(0, false));
    auto over = CBitmap::ImageOf(button.ImageForState(0, true));
    auto down = CBitmap::ImageOf(button.ImageForState(ODS_SELECTED, false));
    auto disabled = CBitmap::ImageOf(button.ImageForState(ODS_DISABLED, false));
    ASSERT_TRUE(normal && over && down && disabled);
    // The position "10,10,40,30" is 30 wide and 20 high, and the cut piece has the same size.
    EXPECT_EQ(normal->size(), QSize(30, 20));
    // The hover and pressed colours differ, so this would catch a swap of the two in the SetSkin
    // call.
    EXPECT_EQ(QColor(over->pixel(0, 0)), QColor(40, 50, 60));
    EXPECT_EQ(QColor(down->pixel(0, 0)), QColor(70, 80, 90));
    EXPECT_EQ(QColor(disabled->pixel(0, 0)), QColor(100, 110, 120));
    hidden.GetClientRect(&r);
    EXPECT_EQ(r.right, 0);
    shown.GetClientRect(&r);
    // The width is 95 less 5.
    EXPECT_EQ(r.right, 90);
    EXPECT_EQ(shown.GetTextColor(), RGB(200, 100, 50));
    // No "_BackColor" key is written, so the colour is black, though "_BackValide" still marks it
    // valid.
    EXPECT_EQ(shown.GetBkColor(), RGB(0, 0, 0));
    EXPECT_TRUE(shown.IsBkColorValid());
}

TEST(SkinControls, AButtonStripIsUsedForEveryButtonWhenPresent)
{
    SkinFolder f;
    WriteBackgrounds(f, "w.ini");
    // Four 10 x 10 cells side by side, with red values of 0, 60, 120 and 180. None of the
    // backgrounds has these colours, so the pieces can only come from the strip.
    QImage strip(40, 10, QImage::Format_RGB32);
    for (int i = 0; i < 4; ++i)
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                strip.setPixel(i * 10 + x, y, qRgb(i * 60, 200, 0));
    strip.save(QString::fromStdString(f.SetPath() + "/strip.bmp"), "BMP");
    f.Write("w.ini", "MainSettings", "ButtonImage", "strip.bmp");
    f.Write("w.ini", "B", "Go_Position", "0,0,10,10");
    const char* words[] = {"Up", "Over", "Down", "Disable"};
    // The keys read "Go_UpPosition" = "0,0,10,10", "Go_OverPosition" = "10,0,20,10" and so on, in
    // coordinates of the strip.
    for (int i = 0; i < 4; ++i)
        f.Write("w.ini", "B", std::string("Go_") + words[i] + "Position",
                std::to_string(i * 10) + ",0," + std::to_string(i * 10 + 10) + ",10");
    CxSkinButton button;
    SkinWindow w;
    w.creators.push_back([&](SkinWindow* s) { s->CreateSkinButton("Go", "B", s->SkinFilePath(), &button, 7); });
    w.Load(f, "w.ini");
    EXPECT_EQ(QColor(CBitmap::ImageOf(button.ImageForState(0, false))->pixel(0, 0)), QColor(0, 200, 0));
    EXPECT_EQ(QColor(CBitmap::ImageOf(button.ImageForState(0, true))->pixel(0, 0)), QColor(60, 200, 0));
    EXPECT_EQ(QColor(CBitmap::ImageOf(button.ImageForState(ODS_SELECTED, false))->pixel(0, 0)), QColor(120, 200, 0));
    EXPECT_EQ(QColor(CBitmap::ImageOf(button.ImageForState(ODS_DISABLED, false))->pixel(0, 0)), QColor(180, 200, 0));
}

TEST(SkinControls, ASliderWithAMissingThumbIsNotCreated)
{
    SkinFolder f;
    WriteBackgrounds(f, "w.ini");
    f.Image("thumb.bmp", 8, 12, Qt::white);
    f.Write("w.ini", "Slider", "Vol_IsVisible", "1");
    f.Write("w.ini", "Slider", "Vol_Position", "10,10,90,24");
    f.Write("w.ini", "Slider", "BackImage_Normal", "thumb.bmp");
    f.Write("w.ini", "Slider", "BackImage_Over", "thumb.bmp");
    // Only the third thumb is missing, so two have loaded before the slider is given up.
    f.Write("w.ini", "Slider", "BackImage_Down", "gone.bmp");
    f.Write("w.ini", "Slider", "BackImage_Disable", "thumb.bmp");
    CSkinSlider slider;
    BoxRecorder boxes;
    SkinWindow w;
    w.creators.push_back([&](SkinWindow* s) { s->CreateSkinSlider("Vol", "Slider", s->SkinFilePath(), &slider, 5); });
    w.Load(f, "w.ini");
    // A handle of 0 shows that Create was never reached.
    EXPECT_EQ(slider.GetSafeHwnd(), 0u);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].style, 0x30u);
    EXPECT_NE(boxes.boxes[0].text.find("gone.bmp failed!"), std::string::npos);
}

TEST(SkinRegion, MagentaBecomesAHole)
{
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Two neighbouring pixels in one row form the hole. The pixels right of it and above it must
    // stay in the region, so the hole may not spread.
    image.setPixel(2, 1, qRgb(255, 0, 255));
    image.setPixel(3, 1, qRgb(255, 0, 255));
    CBitmap bitmap;
    bitmap.CreateFromImage(image);
    CRgn region;
    ASSERT_TRUE(CreateBitmapRegion(bitmap, qel::toolkit::kKeyColor, &region));
    EXPECT_FALSE(region.PtInRegion(2, 1));
    EXPECT_FALSE(region.PtInRegion(3, 1));
    EXPECT_TRUE(region.PtInRegion(4, 1));
    EXPECT_TRUE(region.PtInRegion(2, 0));
    CBitmap empty;
    // A bitmap without an image yields no region, and the call reports that by returning false.
    EXPECT_FALSE(CreateBitmapRegion(empty, qel::toolkit::kKeyColor, &region));
}
