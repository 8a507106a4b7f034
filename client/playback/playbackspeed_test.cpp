// A playback window's player plays at the speed its record and the control bar show, in the
// program's own orders on local record files: the window with its real panels, real decode
// channels over the player SDKs' ports and short recordings in the record folder (made by
// qel-play --make-clip, a child process). The speed checked is the one the channel's player paces
// its pictures at (the time a played clip takes is measured in bench/portspeed_bench.cpp).
#include <gtest/gtest.h>

#include <QDir>
#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ov_api/ov_path.h"
#include "base/ov_api/ov_string.h"
#include "client/localdb/localdatabase.h"
#include "client/playback/playbackdlg.h"
#include "client/playback/playbackids.h"
#include "client/playback/playbackpanels.h"
#include "client/playback/playbackreclistdlg.h"
#include "client/playback/playbacktestdoubles.h"
#include "client/services/bartestsupport.h"
#include "client/shell/clientconfig.h"
#include "client/shell/recordingmainwindow.h"
#include "client/video/wndvideoinfo.h"
#include "logic/playback/decodechannel.h"
#include "model/datastore/datacenter.h"
#include "platform/playsdk/psdkport.h"
#include "platform/ui/hosts.h"
#include "platform/ui/uiqueue.h"
#include "platform/videownd/videocellwnd.h"
#include "platform/videownd/videowndctrl.h"
#include "tools/tests/childprocess.h"

using qel::bars::testing::ProgramFolder;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPictures = 25;
constexpr int kFps = 25;
constexpr int64_t kListed = 1330938423;  // the recordings' times in the list
constexpr int32_t kFirstPort = 520;      // the windows' SDK ports
// The recordings in the record folder, of the maker's SDK (".kvr") and the second vendor's (".hav").
const char* const kFiles[] = {"a.kvr", "b.hav", "c.kvr", "d.hav"};

// A window record's speed (1024 normal, each step doubles or halves it) in the player's steps.
// The steps from normal the channel's player paces its open stream or file at (each doubles or
// halves the speed; 0 while it plays nothing), as the player SDK's port has it.
int PlayerSpeed(const CDecodeSoftChannel& channel)
{
    const PsdkPort* port =
        channel.Type() == CDecodeSoftChannel::kTypeReduzi     ? PsdkFindPort(PsdkVendor::kMaker, channel.Port())
        : channel.Type() == CDecodeSoftChannel::kTypePlayCtrl ? PsdkFindPort(PsdkVendor::kSecond, channel.Port())
                                                              : nullptr;
    return port != nullptr ? port->speed() : 0;
}

int Steps(int playSpeed)
{
    return std::countr_zero(static_cast<unsigned>(playSpeed)) - std::countr_zero(1024u);
}

class PlaybackSpeedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("QEL_HOME", program_.Root().c_str(), 1);
        ReleaseProgramShell();
        files_ = std::make_shared<qel::ui::ScriptedFileDialogHost>();
        qel::ui::Hosts::Set(files_);
        for (int kind : {kLocalFileTable, kDownloadTaskTable, kRecordFileTable})
            ASSERT_EQ(database_.OpenTable(program_.Root(), kind), 0);
        std::filesystem::create_directories(RecordFolder());
        std::filesystem::create_directories(OV_NativePath(program_.Context().Config().RecordFolder()));
        const std::string clip = RecordFolder() + "clip";
        ChildProcess maker;
        ASSERT_TRUE(maker.Start(QEL_PLAY_PATH, {"--make-clip", clip, "--frames", std::to_string(kPictures), "--width",
                                                "64", "--height", "48", "--fps", std::to_string(kFps)}));
        ASSERT_EQ(maker.WaitExit(60000), 0);
        for (const char* name : kFiles)
            std::filesystem::copy_file(clip, RecordFolder() + name);

        CPlaybackPanels::Extras extras;
        extras.database = &database_;
        extras.freeSpace = [](const std::string&) { return uint64_t(1) << 40; };
        extras.now = [] { return kListed; };
        extras.downloadCheckMs = 0;
        panels_ = std::make_unique<CPlaybackPanels>(Services(), extras);
        window_ = std::make_unique<CPlaybackDlg>(Services(), panels_->Parts());
        ASSERT_TRUE(window_->Create(nullptr));
        ASSERT_TRUE(panels_->Create(window_->PanelWindows()));
        window_->ShowWindow(SW_SHOW);
        panels_->RecordList().SetMode(3);
        window_->Grid().Select(0);
    }
    void TearDown() override
    {
        if (window_) {
            for (int w = 0; w < 4; ++w)
                window_->CloseWindowPlayback(w);
        }
        window_.reset();
        panels_.reset();
        qel::ui::Hosts::Set(std::shared_ptr<qel::ui::IFileDialogHost>());
        ReleaseProgramShell();
        unsetenv("QEL_HOME");
    }

    CPlaybackDlg::Services Services()
    {
        CPlaybackDlg::Services s = playbacktesting::ServicesOver(main_, store_, records_);
        s.context = &program_.Context();
        s.nextNumber = [this] { return ++counter_; };
        s.messageBox = [](const std::string&, UINT) { return IDOK; };
        s.tick = [] { return 1000u; };
        s.startTimer = [](UINT_PTR, UINT) {};
        s.killTimer = [](UINT_PTR) {};
        s.playbackRight = [](const std::string&, bool) { return true; };
        s.channel = [this](int window) -> CDecodeChannel* {
            return window >= 0 && window < 4 ? channels_[static_cast<size_t>(window)].get() : nullptr;
        };
        s.recordFolder = RecordFolder();
        return s;
    }
    std::string RecordFolder() const { return program_.Root() + "Record/"; }

    // The local files of the list, the named ones selected, as the local record search lists them.
    void ListFiles(const std::vector<std::string>& selected)
    {
        local_.clear();
        for (int32_t key = 0; key < 4; ++key) {
            auto item = std::make_unique<LOCAL_RECORD_ITEM>();
            item->nStartTime = static_cast<uint32_t>(kListed + key * 60);
            item->nEndTime = item->nStartTime + 1;
            item->nLength = 10;
            OV_CopyString(item->szChnID, "cam-b");
            OV_CopyString(item->szFilePath, RecordFolder().c_str());
            OV_CopyString(item->szFileName, kFiles[key]);
            local_[key] = std::move(item);
        }
        CPlaybackRecListDlg& list = panels_->RecordList().List();
        list.FillLocalFiles(local_);
        for (int32_t key = 0; key < 4; ++key) {
            const bool chosen = std::find(selected.begin(), selected.end(), kFiles[key]) != selected.end();
            list.Local().SetItemSelected(key, chosen ? TRUE : FALSE);
        }
    }
    void Press(UINT id) { panels_->ControlBar().Bar().SendMessage(WM_COMMAND, id); }
    // Handles what is posted to the UI thread until done() or the (generous) bound is up.
    static bool PumpUntil(const std::function<bool()>& done)
    {
        const auto until = Clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (Clock::now() > until)
                return false;
            qel::ui::ProcessPendingMessages(2);
        }
        return true;
    }
    // The pictures window 0 has shown since its video window was made.
    uint64_t Shown()
    {
        auto* grid = dynamic_cast<qel::videownd::CVideoWndCtrl*>(window_->GetDlgItem(IDC_PLAYBACK_VIDEO));
        qel::videownd::CVideoCellWnd* cell = grid != nullptr ? grid->VideoWindow(0) : nullptr;
        return cell != nullptr && cell->Surface() ? cell->Surface()->publishedCount() : 0;
    }

    mutable ProgramFolder program_;
    std::shared_ptr<qel::ui::ScriptedFileDialogHost> files_;
    CLocalDataBase database_{[this] { return CLocalDataBase::LoginPlace{program_.Root(), "127.0.0.1", 7}; }};
    CDataCenter store_;
    CVideoWindowRecords records_;
    qel::client::testing::RecordingMainWindow main_;
    int32_t counter_ = 100;
    std::unique_ptr<CDecodeSoftChannel> channels_[4] = {
        std::make_unique<CDecodeSoftChannel>(kFirstPort), std::make_unique<CDecodeSoftChannel>(kFirstPort + 1),
        std::make_unique<CDecodeSoftChannel>(kFirstPort + 2), std::make_unique<CDecodeSoftChannel>(kFirstPort + 3)};
    LocalRecordMap local_;
    std::unique_ptr<CPlaybackPanels> panels_;
    std::unique_ptr<CPlaybackDlg> window_;
};

// After two presses of "Fast" the operator's next order: each new playback in the window, and
// "Start", play at normal speed (the record says 1024 and the bar's "Start" is greyed); a pause
// and "Start" go on at the speed the record keeps.
TEST_F(PlaybackSpeedTest, AfterFastTheNextPlaybackAndStartPlayAtTheSpeedTheBarShows)
{
    enum class Then { kStopAndPlayAgain, kOpenFile, kNextRow, kStart, kPauseAndStart };
    struct Case {
        const char* name;
        std::vector<std::string> selected;  // the list's rows played
        Then then;
    };
    const Case cases[] = {
        {"Stop, then the row again", {"a.kvr"}, Then::kStopAndPlayAgain},
        {"another file from the folder button", {"b.hav"}, Then::kOpenFile},
        {"the file's end plays the next selected row", {"a.kvr", "c.kvr"}, Then::kNextRow},
        {"Start", {"d.hav"}, Then::kStart},
        {"Pause, then Start", {"c.kvr"}, Then::kPauseAndStart},
    };
    WND_VIDEO_INFO* r = window_->Record(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListFiles(c.selected);
        const uint64_t shown = Shown();
        panels_->RecordList().List().OnPlay();
        ASSERT_EQ(r->busy, 3);
        Press(IDC_PLAY_FAST);
        Press(IDC_PLAY_FAST);
        ASSERT_EQ(r->playSpeed, 4096);
        EXPECT_EQ(PlayerSpeed(*channels_[0]), Steps(r->playSpeed));
        ASSERT_TRUE(PumpUntil([&] { return Shown() >= shown + 3; }));

        switch (c.then) {
            case Then::kStopAndPlayAgain:
                Press(IDC_PLAY_STOP);
                ASSERT_EQ(r->busy, 0);
                panels_->RecordList().List().OnPlay();
                break;
            case Then::kOpenFile:
                files_->paths.push_back(RecordFolder() + "d.hav");
                program_.Boxes().answers = {IDYES};  // "This window is busy now, continue?"
                Press(IDC_PLAY_OPENFILE);
                break;
            case Then::kNextRow:
                // The first row plays on to its end, fast, and the next row starts.
                ASSERT_TRUE(PumpUntil([&] { return Shown() > shown + kPictures; }));
                break;
            case Then::kStart:
            case Then::kPauseAndStart:
                if (c.then == Then::kPauseAndStart) {
                    Press(IDC_PLAY_PAUSE);
                    ASSERT_EQ(r->playState, 2);
                }
                Press(IDC_PLAY_START);
                break;
        }
        ASSERT_EQ(r->busy, 3);
        const bool fast = c.then == Then::kPauseAndStart;
        EXPECT_EQ(r->playSpeed, fast ? 4096 : 1024);
        EXPECT_EQ(panels_->ControlBar().Bar().Skin().Button(playbackcontrol::kStart).IsWindowEnabled(), fast);
        // The player paces its pictures at the speed the record and the bar show.
        EXPECT_EQ(PlayerSpeed(*channels_[0]), Steps(r->playSpeed));
        if (c.then == Then::kStart) {
            // The window after "Start": the clip playing, the bar at normal speed.
            qel::ui::ProcessPendingMessages(20);
            QDir().mkpath(QEL_SCREENSHOT_DIR);
            EXPECT_TRUE(
                qel::ui::SaveWindowImage(window_.get(), std::string(QEL_SCREENSHOT_DIR) + "/playback-after-start.png"));
        }
        ASSERT_TRUE(PumpUntil([r] { return r->busy == 0; }));
    }
}

}  // namespace
