// The TV wall's wiring in the program: the sheet's task page is the program's own, made on the
// services the wiring returns by value, and the device tree's "OpenTvWall" (the task editor on a
// wall, filled from the tree's selection) goes through it after the making has returned.
#include "client/app/tvwallwiring.h"

#include <gtest/gtest.h>

#include "base/test/captured_log.h"
#include "client/app/programcontext.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/tvwall/matrixtaskpage.h"
#include "client/tvwall/matrixtasksetdlg.h"

namespace {

TEST(TvWallWiring, TheProgramsTaskPageOpensTheEditorOnAWallAfterItWasMade)
{
    CQelClientDlg main{ProgramContext()};
    CTvWallWiring tvWall(main, nullptr);
    TvWallSheetPages pages;
    pages.tasks = tvWall.ProgramTaskPage();
    tvWall.SetSheetPages(std::move(pages));
    // As the tree's command does: the sheet made hidden, then its editor opened on the wall.
    tvWall.OpenTaskEditor(1, 2);
    ASSERT_NE(tvWall.Sheet(), nullptr);
    auto* page = dynamic_cast<CMatrixTaskPage*>(tvWall.Sheet()->TaskPage());
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->Editor(), nullptr);
    EXPECT_TRUE(page->Editor()->IsWindowVisible());
    EXPECT_TRUE(page->Editor()->InTimeMode());
    // Again, and the sheet's reload reaches the page.
    tvWall.OpenTaskEditor(1, 1);
    tvWall.Sheet()->ReloadPages();
    EXPECT_TRUE(page->Editor()->InTimeMode());
    tvWall.Stop();
}

// A plain double click on a camera hands it to the marked output too: with none marked the
// warning log stays quiet; an output that cannot take the camera is still told.
TEST(TvWallWiring, OnlyAMarkedOutputThatFailsIsAWarning)
{
    CapturedLog warnings(LOG_WARNING);
    SwitchToMarkedOutput("1", "", 0);
    EXPECT_EQ(warnings.take(), "");
    SwitchToMarkedOutput("1", "nodecoder", 2);
    EXPECT_EQ(warnings.take(), "matrix output: camera 1 or decoder nodecoder is unknown\n");
}

}  // namespace
