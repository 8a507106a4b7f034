// The playback window with its real panels (the record search with its time-span dialog, the
// download list, the local record search and the record list) against the simulated platform (a
// child process on 127.0.0.1) and the real logic module, a real local database and record folder in
// a temporary program folder: a span chosen in the time-span dialog reaches the download list with
// its share of the records and is downloaded; the downloaded file is then found by the local record
// search for the day, listed in the record list's mode 3 and played in the selected window to its
// end, which leaves the window free.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/playback/playbackdlg.h"
#include "client/playback/playbacklivefixture.h"
#include "client/playback/playbackpanels.h"
#include "client/playback/playbacktimedownloaddlg.h"
#include "client/services/bartestsupport.h"
#include "logic/playback/decodechannel.h"
#include "platform/ui/localmoment.h"

namespace {

namespace fs = std::filesystem;
using qel::client::testing::kWaitMs;
using qel::client::testing::LiveGridFixture;

SYSTEMTIME TimeOfDay(int hour, int minute, int second)
{
    return MakeSystemTime(2012, 1, 1, hour, minute, second);
}

// The time-span dialog the record search has open, if any.
CPlaybackTimeDownloadDlg* OpenSpanDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = dynamic_cast<CPlaybackTimeDownloadDlg*>(CWnd::FromWidget(widget));
        if (dialog != nullptr && dialog->IsWindowVisible() != FALSE)
            return dialog;
    }
    return nullptr;
}

class PlaybackLocalLive : public playbacktesting::PlaybackLiveFixture {
protected:
    void SetUp() override
    {
        simRecords_ = program_.Root() + "sim-records";
        fs::create_directories(simRecords_);
        // A recording every 60 seconds, each 4 seconds long, sent at 4 times real time.
        platformOptions_ = {"--record-day", "60", "--record-day-length", "4", "--record-dir", simRecords_};
        StartPlatform(1, 2);
        ASSERT_TRUE(Control("media-scale 4"));
        LogIn();
        for (int kind : {kLocalFileTable, kDownloadTaskTable, kRecordFileTable})
            ASSERT_EQ(database_.OpenTable(program_.Root(), kind), 0);
        CPlaybackDlg::Services s = PlaybackServices();
        s.context = &program_.Context();
        s.takeFileIndex = [this] { return fileIndex_++; };
        s.returnFileIndex = [this] { --fileIndex_; };
        s.recordFolder = program_.Root() + "Record/";
        CPlaybackPanels::Extras extras;
        extras.database = &database_;
        extras.freeSpace = [](const std::string&) { return uint64_t(1) << 40; };
        extras.downloadCheckMs = 0;
        extras.stopPause = [] {};
        panels_ = std::make_unique<CPlaybackPanels>(s, extras);
        // The record search's wait is the test's: no timer, no captured mouse.
        RecordSearchHost& search = panels_->Search().Page().Host();
        search.startTimer = [](UINT_PTR, UINT) {};
        search.killTimer = [](UINT_PTR) {};
        search.waitCursor = [](bool) {};
        search.messageBox = [this](const std::string& text, const std::string&, UINT) {
            boxes_.push_back(text);
            return IDOK;
        };
        dlg_ = std::make_unique<CPlaybackDlg>(std::move(s), panels_->Parts());
        ASSERT_TRUE(dlg_->Create(&parent_));
        ASSERT_TRUE(panels_->Create(dlg_->PanelWindows()));
        dlg_->MoveWindow(0, 0, 960, 640);
        dlg_->ShowWindow(SW_SHOW);
        DispatchToPlayback();
    }
    void TearDown() override
    {
        alsoDispatch_ = nullptr;
        if (dlg_) {
            for (int w = 0; w < 4; ++w)
                dlg_->CloseWindowPlayback(w);
            panels_->Downloads().List().StopAllDownloads();
            dlg_.reset();
        }
        panels_.reset();
        LiveGridFixture::TearDown();
    }

    CPlaybackDownloadDlg& List() { return panels_->Downloads().List(); }

    // The record search's "TimeDownload" with the span typed into its dialog and OK pressed; true
    // when the dialog was there.
    bool DownloadSpan(const SYSTEMTIME& start, const SYSTEMTIME& end)
    {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            CPlaybackTimeDownloadDlg* dialog = OpenSpanDialog();
            if (dialog == nullptr)
                return;
            seen = true;
            dialog->StartTimeOfDay().SetTime(&start);
            dialog->EndTimeOfDay().SetTime(&end);
            dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
        CPlaybackRecSearchDlg& page = panels_->Search().Page();
        page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_RECSEARCH_TIMEDOWNLOAD, BN_CLICKED), 0);
        return seen;
    }

    qel::bars::testing::ProgramFolder program_;
    std::string simRecords_;
    CLocalDataBase database_{[this] { return CLocalDataBase::LoginPlace{program_.Root(), "127.0.0.1", 7}; }};
    std::unique_ptr<CPlaybackPanels> panels_;
    int32_t fileIndex_ = 7;
};

// 10:00:10 to 10:00:50 lies between the recordings 10:00:00-04 and 10:01:00-04: the operator is
// told there is no record, and nothing is listed.
TEST_F(PlaybackLocalLive, ASpanBetweenTwoRecordsIsSaidToHaveNone)
{
    CPlaybackRecSearchDlg& search = panels_->Search().Page();
    ASSERT_EQ(search.SelectCamera(cameras_[0]), 1);
    search.SetChoice(recsearch::kPlatform);
    // The platform lists its recordings once its devices have written them.
    const auto& lines = platform_.Lines();
    if (std::none_of(lines.begin(), lines.end(),
                     [](const std::string& l) { return l.find("recording(s) linked") != std::string::npos; }))
        ASSERT_TRUE(SeeLine({"recording(s) linked"}));
    boxes_.clear();
    const int32_t sent = client_->Sent(LOT_Play_QueryRecord);
    ASSERT_TRUE(DownloadSpan(TimeOfDay(10, 0, 10), TimeOfDay(10, 0, 50)));
    ASSERT_EQ(client_->Sent(LOT_Play_QueryRecord), sent + 1);
    ASSERT_TRUE(PumpUntil([&] { return !search.QueryPending(); }));
    EXPECT_EQ(List().TaskCount(), 0);
    EXPECT_EQ(boxes_, std::vector<std::string>{"No Record"});
    EXPECT_FALSE(dlg_->DownloadListShown());
}

TEST_F(PlaybackLocalLive, ASpanFromItsDialogIsDownloadedThenFoundPlayedFromTheLocalSearch)
{
    ASSERT_GE(cameras_.size(), 1u);
    CPlaybackRecSearchDlg& search = panels_->Search().Page();
    EXPECT_TRUE(search.ItemVisible(IDC_RECSEARCH_TIMEDOWNLOAD));
    ASSERT_EQ(search.SelectCamera(cameras_[0]), 1);
    search.SetChoice(recsearch::kPlatform);

    // 10:00:02 to 10:02:02 over the recordings 10:00:00-04, 10:01:00-04 and 10:02:00-04; the
    // platform lists them once its devices have written them: until then the span has no record.
    const int64_t from = LocalMomentToday(10, 0, 2), to = LocalMomentToday(10, 2, 2);
    const int64_t until = NowMs() + kWaitMs;
    while (List().TaskCount() == 0 && NowMs() < until) {
        const int32_t sent = client_->Sent(LOT_Play_QueryRecord);
        ASSERT_TRUE(DownloadSpan(TimeOfDay(10, 0, 2), TimeOfDay(10, 2, 2)));
        ASSERT_EQ(client_->Sent(LOT_Play_QueryRecord), sent + 1);
        ASSERT_TRUE(PumpUntil([&] { return !search.QueryPending(); }));
    }
    ASSERT_EQ(List().TaskCount(), 1) << (boxes_.empty() ? "" : boxes_.back());
    const DOWNLOAD_TASK* task = List().TaskAt(0);
    EXPECT_EQ(task->byTime, 1);
    EXPECT_EQ(task->source, 3);
    EXPECT_EQ(task->startTime, from);
    EXPECT_EQ(task->endTime, to);
    ASSERT_EQ(task->recordFiles.size(), 3u);
    // Each record counts for the share of it inside the span.
    int64_t share = 0;
    for (const RECORD_FILE_INFO& file : task->recordFiles) {
        const int64_t overlap = std::min<int64_t>(file.endTime, to) - std::max<int64_t>(file.startTime, from);
        share += static_cast<int64_t>(file.length) * overlap / (file.endTime - file.startTime);
    }
    EXPECT_EQ(task->totalSize, share);
    EXPECT_TRUE(dlg_->DownloadListShown());
    ASSERT_TRUE(PumpUntil([&] { return List().TaskAt(0)->state == kDownloadFinished; }));
    const std::string file = List().TaskAt(0)->SingleFilePath();
    ASSERT_TRUE(fs::exists(file)) << file;

    // The local record search of today for the camera finds the downloaded file. Every page is
    // there, so every page button of the record search is enabled.
    EXPECT_TRUE(search.ItemEnabled(searchpage::kPageLocal));
    EXPECT_TRUE(search.ItemEnabled(searchpage::kPageAlarm));
    EXPECT_TRUE(search.ItemEnabled(searchpage::kPageTag));
    search.SendMessage(WM_COMMAND, MAKEWPARAM(searchpage::kPageLocal, BN_CLICKED), 0);
    CPlaybackLocalRecSearchDlg& local = panels_->LocalSearch().Page();
    EXPECT_TRUE(local.IsWindowVisible());
    EXPECT_FALSE(search.IsWindowVisible());
    EXPECT_EQ(dlg_->SearchMode(), 3);
    HTREEITEM camera = local.Tree().FindChannelItem(cameras_[0]);
    ASSERT_NE(camera, nullptr);
    local.Tree().SelectItem(camera);
    const SYSTEMTIME midnight = TimeOfDay(0, 0, 0), last = TimeOfDay(23, 59, 59);
    local.BeginTime().SetTime(&midnight);
    local.EndTime().SetTime(&last);
    std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    boxes_.clear();
    local.SearchByDate(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday);
    EXPECT_TRUE(boxes_.empty()) << boxes_[0];
    ASSERT_EQ(local.Results().size(), 1u);
    const LOCAL_RECORD_ITEM& found = *local.Results().begin()->second;
    EXPECT_EQ(std::string(found.szFilePath) + found.szFileName, file);
    EXPECT_EQ(found.szChnID, cameras_[0]);
    EXPECT_EQ(found.nFileIndex, task->fileIndex);
    const std::string foundName = found.szFileName;

    // The department the camera's device belongs to finds the file as well: its row names it.
    HTREEITEM device = local.Tree().GetParentItem(camera);
    HTREEITEM department = device != nullptr ? local.Tree().GetParentItem(device) : nullptr;
    ASSERT_NE(department, nullptr);
    local.Tree().SelectItem(department);
    boxes_.clear();
    local.SearchByDate(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday);
    EXPECT_TRUE(boxes_.empty()) << boxes_[0];
    ASSERT_EQ(local.Results().size(), 1u);
    EXPECT_EQ(std::string(local.Results().begin()->second->szFileName), foundName);
    local.Tree().SelectItem(camera);
    local.SearchByDate(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday);
    ASSERT_EQ(local.Results().size(), 1u);

    CPlaybackRecListDlg& list = panels_->RecordList().List();
    EXPECT_EQ(list.Mode(), 3);
    EXPECT_TRUE(list.IsWindowVisible());
    ASSERT_EQ(list.Local().GetItemCount(), 1);
    dlg_->Grid().Select(1);
    list.Local().SetItemSelected(0, TRUE);
    list.OnPlay();
    const WND_VIDEO_INFO* r = dlg_->Record(1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->busy, 3);
    EXPECT_EQ(r->cameraId, cameras_[0]);
    // Played to its end (the player tells it on its own thread): the window is free again, and
    // the same file plays there again to its end.
    ASSERT_TRUE(PumpUntil([&] { return r->busy == 0; }));
    EXPECT_TRUE(r->cameraId.empty());
    ASSERT_EQ(dlg_->OpenLocalFile(1, file), 1);
    EXPECT_EQ(r->busy, 3);
    ASSERT_TRUE(PumpUntil([&] { return r->busy == 0; }));

    // Back to the record search through the local page's button.
    local.SendMessage(WM_COMMAND, MAKEWPARAM(searchpage::kPageRecord, BN_CLICKED), 0);
    EXPECT_TRUE(search.IsWindowVisible());
    EXPECT_FALSE(local.IsWindowVisible());
    EXPECT_EQ(dlg_->SearchMode(), 1);
}

}  // namespace
