// The queue between the port's thread and the UI thread: which layout commands a newer one
// replaces (a table), the bound the port's thread waits at, and the stop that ends the wait.
#include "client/serial/keyframequeue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "client/serial/serialkeyboard.h"

namespace {

KeyFrame QueuedKey(uint8_t code, int digit = -1)
{
    KeyFrame frame;
    frame.code = code;
    // Zero is a real digit, so a negative value stands for no payload.
    if (digit >= 0)
        frame.payload = {static_cast<uint8_t>(digit)};
    return frame;
}

// A layout command: the layout key, the digits, Enter.
std::vector<KeyFrame> LayoutCommand(const std::string& digits)
{
    // "16" becomes four frames: the layout key, 1, 6 and Enter, one frame for each digit.
    std::vector<KeyFrame> frames{QueuedKey(kKeyLayout)};
    for (char c : digits)
        frames.push_back(QueuedKey(kKeyDigit, c - '0'));
    frames.push_back(QueuedKey(kKeyEnter));
    return frames;
}

// The queued frames as text: a code, and a digit after a colon.
std::string QueuedCodes(CKeyFrameQueue& queue)
{
    std::string text;
    // Take() empties the queue, so this can be asked once for each filling; 1000 is above the
    // capacities used here. The layout command for 9 reads "19 1:9 3".
    for (const KeyFrame& frame : queue.Take(1000, nullptr)) {
        text += (text.empty() ? "" : " ") + std::to_string(frame.code);
        if (!frame.payload.empty())
            text += ":" + std::to_string(frame.payload[0]);
    }
    return text;
}

// With this a Push() into a full queue ends only by a Take() on another thread, so the tests that
// use it stay within the capacity.
const auto kNeverStops = [] { return false; };

TEST(KeyFrameQueue, ALayoutCommandRightBehindAnotherReplacesIt)
{
    struct Case {
        const char* name;
        std::vector<std::vector<KeyFrame>> pushed;
        bool coalescing;
        const char* queued;
    };
    // The comparison happens as each Enter is queued, and it looks one command back. With 4, 16
    // and 36, the Enter of 16 removes the 4 and the Enter of 36 removes the 16. Both neighbours
    // must be whole layout commands: 7 is no layout, so it neither replaces the 4 before it nor
    // gives way to the 4 after it. A lock key further ahead also stops the removal, though the two
    // commands touch.
    const Case cases[] = {
        {"two layouts: the newer stays", {LayoutCommand("4"), LayoutCommand("9")}, true, "19 1:9 3"},
        {"three layouts: the newest stays",
         {LayoutCommand("4"), LayoutCommand("16"), LayoutCommand("36")},
         true,
         "19 1:3 1:6 3"},
        {"not while the keys act elsewhere", {LayoutCommand("4"), LayoutCommand("9")}, false, "19 1:4 3 19 1:9 3"},
        {"a number that is no layout replaces nothing",
         {LayoutCommand("4"), LayoutCommand("7")},
         true,
         "19 1:4 3 19 1:7 3"},
        {"an older number that is no layout stays",
         {LayoutCommand("7"), LayoutCommand("4")},
         true,
         "19 1:7 3 19 1:4 3"},
        {"a key between keeps both",
         {LayoutCommand("4"), {QueuedKey(kKeyRight)}, LayoutCommand("9")},
         true,
         "19 1:4 3 211 19 1:9 3"},
        {"a lock key before keeps them (the popup takes the digits)",
         {{QueuedKey(kKeyLock)}, LayoutCommand("4"), LayoutCommand("9")},
         true,
         "224 19 1:4 3 19 1:9 3"},
        {"a camera command is no layout",
         {{QueuedKey(kKeyCamera), QueuedKey(kKeyDigit, 4), QueuedKey(kKeyEnter)}, LayoutCommand("9")},
         true,
         "20 1:4 3 19 1:9 3"},
        {"an entry cleared inside is no whole command",
         {{QueuedKey(kKeyLayout), QueuedKey(kKeyDigit, 4), QueuedKey(kKeyClear), QueuedKey(kKeyEnter)},
          LayoutCommand("9")},
         true,
         "19 1:4 2 3 19 1:9 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new queue for each case, with room for the longest one: 64 is never reached, so no
        // Push() waits.
        CKeyFrameQueue queue(64);
        // Set before the frames go in, because Push() looks at it when an Enter arrives; switching
        // it on later would not shorten what is already queued.
        queue.SetCoalescing(c.coalescing);
        for (const auto& command : c.pushed)
            for (const KeyFrame& frame : command)
                ASSERT_NE(queue.Push(frame, kNeverStops), CKeyFrameQueue::PushResult::kStopped);
        EXPECT_EQ(QueuedCodes(queue), c.queued);
    }
}

TEST(KeyFrameQueue, OneDrainIsDueAtATime)
{
    CKeyFrameQueue queue(8);
    EXPECT_EQ(queue.Push(QueuedKey(kKeyUp), kNeverStops), CKeyFrameQueue::PushResult::kDrainDue);
    EXPECT_EQ(queue.Push(QueuedKey(kKeyDown), kNeverStops), CKeyFrameQueue::PushResult::kQueued);
    bool more = false;
    // One of two frames is taken, so one remains and the drain stays due.
    EXPECT_EQ(queue.Take(1, &more).size(), 1u);
    EXPECT_TRUE(more);  // the drain stays due: its taker posts it again
    EXPECT_EQ(queue.Push(QueuedKey(kKeyLeft), kNeverStops), CKeyFrameQueue::PushResult::kQueued);
    // Asks for eight and gets the two that are there, Down and Left. That empties the queue and
    // ends the due drain, which is why the next Push() asks for a new one.
    EXPECT_EQ(queue.Take(8, &more).size(), 2u);
    EXPECT_FALSE(more);
    EXPECT_EQ(queue.Push(QueuedKey(kKeyRight), kNeverStops), CKeyFrameQueue::PushResult::kDrainDue);
}

TEST(KeyFrameQueue, AFullQueueHoldsThePusherUntilATakeOrTheStop)
{
    CKeyFrameQueue queue(2);
    ASSERT_EQ(queue.Push(QueuedKey(kKeyUp), kNeverStops), CKeyFrameQueue::PushResult::kDrainDue);
    ASSERT_EQ(queue.Push(QueuedKey(kKeyDown), kNeverStops), CKeyFrameQueue::PushResult::kQueued);
    // Atomic because this thread writes it while the pushing thread reads it.
    std::atomic<bool> stopping{false};
    // Runs on its own thread, since the call blocks. The future is declared after queue and
    // stopping, so it is destroyed before them, and its destructor waits for the thread that uses
    // both.
    auto pushed = std::async(std::launch::async,
                             [&] { return queue.Push(QueuedKey(kKeyLeft), [&] { return stopping.load(); }); });
    // It waits for room: one take lets it in, and the queue never holds more than its capacity.
    EXPECT_EQ(queue.Size(), 2u);
    EXPECT_EQ(queue.Take(1, nullptr).size(), 1u);
    ASSERT_EQ(pushed.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // Down was left behind by the take, so a drain was still due and the late frame reports
    // kQueued, not kDrainDue.
    EXPECT_EQ(pushed.get(), CKeyFrameQueue::PushResult::kQueued);
    EXPECT_EQ(queue.Size(), 2u);

    // Full again: the stop ends the wait, and the frame is not queued.
    auto refused = std::async(std::launch::async,
                              [&] { return queue.Push(QueuedKey(kKeyRight), [&] { return stopping.load(); }); });
    // The flag goes first: a Push() woken before it is set would find it false and wait again,
    // with no second Wake() to come.
    stopping = true;
    queue.Wake();
    ASSERT_EQ(refused.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(refused.get(), CKeyFrameQueue::PushResult::kStopped);
    // Up was taken, so Down and Left remain, in order; the refused Right, 211, is not among them.
    EXPECT_EQ(QueuedCodes(queue), "209 210");
}

}  // namespace
