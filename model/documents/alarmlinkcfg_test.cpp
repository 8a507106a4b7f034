/*
 * Exercises the alarm-link mission through its public calls, above all the agreement between the
 * tree, which owns the windows, and the per-cell index, which only points at them. Source builds
 * the key that the link calls take, CellEntries collects the walk of one cell, and
 * ExpectIndexMatchesTree compares the whole index with the whole tree after an edit. The walks run
 * on cursors stored in the mission and its nodes, so a helper call also moves a walk that a test
 * has begun.
 */
#include "model/documents/alarmlinkcfg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <vector>

namespace {

AlarmLinkSource Source(const char* device, const char* camera, int32_t type)
{
    AlarmLinkSource s;
    // snprintf ends the text inside the 32-byte field, so an id is cut to 31 characters; two ids
    // that differ only after that would name the same source.
    std::snprintf(s.deviceId, sizeof(s.deviceId), "%s", device);
    std::snprintf(s.cameraId, sizeof(s.cameraId), "%s", camera);
    s.type = type;
    return s;
}

std::vector<AlarmLinkCfgWindow*> CellEntries(AlarmLinkCfg& cfg, int32_t wnd, int32_t sub)
{
    // The pointers are borrowed from the policies and hold only until the next edit that frees a
    // window.
    std::vector<AlarmLinkCfgWindow*> out;
    // The mission has one window-link cursor, so this walk replaces any other in progress, on
    // whatever cell.
    for (AlarmLinkCfgWindow* w = cfg.GetFirstWindowLink(wnd, sub); w != nullptr; w = cfg.GetNextWindowLink())
        out.push_back(w);
    return out;
}

// Every entry of the index is a window some policy holds (so none is freed), listed at most once
// and on its own cell; with `all`, every held window is listed.
void ExpectIndexMatchesTree(AlarmLinkCfg& cfg, bool all = true)
{
    // The four walks can nest because each level's cursor lives in its own owner. A second walk
    // over the same owner inside the loops would upset the outer one.
    std::set<AlarmLinkCfgWindow*> held;
    for (AlarmLinkCfgType* t = cfg.GetFirstType(); t != nullptr; t = cfg.GetNextType())
        for (AlarmLinkCfgDevice* d = t->GetFirstDevice(); d != nullptr; d = t->GetNextDevice())
            for (AlarmLinkCfgPolicy* p = d->GetFirstPolicy(); p != nullptr; p = d->GetNextPolicy())
                for (AlarmLinkCfgWindow* w = p->GetFirstWindow(); w != nullptr; w = p->GetNextWindow())
                    held.insert(w);
    std::set<AlarmLinkCfgWindow*> listed;
    // Only windows and sub-screens 0 to 7 are scanned. A window held on a cell outside that range
    // is never counted as listed, so the size check under `all` would fail for it.
    for (int wnd = 0; wnd < 8; ++wnd)
        for (int sub = 0; sub < 8; ++sub)
            for (AlarmLinkCfgWindow* e : CellEntries(cfg, wnd, sub)) {
                // Compares the pointer only, so an entry that was freed is reported without being
                // read.
                EXPECT_EQ(held.count(e), 1u) << "freed or foreign entry on " << wnd << "/" << sub;
                EXPECT_TRUE(listed.insert(e).second) << "listed twice";
                // EXPECT_EQ carries on after a failure; without this test the next lines would
                // read through a pointer that no policy holds.
                if (held.count(e) != 0) {
                    EXPECT_EQ(e->wndNO, wnd);
                    EXPECT_EQ(e->subTvIdx, sub);
                }
            }
    // The loop has already checked that listed entries are held, so equal sizes mean that both
    // sets are the same.
    if (all) {
        EXPECT_EQ(listed.size(), held.size());
    }
}

TEST(AlarmLinkCfg, NewMissionListsNothing)
{
    AlarmLinkCfg cfg;
    EXPECT_EQ(cfg.GetFirstWindowLink(0, 0), nullptr);
    EXPECT_EQ(cfg.GetNextWindowLink(), nullptr);
    EXPECT_EQ(cfg.GetSplitNum(3), 1);
    EXPECT_EQ(cfg.GetFirstType(), nullptr);
}

TEST(AlarmLinkCfg, PlacingNeedsALinkedCamera)
{
    AlarmLinkCfg cfg;
    EXPECT_FALSE(cfg.AddWindowLink(Source("D", "C1", 3), 2, 0, 1, 20));
    // The refused placement must not leave an empty type entry behind.
    EXPECT_FALSE(cfg.HasType(3));
    EXPECT_EQ(cfg.GetFirstWindowLink(2, 0), nullptr);
}

TEST(AlarmLinkCfg, OneEntryPerAlarmSourceOnACell)
{
    AlarmLinkCfg cfg;
    ASSERT_TRUE(cfg.AddPolicy(Source("D", "C1", 3), 5));
    ASSERT_TRUE(cfg.AddPolicy(Source("D", "C2", 3), 255));
    ASSERT_TRUE(cfg.AddPolicy(Source("D", "C1", 4), 255));
    ASSERT_TRUE(cfg.AddWindowLink(Source("D", "C1", 3), 2, 0, 1, 20));
    EXPECT_EQ(CellEntries(cfg, 2, 0).size(), 1u);
    // Camera C2 is refused because the cell already shows C1 for device D and type 3; the camera
    // is not part of what makes a source distinct.
    EXPECT_FALSE(cfg.AddWindowLink(Source("D", "C2", 3), 2, 0, 1, 20));
    // The same device with type 4 is another alarm source, so it may share the cell.
    ASSERT_TRUE(cfg.AddWindowLink(Source("D", "C1", 4), 2, 0, 0, 30));
    std::vector<AlarmLinkCfgWindow*> cell = CellEntries(cfg, 2, 0);
    ASSERT_EQ(cell.size(), 2u);
    // The owners lead from window to policy, device and type. Type 3 before type 4 shows that the
    // cell keeps placement order.
    EXPECT_EQ(cell[0]->GetOwner()->GetOwner()->GetOwner()->type, 3);
    EXPECT_EQ(cell[1]->GetOwner()->GetOwner()->GetOwner()->type, 4);
    EXPECT_EQ(cell[1]->stay, 30);
    // The later AddPolicy for C1 under type 4 made a separate policy, so its 255 does not
    // overwrite the preset 5 here.
    EXPECT_EQ(cfg.GetTypeEntry(3)->GetDevice("D")->GetPolicy("C1")->prePoint, 5);
    ExpectIndexMatchesTree(cfg);
}

TEST(AlarmLinkCfg, CameraOnSeveralCellsAndRelinkingKeepsWindows)
{
    AlarmLinkCfg cfg;
    AlarmLinkSource s = Source("D", "C1", 1);
    cfg.AddPolicy(s, 9);
    ASSERT_TRUE(cfg.AddWindowLink(s, 0, 0, 1, 20));
    ASSERT_TRUE(cfg.AddWindowLink(s, 0, 1, 1, 20));
    ASSERT_TRUE(cfg.AddWindowLink(s, 3, 2, 1, 20));
    // Linking again changes the preset from 9 to 4 on the existing policy; replacing the policy
    // would lose the three windows.
    ASSERT_TRUE(cfg.AddPolicy(s, 4));
    AlarmLinkCfgPolicy* p = cfg.GetTypeEntry(1)->GetDevice("D")->GetPolicy("C1");
    EXPECT_EQ(p->prePoint, 4);
    EXPECT_TRUE(p->HasWindow(0, 1));
    EXPECT_TRUE(p->HasWindow(3, 2));
    ExpectIndexMatchesTree(cfg);

    // Changing the parameters keeps the entry's place on the cell.
    cfg.AddPolicy(Source("E", "C9", 1), 0);
    ASSERT_TRUE(cfg.AddWindowLink(Source("E", "C9", 1), 0, 0, 1, 20));
    // Camera C9 was placed second. Were the changed window listed anew, it would go behind C9 and
    // cell[0] would no longer have a stay of 99.
    ASSERT_TRUE(cfg.SetWindowLinkParams(0, 0, s, 0, 99));
    std::vector<AlarmLinkCfgWindow*> cell = CellEntries(cfg, 0, 0);
    ASSERT_EQ(cell.size(), 2u);
    EXPECT_EQ(cell[0]->stay, 99);
    EXPECT_EQ(cell[0]->subStream, 0);
    EXPECT_FALSE(cfg.SetWindowLinkParams(5, 5, s, 0, 1));
}

TEST(AlarmLinkCfg, RemovingPlacements)
{
    AlarmLinkCfg cfg;
    AlarmLinkSource a = Source("D", "C1", 1);
    AlarmLinkSource b = Source("E", "C2", 1);
    AlarmLinkSource c = Source("F", "C3", 101);
    for (const AlarmLinkSource& s : {a, b, c}) {
        cfg.AddPolicy(s, 255);
        ASSERT_TRUE(cfg.AddWindowLink(s, 1, 1, 1, 20));
    }
    ASSERT_TRUE(cfg.AddWindowLink(a, 1, 2, 1, 20));
    EXPECT_TRUE(cfg.RemoveWindowLink(4, 4, a));  // no such placement: nothing changes
    EXPECT_EQ(CellEntries(cfg, 1, 1).size(), 3u);
    // Type 5 is not in the table, so no policy can be found and the result is false, unlike the
    // linked camera without a window on 4/4 above.
    EXPECT_FALSE(cfg.RemoveWindowLink(1, 1, Source("D", "C1", 5)));

    cfg.RemoveWindowLinksAt(1, 1);
    EXPECT_TRUE(CellEntries(cfg, 1, 1).empty());
    // Clearing a cell frees the windows in their policies too, but the policies stay linked and
    // camera C1 keeps its window on 1/2.
    EXPECT_FALSE(cfg.GetTypeEntry(1)->GetDevice("D")->GetPolicy("C1")->HasWindow(1, 1));
    EXPECT_TRUE(cfg.GetTypeEntry(1)->GetDevice("D")->GetPolicy("C1")->HasWindow(1, 2));
    EXPECT_NE(cfg.GetTypeEntry(101)->GetDevice("F")->GetPolicy("C3"), nullptr);
    ExpectIndexMatchesTree(cfg);

    cfg.AddWindowLink(b, 6, 0, 1, 20);
    cfg.ClearWindowLinks();
    for (const AlarmLinkSource& s : {a, b, c}) {
        AlarmLinkCfgPolicy* p = cfg.GetType(s.type, false)->GetDevice(s.deviceId)->GetPolicy(s.cameraId);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetFirstWindow(), nullptr);
    }
    ExpectIndexMatchesTree(cfg);
}

TEST(AlarmLinkCfg, TypesOutsideTheTableCannotBeLinked)
{
    AlarmLinkCfg cfg;
    // 257 and 357 are the valid types 1 and 101 plus 256. Entries are keyed by uint8_t, so a check
    // made after narrowing would let both through.
    for (int32_t type : {0, 5, 6, 24, 100, 257, 357, -1}) {
        EXPECT_FALSE(cfg.AddPolicy(Source("D", "C", type), 1)) << type;
        EXPECT_EQ(cfg.GetType(type, true), nullptr) << type;
    }
    EXPECT_EQ(cfg.GetFirstType(), nullptr);
}

// Whatever frees windows takes them out of the index first (run under the sanitizers).
TEST(AlarmLinkCfg, IndexNeverHoldsFreedWindows)
{
    struct Case {
        const char* what;
        void (*free)(AlarmLinkCfg&);
    };
    // Each action frees at least the window of s1 on 2/0. Those on the type or on all devices also
    // free the window of s2, while replacing or deleting one window leaves s1 on 3/1.
    const Case cases[] = {
        {"replace type", [](AlarmLinkCfg& c) { c.AddType(3); }},
        {"delete type", [](AlarmLinkCfg& c) { c.DeleteType(3); }},
        {"clear types", [](AlarmLinkCfg& c) { c.ClearTypes(); }},
        {"replace device", [](AlarmLinkCfg& c) { c.GetTypeEntry(3)->AddDevice("D"); }},
        {"delete device", [](AlarmLinkCfg& c) { c.GetTypeEntry(3)->DeleteDevice("D"); }},
        {"clear devices", [](AlarmLinkCfg& c) { c.GetTypeEntry(3)->ClearDevices(); }},
        {"replace policy", [](AlarmLinkCfg& c) { c.GetTypeEntry(3)->GetDevice("D")->AddPolicy("C1"); }},
        {"clear policies", [](AlarmLinkCfg& c) { c.GetTypeEntry(3)->GetDevice("D")->ClearPolicies(); }},
        {"replace window",
         [](AlarmLinkCfg& c) { c.GetTypeEntry(3)->GetDevice("D")->GetPolicy("C1")->AddWindow(2, 0); }},
        {"delete window",
         [](AlarmLinkCfg& c) { c.GetTypeEntry(3)->GetDevice("D")->GetPolicy("C1")->DeleteWindow(2, 0); }},
        {"clear windows", [](AlarmLinkCfg& c) { c.GetTypeEntry(3)->GetDevice("D")->GetPolicy("C1")->ClearWindows(); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        AlarmLinkCfg cfg;
        AlarmLinkSource s1 = Source("D", "C1", 3);
        AlarmLinkSource s2 = Source("K", "C2", 3);
        cfg.AddPolicy(s1, 1);
        cfg.AddPolicy(s2, 1);
        ASSERT_TRUE(cfg.AddWindowLink(s1, 2, 0, 1, 20));
        // Device K is another source, so the cell holds two entries, with s1 first.
        ASSERT_TRUE(cfg.AddWindowLink(s2, 2, 0, 1, 20));
        ASSERT_TRUE(cfg.AddWindowLink(s1, 3, 1, 1, 20));
        // A walk standing on the entry that goes away ends instead of reading it.
        ASSERT_NE(cfg.GetFirstWindowLink(2, 0), nullptr);
        test.free(cfg);
        // A window added directly is placed by its caller, so it is not listed yet.
        ExpectIndexMatchesTree(cfg, false);
        cfg.GetNextWindowLink();
        // The cell takes a new camera for the source again once its entry is gone.
        if (cfg.GetFirstWindowLink(2, 0) == nullptr || CellEntries(cfg, 2, 0).size() < 2) {
            // Where the type, device or policy is gone, this builds the missing levels again; in
            // the window cases it only sets the preset.
            cfg.AddPolicy(s1, 1);
            EXPECT_TRUE(cfg.AddWindowLink(s1, 2, 0, 1, 20));
            // Replacing the window left an unlisted one under the key of 2/0. The new placement
            // takes over that key, so the full comparison must hold again in each case.
            ExpectIndexMatchesTree(cfg);
        }
    }
}

// Window and sub-screen are folded into one key: 1 * 256 + 300 and 2 * 256 + 44 are both 556.
TEST(AlarmLinkCfg, CellsWhoseSubScreensDifferBy256ShareOneWindow)
{
    AlarmLinkCfg cfg;
    AlarmLinkSource s = Source("D", "C", 2);
    cfg.AddPolicy(s, 1);
    ASSERT_TRUE(cfg.AddWindowLink(s, 1, 300, 1, 20));
    // Same key as (1, 300): the policy's one window moves, and the index follows it.
    ASSERT_TRUE(cfg.AddWindowLink(s, 2, 44, 0, 10));
    // The window has to leave the cell it was listed on, although its fields now name another.
    EXPECT_EQ(cfg.GetFirstWindowLink(1, 300), nullptr);
    AlarmLinkCfgWindow* w = cfg.GetFirstWindowLink(2, 44);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->subTvIdx, 44);
    EXPECT_EQ(cfg.GetNextWindowLink(), nullptr);
    EXPECT_TRUE(cfg.RemoveWindowLink(2, 44, s));
    EXPECT_EQ(cfg.GetFirstWindowLink(2, 44), nullptr);
}

TEST(AlarmLinkCfg, WindowExternRecords)
{
    AlarmLinkCfg cfg;
    AlarmLinkWindowExtern* r = cfg.AddWindowExtern(4);
    EXPECT_EQ(r->wndNO, 4);
    EXPECT_EQ(r->splitNum, 0);
    r->Set("decoder", 2, 9, 1);
    EXPECT_EQ(cfg.GetSplitNum(4), 9);
    // The old record is freed by the replacement, so `r` must not be used from here on.
    EXPECT_EQ(cfg.AddWindowExtern(4)->splitNum, 0);  // replaced by a fresh record
    EXPECT_EQ(cfg.DeleteWindowExtern(4), 0);
    EXPECT_EQ(cfg.DeleteWindowExtern(4), -1);
    EXPECT_EQ(cfg.FindWindowExtern(4), nullptr);
}

}  // namespace
