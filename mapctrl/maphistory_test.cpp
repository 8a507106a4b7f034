/*
 * Drives the map history through pushes, steps, truncation and removal, and reads the cursor's
 * place from the map id each step gives back. Four map items with the ids 1 to 4 stand for the
 * maps A to D, and each test starts with a fresh history. Since a step moves the cursor, the
 * checks within a test build on one another and their order counts.
 */
#include "mapctrl/maphistory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mapctrl/xmlmapitem.h"

namespace {

class CMapHistoryTest : public testing::Test {
protected:
    // "back" / "forward" with the map id it gave, or -1.
    int Step(const std::string& how, XMLDomain** domain = nullptr)
    {
        XMLMapItem* map = nullptr;
        XMLDomain* d = nullptr;
        const int result = how == "back" ? history_.Back(&map, &d) : history_.Forward(&map, &d);
        if (domain != nullptr)
            *domain = d;
        // The map is read only after a success, because a refused step leaves it null; the -1
        // cannot be mistaken for an id from 1 to 4.
        return result == 0 ? map->id : result;
    }

    XMLMapItem a_{1, "0:0", nullptr}, b_{2, "0:0", nullptr}, c_{3, "0:0", nullptr}, d_{4, "0:0", nullptr};
    CMapHistory history_;
};

TEST_F(CMapHistoryTest, StepsLikeABrowser)
{
    history_.Push(&a_, nullptr);
    history_.Push(&b_, nullptr);
    history_.Push(&c_, nullptr);
    EXPECT_EQ(Step("back"), 2);
    EXPECT_EQ(Step("back"), 1);
    EXPECT_EQ(Step("back"), -1);
    EXPECT_EQ(Step("forward"), 2);
    history_.Push(&d_, nullptr);
    // Pushed while the cursor stood on B, D replaced C.
    EXPECT_EQ(history_.Size(), 3u);  // A, B, D
    EXPECT_EQ(Step("forward"), -1);
    EXPECT_EQ(Step("back"), 2);
    EXPECT_EQ(Step("back"), 1);
}

TEST_F(CMapHistoryTest, ClearEmptiesAndRepeatsAreKept)
{
    history_.Push(&a_, nullptr);
    history_.Clear();
    EXPECT_EQ(Step("back"), -1);
    EXPECT_EQ(Step("forward"), -1);
    history_.Push(&a_, nullptr);
    // After the clear, A is the first entry again, with nothing before it.
    EXPECT_EQ(Step("back"), -1);

    XMLDomain domain;
    history_.Push(&b_, &domain);
    history_.Push(&b_, &domain);
    EXPECT_EQ(history_.Size(), 3u);
    XMLDomain* got = nullptr;
    EXPECT_EQ(Step("back", &got), 2);
    EXPECT_EQ(got, &domain);
    // The same map pushed twice makes two entries, so it takes two steps back to reach A, whose
    // null domain overwrites the one got before.
    EXPECT_EQ(Step("back", &got), 1);
    EXPECT_EQ(got, nullptr);
}

// Truncating an empty list must be harmless; with A, B, C and the cursor on B only C goes.
TEST_F(CMapHistoryTest, TruncateKeepsTheCursorEntry)
{
    history_.TruncateAfterCursor();  // empty: nothing happens
    history_.Push(&a_, nullptr);
    history_.Push(&b_, nullptr);
    history_.Push(&c_, nullptr);
    EXPECT_EQ(Step("back"), 2);
    history_.TruncateAfterCursor();
    EXPECT_EQ(history_.Size(), 2u);
    EXPECT_EQ(Step("forward"), -1);
}

TEST_F(CMapHistoryTest, RemovedEntriesGoAndTheCursorStaysOnWhatItShowed)
{
    // Captures the pointer by value, so the returned predicate stays valid after this call.
    auto dropMap = [](const XMLMapItem* gone) { return [gone](XMLMapItem* map, XMLDomain*) { return map == gone; }; };
    // The cursor on C, B dropped: still on C, A before it.
    history_.Push(&a_, nullptr);
    history_.Push(&b_, nullptr);
    history_.Push(&c_, nullptr);
    EXPECT_EQ(history_.RemoveIf(dropMap(&b_)), 1u);
    EXPECT_EQ(history_.Size(), 2u);
    EXPECT_EQ(Step("forward"), -1);
    EXPECT_EQ(Step("back"), 1);

    // The cursor on B (A, B, C, D), B dropped: it stands on C.
    history_.Clear();
    for (XMLMapItem* map : {&a_, &b_, &c_, &d_})
        history_.Push(map, nullptr);
    EXPECT_EQ(Step("back"), 3);
    EXPECT_EQ(Step("back"), 2);
    EXPECT_EQ(history_.RemoveIf(dropMap(&b_)), 1u);
    EXPECT_EQ(Step("forward"), 4);
    EXPECT_EQ(Step("back"), 3);
    EXPECT_EQ(Step("back"), 1);

    // The cursor on the last entry, dropped with what came before: the end position; nothing kept:
    // both steps refuse.
    EXPECT_EQ(Step("forward"), 3);
    EXPECT_EQ(Step("forward"), 4);
    XMLDomain domain;
    history_.Push(&a_, &domain);
    EXPECT_EQ(history_.RemoveIf([&](XMLMapItem*, XMLDomain* d) { return d == &domain; }), 1u);
    // The dropped entry was the last of A, C, D, A, so the cursor moved to the end position 3, and
    // one step back gives D.
    EXPECT_EQ(Step("back"), 4);
    EXPECT_EQ(history_.RemoveIf([](XMLMapItem*, XMLDomain*) { return true; }), 3u);
    EXPECT_EQ(history_.Size(), 0u);
    EXPECT_EQ(Step("back"), -1);
    EXPECT_EQ(Step("forward"), -1);
}

}  // namespace
