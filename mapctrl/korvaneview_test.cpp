// The map control's view controls: the zoom by the slider window and its step buttons, the panel's
// layout after a resize, the panel's toggles and the tooltips.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "mapctrl/bitmapslider.h"
#include "mapctrl/korvanectrl.h"
#include "platform/testing/tempdir.h"
#include "ui/toolkit/skinbutton.h"

namespace {

// Creates the missing parent folders first, because an ofstream does not make them. The binary
// mode keeps the text byte for byte, and the temporary stream closes at the end of its statement,
// so the file is complete when the helper returns.
void WriteFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Returns void because ASSERT_TRUE leaves the enclosing function with a plain return. The picture
// is one flat grey: the tests look at its size, not at what it shows.
void WritePicture(const std::string& path, int width, int height)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(0x808080);
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
}

// Handles posted messages until done() holds, within a generous bound.
template <class Done>
bool WaitUntil(Done done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000)
        qel::ui::ProcessPendingMessages(5);
    // Asks once more, so a condition that came true during the last round of messages still
    // counts; after a timeout this gives false instead of hanging the test.
    return done();
}

// The child's rectangle in the parent's client coordinates. GetWindowRect gives screen
// coordinates, so the conversion makes the result independent of where the host window stands,
// while width and height stay the same.
RECT PlaceIn(const CWnd& child, const CWnd& parent)
{
    RECT at{};
    child.GetWindowRect(&at);
    parent.ScreenToClient(&at);
    return at;
}

// A control of 400 x 300 showing map 1 (an 800 x 600 picture: fitted at 0.5) with sub-map 2.
class KorvaneViewTest : public ::testing::Test {
protected:
    // The order matters: the control needs its host window, and the picture folder and both
    // pictures must be in place before the document loads, since the fit factor is checked
    // straight after. Map 1 fits at 0.5 because 400 / 800 and 300 / 600 are both 0.5.
    void SetUp() override
    {
        ASSERT_TRUE(host_.Create("Host", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 600}, nullptr, 0));
        ASSERT_NE(ctrl_.CreateControlWindow(host_.m_hWnd, RECT{0, 0, 400, 300}, 1017), HWND{0});
        ctrl_.SetImgPath(dir_ / "pictures");
        WriteFile(doc_, R"(<?xml version="1.0"?><MapInfo><Images id="1" imgRoot="http://127.0.0.1:1/">)"
                        R"(<Image id="1" name="Campus" title="t" image="1.png"/>)"
                        R"(<Image id="2" name="Hall" title="t" image="2.png"/></Images><Maps>)"
                        R"(<Map id="1" linkPos="0:0"><Map id="2" linkPos="30:40"/></Map></Maps></MapInfo>)");
        WritePicture(dir_ / "pictures/LocalDomain/1.png", 800, 600);
        WritePicture(dir_ / "pictures/LocalDomain/2.png", 200, 100);
        ASSERT_EQ(ctrl_.LoadXMLFile(doc_), 0);
        ASSERT_EQ(ctrl_.View().FitScale(), 0.5);
        // 205 is the slider's control id; the cast gives null if another kind of window stands
        // there.
        slider_ = dynamic_cast<CBitmapSlider*>(ctrl_.GetDlgItem(205));
        ASSERT_NE(slider_, nullptr);
    }

    // Drags the slider's thumb from its centre to the first pixel of a position and lets it go.
    void Drag(int position)
    {
        // The target pixel is searched with the slider's own mapping rather than computed here:
        // from the pixel of position 0 the loop walks down until PixelToPos reaches the position,
        // and 108, the slider's height, bounds it.
        const int from = slider_->PosToPixel(slider_->GetPos());
        int to = slider_->PosToPixel(0);
        while (slider_->PixelToPos(to) < position && to < 108)
            ++to;
        // Press, move and release as a real drag sends them, with the button flag set until the
        // release. x = 7 is the middle of the slider's 15 pixels.
        slider_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, from));
        slider_->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(7, to));
        slider_->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(7, to));
    }

    // The order of these members counts: doc_ is built from dir_, and ctrl_ comes after host_ so
    // that the control is destroyed before the window it lives in.
    qel::testing::TempDir dir_;
    std::string doc_ = dir_ / "site.xml";
    CWnd host_;
    CKorvaneCtrl ctrl_;
    // Points at the control's own slider; not owned here.
    CBitmapSlider* slider_ = nullptr;
};

// Drags the slider through both ends and some middle positions and compares the zoom with the
// formula, then sends the final-position message by hand. The centre is read before the first
// drag, so any drift over the whole series would show.
TEST_F(KorvaneViewTest, TheSlidersFinalPositionSetsTheZoomAndTheCentreKeepsItsValue)
{
    const POINT centre = ctrl_.View().Center();
    // z = (10 - p) * (2.0 - fit) / 10 + fit, with fit 0.5.
    struct Case {
        int position;
        double scale;
    };
    // Position 5 gives 5 * 1.5 / 10 + 0.5 = 1.25, and 9 gives 0.15 + 0.5 = 0.65. Position 3 comes
    // last, so the checks after the loop start from 1.55.
    for (const Case c : {Case{5, 1.25}, Case{0, 2.0}, Case{9, 0.65}, Case{10, 0.5}, Case{3, 1.55}}) {
        Drag(c.position);
        EXPECT_EQ(slider_->GetPos(), c.position);
        // Waits because the zoom may follow the drag only once posted messages are handled; the
        // tolerance takes up floating-point rounding.
        ASSERT_TRUE(WaitUntil([&] { return std::abs(ctrl_.View().ScaleX() - c.scale) < 1e-9; }))
            << "position " << c.position << " gave " << ctrl_.View().ScaleX();
        EXPECT_EQ(ctrl_.View().ScaleY(), ctrl_.View().ScaleX());
        EXPECT_EQ(ctrl_.View().Center().x, centre.x);
        EXPECT_EQ(ctrl_.View().Center().y, centre.y);
    }
    // The message's own arguments are not read: the slider's position counts.
    ctrl_.SendMessage(10450, 205, 0);
    EXPECT_DOUBLE_EQ(ctrl_.View().ScaleX(), 1.55);
    // Another window's final message is not the zoom slider's.
    slider_->SetPos(0);
    ctrl_.SendMessage(10450, 999, 0);
    // The slider now stands at 0, which would mean 2.0. Still 1.55 shows that neither SetPos nor
    // the message with id 999 changed the zoom.
    EXPECT_DOUBLE_EQ(ctrl_.View().ScaleX(), 1.55);
    // Called directly, the handler reads the slider's position 0: 10 * 1.5 / 10 + 0.5 = 2.0.
    EXPECT_EQ(ctrl_.View().OnZoomSliderChanged(), 1);
    EXPECT_DOUBLE_EQ(ctrl_.View().ScaleX(), 2.0);
    // Showing another map fits it again with the slider at 10.
    ctrl_.FitToClient();
    EXPECT_EQ(slider_->GetPos(), 10);
    EXPECT_EQ(ctrl_.View().ScaleX(), 0.5);
}

// Takes the step buttons through the slider's whole range and both its ends, first at fit 0.5,
// then at 1.0, and last with the placeholder showing. Enlarging lowers the slider's position, so
// 215 counts down towards 0 and 216 up towards 10.
TEST_F(KorvaneViewTest, StepButtonsMoveTheSliderOneStepWithinItsRangeAndOnlyWhileAPictureShows)
{
    // Button 215 above the slider enlarges, a real click on it included.
    QTest::mouseClick(ctrl_.GetDlgItem(215)->GetWidget(), Qt::LeftButton);
    EXPECT_EQ(slider_->GetPos(), 9);
    EXPECT_DOUBLE_EQ(ctrl_.View().ScaleX(), 0.65);
    // The sent command is handled before SendMessage returns, so the results are checked without
    // waiting.
    ctrl_.SendMessage(WM_COMMAND, 216, 0);
    EXPECT_EQ(slider_->GetPos(), 10);
    EXPECT_DOUBLE_EQ(ctrl_.View().ScaleX(), 0.5);
    ctrl_.SendMessage(WM_COMMAND, 216, 0);  // at the maximum: stays
    EXPECT_EQ(slider_->GetPos(), 10);
    // Moves only the thumb; the zoom is still 0.5 here, so the 2.0 below can only come from the
    // command.
    slider_->SetPos(0);
    ctrl_.SendMessage(WM_COMMAND, 215, 0);  // at the minimum: stays, the zoom follows the slider
    EXPECT_EQ(slider_->GetPos(), 0);
    EXPECT_DOUBLE_EQ(ctrl_.View().ScaleX(), 2.0);
    ctrl_.SendMessage(WM_COMMAND, 300, 0);  // the empty command does nothing
    EXPECT_EQ(slider_->GetPos(), 0);

    // With the fit factor 1.0 (a 200 x 100 picture) every step adds 0.1.
    ASSERT_EQ(ctrl_.LocateSubMap(2, 0), 0);
    // The 200 x 100 picture would have room to double in the 400 x 300 control, yet the factor
    // expected is 1.0: fitting does not enlarge this picture.
    ASSERT_EQ(ctrl_.Maps().ShowMap(ctrl_.CurrentMap(), true), 0);
    ASSERT_EQ(ctrl_.View().FitScale(), 1.0);
    // Each step takes one from the position, so step 3 stands at 7 and gives 3 * (2.0 - 1.0) / 10
    // + 1.0 = 1.3.
    for (int step = 1; step <= 10; ++step) {
        ctrl_.SendMessage(WM_COMMAND, 215, 0);
        EXPECT_DOUBLE_EQ(ctrl_.View().ScaleX(), 1.0 + step * 0.1) << "step " << step;
    }

    // The placeholder shown (the picture unreadable): no step, and the slider takes no mouse.
    WriteFile(dir_ / "pictures/LocalDomain/2.png", "not a picture");
    // The refresh still returns 0 with an unreadable picture; the failure shows in the map state,
    // 2, instead.
    ASSERT_EQ(ctrl_.RefreshCurrentMap(), 0);
    ASSERT_EQ(ctrl_.MapState(), 2);
    // The placeholder's factor is not checked for a value, only for staying the same after the
    // command.
    const double placeholderScale = ctrl_.View().ScaleX();
    const int position = slider_->GetPos();
    ctrl_.SendMessage(WM_COMMAND, 216, 0);
    EXPECT_EQ(slider_->GetPos(), position);
    EXPECT_EQ(ctrl_.View().ScaleX(), placeholderScale);
    EXPECT_FALSE(slider_->IsEnabled());
    // The messages go straight to the slider's window, so the disabled slider itself has to ignore
    // them.
    Drag(4);
    EXPECT_EQ(slider_->GetPos(), position);
}

// Resizes the control from 400 x 300 to 600 x 450 and checks each panel window's place, the new
// fit factor, the kept zoom and the geometry handed to the overview.
TEST_F(KorvaneViewTest, AResizeMovesThePanelAndRefitsWithoutChangingTheZoom)
{
    // One step first, to 0.65, so the zoom differs from both the old fit 0.5 and the new 0.75; a
    // resize that refitted the zoom would be noticed.
    ctrl_.SendMessage(WM_COMMAND, 215, 0);
    const double zoom = ctrl_.View().ScaleX();
    ctrl_.MoveWindow(0, 0, 600, 450);
    // The new layout may come with a later message; the overview button's right edge at the new
    // width 600 tells that it has run.
    ASSERT_TRUE(WaitUntil([&] { return ctrl_.View().ThumbnailButtonHome().right == 600; }));
    struct Case {
        int id, left, top, width, height;
    };
    // The places follow from one another: the slider starts at 80, where button 215 ends (65 +
    // 15), and ends at 188, where 216 begins (80 + 108). The pan buttons stand 20 pixels from the
    // centre button 206 on each side.
    const Case cases[] = {
        {201, 560, 5, 15, 15},   {202, 560, 45, 15, 15}, {203, 540, 25, 15, 15},  {204, 580, 25, 15, 15},
        {206, 560, 25, 15, 15},  {215, 560, 65, 15, 15}, {216, 560, 188, 15, 15}, {273, 580, 65, 15, 15},
        {208, 5, 430, 27, 15},   {209, 57, 430, 27, 15}, {210, 37, 430, 15, 15},  {205, 560, 80, 15, 108},
        {271, 590, 373, 10, 47},
    };
    for (const Case& c : cases) {
        CWnd* control = ctrl_.GetDlgItem(c.id);
        ASSERT_NE(control, nullptr) << c.id;
        const RECT at = PlaceIn(*control, ctrl_);
        EXPECT_EQ(at.left, c.left) << c.id;
        EXPECT_EQ(at.top, c.top) << c.id;
        EXPECT_EQ(at.right - at.left, c.width) << c.id;
        EXPECT_EQ(at.bottom - at.top, c.height) << c.id;
    }
    const RECT thumbnail = ctrl_.View().ThumbnailButtonHome();
    EXPECT_EQ(thumbnail.left, 590);
    EXPECT_EQ(thumbnail.top, 373);
    EXPECT_EQ(thumbnail.bottom, 420);
    // 800 x 600 in 600 x 450 fits at 0.75; the zoom itself stays.
    EXPECT_DOUBLE_EQ(ctrl_.View().FitScale(), 0.75);
    EXPECT_EQ(ctrl_.View().ScaleX(), zoom);
    SIZE zoomed{};
    POINT origin{};
    SIZE client{};
    EXPECT_EQ(ctrl_.View().GetViewGeometry(&zoomed, &origin, &client), 1);
    // The zoomed size is about 520 x 390. The cast drops any fraction, and the test uses the same
    // expression so that rounding cannot make the two differ.
    EXPECT_EQ(zoomed.cx, static_cast<int>(800 * zoom));
    EXPECT_EQ(zoomed.cy, static_cast<int>(600 * zoom));
    EXPECT_EQ(client.cx, 600);
    EXPECT_EQ(client.cy, 450);
    // The overview window puts a picture point at the centre: half the client scaled, plus it.
    ctrl_.View().CenterViewOn(10, 20);
    // Half the client is 300 x 225. For y that is 225 * 0.65 + 20 = 166.25, stored as 166.
    EXPECT_EQ(ctrl_.View().Center().x, static_cast<int>(300 * zoom + 10));
    EXPECT_EQ(ctrl_.View().Center().y, static_cast<int>(225 * zoom + 20));
}

// With no document loaded there is no picture to fit, so the factor must keep its initial 1.0.
// Waiting for the layout first matters: without it the check would pass before the resize had been
// handled.
TEST(KorvaneViewLayout, BeforeAnyPictureAResizeKeepsTheFitFactor)
{
    CWnd host;
    ASSERT_TRUE(host.Create("Host", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0));
    CKorvaneCtrl ctrl;
    ASSERT_NE(ctrl.CreateControlWindow(host.m_hWnd, RECT{0, 0, 400, 300}, 1017), HWND{0});
    ctrl.MoveWindow(0, 0, 300, 200);
    ASSERT_TRUE(WaitUntil([&] { return ctrl.View().ThumbnailButtonHome().right == 300; }));
    EXPECT_EQ(ctrl.View().FitScale(), 1.0);
    // Without a map the overview toggle does nothing; the device tree's toggles either way.
    ctrl.SendMessage(WM_COMMAND, 271, 0);
    EXPECT_FALSE(ctrl.Popups().BreviewShown());
    ctrl.SendMessage(WM_COMMAND, 273, 0);
    EXPECT_TRUE(ctrl.Popups().NodeListShown());
}

// Sends the same command twice to each toggle, so the first round turns the windows on and the
// second off. The button's fixed state must follow its window in both rounds.
TEST_F(KorvaneViewTest, ThePanelTogglesTurnTheirWindowsOnAndOffAndShowItOnTheirButtons)
{
    auto* thumbnail = dynamic_cast<CxSkinButton*>(ctrl_.GetDlgItem(271));
    auto* tree = dynamic_cast<CxSkinButton*>(ctrl_.GetDlgItem(273));
    ASSERT_TRUE(thumbnail && tree);
    for (bool on : {true, false}) {
        ctrl_.SendMessage(WM_COMMAND, 271, 0);
        EXPECT_EQ(ctrl_.Popups().BreviewShown(), on);
        EXPECT_EQ(thumbnail->GetFixedState(), on ? 1 : 0);
        ctrl_.SendMessage(WM_COMMAND, 273, 0);
        EXPECT_EQ(ctrl_.Popups().NodeListShown(), on);
        EXPECT_EQ(tree->GetFixedState(), on ? 1 : 0);
    }
    // The face of a toggle that is on is the darker, pressed one.
    ctrl_.Popups().ToggleBreview(true);
    const QImage on = thumbnail->GetWidget()->grab().toImage();
    ctrl_.Popups().ToggleBreview(false);
    const QImage off = thumbnail->GetWidget()->grab().toImage();
    // (5, 23) is the middle of the 10 x 47 button, away from its edges.
    EXPECT_LT(qGray(on.pixel(5, 23)), qGray(off.pixel(5, 23)));
}

// Needs no window, since the place is computed from the numbers passed in. In the first row 502 is
// 100 + 400 + 2; in the third 98 is 300 - 200 - 2.
TEST(KorvaneViewLayout, TheDeviceTreePopupGoesRightOfTheControlElseLeftElseBelowTheButtons)
{
    struct Case {
        const char* what;
        RECT control;
        int clientWidth;
        POINT expected;
    };
    const SIZE popup{200, 300};
    // The second row is the limit: 1000 + 200 just meets the width of 1200, and the gap of 2
    // pixels is not counted against it. In the last row the popup fits on neither side, as 1150 +
    // 200 exceeds 1200 and 100 is less than 200.
    const Case cases[] = {
        {"room on the right", {100, 50, 500, 450}, 400, {502, 40}},
        {"just room on the right", {100, 50, 1000, 450}, 900, {1002, 40}},
        {"room on the left only", {300, 50, 1100, 450}, 800, {98, 40}},
        {"neither", {100, 50, 1150, 450}, 1050, {850, 400}},
    };
    for (const Case& c : cases) {
        const POINT at = CKorvanePopups::NodeListPopupPlace(c.control, c.clientWidth, 1200, popup, 380);
        EXPECT_EQ(at.x, c.expected.x) << c.what;
        EXPECT_EQ(at.y, c.expected.y) << c.what;
    }
}

// Points QEL_HOME at the temporary folder, so the language files read are the ones written here,
// and switches from English to Chinese to see the button tips replaced.
TEST_F(KorvaneViewTest, ButtonTipsComeAfterTheFirstAttributesInTheirLanguageAndTheNodeTipIsApart)
{
    const char* before = std::getenv("QEL_HOME");
    // Copied because setenv may invalidate the string getenv returned; afterwards the pointer only
    // tells whether the variable was set at all.
    const std::string saved = before != nullptr ? before : "";
    setenv("QEL_HOME", dir_.path().c_str(), 1);
    WriteFile(dir_ / "ocx/English.ini", "[Info]\nPan up=Move the map up\nZoom Out=Larger\nDrag to zoom=Zoom\n");
    WriteFile(dir_ / "ocx/Chinese.ini", "[Info]\nPan up=Shang\n");
    auto tip = [&](int id) { return ctrl_.GetDlgItem(id)->GetWidget()->toolTip().toStdString(); };
    EXPECT_EQ(tip(201), "");  // none before the first SetOcxAttribute
    ctrl_.View().ShowHoverTip("Gate 7");
    EXPECT_EQ(ctrl_.GetWidget()->toolTip().toStdString(), "Gate 7");

    EXPECT_EQ(ctrl_.SetOcxAttribute(0, 1, 0x00CA9050), 0);
    struct Case {
        int id;
        const char* text;
    };
    // Only three of these texts come from English.ini. A key the file lacks is shown as it is,
    // such as "Pan down".
    const Case english[] = {
        {208, "The former map"}, {209, "The after map"}, {210, "The first map"}, {201, "Move the map up"},
        {202, "Pan down"},       {203, "Pan left"},      {204, "Pan right"},     {206, "Pan center"},
        {215, "Larger"},         {216, "Zoom In"},       {271, "Thumbnail"},     {273, "Device tree"},
        {205, "Zoom"},
    };
    for (const Case& c : english)
        EXPECT_EQ(tip(c.id), c.text) << c.id;
    EXPECT_EQ(ctrl_.SetOcxAttribute(1, 0, 0x00CA9050), 0);
    EXPECT_EQ(tip(201), "Shang");
    // Chinese.ini has no "Zoom Out", so the tip falls back to the key; keeping "Larger" would mean
    // the old language had stayed.
    EXPECT_EQ(tip(215), "Zoom Out");
    // The node tip is not the buttons'.
    EXPECT_EQ(ctrl_.GetWidget()->toolTip().toStdString(), "Gate 7");
    // A variable that was not set before is removed rather than left empty, so later tests find
    // the environment as it was.
    if (before != nullptr)
        setenv("QEL_HOME", saved.c_str(), 1);
    else
        unsetenv("QEL_HOME");
}

TEST_F(KorvaneViewTest, IconZoomAndThePictureServerAreStoredAsGiven)
{
    struct Case {
        int32_t given;
        int stored;
    };
    // 7 is stored as 1 and -1 as 0, so the switch goes by the value being above zero, not by its
    // being non-zero.
    for (const Case c : {Case{1, 1}, Case{0, 0}, Case{7, 1}, Case{-1, 0}}) {
        EXPECT_EQ(ctrl_.EnableIconZoom(c.given), 0);
        EXPECT_EQ(ctrl_.View().IconZoom(), c.stored) << c.given;
    }
    EXPECT_EQ(ctrl_.SetDownLoadPicServerIP("127.0.0.1"), 0);
    EXPECT_EQ(ctrl_.Maps().PictureServer(), "127.0.0.1");
    EXPECT_EQ(ctrl_.SetDownLoadPicServerIP(""), 0);
    EXPECT_EQ(ctrl_.Maps().PictureServer(), "");
}

}  // namespace
