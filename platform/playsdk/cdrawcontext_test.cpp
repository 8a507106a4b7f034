#include "platform/playsdk/cdrawcontext.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/test/heap_calls.h"

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 90;

using Drawing = std::function<void(CDrawContext&)>;

std::vector<uint32_t> Drawn(const CDrawList& list)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight, 0xFF202020u);
    list.draw(pixels.data(), kWidth, kHeight, kWidth);
    return pixels;
}

// What a rule's overlay records: its caption on an opaque ground in a font of its own, its lines,
// a mark and a point.
void RuleWithCaption(CDrawContext& dc)
{
    const CDrawFont font(FontDescription{"Serif", 20, 700});
    dc.selectFont(&font);
    dc.setBkMode(CDrawContext::kOpaque);
    dc.setBkColor(0x00FF00);
    dc.setTextColor(0xFFFFFF);
    dc.textOut(4, 4, "Cross line rule 1: entering");
    dc.selectFont(nullptr);
    dc.drawLine(0, 80, 150, 30, 0x0000FF);
    PlainBitmap mark;
    mark.width = 2;
    mark.height = 2;
    mark.pixels = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    dc.transparentBlt(100, 60, 8, 8, mark, 0x000000);
    dc.setPixel(3, 88, 0xFFFFFF00u);
}

void FewerSteps(CDrawContext& dc)
{
    dc.setPixel(10, 10, 0xFF00FFFFu);
    dc.setBkMode(CDrawContext::kTransparent);
    dc.textOut(20, 40, "Zone");
}

void OtherKinds(CDrawContext& dc)
{
    dc.fillRect(0, 0, 30, 20, 0x00FFFF);
    dc.setTextColor(0x0000FF);
    dc.textOut(30, 30, "A caption longer than the last one was");
    dc.drawLine(5, 5, 5, 85, 0xFF00FF);
    dc.fillRect(120, 70, 160, 90, 0xFF0000);
}

// A list cleared and recorded again (a renderer's list used for its next picture) draws exactly
// what a new list of the same recording draws: nothing of the steps before stays in it.
TEST(CDrawList, AListRecordedAgainDrawsWhatANewListDraws)
{
    struct Case {
        const char* name;
        Drawing before;
        Drawing after;
    };
    const Case cases[] = {
        {"fewer steps after a caption", RuleWithCaption, FewerSteps},
        {"other kinds in the caption's places", RuleWithCaption, OtherKinds},
        {"more steps than before", FewerSteps, OtherKinds},
        {"a caption after other kinds", OtherKinds, RuleWithCaption},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDrawList used;
        {
            CDrawContext dc(&used, kWidth, kHeight);
            c.before(dc);
        }
        used.clear();
        EXPECT_TRUE(used.empty());
        {
            CDrawContext dc(&used, kWidth, kHeight);
            c.after(dc);
        }
        CDrawList fresh;
        {
            CDrawContext dc(&fresh, kWidth, kHeight);
            c.after(dc);
        }
        ASSERT_EQ(used.size(), fresh.size());
        const std::vector<uint32_t> want = Drawn(fresh);
        EXPECT_EQ(Drawn(used), want);
        // The drawing is not empty: the comparison has something to see.
        EXPECT_NE(want, std::vector<uint32_t>(want.size(), 0xFF202020u));
    }
}

// Texts whose glyphs were drawn before are measured and drawn without the heap, as a picture's
// captions are every picture; so is a list recorded again with the same steps.
TEST(CDrawList, CaptionsDrawnAgainTakeNoHeap)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    const std::string caption = "Cross line rule 1: entering";
    const std::string label = "Stay detection 2";
    CDrawList list;
    auto picture = [&] {
        list.clear();
        {
            CDrawContext dc(&list, kWidth, kHeight);
            const CDrawFont font(FontDescription{"Serif", 20, 700});
            dc.selectFont(&font);
            dc.setBkMode(CDrawContext::kOpaque);
            dc.textOut(4, 4, caption);
            EXPECT_GT(dc.textWidth(caption), 100);
            dc.selectFont(nullptr);
            dc.fillRect(0, 0, 30, 20, 0x00FFFF);
            dc.drawLine(5, 5, 5, 85, 0xFF00FF);
            dc.setPixel(10, 10, 0xFF00FFFFu);
            dc.textOut(20, 40, label);
        }
        list.draw(pixels.data(), kWidth, kHeight, kWidth);
        CDrawContext direct(pixels.data(), kWidth, kHeight, kWidth);
        direct.textOut(0, 60, label);
    };
    picture();
    if (!HeapCallsCountable()) {
        GTEST_SKIP() << "heap calls are counted only with the sanitizers' hooks";
    }
    const HeapCalls calls = CountHeapCalls([&] {
        for (int i = 0; i < 10; ++i) {
            picture();
        }
    });
    EXPECT_EQ(calls.allocations, 0);
}

}  // namespace
