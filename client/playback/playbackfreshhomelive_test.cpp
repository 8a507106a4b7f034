// The playback window in a new program folder: the home the program reads its settings from
// (QEL_HOME) holds the installed defaults and no picture or record folder. Against the simulated
// platform (a child process on 127.0.0.1) with the real logic module, the window's real panels and
// decode channels, a camera's day plays; then the bar's snapshot, the bar's recording and the
// record list's download each make the folder they write into and say nothing, and a snapshot whose
// folder cannot be made says so with the warning icon.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "client/playback/downloadtask.h"
#include "client/playback/playbackcontroldlg.h"
#include "client/playback/playbackdownloaddlg.h"
#include "client/playback/playbackreclistdlg.h"
#include "client/playback/playbackwindowfixture.h"
#include "client/shell/clientconfig.h"

namespace {

namespace fs = std::filesystem;

class FreshHomeSession : public playbacktesting::WindowSession {
public:
    FreshHomeSession() : WindowSession("qel_client_playback_live_tests", 1, 1, "fresh-home") {}
    ~FreshHomeSession() override
    {
        if (home_)
            setenv("QEL_HOME", home_->c_str(), 1);
        else
            unsetenv("QEL_HOME");
    }

    // The program's home is the session's folder, read as the program reads it at its start; then
    // the platform, the login, the window and the camera's day asked.
    bool Begin()
    {
        if (const char* home = std::getenv("QEL_HOME"))
            home_ = home;
        setenv("QEL_HOME", folder_.Root().c_str(), 1);
        CClientConfig& config = folder_.Context().Config();
        config.LoadLocalSettings(folder_.Settings());
        config.SetRecordPath("");  // read again from the home, as a new program reads it
        // Recordings of 20 s: one downloads in seconds.
        platformOptions_ = {"--record-day-length", "20"};
        return StartPlatform() && LogIn() && MakeWindow() && QueryDays();
    }
    // The day played (again) from the time line's start in window 0, until it shows pictures.
    bool PlayAgain()
    {
        window_->CloseWindowPlayback(0);
        if (!Pump([this] { return window_->Record(0)->busy == 0; }, kWaitMs))
            return Fail("window 0 did not stop");
        const uint64_t before = Pictures(0);
        window_->Grid().Select(0);
        if (!window_->StartMultiPlay())
            return Fail("the day did not start");
        return Pump(
                   [&] {
                       const WND_VIDEO_INFO* r = window_->Record(0);
                       return r->busy == 2 && r->playStarted != 0 && Pictures(0) >= before + kPictures;
                   },
                   kWaitMs) ||
               Fail("window 0 did not show pictures again");
    }
    // What the program's home holds of folders a writer makes: none at the start of each case.
    void RemoveMadeFolders()
    {
        std::error_code error;
        for (const char* name : {"Picture", "Record"})
            fs::remove_all(fs::path(folder_.Root()) / name, error);
    }
    fs::path Home() const { return folder_.Root(); }
    // The first file of the folder below the home that holds more than `bytes`, once there.
    std::optional<fs::path> FileIn(const std::string& folder, uintmax_t bytes)
    {
        std::optional<fs::path> found;
        Pump(
            [&] {
                std::error_code error;
                for (fs::directory_iterator it(Home() / folder, error), end; !error && it != end; it.increment(error))
                    if (it->is_regular_file(error) && it->file_size(error) > bytes)
                        found = it->path();
                return found.has_value();
            },
            kWaitMs);
        return found;
    }
    void Press(UINT id) { panels_->ControlBar().Bar().SendMessage(WM_COMMAND, id); }
    CPlaybackPanels& Panels() { return *panels_; }
    qel::ui::ScriptedMessageBoxHost& Boxes() { return folder_.Boxes(); }
    bool Wait(const std::function<bool()>& done) { return Pump(done, kWaitMs); }

private:
    std::optional<std::string> home_;
};

class PlaybackFreshHome : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        session_ = new FreshHomeSession;
        if (!session_->Begin()) {
            delete session_;
            session_ = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete session_;
        session_ = nullptr;
    }
    void SetUp() override { ASSERT_NE(session_, nullptr) << "the platform, the login or the playback failed (above)"; }

    static FreshHomeSession* session_;
};

FreshHomeSession* PlaybackFreshHome::session_ = nullptr;

TEST_F(PlaybackFreshHome, EachWriterMakesTheFolderItWritesInto)
{
    FreshHomeSession& s = *session_;
    const struct Case {
        const char* writer;
        const char* folder;
        std::function<void()> write;
    } cases[] = {
        {"the bar's snapshot", "Picture", [&] { s.Press(IDC_PLAY_CAPTURE); }},
        {"the bar's recording", "Record",
         [&] {
             s.Press(IDC_PLAY_RECORD);
             // The head and some pictures written, then the recording stopped.
             ASSERT_TRUE(s.FileIn("Record", 4096));
             s.Press(IDC_PLAY_RECORD);
         }},
        {"the record list's download", "Record",
         [&] {
             CPlaybackRecListDlg& list = s.Panels().RecordList().List();
             ASSERT_GE(list.Records().GetItemCount(), 1);
             list.Records().SetCheck(0, TRUE);
             list.OnDownload();
             list.Records().SetCheck(0, FALSE);
             CPlaybackDownloadDlg& downloads = s.Panels().Downloads().List();
             ASSERT_EQ(downloads.TaskCount(), 1);
             ASSERT_TRUE(s.Wait([&] { return downloads.TaskAt(0)->state == kDownloadFinished; }))
                 << downloads.StatusText(0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writer);
        ASSERT_TRUE(s.PlayAgain());
        s.RemoveMadeFolders();
        s.Boxes().questions.clear();
        c.write();
        EXPECT_TRUE(s.FileIn(c.folder, 100)) << "nothing written into " << (s.Home() / c.folder);
        EXPECT_TRUE(s.Boxes().questions.empty()) << s.Boxes().questions.front().text;
    }

    // A picture folder that cannot be made (a file of that name is in the way): the snapshot's
    // failure is a warning.
    ASSERT_TRUE(s.PlayAgain());
    s.RemoveMadeFolders();
    std::ofstream(s.Home() / "Picture") << "a file, not a folder";
    s.Boxes().questions.clear();
    s.Press(IDC_PLAY_CAPTURE);
    ASSERT_EQ(s.Boxes().questions.size(), 1u);
    EXPECT_EQ(s.Boxes().questions[0].text, "Snapshot failed.");  // "Snap picture failed!" in English
    EXPECT_EQ(s.Boxes().questions[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
    fs::remove(s.Home() / "Picture");
}

}  // namespace
