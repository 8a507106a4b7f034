// The TV-wall screen grid offscreen with real video-window controls and small walls: the scaling
// table, big-screen parts and blank areas by grabbed pixels, state pictures and their precedence,
// reloading walls, decoders going on and offline, the screen menu, the selection with its toggle,
// the messages to the owner and the hit test.
#include "client/tvwall/videowndmanagedlg.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/shell/clientconfig.h"
#include "client/shell/clientstate.h"
#include "client/shell/initlanguage.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rudorganization.h"
#include "model/organization/tvwallorganization.h"
#include "platform/ui/hosts.h"
#include "platform/videownd/videowndctrl.h"

namespace {

// Two decoders: "decA" (outputs 1-4, "maxsplitscreen" 16, 3, 36, 9, the right on all four) and
// "decB" (outputs 1-2, the right on output 2 only).
const char* const kOrganisation =
    "<Organization grade=\"1\"><Department id=\"1\" type=\"1\" name=\"D\">"
    "<Decoders id=\"decA\" type=\"DEC\" title=\"A\" rights=\"9008:1,2,3,4\" channel=\"4\">"
    "<Channel num=\"1\" maxsplitscreen=\"16\"/><Channel num=\"2\" maxsplitscreen=\"3\"/>"
    "<Channel num=\"3\" maxsplitscreen=\"36\"/><Channel num=\"4\" maxsplitscreen=\"9\"/></Decoders>"
    "<Decoders id=\"decB\" type=\"DEC\" title=\"B\" rights=\"9008:2\" channel=\"2\">"
    "<Channel num=\"1\" maxsplitscreen=\"4\"/><Channel num=\"2\" maxsplitscreen=\"4\"/></Decoders>"
    "</Department></Organization>";

struct Message {
    UINT id;
    WPARAM wParam;
    LPARAM lParam;
};

// Stands in for the task editor as the grid's parent and records what the grid sends, in order of
// arrival. The grid uses SendMessage, so a test can read the list as soon as the call that caused
// a message returns.
class RecordingOwner : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The range test needs the grid's message numbers to lie between these two. Other messages
        // go to the base class, so the window otherwise behaves as usual.
        if (message >= WM_TVWALL_SCREEN_SELECTED && message <= WM_TVWALL_DECODER_COMMAND) {
            messages.push_back({message, wParam, lParam});
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<Message> messages;
};

// Makes a screen on the heap for AddScreen, which takes a raw pointer. channel is the 1-based
// channelnum of the wall data, with 0 for a screen without an output. The type is left at its
// default, so a blank part has to set type 2 itself.
TVWallScreen* Screen(uint32_t id, int32_t left, int32_t top, int32_t width, int32_t height, const char* decoder,
                     int32_t channel, int32_t decoderType = 2)
{
    auto* s = new TVWallScreen();
    s->id = id;
    s->left = left;
    s->top = top;
    s->width = width;
    s->height = height;
    std::snprintf(s->decoder, sizeof s->decoder, "%s", decoder);
    s->channelnum = channel;
    s->decodertype = decoderType;
    std::snprintf(s->screenname, sizeof s->screenname, "S%u", id);
    return s;
}

// A wall of columns x rows screens of 100 x 100 on decA's outputs 1-4 in turn.
std::unique_ptr<TVWall> GridWall(int columns, int rows)
{
    auto wall = std::make_unique<TVWall>();
    wall->width = columns * 100;
    wall->height = rows * 100;
    uint32_t id = 1;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c, ++id) {
            // The outputs repeat after four: ids 1 to 4 get outputs 1 to 4, and id 5 gets output 1
            // again.
            wall->AddScreen(Screen(id, c * 100, r * 100, 100, 100, "decA", static_cast<int32_t>((id - 1) % 4 + 1)));
        }
    }
    return wall;
}

// Runs the event loop until done holds, at most ten seconds.
bool WaitFor(const std::function<bool()>& done)
{
    // The condition is tested before the deadline, so one that already holds returns true without
    // running an event. Each pass lets Qt work for at most 20 ms before looking again.
    QDeadlineTimer deadline(10000);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    // The length is compared first because the subtraction is unsigned and would wrap for a text
    // shorter than the ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The grid's context: the project's own language and a configuration of the test's own, made once
// and kept to the end of the process.
struct GridContext {
    GridContext()
    {
        language.Init(std::string(QEL_CLIENT_RESOURCES) + "/");
        language.SelectFromConfig();
    }
    CClientConfig config;
    ClientState state;
    CInitLanguage language;
    // Declared last because members are initialised in this order and the context is built from
    // the other three. The constructor's body then loads the language, after the context has been
    // made.
    const ClientContext context{config, state, language};
};

const ClientContext& ScreenGridContext()
{
    static const GridContext* made = new GridContext();
    return made->context;
}

// Gives each test a fresh store, an owner and a grid with a client area of 400 x 200, so a wall of
// that size is placed one to one. Tests load their own walls; until then there are no controls to
// ask for.
class ScreenGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* organisation = new RUDOrganization();
        // Parse and the index rebuild both report success as 0.
        ASSERT_EQ(organisation->Parse(kOrganisation, std::strlen(kOrganisation)), 0);
        store_.SetOrganization(1, organisation);
        ASSERT_EQ(store_.RebuildOrganizationIndex(), 0);
        // Both decoders start online, so a test that wants the offline picture has to change the
        // status or tell the grid itself.
        store_.SetDecoderStatus("decA", 1);
        store_.SetDecoderStatus("decB", 1);
        ASSERT_TRUE(owner_.Create("Owner", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 200}, nullptr, 0));
        // decoderCommands_ is read here once, so a derived fixture must set it before it calls
        // this SetUp.
        grid_ = std::make_unique<CVideoWndManageDlg>(&owner_, decoderCommands_, &ScreenGridContext());
        grid_->SetDataStore(&store_);
        ASSERT_TRUE(grid_->Create());
        grid_->MoveWindow(RECT{0, 0, 400, 200});
        grid_->ShowWindow(SW_SHOW);
    }

    // The grid goes while the owner window and the store it points to still exist.
    void TearDown() override { grid_.reset(); }

    // Valid only for a control that a load has already made, since ScreenControl gives none before
    // that.
    qel::videownd::CVideoWndCtrl& Control(int k) { return *grid_->ScreenControl(k); }
    // Turns the control's screen rectangle into the grid's client coordinates, the ones the
    // scaling is calculated in.
    RECT Placed(int k)
    {
        RECT r{};
        Control(k).GetWindowRect(&r);
        grid_->ScreenToClient(&r);
        return r;
    }
    // The centre of window w of screen k in screen coordinates.
    POINT WindowCentre(int k, int w)
    {
        // WindowRect is relative to the control, so the centre still has to be moved to screen
        // coordinates, which HitTestWindow expects.
        const RECT r = Control(k).WindowRect(w);
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        Control(k).ClientToScreen(&p);
        return p;
    }
    // Moves the real cursor to the window's centre as well as sending the event there, so code
    // that asks for the cursor position and code that reads the event see the same point.
    void Press(int k, int w, Qt::MouseButton button = Qt::LeftButton)
    {
        const POINT global = WindowCentre(k, w);
        QCursor::setPos(global.x, global.y);
        POINT local = global;
        Control(k).ScreenToClient(&local);
        QWidget* widget = Control(k).GetWidget();
        if (button == Qt::LeftButton) {
            QTest::mousePress(widget, button, {}, QPoint(local.x, local.y));
            QTest::mouseRelease(widget, button, {}, QPoint(local.x, local.y));
        } else {
            QTest::mouseClick(widget, button, {}, QPoint(local.x, local.y));
        }
    }
    QImage Grab() { return grid_->GetWidget()->grab().toImage(); }

    int decoderCommands_ = 1;
    CDataCenter store_;
    RecordingOwner owner_;
    std::unique_ptr<CVideoWndManageDlg> grid_;
};

// The client area is 400 x 200, and each edge is the wall position times the client size divided
// by the wall size, with the fraction dropped. Right and bottom come from the scaled sum of
// position and size, not from a scaled size. In the case of thirds the bottom is 2 * 200 / 3 =
// 133, while 66 + 66 would give 132. Results are held at 32767.
TEST_F(ScreenGridTest, ScreensAreScaledWithTruncationAndUnsignedSums)
{
    struct Case {
        const char* name;
        int32_t wallWidth, wallHeight;
        int32_t left, top, width, height;
        RECT expected;
    } cases[] = {
        {"one to one", 400, 200, 100, 50, 100, 100, RECT{100, 50, 200, 150}},
        {"thirds truncate", 3, 3, 1, 1, 1, 1, RECT{133, 66, 266, 133}},
        {"half scale", 800, 400, 10, 10, 15, 15, RECT{5, 5, 12, 12}},
        // -1 taken unsigned: the sum with the width wraps to 1, the left is held at the limit.
        {"negative left", 400, 200, -1, 0, 2, 100, RECT{32767, 0, 1, 100}},
        {"huge size", 400, 200, 0, 0, 2000000000, 100, RECT{0, 0, 32767, 100}},
    };
    for (const Case& c : cases) {
        TVWall wall;
        wall.width = c.wallWidth;
        wall.height = c.wallHeight;
        wall.AddScreen(Screen(1, c.left, c.top, c.width, c.height, "decA", 1));
        ASSERT_EQ(grid_->LoadTvWall(&wall), 1) << c.name;
        ASSERT_EQ(grid_->ScreenCount(), 1) << c.name;
        const RECT r = Placed(0);
        // For an expected rectangle that is inverted only the lack of width is checked, because
        // the window need not keep such edges as they were given.
        if (c.expected.right > c.expected.left) {
            EXPECT_EQ(r.left, c.expected.left) << c.name;
            EXPECT_EQ(r.top, c.expected.top) << c.name;
            EXPECT_EQ(r.right, c.expected.right) << c.name;
            EXPECT_EQ(r.bottom, c.expected.bottom) << c.name;
        } else {
            EXPECT_LE(r.right - r.left, 0) << c.name;  // an inverted rectangle shows nothing
        }
    }
}

// One plain screen and a big screen of three parts, the middle one blank. The controls are
// numbered on through the big screen without counting the blank part, so part 3 becomes control 2.
TEST_F(ScreenGridTest, BigScreenPartsTakeTheNextIndexesAndBlankPartsArePainted)
{
    TVWall wall;
    wall.width = 400;
    wall.height = 200;
    wall.AddScreen(Screen(1, 0, 0, 200, 100, "decA", 1));
    auto* big = new TVWallBigScreen();
    big->id = 1;
    big->left = 0;
    big->top = 100;
    big->width = 400;
    big->height = 100;
    big->AddScreen(Screen(1, 0, 0, 100, 100, "decA", 2));
    TVWallScreen* blank = Screen(2, 100, 0, 200, 100, "", 0);
    blank->type = 2;
    big->AddScreen(blank);
    big->AddScreen(Screen(3, 300, 0, 100, 100, "decA", 3));
    wall.AddBigScreen(big);
    ASSERT_EQ(grid_->LoadTvWall(&wall), 1);

    EXPECT_EQ(grid_->ScreenCount(), 3);
    ASSERT_EQ(grid_->BlankAreas().size(), 1u);
    // Blank areas have a numbering of their own: this is area 0 although it is the second part.
    // Its place is the big screen's corner plus the part's: left 0 + 100, top 100 + 0, and 200
    // wide.
    const RECT area = grid_->BlankAreas().at(0);
    EXPECT_EQ(area.left, 100);
    EXPECT_EQ(area.top, 100);
    EXPECT_EQ(area.right, 300);
    EXPECT_EQ(area.bottom, 200);
    EXPECT_EQ(Placed(1).left, 0);
    EXPECT_EQ(Placed(1).top, 100);
    EXPECT_EQ(Placed(2).left, 300);
    // Records count outputs from 0, so channelnum 3 is kept as 2.
    EXPECT_EQ(grid_->Screens().at(2).channel, 2);

    const QImage image = Grab();
    // The middle of the blank area, then a point just inside its top left corner, so a fill that
    // misses the edge is noticed too. The colour is kBlankColour.
    EXPECT_EQ(image.pixelColor(200, 150), QColor(39, 95, 196));
    EXPECT_EQ(image.pixelColor(101, 101), QColor(39, 95, 196));
    EXPECT_NE(image.pixelColor(50, 150), QColor(39, 95, 196));  // a control covers its part
}

// Offline ("-4") wins over the other pictures, as the two decB cases with no right and no output
// show. With the decoder online, channelnum 0 gives "-2", while an unknown decoder or an output
// without the right gives "-1".
TEST_F(ScreenGridTest, StatePicturesFollowTheirPrecedence)
{
    // Status 2 is used instead of 0 to show that a status other than 1 can count as offline.
    store_.SetDecoderStatus("decB", 2);
    struct Case {
        const char* name;
        const char* decoder;
        int32_t channel;
        const char* picture;  // "" for none
    } cases[] = {
        {"usable", "decA", 1, ""},
        {"no output", "decA", 0, "-2"},
        {"unknown decoder", "nope", 1, "-1"},
        {"output without the right", "decA", 9, "-1"},
        {"offline after no right", "decB", 1, "-4"},
        {"offline", "decB", 2, "-4"},
        {"no output and offline", "decB", 0, "-4"},
        {"an output below the first", "decA", INT32_MIN, "-1"},
    };
    TVWall wall;
    wall.width = 800;
    wall.height = 100;
    uint32_t id = 1;
    for (const Case& c : cases) {
        wall.AddScreen(Screen(id, static_cast<int32_t>(id - 1) * 100, 0, 100, 100, c.decoder, c.channel));
        ++id;
    }
    // The eight screens of 100 fill the wall's 800, so control k belongs to case k and the loop
    // below can use one index for both.
    ASSERT_EQ(grid_->LoadTvWall(&wall), 1);
    for (int k = 0; k < static_cast<int>(std::size(cases)); ++k) {
        const Case& c = cases[k];
        const std::string picture = Control(k).WindowPicture(0);
        if (c.picture[0] == '\0') {
            EXPECT_EQ(picture, "") << c.name;
            EXPECT_TRUE(grid_->Screens().at(k).usable) << c.name;
            EXPECT_TRUE(Control(k).IsWindowEnabled()) << c.name;
        } else {
            EXPECT_TRUE(EndsWith(picture, std::string("OcxBmp\\") + c.picture + ".bmp")) << c.name << ": " << picture;
            EXPECT_FALSE(grid_->Screens().at(k).usable) << c.name;
            EXPECT_FALSE(Control(k).IsWindowEnabled()) << c.name;
        }
    }
    // The screen without an output keeps channel 0 in its record, not -1, so the channel alone
    // cannot tell it from a screen on output 1; usable does.
    EXPECT_EQ(grid_->Screens().at(1).channel, 0);
    // The picture file is shown: the cross of "-1" at the window's centre.
    const QImage image = Control(2).GetWidget()->grab().toImage();
    // Counts reddish pixels in a square of 13 x 13 around the centre. Asking for more than 10 of
    // the 169 leaves room for the picture being scaled to the window.
    int red = 0;
    for (int y = image.height() / 2 - 6; y <= image.height() / 2 + 6; ++y) {
        for (int x = image.width() / 2 - 6; x <= image.width() / 2 + 6; ++x) {
            const QColor c = image.pixelColor(x, y);
            red += c.red() > 150 && c.green() < 100 ? 1 : 0;
        }
    }
    EXPECT_GT(red, 10);

    // An owner's picture only on a usable screen, and no record is made for an unknown screen.
    grid_->ShowStatePicture(0, 0, "3");
    EXPECT_TRUE(EndsWith(Control(0).WindowPicture(0), "\\3.bmp"));
    // Screen 2 has no output, so its "-2" must survive the owner's attempt to draw over it.
    grid_->ShowStatePicture(1, 0, "3");
    EXPECT_TRUE(EndsWith(Control(1).WindowPicture(0), "\\-2.bmp"));
    grid_->ShowStatePicture(20, 0, "3");
    EXPECT_EQ(grid_->Screens().count(20), 0u);
}

// Controls are made once and kept for later loads, so going from nine screens to four makes none
// and only empties the rectangles of the spare ones.
TEST_F(ScreenGridTest, ReloadingMovesAndReusesTheControls)
{
    auto nine = GridWall(3, 3);
    ASSERT_EQ(grid_->LoadTvWall(nine.get()), 1);
    EXPECT_EQ(grid_->ScreenCount(), 9);
    EXPECT_EQ(grid_->ControlWindowsMade(), 9);
    auto four = GridWall(2, 2);
    ASSERT_EQ(grid_->LoadTvWall(four.get()), 1);
    EXPECT_EQ(grid_->ScreenCount(), 4);
    EXPECT_EQ(grid_->ControlWindowsMade(), 9);
    for (int k = 4; k < 9; ++k) {
        const RECT r = Placed(k);
        EXPECT_EQ(r.right - r.left, 0) << k;
        EXPECT_NE(grid_->ScreenControl(k), nullptr) << k;
    }
    // The wall of 2 x 2 is 200 x 200, so widths double and heights stay: the fourth screen at 100,
    // 100 lands at 200, 100.
    EXPECT_EQ(Placed(3).left, 200);
    EXPECT_EQ(Placed(3).top, 100);

    // The same wall again: a screen disabled by the first load is enabled and cleared, then
    // decided anew (here usable, its decoder having come online).
    store_.SetDecoderStatus("decA", 0);
    // Loading with the decoder offline disables the controls, which gives the next load something
    // to undo.
    ASSERT_EQ(grid_->LoadTvWall(four.get()), 1);
    EXPECT_FALSE(Control(0).IsWindowEnabled());
    store_.SetDecoderStatus("decA", 1);
    ASSERT_EQ(grid_->LoadTvWall(four.get()), 1);
    EXPECT_EQ(grid_->ControlWindowsMade(), 9);
    EXPECT_TRUE(Control(0).IsWindowEnabled());
    EXPECT_EQ(Control(0).WindowPicture(0), "");
    EXPECT_TRUE(grid_->Screens().at(0).usable);
    // Only window 1 of screen 1 is selected.
    EXPECT_EQ(Control(0).GetSelectedWindow(), 0);
    for (int k = 1; k < 4; ++k) {
        EXPECT_EQ(Control(k).GetSelectedWindow(), -1) << k;
    }

    // A wall without screens hides every control; HideScreens empties the wall.
    ASSERT_EQ(grid_->LoadTvWall(four.get()), 1);
    grid_->HideScreens();
    EXPECT_EQ(Placed(0).right - Placed(0).left, 0);
    // A wall needs a size to be accepted but no screens, so this load succeeds and leaves the grid
    // empty.
    TVWall empty;
    empty.width = 1;
    empty.height = 1;
    ASSERT_EQ(grid_->LoadTvWall(&empty), 1);
    EXPECT_EQ(grid_->ScreenCount(), 0);
    EXPECT_TRUE(grid_->Screens().empty());
}

// A refused wall must leave the earlier load untouched, so four screens are loaded first and
// checked again after the refusals. Zero width and zero height are tried apart because either one
// would make the scaling divide by zero.
TEST_F(ScreenGridTest, BadWallsAreRefusedOrCut)
{
    auto four = GridWall(2, 2);
    ASSERT_EQ(grid_->LoadTvWall(four.get()), 1);
    EXPECT_EQ(grid_->LoadTvWall(nullptr), 0);
    auto zero = GridWall(2, 2);
    zero->width = 0;
    EXPECT_EQ(grid_->LoadTvWall(zero.get()), 0);
    zero->width = 200;
    zero->height = 0;
    EXPECT_EQ(grid_->LoadTvWall(zero.get()), 0);
    EXPECT_EQ(grid_->ScreenCount(), 4);  // nothing changed
    EXPECT_EQ(grid_->Screens().size(), 4u);

    // Eight times five makes 40 screens; the last eight get neither a control nor a record.
    auto forty = GridWall(8, 5);
    ASSERT_EQ(grid_->LoadTvWall(forty.get()), 1);
    EXPECT_EQ(grid_->ScreenCount(), 32);
    EXPECT_EQ(grid_->Screens().size(), 32u);
    EXPECT_EQ(grid_->ControlWindowsMade(), 32);
}

// Screens 1 and 2 hang on decA and screen 3 on decB, so a change to one decoder must reach both of
// its screens and leave the third alone. The grid is told directly; the store's status stays
// online throughout.
TEST_F(ScreenGridTest, DecodersGoOnlineAndOffline)
{
    TVWall wall;
    wall.width = 300;
    wall.height = 100;
    wall.AddScreen(Screen(1, 0, 0, 100, 100, "decA", 1));
    wall.AddScreen(Screen(2, 100, 0, 100, 100, "decA", 2));
    wall.AddScreen(Screen(3, 200, 0, 100, 100, "decB", 2));
    ASSERT_EQ(grid_->LoadTvWall(&wall), 1);
    grid_->SetDecoderOnline("decA", 0);
    for (int k : {0, 1}) {
        EXPECT_FALSE(grid_->Screens().at(k).usable) << k;
        EXPECT_FALSE(Control(k).IsWindowEnabled()) << k;
        EXPECT_TRUE(EndsWith(Control(k).WindowPicture(0), "\\-4.bmp")) << k;
    }
    EXPECT_TRUE(grid_->Screens().at(2).usable);
    EXPECT_EQ(Control(2).WindowPicture(0), "");
    grid_->SetDecoderOnline("deca", 1);  // ids match exactly
    EXPECT_FALSE(grid_->Screens().at(0).usable);
    grid_->SetDecoderOnline("decA", 1);
    for (int k : {0, 1}) {
        EXPECT_TRUE(grid_->Screens().at(k).usable) << k;
        EXPECT_TRUE(Control(k).IsWindowEnabled()) << k;
        // A screen that comes back shows picture "0", unlike a freshly loaded usable screen, which
        // has none.
        EXPECT_TRUE(EndsWith(Control(k).WindowPicture(0), "\\0.bmp")) << k;
    }
    // The state a screen already has changes nothing.
    grid_->ShowStatePicture(0, 0, "5");
    grid_->SetDecoderOnline("decA", 1);
    EXPECT_TRUE(EndsWith(Control(0).WindowPicture(0), "\\5.bmp"));
}

struct MenuCase {
    const char* name;
    int maxSplit;
    int type;
    std::vector<std::string> items;
};

// Runs the menu test with and without the decoder commands, and puts in a scripted menu host that
// records the lines of a menu instead of opening it.
class ScreenMenuTest : public ScreenGridTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        // Must come before the base SetUp, which passes the value to the grid's constructor.
        decoderCommands_ = GetParam();
        ScreenGridTest::SetUp();
        menus_ = std::make_shared<qel::ui::ScriptedMenuHost>();
        qel::ui::Hosts::Set(menus_);
    }
    void TearDown() override
    {
        // Takes the host out again so that later tests do not find this one still installed.
        qel::ui::Hosts::Set(std::shared_ptr<qel::ui::IMenuHost>());
        ScreenGridTest::TearDown();
    }
    std::shared_ptr<qel::ui::ScriptedMenuHost> menus_;
};

// Two limits work together. No split above the output's maximum is offered, and the decoder type
// narrows the rest: type 2 allows all six, type 3 leaves out 9 and 25, and type 1 leaves out 9, 25
// and 36. So a maximum of 36 with type 1 ends at 16, and a maximum of 3 leaves only 1. With a
// maximum of 0 no split is offered, but the menu is still tracked.
TEST_P(ScreenMenuTest, SplitsAreTrimmedByTheOutputAndTheDecoderType)
{
    const std::vector<std::string> close = {"-", "[ ] Close Window (32853)", "[ ] Close Decoder (32854)",
                                            "[ ] Close All Decoders (32855)"};
    const MenuCase cases[] = {
        {"16, type 2", 16, 2, {"1 Window", "4 Windows", "9 Windows", "16 Windows"}},
        {"16, type 1", 16, 1, {"1 Window", "4 Windows", "16 Windows"}},
        {"3, type 2", 3, 2, {"1 Window"}},
        {"36, type 3", 36, 3, {"1 Window", "4 Windows", "16 Windows", "36 Windows"}},
        {"36, type 1", 36, 1, {"1 Window", "4 Windows", "16 Windows"}},
        {"36, type 2", 36, 2, {"1 Window", "4 Windows", "9 Windows", "16 Windows", "25 Windows", "36 Windows"}},
        {"none", 0, 2, {}},
    };
    for (const MenuCase& c : cases) {
        // Cleared for each case so that the size check below counts this call's menu alone.
        menus_->shown.clear();
        grid_->ShowScreenMenu(10, 10, c.maxSplit, c.type);
        ASSERT_EQ(menus_->shown.size(), 1u) << c.name;
        std::vector<std::string> items;
        for (const std::string& line : menus_->shown[0]) {
            items.push_back(line);
        }
        std::vector<std::string> expected;
        for (const std::string& text : c.items) {
            UINT id = 0;
            // Finds the command id by the text's position, which needs the six split ids to be
            // consecutive and in the order of kTexts. "16 Windows" stands at index 3, so its id is
            // 32846 + 3 = 32849.
            for (UINT k = ID_TVWALL_SPLIT_1; k <= ID_TVWALL_SPLIT_36; ++k) {
                static const char* const kTexts[] = {"1 Window",   "4 Windows",  "9 Windows",
                                                     "16 Windows", "25 Windows", "36 Windows"};
                id = text == kTexts[k - ID_TVWALL_SPLIT_1] ? k : id;
            }
            expected.push_back("[ ] " + text + " (" + std::to_string(id) + ")");
        }
        // The separator belongs to the close commands: it is missing without them and still leads
        // them when no split is offered.
        if (GetParam() != 0) {
            expected.insert(expected.end(), close.begin(), close.end());
        }
        EXPECT_EQ(items, expected) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutDecoderCommands, ScreenMenuTest, ::testing::Values(1, 0));

TEST_F(ScreenGridTest, PressesSelectOneWindowOfOneScreenAndTellTheOwner)
{
    auto four = GridWall(2, 2);
    ASSERT_EQ(grid_->LoadTvWall(four.get()), 1);
    // Splits the control directly, since the press needs a third window to land on; the screen's
    // record is not touched.
    Control(1).SetWindowCount(4);
    owner_.messages.clear();
    Press(1, 2);
    ASSERT_EQ(owner_.messages.size(), 1u);
    EXPECT_EQ(owner_.messages[0].id, WM_TVWALL_SCREEN_SELECTED);
    // The message counts from 1, screen 2 and window 3, while the grid's own selection below
    // counts from 0.
    EXPECT_EQ(owner_.messages[0].wParam, 2u);
    EXPECT_EQ(owner_.messages[0].lParam, 3);
    EXPECT_EQ(grid_->SelectedScreen(), 1);
    EXPECT_EQ(grid_->SelectedWindow(), 2);
    EXPECT_EQ(Control(0).GetSelectedWindow(), -1);  // the other screen's selection is cleared
    EXPECT_EQ(Control(1).GetSelectedWindow(), 2);

    // The grid's controls clear a selection when the selected window is selected again; the
    // live grid's control keeps its meaning.
    Control(1).SelectWindow(2);
    EXPECT_EQ(Control(1).GetSelectedWindow(), -1);
    qel::videownd::CVideoWndCtrl live;
    ASSERT_NE(live.CreateControlWindow(owner_.m_hWnd, RECT{0, 0, 50, 50}, 99), 0);
    live.SelectWindow(0);
    live.SelectWindow(0);
    EXPECT_EQ(live.GetSelectedWindow(), 0);
}

// A split command changes the record and tells the owner at once, but the control is only split
// when the grid next paints. Code that reads the control right after the command still finds the
// old number of windows.
TEST_F(ScreenGridTest, SplitCommandsTellTheOwnerAndApplyAtTheNextPaint)
{
    auto four = GridWall(2, 2);
    ASSERT_EQ(grid_->LoadTvWall(four.get()), 1);
    Press(2, 0);
    owner_.messages.clear();
    // Sent as WM_COMMAND, the way a menu choice arrives, so the grid's OnCommand is covered as
    // well.
    grid_->SendMessage(WM_COMMAND, ID_TVWALL_SPLIT_9, 0);
    ASSERT_EQ(owner_.messages.size(), 2u);
    EXPECT_EQ(owner_.messages[0].id, WM_TVWALL_SCREEN_SELECTED);
    EXPECT_EQ(owner_.messages[0].wParam, 3u);
    EXPECT_EQ(owner_.messages[0].lParam, 1);
    EXPECT_EQ(owner_.messages[1].id, WM_TVWALL_SPLIT_CHANGED);
    EXPECT_EQ(owner_.messages[1].wParam, 2u);
    EXPECT_EQ(grid_->Screens().at(2).split, 9);
    EXPECT_EQ(Control(2).WindowCount(), 1);  // not at once
    // Running the event loop lets the paint arrive that applies the pending split.
    EXPECT_TRUE(WaitFor([&] { return Control(2).WindowCount() == 9; }));
    EXPECT_EQ(Control(2).GetSelectedWindow(), 0);
    EXPECT_EQ(Control(0).GetSelectedWindow(), -1);

    // The same split again: WM_TVWALL_SCREEN_SELECTED but no WM_TVWALL_SPLIT_CHANGED.
    owner_.messages.clear();
    grid_->SendMessage(WM_COMMAND, ID_TVWALL_SPLIT_9, 0);
    ASSERT_EQ(owner_.messages.size(), 1u);
    EXPECT_EQ(owner_.messages[0].id, WM_TVWALL_SCREEN_SELECTED);

    // Decoder commands go to the owner while the grid has records.
    owner_.messages.clear();
    grid_->SendMessage(WM_COMMAND, ID_TVWALL_CLOSE_DECODER, 0);
    ASSERT_EQ(owner_.messages.size(), 1u);
    EXPECT_EQ(owner_.messages[0].id, WM_TVWALL_DECODER_COMMAND);
    EXPECT_EQ(owner_.messages[0].wParam, static_cast<WPARAM>(ID_TVWALL_CLOSE_DECODER));

    // ResetSplits: one window everywhere, window 1 of screen 1 selected only.
    grid_->ResetSplits();
    // Unlike the split command, ResetSplits reaches the controls before it returns, so no wait is
    // needed here; the same holds for RestoreScreens below.
    EXPECT_EQ(Control(2).WindowCount(), 1);
    EXPECT_EQ(grid_->Screens().at(2).split, 1);
    EXPECT_EQ(Control(0).GetSelectedWindow(), 0);
    EXPECT_EQ(Control(2).GetSelectedWindow(), -1);

    // RestoreScreens brings the splits back.
    std::map<int, TVWallScreenInfo> saved = grid_->Screens();
    // The copy was taken after the reset and has one window for every screen, so this is the only
    // split that RestoreScreens has to bring back.
    saved[1].split = 16;
    grid_->RestoreScreens(saved);
    EXPECT_EQ(Control(1).WindowCount(), 16);
    EXPECT_EQ(grid_->Screens().at(1).split, 16);
    EXPECT_EQ(Control(0).GetSelectedWindow(), 0);
    EXPECT_EQ(Control(1).GetSelectedWindow(), -1);
}

TEST_F(ScreenGridTest, RightClickSelectsThenOpensTheMenuOfTheScreensOutput)
{
    auto menus = std::make_shared<qel::ui::ScriptedMenuHost>();
    qel::ui::Hosts::Set(menus);
    auto four = GridWall(2, 2);  // screens on decA's outputs 1-4: maxsplitscreen 16, 3, 36, 9
    ASSERT_EQ(grid_->LoadTvWall(four.get()), 1);
    owner_.messages.clear();
    // The scripted host answers the first menu with this choice. Nothing is queued for the second
    // one, which therefore closes without a command.
    menus->choices.push_back(ID_TVWALL_SPLIT_4);
    Press(0, 0, Qt::RightButton);
    ASSERT_EQ(menus->shown.size(), 1u);
    ASSERT_TRUE(WaitFor([&] { return owner_.messages.size() >= 2; }));  // the chosen command is posted
    EXPECT_EQ(menus->shown[0].size(), 4u + 4u);                         // 1, 4, 9, 16 and the decoder commands
    // Screen 1 was already selected: the split's WM_TVWALL_SCREEN_SELECTED and WM_TVWALL_SPLIT_CHANGED only.
    ASSERT_EQ(owner_.messages.size(), 2u);
    EXPECT_EQ(owner_.messages[1].id, WM_TVWALL_SPLIT_CHANGED);
    EXPECT_EQ(grid_->Screens().at(0).split, 4);

    owner_.messages.clear();
    Press(1, 0, Qt::RightButton);
    ASSERT_EQ(menus->shown.size(), 2u);
    // Only the split of one window fits a maximum of 3; the other four lines are the separator and
    // the three close commands.
    EXPECT_EQ(menus->shown[1].size(), 1u + 4u);  // "maxsplitscreen" 3
    ASSERT_EQ(owner_.messages.size(), 1u);       // the new selection before the menu, nothing chosen
    EXPECT_EQ(owner_.messages[0].wParam, 2u);
    EXPECT_EQ(owner_.messages[0].lParam, 1);
    EXPECT_EQ(Control(0).GetSelectedWindow(), -1);
    // This test installs its host itself, so it also has to remove it; the plain fixture does not.
    qel::ui::Hosts::Set(std::shared_ptr<qel::ui::IMenuHost>());
}

// The answer counts screen and window from 1, so window 2 of control 1 reads "2-3". A hit also
// moves the selection, while a miss returns an empty text and leaves it as it was.
TEST_F(ScreenGridTest, HitTestFindsTheWindowUnderAPoint)
{
    auto four = GridWall(2, 2);
    ASSERT_EQ(grid_->LoadTvWall(four.get()), 1);
    Control(1).SetWindowCount(4);
    const int screen = grid_->SelectedScreen();
    const int window = grid_->SelectedWindow();

    EXPECT_EQ(grid_->HitTestWindow(POINT{-5, 10}), "");
    EXPECT_EQ(grid_->SelectedScreen(), screen);
    EXPECT_EQ(grid_->SelectedWindow(), window);

    EXPECT_EQ(grid_->HitTestWindow(WindowCentre(1, 2)), "2-3");
    EXPECT_EQ(grid_->SelectedScreen(), 1);
    EXPECT_EQ(grid_->SelectedWindow(), 2);
    EXPECT_EQ(Control(1).GetSelectedWindow(), 2);
    EXPECT_EQ(Control(0).GetSelectedWindow(), -1);
    // Again over the same window: it stays selected.
    EXPECT_EQ(grid_->HitTestWindow(WindowCentre(1, 2)), "2-3");
    EXPECT_EQ(Control(1).GetSelectedWindow(), 2);

    // Between two windows of a screen (the control's edge): no window, the selection stays.
    POINT edge{0, 0};
    Control(1).ClientToScreen(&edge);
    RECT first = Control(1).WindowRect(0);
    // Only a control with a margin before its first window has such a gap at its corner; without
    // one the corner belongs to window 1 and the check does not apply.
    if (first.left > 0) {
        EXPECT_EQ(grid_->HitTestWindow(edge), "");
        EXPECT_EQ(grid_->SelectedWindow(), 2);
    }
    // Far outside the grid's 400 x 200, so no control is found at all.
    EXPECT_EQ(grid_->HitTestWindow(POINT{1000, 1000}), "");
}

}  // namespace
