// The record list's places for the sizes its pane takes (the lower half of the playback grid with
// and without the frame skin, larger and smaller panes) in each of its modes: every control the
// mode shows lies inside the client area with a size of its own, the buttons in one row that
// ends with "Hide" at the right, and the lists above that row.
#include "client/playback/reclistlayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using reclistlayout::Places;

bool Inside(const RECT& r, int width, int height)
{
    return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height && r.right > r.left && r.bottom > r.top;
}

bool Overlap(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

struct Shown {
    std::vector<const RECT*> buttons;
    std::vector<const RECT*> others;  // lists, captions, texts
};

Shown ShownIn(const Places& p, int mode, bool linked)
{
    switch (mode) {
        case 1:
            return {{&p.hide, &p.download, &p.play}, {&p.records, &p.selAll}};
        case 2:
            if (linked)
                return {{&p.hide, &p.download, &p.play},
                        {&p.alarmCaption, &p.status, &p.alarms, &p.linkedCaption, &p.linked}};
            return {{&p.hide}, {&p.alarmCaption, &p.status, &p.alarms}};
        default:
            return {{&p.hide, &p.remove, &p.saveAs, &p.play}, {&p.local, &p.disk}};
    }
}

TEST(RecordListLayout, EveryControlOfEachModeFitsEverySize)
{
    struct Size {
        int width, height;
    };
    // The default skin's grid is 762 x 432: its lower half is 216 pixels high.
    const Size sizes[] = {{762, 216}, {762, 432}, {1024, 600}, {500, 160}, {320, 130}};
    const RECT borders[] = {RECT{0, 0, 0, 0}, RECT{6, 30, 6, 6}};
    const struct {
        int mode;
        bool linked;
    } modes[] = {{1, false}, {2, true}, {2, false}, {3, false}};
    for (const Size& size : sizes) {
        for (const RECT& border : borders) {
            for (const auto& m : modes) {
                const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height) + " top " +
                                         std::to_string(border.top) + " mode " + std::to_string(m.mode) +
                                         (m.linked ? " linked" : "");
                const Places p = reclistlayout::Compute(size.width, size.height, border, m.mode, m.linked);
                const Shown shown = ShownIn(p, m.mode, m.linked);
                for (const RECT* r : shown.buttons) {
                    EXPECT_TRUE(Inside(*r, size.width, size.height)) << name;
                    EXPECT_EQ(r->bottom - r->top, reclistlayout::kButtonHeight) << name;
                    EXPECT_EQ(r->top, p.hide.top) << name;
                    for (const RECT* other : shown.buttons)
                        EXPECT_TRUE(r == other || !Overlap(*r, *other)) << name;
                    for (const RECT* other : shown.others)
                        EXPECT_FALSE(Overlap(*r, *other)) << name;
                    EXPECT_LE(r->right, p.hide.right) << name;
                }
                EXPECT_EQ(p.hide.right, size.width - border.right - reclistlayout::kMargin) << name;
                for (const RECT* r : shown.others)
                    EXPECT_TRUE(Inside(*r, size.width, size.height)) << name;
                // The lists lie below the frame's title and above the buttons, one above the other.
                for (const RECT* list : {&p.records, &p.local, &p.alarms, &p.linked}) {
                    if (list->bottom > list->top) {
                        EXPECT_GE(list->top, border.top) << name;
                        EXPECT_LT(list->bottom, p.hide.top) << name;
                    }
                }
                if (m.mode == 2 && m.linked) {
                    EXPECT_LE(p.alarms.bottom, p.linkedCaption.top) << name;
                    EXPECT_LE(p.linkedCaption.bottom, p.linked.top) << name;
                }
            }
        }
    }
}

TEST(RecordListLayout, ButtonsGoLeftwardsFromHideOneButtonWidthEach)
{
    const RECT none{0, 0, 0, 0};
    const Places files = reclistlayout::Compute(762, 216, none, 1, false);
    EXPECT_LT(files.download.right, files.hide.left);
    EXPECT_LT(files.play.right, files.download.left);
    EXPECT_EQ(files.hide.left - files.download.left, files.download.left - files.play.left);
    const Places local = reclistlayout::Compute(762, 216, none, 3, false);
    EXPECT_LT(local.remove.right, local.hide.left);
    EXPECT_LT(local.saveAs.right, local.remove.left);
    EXPECT_LT(local.play.right, local.saveAs.left);
    EXPECT_EQ(local.hide.left - local.remove.left, local.saveAs.left - local.play.left);
}

}  // namespace
