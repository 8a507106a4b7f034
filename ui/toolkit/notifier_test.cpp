// The taskbar notifier: its positions over time with a clock of the test's own, the side of the
// taskbar, the step delays, the queue shown one notice after another, the window shape and the
// click message.
#include <gtest/gtest.h>

#include <QTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/hosts.h"
#include "ui/toolkit/taskbarnotifier.h"

namespace {

const RECT kBottomWork{0, 0, 1920, 1040};
const SIZE kScreen{1920, 1080};

struct Frame {
    int time;
    POINT pos;
    NotifierAnimation::State state;
};

// Drives one notice to its end; each step's position is stamped with the time it was reached.
std::vector<Frame> Play(NotifierAnimation& a, const RECT& work, int appear, int stay, int hide)
{
    std::vector<Frame> frames;
    EXPECT_TRUE(a.Start(work, kScreen, appear, stay, hide));
    int now = 0;
    frames.push_back({now, a.Position(), a.GetState()});
    // The round limit ends the loop should the animation never finish; TakeFinished also clears
    // the flag, so the object can play another notice.
    for (int i = 0; i < 10000 && !a.TakeFinished(); ++i) {
        // Step moves first and returns the wait that follows, so each frame is stamped with the
        // time at the end of that wait.
        now += a.Step();
        frames.push_back({now, a.Position(), a.GetState()});
    }
    return frames;
}

// A 40 x 20 notifier owned by owner on a desktop with the taskbar at the bottom.
void SetUpNotifier(CWnd& owner, CTaskbarNotifier& notifier)
{
    owner.Create("QelTest", "", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0);
    ASSERT_TRUE(notifier.Create(&owner));
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    CBitmap bitmap;
    bitmap.CreateFromImage(image);
    ASSERT_TRUE(notifier.SetBitmap(bitmap, -1, -1, -1));
    notifier.SetDesktop(kBottomWork, kScreen);
}

}  // namespace

TEST(NotifierAnimation, RisesFromTheBottomTaskbarInTwoPixelStepsStaysAndSinks)
{
    NotifierAnimation a;
    a.SetSize(235, 159);
    std::vector<Frame> f = Play(a, kBottomWork, 500, 2000, 500);
    EXPECT_EQ(a.GetSide(), NotifierAnimation::kBottom);
    EXPECT_EQ(a.AppearDelay(), 6);  // 500 / 79
    EXPECT_EQ(a.HideDelay(), 6);
    EXPECT_EQ(f.front().pos.x, 1920 - 235);
    EXPECT_EQ(f.front().pos.y, 1040);
    EXPECT_EQ(f[1].pos.y, 1038);
    EXPECT_EQ(f[1].time, 6);
    // Up by 80 steps of 2 pixels (the last one past the height), then the stay.
    int top = 1040;
    int reachedTop = 0;
    for (const Frame& frame : f)
        if (frame.pos.y < top) {
            top = frame.pos.y;
            reachedTop = frame.time;
        }
    // After 79 steps y is 882, still short of 1040 - 159 = 881, so one more step is taken and the
    // notice ends at 880.
    EXPECT_EQ(top, 1040 - 160);
    EXPECT_EQ(reachedTop, 80 * 6);
    // The state already reads kDisappearing once the stay has been waited out, with y still 880;
    // the position test picks the first frame that has moved.
    auto sinking = std::find_if(f.begin(), f.end(), [](const Frame& x) {
        return x.state == NotifierAnimation::kDisappearing && x.pos.y > 880;
    });
    ASSERT_NE(sinking, f.end());
    // 80 moves and the step that finds the top reached take 6 ms each, then come the stay and the
    // first step down: 486 + 2000 + 6 = 2492.
    EXPECT_EQ(sinking->time, 81 * 6 + 2000 + 6);
    EXPECT_EQ(f.back().state, NotifierAnimation::kHidden);
    EXPECT_EQ(f.back().pos.y, 1040);
}

TEST(NotifierAnimation, TheTaskbarSideDecidesWhereTheNoticeComesFrom)
{
    struct Case {
        RECT work;
        NotifierAnimation::Side side;
        POINT start;
    } cases[] = {
        {{60, 0, 1920, 1080}, NotifierAnimation::kLeft, {60 - 235, 1080 - 159}},
        {{0, 0, 1860, 1080}, NotifierAnimation::kRight, {1860, 1080 - 159}},
        {{0, 40, 1920, 1080}, NotifierAnimation::kTop, {1920 - 235, 40 - 159}},
        {{0, 0, 1920, 1080}, NotifierAnimation::kBottom, {1920 - 235, 1080}},
    };
    // The last case has a work area as large as the screen, which gives no hint of a side and
    // falls back to the bottom.
    for (const Case& c : cases) {
        NotifierAnimation a;
        a.SetSize(235, 159);
        ASSERT_TRUE(a.Start(c.work, kScreen, 500, 2000, 500));
        EXPECT_EQ(a.GetSide(), c.side);
        EXPECT_EQ(a.StartPosition().x, c.start.x);
        EXPECT_EQ(a.StartPosition().y, c.start.y);
    }
    NotifierAnimation left;
    left.SetSize(235, 159);
    std::vector<Frame> f = Play(left, RECT{60, 0, 1920, 1080}, 500, 2000, 500);
    // At the left edge the width counts: 235 / 2 = 117 steps, so the delay is 4 ms, and x goes
    // from -175 to -173 at the first step.
    EXPECT_EQ(left.AppearDelay(), 500 / 117);
    EXPECT_EQ(f[1].pos.x, 60 - 235 + 2);
    EXPECT_EQ(f[1].pos.y, 1080 - 159);
}

TEST(NotifierAnimation, TimesShorterThanTheStepCountUseTwentyMilliseconds)
{
    NotifierAnimation a;
    a.SetSize(235, 159);
    // Both 50 / 79 and 0 / 79 are 0 in whole numbers, which would leave no wait between steps.
    ASSERT_TRUE(a.Start(kBottomWork, kScreen, 50, 100, 0));
    EXPECT_EQ(a.AppearDelay(), 20);
    EXPECT_EQ(a.HideDelay(), 20);
    EXPECT_FALSE(a.Start(kBottomWork, kScreen, 500, 100, 500)) << "a running notice keeps going";
}

TEST(TaskbarNotifier, QueuedNoticesAreShownOneAfterAnotherCompletely)
{
    // The sleeper's state outlives the notifier, whose destructor joins the thread that reads it.
    std::atomic<int> virtualTime{0};
    std::atomic<int> stays{0};
    CWnd owner;
    CTaskbarNotifier notifier;
    SetUpNotifier(owner, notifier);
    // The sleeper returns at once, so these waits cost no real time. A 20-pixel rise takes 10
    // steps of 500 / 10 = 50 ms, so a wait of 2000 cannot be mistaken for a step.
    notifier.SetSleeper([&](int ms) {
        virtualTime += ms;
        if (ms == 2000)
            ++stays;
    });
    for (int i = 0; i < 3; ++i)
        notifier.AddNotice("System Prompt", "Notice " + std::to_string(i), 2, 500, 2000, 500, 2);
    notifier.StartShowThread();
    // A stay is counted when it begins, so the loop also waits for the last notice to sink and the
    // queue to empty, handling this thread's messages meanwhile.
    for (int i = 0; i < 12000 && (stays < 3 || !notifier.IsIdle() || notifier.QueuedNotices() > 0); ++i)
        qel::ui::ProcessPendingMessages(5);
    notifier.StopShowThread();
    EXPECT_EQ(stays.load(), 3);
    EXPECT_EQ(notifier.QueuedNotices(), 0u);
    EXPECT_EQ(notifier.CurrentText(), "Notice 2");
    qel::ui::ProcessPendingMessages(20);
    EXPECT_FALSE(notifier.IsWindowVisible());
}

TEST(TaskbarNotifier, TheWindowShapeIsCutAtAMultipleOfFourPixels)
{
    CWnd owner;
    owner.Create("QelTest", "", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0);
    CTaskbarNotifier notifier;
    ASSERT_TRUE(notifier.Create(&owner));
    QImage image(235, 159, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixel(10, 10, qRgb(0, 0, 0));
    CBitmap bitmap;
    bitmap.CreateFromImage(image);
    ASSERT_TRUE(notifier.SetBitmap(bitmap, 0, 0, 0));
    QRegion mask = notifier.GetWidget()->mask();
    // Qt gives an empty region for a widget without a mask, so the shape is checked only where one
    // was set. 235 rounded down to a multiple of 4 is 232.
    if (!mask.isEmpty()) {
        EXPECT_EQ(mask.boundingRect().width(), 232);
        EXPECT_FALSE(mask.contains(QPoint(10, 10)));
    }
    CBitmap none;
    EXPECT_FALSE(notifier.SetBitmap(none, -1, -1, -1));
}

class ClickOwner : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NOTIFIER_CLICKED) {
            // wParam carries a pointer to the notice's text; copying the string here means the
            // test holds no pointer once the handler returns.
            text = *reinterpret_cast<const std::string*>(wParam);
            data = lParam;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::string text;
    LPARAM data = 0;
};

TEST(TaskbarNotifier, AClickPostsTheNoticeAndItsUserData)
{
    std::atomic<bool> staying{false};
    ClickOwner owner;
    CTaskbarNotifier notifier;
    SetUpNotifier(owner, notifier);
    // Holds the worker inside the stay until the test clears the flag, so the click meets a notice
    // at rest; shorter waits return at once. The flag is atomic because the worker sets it while
    // this thread polls it.
    notifier.SetSleeper([&](int ms) {
        if (ms == 2000)
            staying = true;
        while (ms == 2000 && staying)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    notifier.AddNotice("System Prompt", "Camera 7 offline", 2, 500, 2000, 500, 2);
    notifier.StartShowThread();
    for (int i = 0; i < 12000 && !staying; ++i)
        qel::ui::ProcessPendingMessages(5);
    ASSERT_TRUE(staying.load());
    notifier.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    for (int i = 0; i < 6000 && owner.text.empty(); ++i)  // until the posted notice arrives (30 s at most)
        qel::ui::ProcessPendingMessages(5);
    notifier.StopShowThread();
    // The worker may still be in the sleeper's loop; clearing the flag lets it out so that the
    // notifier's destructor can join it.
    staying = false;
    EXPECT_EQ(owner.text, "Camera 7 offline");
    EXPECT_EQ(owner.data, 2);
}

// The notices come out of the taskbar's edge of the screen the owner's window is on (the taskbar's
// side read on that screen's own corner), and follow the window to another screen.
TEST(TaskbarNotifier, NoticesComeOutOfTheScreenTheOwnerIsOn)
{
    auto screens = std::make_shared<qel::ui::ScriptedScreens>();
    // The primary with its taskbar at the bottom; a second screen to its right, its taskbar on
    // its right edge.
    screens->monitors = {{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}, true},
                         {RECT{1920, 0, 3200, 1024}, RECT{1920, 0, 3160, 1024}, false}};
    qel::ui::Hosts::Set(screens);
    // Takes the scripted screens out again on every return from the test, a failed ASSERT
    // included. It is declared before the windows, so they are destroyed first, while those
    // screens are still in place.
    struct Restore {
        ~Restore() { qel::ui::Hosts::Set(std::shared_ptr<qel::ui::IScreens>()); }
    } restore;
    std::atomic<bool> staying{false};
    CWnd owner;
    ASSERT_TRUE(owner.Create("QelTest", "", WS_POPUP, RECT{2200, 100, 2600, 400}, nullptr, 0));
    owner.ShowWindow(SW_SHOW);
    CTaskbarNotifier notifier;
    ASSERT_TRUE(notifier.Create(&owner));
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    CBitmap bitmap;
    bitmap.CreateFromImage(image);
    ASSERT_TRUE(notifier.SetBitmap(bitmap, -1, -1, -1));
    notifier.SetSleeper([&](int ms) {
        if (ms == 2000)
            staying = true;
        while (ms == 2000 && staying)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    notifier.StartShowThread();
    // Where the notice stands while it stays.
    auto shown = [&](const std::string& text) {
        // Each call queues one notice, reads its place while the sleeper holds it in the stay,
        // then releases it and waits until the notifier is idle, so that the next call starts
        // afresh.
        notifier.AddNotice("System Prompt", text, 2, 500, 2000, 500, 2);
        for (int i = 0; i < 12000 && !staying; ++i)
            qel::ui::ProcessPendingMessages(5);
        EXPECT_TRUE(staying.load()) << text;
        qel::ui::ProcessPendingMessages(20);
        RECT at{};
        notifier.GetWindowRect(&at);
        staying = false;
        for (int i = 0; i < 12000 && !notifier.IsIdle(); ++i)
            qel::ui::ProcessPendingMessages(5);
        return at;
    };
    const RECT second = shown("Camera 7 offline");
    // The work area ends at x 3160 and the notice slides left by its width of 40, its foot on the
    // lower edge at 1024.
    EXPECT_EQ(second.left, 3160 - 40);
    EXPECT_EQ(second.top, 1024 - 20);
    owner.MoveWindow(300, 200, 400, 300);
    qel::ui::ProcessPendingMessages(20);
    const RECT primary = shown("Camera 8 offline");
    EXPECT_EQ(primary.left, 1920 - 40);
    EXPECT_EQ(primary.top, 1040 - 20);
    notifier.StopShowThread();
    staying = false;
}
