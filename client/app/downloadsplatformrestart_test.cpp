// The whole program in this process downloading from the simulated platform (a child process on
// 127.0.0.1) while the platform is killed (SIGKILL) and started again on its port, as an operator
// sees it: in Playback a span chosen in the TimeDownload dialog, written in parts, and two record
// files ticked in the record list, all under way when the platform dies. The rows say why they
// stopped; after the relogin every download goes on into what it wrote (a finished part is not
// written again) and ends holding every frame the platform sends, once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QWidget>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/test/loopback_socket.h"
#include "base/test/temp_dir.h"
#include "client/app/programhometestsupport.h"
#include "client/app/programplatformfixture.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/playback/playbackdlg.h"
#include "client/playback/playbackdownloaddlg.h"
#include "client/playback/playbackreclistdlg.h"
#include "client/playback/playbackrecsearchdlg.h"
#include "client/playback/playbacktimedownloaddlg.h"
#include "client/playback/recordingsfixture.h"
#include "client/shell/clientstate.h"
#include "client/shell/logicmodules.h"
#include "logic/core/logicmdl.h"
#include "logic/playback/playbacksession.h"
#include "model/datastore/datacenter.h"
#include "platform/ui/localmoment.h"
#include "tools/tests/childprocess.h"
#include "ui/toolkit/skincommon.h"

namespace {

namespace fs = std::filesystem;
using namespace qel::client::testing::recordings;

constexpr int32_t kWaitMs = 90000;  // a reconnect is tried every 5 s
const char* const kPassword = "restartpw";
const char* const kCamera = "ch1_1_1";
const char* const kCameraTitle = "Camera 1-1-1";

struct FileStamp {
    ino_t inode = 0;
    int64_t modified = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::string& path)
{
    struct stat s {};
    if (::stat(path.c_str(), &s) != 0)
        return {};
    return {s.st_ino, static_cast<int64_t>(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec};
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

class DownloadsPlatformRestart : public ::testing::Test {
protected:
    void SetUp() override
    {
        qel::app::testing::UseProgramHome(home_.path());
        qel::app::testing::WriteProgramSettings(home_.path());
        fs::create_directories(simRecords_);
        // Both runs of the platform record the same day, so that a download resumed from the second
        // gets the bytes the first would have sent.
        site_ = {"--groups",
                 "1",
                 "--departments",
                 "1",
                 "--devices",
                 "1",
                 "--channels",
                 "1",
                 "--video",
                 "qcif",
                 "--clip-seconds",
                 "1",
                 "--device-port-base",
                 std::to_string(FreeLoopbackPortRange(2) - 1),
                 "--record-day",
                 "600",
                 "--record-day-length",
                 "8",
                 "--record-now",
                 std::to_string(std::time(nullptr)),
                 "--record-dir",
                 simRecords_,
                 "--control"};
        port_ = StartPlatform(0);
        ASSERT_NE(port_, 0);
    }
    void TearDown() override { SetDownloadPartLimit(0); }

    // The platform on port (0: a free one) with its recordings written; the port its CMS took.
    int StartPlatform(int port)
    {
        const int taken =
            qel::app::testing::StartProgramPlatform(sim_, QEL_SIMPLATFORM_PATH, kPassword, site_, kWaitMs, port);
        if (taken == 0 || !sim_.WaitForText("recording(s) linked", kWaitMs))
            return 0;
        return taken;
    }
    bool Control(const std::string& line)
    {
        const std::string mark = "echo taken " + std::to_string(++marks_);
        return sim_.WriteLine(line) && sim_.WriteLine(mark) && sim_.WaitForText("qel-simplatform: " + mark, kWaitMs);
    }
    bool PumpUntil(const std::function<bool()>& done)
    {
        return qel::app::testing::PumpReadingPlatform(sim_, done, kWaitMs);
    }
    std::string RecordFolder() const { return home_.path() + "/Record/"; }

    // The list's rows as the operator reads them, for a failure's message.
    static std::string Rows(CPlaybackDownloadDlg& list)
    {
        std::string text;
        for (int row = 0; row < list.TaskCount(); ++row)
            text += list.TaskAt(row)->fileName + " state " + std::to_string(list.TaskAt(row)->state) + " \"" +
                    list.StatusText(row) + "\" " + std::to_string(list.ProgressOf(row)) + "%; ";
        return text;
    }

    TempDir home_;
    std::string simRecords_ = home_.path() + "/sim-records";
    std::vector<std::string> site_;
    ChildProcess sim_;
    int port_ = 0;
    int marks_ = 0;
};

TEST_F(DownloadsPlatformRestart, DownloadsUnderWayGoOnAfterTheRelogin)
{
    const int64_t spanStart = LocalMomentToday(10, 9, 50), spanEnd = LocalMomentToday(10, 10, 20);
    // What each download must hold: the recordings at 10:10 (the span's), 10:20 and 10:30.
    std::map<int64_t, std::vector<Frame>> served;
    for (int minute : {10, 20, 30}) {
        RECORD_FILE_ENTRY entry{};
        std::snprintf(entry.deviceId, sizeof(entry.deviceId), "dev1_1");
        entry.beginTime = static_cast<uint32_t>(LocalMomentToday(10, minute, 0));
        entry.endTime = entry.beginTime + 8;
        std::snprintf(entry.fileName, sizeof(entry.fileName), "dev1_1_ch01_day_%u.rec", entry.beginTime);
        served[entry.beginTime] = ServedFrames(simRecords_, entry, kCameraTitle);
        ASSERT_GT(served[entry.beginTime].size(), 100u) << minute;
    }
    // Parts of a third of a recording; sent at real time, so that the platform dies inside them.
    int64_t bytes = 0;
    for (const Frame& f : served.begin()->second)
        bytes += static_cast<int64_t>(f.payload.size());
    SetDownloadPartLimit(bytes / 3);
    ASSERT_TRUE(Control("media-scale 1"));

    // The boxes the downloads bring, not the program's own question at its close.
    std::vector<std::string> boxes;
    bool scripting = true;
    qel::toolkit::SetMessageBoxHandler([&](const std::string& text, const std::string&, UINT) {
        if (scripting)
            boxes.push_back(text);
        return IDYES;
    });
    const bool came = qel::app::testing::RunLoggedInProgram(port_, kPassword, [&](CQelClientDlg& main) {
        struct Done {
            bool& scripting;
            ~Done() { scripting = false; }
        } done{scripting};
        CDataCenter* store = ProgramState().logicModules.GetCurrentLogicMdl()->GetDataCenter();
        ASSERT_TRUE(PumpUntil([&] {
            CHANNEL_INFO channel{};
            return store->GetChannelInfo(kCamera, &channel) == 0;
        }));
        // Playback with the camera chosen, its day searched on the platform.
        main.Hooks().openPlayback(kCamera);
        auto* search = qel::app::testing::FindProgramWindow<CPlaybackRecSearchDlg>();
        auto* records = qel::app::testing::FindProgramWindow<CPlaybackRecListDlg>();
        auto* list = qel::app::testing::FindProgramWindow<CPlaybackDownloadDlg>();
        ASSERT_TRUE(search != nullptr && records != nullptr && list != nullptr);
        search->SetChoice(recsearch::kPlatform);
        std::tm day{};
        const std::time_t now = static_cast<std::time_t>(spanStart);
        localtime_r(&now, &day);
        search->SearchByDate(day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
        // The record list's rows of 10:20 and 10:30 ticked and downloaded.
        auto rowOf = [&](int64_t begin) {
            for (int row = 0; row < records->Records().GetItemCount(); ++row) {
                const auto* e = reinterpret_cast<const RECORD_FILE_ENTRY*>(records->Records().GetItemData(row));
                if (e != nullptr && e->beginTime == begin)
                    return row;
            }
            return -1;
        };
        const int64_t second = LocalMomentToday(10, 20, 0), third = LocalMomentToday(10, 30, 0);
        ASSERT_TRUE(PumpUntil([&] { return !search->QueryPending() && rowOf(second) >= 0 && rowOf(third) >= 0; }));
        records->Records().SetCheck(rowOf(second), TRUE);
        records->Records().SetCheck(rowOf(third), TRUE);
        records->OnDownload();
        ASSERT_EQ(list->TaskCount(), 2) << Rows(*list);
        // TimeDownload: 10:09:50 to 10:10:20 typed into its dialog.
        QTimer::singleShot(0, [&] {
            CPlaybackTimeDownloadDlg* dialog = OpenSpanDialog();
            if (dialog == nullptr)
                return;
            const SYSTEMTIME from = MakeSystemTime(2012, 1, 1, 10, 9, 50), to = MakeSystemTime(2012, 1, 1, 10, 10, 20);
            dialog->StartTimeOfDay().SetTime(&from);
            dialog->EndTimeOfDay().SetTime(&to);
            dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
        search->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_RECSEARCH_TIMEDOWNLOAD, BN_CLICKED), 0);
        ASSERT_TRUE(PumpUntil([&] { return list->TaskCount() == 3; })) << Rows(*list);
        DOWNLOAD_TASK* span = list->TaskAt(2);
        ASSERT_EQ(span->byTime, 1);
        ASSERT_EQ(span->startTime, spanStart);
        ASSERT_EQ(span->endTime, spanEnd);

        // The platform dies once the span has its first part stored and writes the next one, the
        // record files being written too.
        auto writing = [&](const DOWNLOAD_TASK& task) {
            std::error_code error;
            return task.state == kDownloadRunning && fs::file_size(task.TempFilePath(), error) > 0 && !error;
        };
        ASSERT_TRUE(PumpUntil([&] {
            return span->partCount >= 1 && fs::exists(span->PartFilePath(1)) &&
                   span->tempName != span->PartFileName(1) && writing(*span) && writing(*list->TaskAt(0)) &&
                   writing(*list->TaskAt(1));
        })) << Rows(*list);
        ASSERT_EQ(::kill(sim_.Pid(), SIGKILL), 0);
        sim_.Stop();
        // What was written stays, and what finished is not written again.
        ASSERT_TRUE(PumpUntil([&] { return store->CmsOnline() == 0; }));
        std::map<std::string, FileStamp> written;
        for (int row = 0; row < list->TaskCount(); ++row) {
            const DOWNLOAD_TASK& task = *list->TaskAt(row);
            for (int part = 1; part <= task.partCount; ++part)
                written[task.PartFilePath(part)] = StampOf(task.PartFilePath(part));
            written[task.TempFilePath()] = {};
        }
        for (const auto& [path, stamp] : written)
            EXPECT_TRUE(fs::exists(path)) << path << "; " << Rows(*list);
        QDir().mkpath(QEL_SCREENSHOT_DIR);
        auto* playback = qel::app::testing::FindProgramWindow<CPlaybackDlg>();
        ASSERT_NE(playback, nullptr);
        EXPECT_TRUE(
            qel::ui::SaveWindowImage(playback, std::string(QEL_SCREENSHOT_DIR) + "/downloads-platform-lost.png"));
        // A stopped row says why: waiting for the server, or failed with its reason.
        for (int row = 0; row < list->TaskCount(); ++row) {
            const std::string status = list->StatusText(row);
            EXPECT_TRUE(status == "Waiting" || (status.rfind("download failed,", 0) == 0 &&
                                                status.size() > std::string("download failed,").size()))
                << Rows(*list);
        }

        // Playback closed meanwhile; the platform back on its port: the client logs in again and
        // every download ends.
        ASSERT_TRUE(playback->CloseWindow());
        ASSERT_EQ(StartPlatform(port_), port_);
        ASSERT_TRUE(PumpUntil([&] {
            for (int row = 0; row < list->TaskCount(); ++row)
                if (list->TaskAt(row)->state != kDownloadFinished)
                    return false;
            return true;
        })) << Rows(*list);
        main.Hooks().openPlayback("");
        EXPECT_TRUE(playback->IsWindowVisible());
        qel::ui::ProcessPendingMessages(50);
        EXPECT_TRUE(
            qel::ui::SaveWindowImage(playback, std::string(QEL_SCREENSHOT_DIR) + "/downloads-after-relogin.png"));
        for (int row = 0; row < list->TaskCount(); ++row) {
            const DOWNLOAD_TASK& task = *list->TaskAt(row);
            SCOPED_TRACE(task.fileName);
            EXPECT_EQ(list->StatusText(row), "Finished");
            EXPECT_EQ(list->ProgressOf(row), 100);
            // Parts _1, _2, ... in order; each part stored before the loss untouched since.
            std::vector<std::string> parts;
            for (int n = 1; fs::exists(task.PartFilePath(n)); ++n)
                parts.push_back(task.PartFilePath(n));
            ASSERT_GE(parts.size(), 2u);
            for (const std::string& part : parts) {
                const auto before = written.find(part);
                if (before != written.end() && before->second != FileStamp{})
                    EXPECT_TRUE(StampOf(part) == before->second) << part << " was written again";
            }
            const int64_t begin = task.byTime != 0 ? LocalMomentToday(10, 10, 0)
                                                   : static_cast<int64_t>(task.recordFiles.front().startTime);
            std::vector<Frame> got;
            EXPECT_TRUE(FramesOfFiles(parts, &got));
            const std::vector<Frame>& want = served[begin];
            ASSERT_EQ(got.size(), want.size());
            for (size_t i = 0; i < want.size(); ++i)
                ASSERT_TRUE(got[i] == want[i])
                    << "frame " << i << ": sequence " << got[i].sequence << " instead of " << want[i].sequence;
        }
    });
    qel::toolkit::SetMessageBoxHandler(nullptr);
    ASSERT_TRUE(came);
    for (const std::string& box : boxes)
        ADD_FAILURE() << "box: " << box;
}

}  // namespace
