// The playback window's wiring in the program: the main window's stop step (log-out, exit, the
// loss of the CMS) puts the download list into its closing state before the downloads stop, so that
// their progress is kept for the next start; opening the window again takes the list out of it.
#include "client/app/playbackwiring.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "client/app/programcontext.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/playback/playbackdlg.h"
#include "client/playback/playbackdownloaddlg.h"
#include "platform/ui/cwnd.h"

namespace {

// The download list among the playback window's children.
CPlaybackDownloadDlg* DownloadListOf(CPlaybackDlg& playback)
{
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* list = dynamic_cast<CPlaybackDownloadDlg*>(CWnd::FromWidget(widget));
        if (list != nullptr && playback.GetWidget()->isAncestorOf(widget))
            return list;
    }
    return nullptr;
}

TEST(PlaybackWiring, TheStopStepClosesTheDownloadListAndOpeningAgainReopensIt)
{
    CQelClientDlg main{ProgramContext()};
    CPlaybackWiring wiring(main);
    wiring.Start();
    wiring.OpenPlayback();
    ASSERT_NE(wiring.Playback(), nullptr);
    CPlaybackDownloadDlg* list = DownloadListOf(*wiring.Playback());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Closing(), 0);

    ASSERT_TRUE(main.Hooks().stopPlayback);
    main.Hooks().stopPlayback();
    EXPECT_EQ(list->Closing(), 1);

    // The window opened again (after a new log-in): the list takes the parts of new downloads.
    wiring.OpenPlayback();
    EXPECT_EQ(DownloadListOf(*wiring.Playback()), list);
    EXPECT_EQ(list->Closing(), 0);
    wiring.Stop();
}

}  // namespace
