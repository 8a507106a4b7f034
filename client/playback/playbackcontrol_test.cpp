// The playback control bar through a recording host: the buttons a record enables and their
// tooltips, speeds on a group of windows in step, frame steps, stop and next file, sound and
// volume, Open File and "record list" through the file-dialog host (and the desktop's dialog),
// snapshots with their names and picture rows, local recordings named from the stream time with
// their rows and the disk check.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "base/ov_api/ov_path.h"
#include "client/playback/playbackcontroldlg.h"
#include "client/playback/playbacktestdoubles.h"
#include "client/services/bartestsupport.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientcontext.h"
#include "ui/toolkit/skinbutton.h"
#include "ui/toolkit/skinpalette.h"

namespace {

using playbackcontrol::Button;
using playbacktesting::RecordingChannel;
using qel::bars::testing::ProgramFolder;

// Stands in for the playback window. Commands from the bar are written down as text in calls, and
// its questions are answered from public fields that a test sets beforehand. Window w has its
// record and its channel at the same index.
class ControlHost : public IPlaybackControlHost {
public:
    ControlHost()
    {
        // The records and channels are held by pointer and made once, so a reference a test takes
        // to one of them stays valid for the whole test.
        for (int i = 0; i < 36; ++i) {
            records.push_back(std::make_unique<WND_VIDEO_INFO>(i));
            channels.push_back(std::make_unique<RecordingChannel>());
        }
    }
    int GetSelectedWindow() override { return selected; }
    // An index outside 0 to 35 gives null, here and in GetDecodeChannel, so a selection of -1 has
    // neither a record nor a channel.
    WND_VIDEO_INFO* GetPlaybackWindowInfo(int w) override
    {
        return w >= 0 && w < 36 ? records[static_cast<size_t>(w)].get() : nullptr;
    }
    CDecodeChannel* GetDecodeChannel(int w) override
    {
        return w >= 0 && w < 36 ? channels[static_cast<size_t>(w)].get() : nullptr;
    }
    // The word "final" or "next" keeps a stop for good apart from a stop that moves on to another
    // file. The last argument is not written down.
    void StopPlayback(int32_t id, bool final, int) override
    {
        Call((final ? "StopPlayback final " : "StopPlayback next ") + std::to_string(id));
    }
    void StopTimePlayback(int32_t id, bool) override { Call("StopTimePlayback " + std::to_string(id)); }
    void StopSynchronousPlaybacks() override { Call("StopSynchronousPlaybacks"); }
    bool OpenLocalFile(int w, const std::string& path) override
    {
        Call("OpenLocalFile " + std::to_string(w) + " " + path);
        return true;
    }
    void CloseLocalFile(int w, bool stopOnly) override
    {
        Call("CloseLocalFile " + std::to_string(w) + (stopOnly ? " stop" : " next"));
    }
    void ToggleDownloadList() override { Call("ToggleDownloadList"); }
    bool IsFileSwitchPending() override { return false; }
    bool HasNextSelectedLocalRow() override { return nextRow; }
    // Reports the same position for whichever playback is asked about. The index counts from 0, so
    // 2 of 3 is the last file.
    bool GetFilePlayback(int32_t, int* index, int* count) override
    {
        *index = fileIndex;
        *count = fileCount;
        return true;
    }
    bool IsTalkRunning() override { return talk; }
    void StopAllSound() override { ++soundStops; }
    void ShowNotice(const std::string& text) override { notices.push_back(text); }
    int CheckDiskSpace(const std::string&) override { return diskRoom; }
    // Hands out the camera whatever it returns. The default 0 is the answer with which the bar
    // goes on to use that camera, as the picture rows of the snapshot test show.
    int ResolveCamera(const WND_VIDEO_INFO&, PlaybackCamera* c) override
    {
        *c = camera;
        return cameraKnown;
    }
    std::string OperatorName() override { return "operator"; }
    // The row is kept before the answer is given, so a picture turned down with IDCANCEL is in
    // pictures too.
    int ShowPicture(const PICTURE_ITEM& p) override
    {
        pictures.push_back(p);
        return pictureAnswer;
    }
    void SaveLocalFileRecord(const LOCAL_FILE_INFO& row) override { rows.push_back(row); }
    // The answer is 0 for every name, so the counters that repeated names get in these tests do
    // not come from this count.
    int CountLocalFiles(const std::string&, const std::string&) override { return 0; }
    bool OpenFolder(const std::string& folder) override
    {
        Call("OpenFolder " + folder);
        return fileManager;
    }
    void TagVideo(const PlaybackTagRequest& r) override { tags.push_back(r); }
    // The clock stands still unless a test moves it, which is how two presses in a row fall into
    // the same second.
    int64_t Now() override { return now; }

    void Call(const std::string& c) { calls.push_back(c); }
    RecordingChannel& Channel(int w) { return *channels[static_cast<size_t>(w)]; }

    int selected = 0;
    std::vector<std::unique_ptr<WND_VIDEO_INFO>> records;
    std::vector<std::unique_ptr<RecordingChannel>> channels;
    std::vector<std::string> calls, notices;
    std::vector<PICTURE_ITEM> pictures;
    std::vector<LOCAL_FILE_INFO> rows;
    std::vector<PlaybackTagRequest> tags;
    bool nextRow = false, talk = false;
    bool fileManager = true;
    int fileIndex = 0, fileCount = 1;
    // With 1 there is room on the drive; 0 makes the disk check end running recordings.
    int diskRoom = 1;
    int cameraKnown = 0;
    PlaybackCamera camera;
    int pictureAnswer = IDOK;
    int soundStops = 0;
    int64_t now = 1331000000;
};

// Gives each test a bar in a real owner window, with a program folder of its own, a scripted file
// dialog and the host above. Tests put a window into a state with Play, send a button's command
// with Press, and then read the window's record, its channel and the host's lists.
class ControlBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("QEL_HOME", folder_.Root().c_str(), 1);
        ReleaseProgramShell();
        files_ = std::make_shared<qel::ui::ScriptedFileDialogHost>();
        // The test keeps its own pointer to the scripted host, through which it queues the paths
        // the dialog returns and reads the folders it was opened at.
        qel::ui::Hosts::Set(files_);
        host_.camera.manufacturer = 1;
        host_.camera.deviceId = "dev-1";
        host_.camera.deviceTitle = "Gate recorder";
        host_.camera.channelId = "ch-1";
        host_.camera.channelTitle = "Gate";
        host_.camera.rowChannelTitle = "Gate";
        // The owner comes before the bar, which is created inside it; TearDown takes them down the
        // other way round.
        owner_.Create(nullptr, "owner", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 60}, nullptr, 0);
        ASSERT_TRUE(bar_.Create(&owner_));
        // Both folders are made on disk here because some tests write or look for files in them
        // directly.
        for (const std::string& folder : {Config().RecordFolder(), Config().PictureFolder()})
            std::filesystem::create_directories(OV_NativePath(folder));
    }
    void TearDown() override
    {
        bar_.DestroyWindow();
        owner_.DestroyWindow();
        // The dialog host is shared by the whole program, so the scripted one is taken out again
        // before the next test.
        qel::ui::Hosts::Set(std::shared_ptr<qel::ui::IFileDialogHost>());
        unsetenv("QEL_HOME");
    }
    // Puts a window into normal playback by writing its record, without a call on its channel.
    // Busy 2 is a network playback and 3 a local file. The number 100 + w lets a recorded stop be
    // traced to its window. The fields byTime, overFiles, synchronous and localRecord keep their
    // old values, so a test that depends on them sets them itself.
    WND_VIDEO_INFO& Play(int w, int busy = 2)
    {
        WND_VIDEO_INFO& r = *host_.records[static_cast<size_t>(w)];
        r.busy = busy;
        r.playState = 1;
        r.playSpeed = 1024;
        r.playNumber = 100 + w;
        r.playStarted = 1;
        return r;
    }
    // Sends the command straight to the bar, past the button's own mouse handling, which has a
    // test of its own further down.
    void Press(UINT id) { bar_.SendMessage(WM_COMMAND, id); }
    CxSkinButton& Button(Button b) { return bar_.Skin().Button(b); }
    CClientConfig& Config() { return folder_.Context().Config(); }

    // Members are built in this order, and the bar takes pointers to the host and to the folder's
    // context. Both must therefore stand above it, which also lets them outlive it.
    ProgramFolder folder_;
    std::shared_ptr<qel::ui::ScriptedFileDialogHost> files_;
    CWnd owner_;
    ControlHost host_;
    CPlaybackControlDlg bar_{&host_, &folder_.Context()};
};

TEST_F(ControlBarTest, SpeedsDoubleAndHalveWithinTheirRangeAndShowInTheTooltips)
{
    WND_VIDEO_INFO& r = Play(0);
    bar_.UpdateForWindow(0);
    EXPECT_FALSE(Button(playbackcontrol::kStart).IsWindowEnabled());  // normal speed
    EXPECT_EQ(Button(playbackcontrol::kFast).GetToolTipText(), "Fast");
    // Three doublings take 1024 to 8192, the fastest speed, and the press after them changes
    // nothing. While it lasts, both speed buttons name the speed, so the Slow button reads 8X as
    // well.
    for (int i = 0; i < 3; ++i)
        Press(IDC_PLAY_FAST);
    EXPECT_EQ(r.playSpeed, 8192);
    EXPECT_EQ(Button(playbackcontrol::kFast).GetToolTipText(), "8X");
    EXPECT_EQ(Button(playbackcontrol::kSlow).GetToolTipText(), "8X");
    EXPECT_TRUE(Button(playbackcontrol::kStart).IsWindowEnabled());
    Press(IDC_PLAY_FAST);
    EXPECT_EQ(r.playSpeed, 8192);
    // Start during playback brings the speed back to 1024, so the three halvings that follow count
    // from there: 512, 256, 128.
    Press(IDC_PLAY_START);
    EXPECT_EQ(r.playSpeed, 1024);
    for (int i = 0; i < 3; ++i)
        Press(IDC_PLAY_SLOW);
    EXPECT_EQ(r.playSpeed, 128);
    EXPECT_EQ(Button(playbackcontrol::kSlow).GetToolTipText(), "1/8");
    Press(IDC_PLAY_SLOW);
    EXPECT_EQ(r.playSpeed, 128);
}

TEST_F(ControlBarTest, AGroupInStepPausesTogetherAndSkipsAWindowAtItsFastest)
{
    // All four windows are marked synchronous, but a window belongs to the group only if it also
    // plays by time, which is why clearing byTime is enough to leave window 3 out.
    for (int w = 0; w < 4; ++w) {
        WND_VIDEO_INFO& r = Play(w);
        r.byTime = 1;
        r.synchronous = 1;
    }
    host_.records[2]->playSpeed = 8192;
    host_.records[3]->byTime = 0;  // playing by file: not in the group
    // The selected window is one of the group and not its first, so the command has to reach
    // windows on both sides of it.
    host_.selected = 1;
    Press(IDC_PLAY_PAUSE);
    for (int w : {0, 1, 2})
        EXPECT_EQ(host_.records[static_cast<size_t>(w)]->playState, 2) << w;
    EXPECT_EQ(host_.records[3]->playState, 1);
    EXPECT_FALSE(Button(playbackcontrol::kPause).IsWindowEnabled());
    EXPECT_FALSE(Button(playbackcontrol::kFast).IsWindowEnabled());
    // Start after a pause resumes without touching the speed: window 2 is still at 8192
    // afterwards, where the same button pressed during fast playback would return to 1024.
    Press(IDC_PLAY_START);
    for (int w : {0, 1, 2})
        EXPECT_EQ(host_.records[static_cast<size_t>(w)]->playState, 1) << w;
    // Windows 0 and 1 double to 2048. Window 2 cannot go faster, and its channel must not be asked
    // to: its calls end at "Resume".
    Press(IDC_PLAY_FAST);
    EXPECT_EQ(host_.records[0]->playSpeed, 2048);
    EXPECT_EQ(host_.records[1]->playSpeed, 2048);
    EXPECT_EQ(host_.records[2]->playSpeed, 8192);
    EXPECT_EQ(host_.Channel(2).calls, (std::vector<std::string>{"Pause", "Resume"}));
    EXPECT_EQ(host_.records[3]->playSpeed, 1024);

    // Stop of a group in step stops them all through the playback window.
    Press(IDC_PLAY_STOP);
    EXPECT_EQ(host_.calls.back(), "StopSynchronousPlaybacks");
}

TEST_F(ControlBarTest, FrameStepsAndTheWaysToStop)
{
    // This reference and the one the loop below takes name the same record, so the last check can
    // still read the play state through r.
    WND_VIDEO_INFO& r = Play(0);
    Press(IDC_PLAY_HEAD);  // network playback: no step back
    EXPECT_TRUE(host_.Channel(0).calls.empty());
    // A step forward leaves the window in state 4, a still picture from which Start can be pressed
    // and Pause cannot.
    Press(IDC_PLAY_TAIL);
    EXPECT_EQ(r.playState, 4);
    EXPECT_TRUE(Button(playbackcontrol::kStart).IsWindowEnabled());
    EXPECT_FALSE(Button(playbackcontrol::kPause).IsWindowEnabled());
    Press(IDC_PLAY_FAST);  // resumes before going faster
    EXPECT_EQ(host_.Channel(0).calls, (std::vector<std::string>{"StepForward", "Play", "Fast"}));
    EXPECT_EQ(r.playState, 1);
    EXPECT_EQ(r.playSpeed, 2048);

    // Which stop is sent depends on three fields. A local file is closed, a playback by time is
    // stopped as such, and a playback by time that runs over files is stopped like a playback by
    // file.
    const struct Case {
        int busy;
        uint8_t byTime, overFiles;
        const char* call;
    } cases[] = {{3, 0, 0, "CloseLocalFile 0 stop"},
                 {2, 1, 0, "StopTimePlayback 100"},
                 {2, 1, 1, "StopPlayback final 100"},
                 {2, 0, 0, "StopPlayback final 100"}};
    for (const Case& c : cases) {
        WND_VIDEO_INFO& w = Play(0, c.busy);
        // Play leaves these fields alone, so every case writes all three; otherwise a value from
        // the case before would choose the stop.
        w.byTime = c.byTime;
        w.overFiles = c.overFiles;
        w.synchronous = 0;
        Press(IDC_PLAY_STOP);
        EXPECT_EQ(host_.calls.back(), c.call);
    }
    // The step back that did nothing on a network playback works on a local file and gives the
    // same state 4 as a step forward.
    Play(0, 3);
    Press(IDC_PLAY_HEAD);
    EXPECT_EQ(r.playState, 4);
}

TEST_F(ControlBarTest, NextFileEndsAtTheLastFileAndOpenFileAsksForAWindow)
{
    Play(0);
    // Index 2 of 3 is the last file, so the press gives a notice instead of a stop. With index 1
    // there is a file left, and the playback is stopped with "next".
    host_.fileIndex = 2;
    host_.fileCount = 3;
    Press(IDC_PLAY_NEXTFILE);
    ASSERT_EQ(host_.notices.size(), 1u);
    EXPECT_EQ(host_.notices[0], "the record file which is playing is the last one");
    host_.fileIndex = 1;
    Press(IDC_PLAY_NEXTFILE);
    EXPECT_EQ(host_.calls.back(), "StopPlayback next 100");
    // A local file has no file count from a device; whether it can go on depends on a further
    // selected row in the local list.
    Play(1, 3);
    host_.selected = 1;
    host_.nextRow = true;
    Press(IDC_PLAY_NEXTFILE);
    EXPECT_EQ(host_.calls.back(), "CloseLocalFile 1 next");

    // With no window selected, "Open File" ends at the message. No path is queued for it.
    host_.selected = -1;
    Press(IDC_PLAY_OPENFILE);
    ASSERT_EQ(folder_.Boxes().questions.size(), 1u);
    EXPECT_EQ(folder_.Boxes().questions[0].text, "Please select a window!");
    // Window 5 was never put into playback, so the chosen file opens there without a question.
    host_.selected = 5;
    files_->paths.push_back("/data/rec/20120305090703.kvr");
    Press(IDC_PLAY_OPENFILE);
    EXPECT_EQ(host_.calls.back(), "OpenLocalFile 5 /data/rec/20120305090703.kvr");

    // A busy window is asked about first: No keeps it.
    host_.selected = 1;
    // The answer has to be queued before the press, because the box is answered while the command
    // runs. The last call staying that of window 5 shows that nothing was opened.
    folder_.Boxes().answers.push_back(IDNO);
    Press(IDC_PLAY_OPENFILE);
    EXPECT_EQ(folder_.Boxes().questions.back().text, "This window is busy now, continue?");
    EXPECT_EQ(host_.calls.back(), "OpenLocalFile 5 /data/rec/20120305090703.kvr");
}

TEST_F(ControlBarTest, SoundFollowsTheSelectedWindowUnlessATalkRunsAndTheVolumeScales)
{
    WND_VIDEO_INFO& r = Play(0);
    Press(IDC_PLAY_MUTE);
    EXPECT_EQ(r.audioOn, 1);
    EXPECT_EQ(Button(playbackcontrol::kMute).GetFixedState(), 0);
    // Position 10 is full volume and the steps between are tenths cut to whole numbers: 65535 / 10
    // gives 6553 for position 1.
    bar_.SendMessage(WM_SKIN_SLIDER_POS, 0, 10);
    EXPECT_EQ(host_.Channel(0).volume, 65535);
    bar_.SendMessage(WM_SKIN_SLIDER_POS, 0, 1);
    EXPECT_EQ(host_.Channel(0).volume, 6553);
    // The high word 1 marks a slider still being moved. Its position is not applied, or the volume
    // would have left 6553.
    bar_.SendMessage(WM_SKIN_SLIDER_POS, 0, MAKELPARAM(5, 1));  // still dragged
    EXPECT_EQ(host_.Channel(0).volume, 6553);

    host_.talk = true;
    // Earlier steps may already have stopped sound, so the count is taken here and the checks
    // below compare against it.
    const int stops = host_.soundStops;
    host_.Channel(1).calls.clear();
    Play(1);
    // While a talk runs, changing windows must neither stop the sound nor start that of the window
    // returned to, though window 0 has its audio on.
    bar_.UpdateForWindow(1);
    bar_.UpdateForWindow(0);
    EXPECT_EQ(host_.soundStops, stops);
    EXPECT_TRUE(host_.Channel(0).calls.empty() || host_.Channel(0).calls.back() != "PlaySound");
    host_.talk = false;
    bar_.UpdateForWindow(1);  // no sound there
    EXPECT_EQ(host_.soundStops, stops + 1);
}

TEST_F(ControlBarTest, SnapshotsOfOneSecondGetCountersAndTheirPictureRows)
{
    Play(0);
    Press(IDC_PLAY_CAPTURE);
    Press(IDC_PLAY_CAPTURE);
    const auto& snaps = host_.Channel(0).snaps;
    ASSERT_EQ(snaps.size(), 2u);
    const std::string folder = Config().PictureFolder();
    // The expected name is worked out from the host's clock by the same conversion the bar's
    // helpers offer, so the test does not depend on the machine's time zone.
    const playbackcontrol::StreamTime t = playbackcontrol::LocalTimeOf(host_.now);
    // Counter 0 and an empty ending give the bare time stamp, to which the second picture of that
    // second adds 1.
    const std::string stamp = playbackcontrol::RecordingName(t, 0, "");
    EXPECT_EQ(snaps[0], folder + "\\" + stamp + ".jpg");
    EXPECT_EQ(snaps[1], folder + "\\" + stamp + "1.jpg");
    ASSERT_EQ(host_.pictures.size(), 2u);
    EXPECT_EQ(host_.pictures[1].strReserved2, stamp + "1.jpg");
    EXPECT_EQ(host_.pictures[0].strDeviceName, "Gate recorder");
    EXPECT_EQ(host_.pictures[0].strChannelName, "Gate");
    EXPECT_EQ(host_.pictures[0].strOperator, "operator");
    EXPECT_EQ(host_.pictures[0].strChannelId, "ch-1");

    // Not kept in the picture library: the file goes.
    host_.pictureAnswer = IDCANCEL;
    Press(IDC_PLAY_CAPTURE);
    EXPECT_FALSE(std::filesystem::exists(OV_NativePath(host_.Channel(0).snaps.back())));
    // A device of another maker is refused.
    host_.camera.manufacturer = 7;
    Press(IDC_PLAY_CAPTURE);
    EXPECT_EQ(folder_.Boxes().questions.back().text, "This device is not supported to snap picture!");
    // Three pictures were taken up to here, the one turned down included. The refusal comes before
    // the channel is asked, so there is no fourth.
    EXPECT_EQ(host_.Channel(0).snaps.size(), 3u);
}

// Each box of a snapshot or a recording that writes nothing, refused or failed, is a warning.
TEST_F(ControlBarTest, ASnapshotOrRecordingThatWritesNothingSaysSoWithAWarning)
{
    // The 250 letters alone nearly fill the room for a path, so that folder, time stamp and ending
    // together no longer fit.
    const std::string tooLong = folder_.Root() + std::string(250, 'x');
    const struct Case {
        const char* what;
        UINT button;
        // Brings in the case's fault. It runs after the loop has put everything back in order, so
        // that the fault is the one thing wrong.
        std::function<void()> set;
        const char* text;  // as the English set words it
    } cases[] = {
        {"a snapshot that fails", IDC_PLAY_CAPTURE, [&] { host_.Channel(0).snapWorks = false; }, "Snapshot failed."},
        {"a picture name cut short", IDC_PLAY_CAPTURE, [&] { Config().SetPicturePath(tooLong); },
         "The file name is too long."},
        {"a snapshot of another maker's camera", IDC_PLAY_CAPTURE, [&] { host_.camera.manufacturer = 7; },
         "This device is not supported to snap picture!"},
        {"a record name cut short", IDC_PLAY_RECORD, [&] { Config().SetRecordPath(tooLong); },
         "The file name is too long."},
        {"a recording of another maker's camera", IDC_PLAY_RECORD, [&] { host_.camera.manufacturer = 7; },
         "This device is not supported to record!"},
        {"a recording of a local file", IDC_PLAY_RECORD, [&] { Play(0, 3); },
         "Record file is not supported to record!"},
    };
    // Good values are saved before the first case and restored ahead of each one; without that,
    // the over-long folder or the other maker would still be there in the next case and give its
    // message instead.
    const PlaybackCamera camera = host_.camera;
    const std::string pictures = Config().PictureFolder(), records = Config().RecordFolder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Play(0);
        host_.camera = camera;
        host_.Channel(0).snapWorks = true;
        Config().SetPicturePath(pictures);
        Config().SetRecordPath(records);
        c.set();
        // Cleared right before the press, so that exactly one box is shown to come from it.
        folder_.Boxes().questions.clear();
        Press(c.button);
        ASSERT_EQ(folder_.Boxes().questions.size(), 1u);
        EXPECT_EQ(folder_.Boxes().questions[0].text, c.text);
        // The mask drops the bits for the box's buttons and leaves the icon, which is what makes
        // the box a warning.
        EXPECT_EQ(folder_.Boxes().questions[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
        EXPECT_TRUE(host_.pictures.empty());
        EXPECT_TRUE(host_.rows.empty());
        EXPECT_EQ(host_.Channel(0).recordPath, "");
    }
}

TEST_F(ControlBarTest, RecordingsAreNamedFromTheStreamTimeAndStoredWithTheirLength)
{
    const std::string folder = Config().RecordFolder();
    // The length is whole KB plus one: 2047 bytes give 1 + 1 = 2, 1024 give 2 as well, and an
    // empty file gives 1. The stream time is the same in all three cases, so the second and third
    // names get the counters 1 and 2.
    const struct Case {
        int bytes;
        const char* name;
        const char* length;
    } cases[] = {
        {2047, "20120305090703.kvr", "2"}, {1024, "201203050907031.kvr", "2"}, {0, "201203050907032.kvr", "1"}};
    WND_VIDEO_INFO& r = Play(0);
    RecordingChannel& channel = host_.Channel(0);
    channel.hasTime = true;
    // Year, month, day, hour, minute and second, in the order in which they appear in the file
    // name.
    const int32_t streamTime[6] = {2012, 3, 5, 9, 7, 3};
    std::copy(std::begin(streamTime), std::end(streamTime), channel.time);
    for (const Case& c : cases) {
        channel.recordBytes = c.bytes;
        // The same button starts and stops: the first press sets localRecord and the second clears
        // it. The row is written at the stop, when the length is known. Notices count windows from
        // 1, so window 0 is called 1.
        Press(IDC_PLAY_RECORD);
        EXPECT_EQ(channel.recordPath, folder + "\\" + c.name);
        EXPECT_EQ(r.localRecord, 1);
        EXPECT_EQ(bar_.RecordingCount(), 1);
        EXPECT_EQ(host_.notices.back(), "The 1 Wnd,start record.");
        Press(IDC_PLAY_RECORD);
        EXPECT_EQ(r.localRecord, 0);
        EXPECT_EQ(host_.notices.back(), "The 1 Wnd,stop record.");
        ASSERT_FALSE(host_.rows.empty());
        const LOCAL_FILE_INFO& row = host_.rows.back();
        EXPECT_EQ(row.strFileName, c.name);
        EXPECT_EQ(row.strFilePath, folder + "\\");
        EXPECT_EQ(row.strLength, c.length);
        EXPECT_EQ(row.strStartTime, "2012-03-0509:07:03");
        EXPECT_EQ(row.strDevID, "dev-1");
    }
    EXPECT_EQ(bar_.RecordingCount(), 0);
    EXPECT_TRUE(bar_.Recordings().empty());

    // A stream without a date starts nothing.
    channel.time[0] = 1970;
    Press(IDC_PLAY_RECORD);
    EXPECT_EQ(r.localRecord, 0);
    EXPECT_EQ(host_.rows.size(), 3u);
}

TEST_F(ControlBarTest, OnlyARecordingThatRunsIsCountedAndItsEntryNeverOutlivesIt)
{
    WND_VIDEO_INFO& first = Play(0);
    WND_VIDEO_INFO& second = Play(1);
    host_.selected = 0;
    Press(IDC_PLAY_RECORD);
    ASSERT_EQ(bar_.RecordingCount(), 1);
    // Asking to stop a window that does not record leaves the count alone.
    EXPECT_EQ(bar_.StopLocalRecord(1), 0);
    EXPECT_EQ(bar_.RecordingCount(), 1);

    // A recording that fails to start is neither counted nor kept.
    host_.selected = 1;
    // The channel now refuses to record. The count stays at 1 for window 0, which goes on
    // recording meanwhile.
    host_.Channel(1).recordStarts = false;
    Press(IDC_PLAY_RECORD);
    EXPECT_EQ(second.localRecord, 0);
    EXPECT_EQ(bar_.RecordingCount(), 1);
    EXPECT_EQ(bar_.Recordings().count(1), 0u);

    // The file went away before the stop: no row, and no entry left for the next recording.
    std::filesystem::remove(OV_NativePath(host_.Channel(0).recordPath));
    EXPECT_EQ(bar_.StopLocalRecord(0), 1);
    // The stop was called directly and not through the button, so the test clears the flag itself,
    // and the press below counts as a start.
    first.localRecord = 0;
    EXPECT_TRUE(host_.rows.empty());
    EXPECT_TRUE(bar_.Recordings().empty());
    // One minute on, so the new recording does not share its second with the first.
    host_.now += 60;
    host_.selected = 0;
    Press(IDC_PLAY_RECORD);
    ASSERT_EQ(bar_.Recordings().count(0), 1u);
    EXPECT_EQ(bar_.Recordings().at(0).strFilePath + bar_.Recordings().at(0).strFileName, host_.Channel(0).recordPath);

    // The disk check stops it when the drive fills up.
    host_.diskRoom = 0;
    // Sends the timer's message by hand instead of waiting for the timer. This time the file
    // exists, so the stop made by the disk check stores its row like any other.
    bar_.SendMessage(WM_TIMER, CPlaybackControlDlg::kDiskCheckTimer);
    EXPECT_EQ(first.localRecord, 0);
    EXPECT_EQ(host_.notices.back(), "Disk Full");
    EXPECT_EQ(bar_.RecordingCount(), 0);
    ASSERT_EQ(host_.rows.size(), 1u);
}

// "record list" opens the record folder in the desktop's file manager; without one the record
// folder shows in the open-file dialog, and a recording chosen there plays in the selected window
// as through "OpenFile" (a busy window asked about after the choice). "OpenFile" starts there too.
TEST_F(ControlBarTest, RecordListAndOpenFileShowTheRecordFolder)
{
    // The configuration gives the folder in the program's form with backslashes; this is the form
    // the file system and the dialog use. The checks below compare with one or the other.
    const std::string folder = OV_NativePath(Config().RecordFolder());
    // The folder is taken away first, so that finding it again shows that the command creates it
    // before opening it.
    std::filesystem::remove_all(folder);
    Press(IDC_PLAY_RECORD_LIST);
    EXPECT_EQ(host_.calls.back(), "OpenFolder " + Config().RecordFolder() + "\\");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(files_->openedAt.empty()) << "the file manager shows the folder";
    EXPECT_TRUE(folder_.Boxes().questions.empty());

    host_.fileManager = false;
    const std::string chosen = folder + "/20120305090703.kvr";
    // Counts the recorded calls that begin with "OpenLocalFile", because other calls go into the
    // same list.
    auto opens = [this] {
        return std::count_if(host_.calls.begin(), host_.calls.end(),
                             [](const std::string& call) { return call.rfind("OpenLocalFile", 0) == 0; });
    };
    const struct Case {
        const char* name;
        int busy;
        bool choose;
        int answer;  // to the busy window's question
        bool opened;
    } cases[] = {
        {"cancelled", 0, false, IDYES, false},
        {"an idle window", 0, true, IDYES, true},
        {"a busy window kept", 3, true, IDNO, false},
        {"a busy window taken", 3, true, IDYES, true},
    };
    host_.selected = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.busy != 0)
            Play(2, c.busy);
        else
            host_.records[2]->busy = 0;
        // An empty path is what the dialog gives when it is cancelled.
        files_->paths.push_back(c.choose ? chosen : "");
        // The answers are replaced, not added to: the cases with an idle window use none, and a
        // leftover would answer the next case's question.
        folder_.Boxes().answers = {c.answer};
        // Questions pile up over the cases, so the number before the press is kept to see whether
        // this one added its own.
        const size_t questions = folder_.Boxes().questions.size();
        const auto opened = opens();
        Press(IDC_PLAY_RECORD_LIST);
        ASSERT_FALSE(files_->openedAt.empty());
        EXPECT_EQ(files_->openedAt.back(), folder);
        EXPECT_EQ(folder_.Boxes().questions.size(), questions + (c.busy != 0 ? 1u : 0u));
        if (c.busy != 0)
            EXPECT_EQ(folder_.Boxes().questions.back().text, "This window is busy now, continue?");
        EXPECT_EQ(opens(), opened + (c.opened ? 1 : 0));
        if (c.opened)
            EXPECT_EQ(host_.calls.back(), "OpenLocalFile 2 " + chosen);
    }

    // "OpenFile" starts in the record folder as well.
    host_.records[2]->busy = 0;
    files_->paths.push_back(chosen);
    Press(IDC_PLAY_OPENFILE);
    EXPECT_EQ(files_->openedAt.back(), folder);
    EXPECT_EQ(host_.calls.back(), "OpenLocalFile 2 " + chosen);
}

// The desktop's open-file dialog itself starts in the record folder and lists its recordings, each
// recording's size, type and date whole in its column.
TEST_F(ControlBarTest, TheOpenFileDialogListsTheRecordFolder)
{
    // An empty pointer removes the scripted host that SetUp installed, and the desktop's own
    // dialog comes up instead.
    qel::ui::Hosts::Set(std::shared_ptr<qel::ui::IFileDialogHost>());
    const std::string folder = OV_NativePath(Config().RecordFolder());
    std::ofstream(folder + "/20120305090703.kvr") << "frames";
    // 710 * 1024 + 300 is 727340 bytes, which gives the size column a longer text to show than the
    // six bytes of the first file.
    std::ofstream(folder + "/20120305101500.kvr") << std::string(710 * 1024 + 300, 'f');
    QString shownFolder;
    QImage picture;
    bool listed = false;
    std::vector<std::string> cut;  // the columns whose text the dialog shows cut
    QTimer poll;
    // The press further down does not return until the dialog is closed, so the dialog has to be
    // examined and dismissed from a timer that runs inside it. A tick that finds no dialog or no
    // listing yet returns, and the next one tries again.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        // The folder's listing is read in the background: wait until the recording shows.
        auto* view = dialog->findChild<QAbstractItemView*>("listView");
        if (view == nullptr || view->model() == nullptr)
            return;
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row)
            listed = listed || view->model()->index(row, 0, root).data().toString() == "20120305090703.kvr";
        if (!listed)
            return;
        shownFolder = dialog->directory().absolutePath();
        // The details view is laid out by pending events, which must run before the column widths
        // are measured.
        dialog->setViewMode(QFileDialog::Detail);
        qel::ui::ProcessPendingMessages(20);
        if (auto* details = dialog->findChild<QTreeView*>("treeView")) {
            QHeaderView* head = details->header();
            for (int column = 0; column < head->count(); ++column) {
                const std::string name = head->model()->headerData(column, Qt::Horizontal).toString().toStdString();
                // The cast is needed because QTreeView makes sizeHintForColumn protected, while
                // the base class has it public; the call still reaches the tree view's own
                // version.
                if (static_cast<QAbstractItemView*>(details)->sizeHintForColumn(column) > details->columnWidth(column))
                    cut.push_back(name);
                // A column can be wide enough for its text and still run out of view, so its right
                // edge is checked against the visible width too.
                if (head->sectionViewportPosition(column) + details->columnWidth(column) > details->viewport()->width())
                    cut.push_back(name + " (past the edge)");
            }
        } else {
            // Without this a missing view would leave the list empty and look like success.
            cut.push_back("no details view");
        }
        if (auto* places = dialog->findChild<QAbstractItemView*>("sidebar");
            places != nullptr && places->sizeHintForColumn(0) > places->viewport()->width())
            cut.push_back("places");
        // The picture is taken before reject, since the dialog is gone once the press returns.
        picture = dialog->grab().toImage();
        dialog->reject();
    });
    poll.start(20);
    QTimer bound;  // a dialog that never lists the recording is closed after a generous while
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [] {
        if (QWidget* dialog = QApplication::activeModalWidget())
            dialog->close();
    });
    bound.start(60000);
    Press(IDC_PLAY_OPENFILE);
    // Both timers work on this function's variables or on the active dialog, so they are stopped
    // as soon as the press returns.
    poll.stop();
    bound.stop();
    EXPECT_TRUE(listed);
    EXPECT_EQ(cut, std::vector<std::string>{});
    // The canonical path has its links resolved, so a temporary folder reached through a link
    // compares equal.
    EXPECT_EQ(shownFolder.toStdString(), std::filesystem::canonical(folder).string());
    EXPECT_TRUE(host_.calls.empty()) << "cancelled: nothing opened";
    ASSERT_FALSE(picture.isNull());
    QDir().mkpath(QEL_SCREENSHOT_DIR);
    EXPECT_TRUE(picture.save(QString(QEL_SCREENSHOT_DIR) + "/playback-open-file-dialog.png"));
}

TEST_F(ControlBarTest, TheListButtonsCaptionsReadOnTheirFace)
{
    // The interface set's text colour is near white (230, 234, 240); the buttons' face is light.
    Config().Skin().m_FontColor = RGB(230, 234, 240);
    // The fixture's bar was created before the colour was set, so a second one is created to pick
    // it up.
    CPlaybackControlDlg bar{&host_, &folder_.Context()};
    ASSERT_TRUE(bar.Create(&owner_));
    bar.ShowWindow(SW_SHOW);
    for (CXButton* button : {&bar.DownloadListButton(), &bar.RecordListButton()}) {
        SCOPED_TRACE(button->GetWindowText());
        ASSERT_NE(button->GetWidget(), nullptr);
        const QImage picture = button->GetWidget()->grab().toImage();
        ASSERT_FALSE(picture.isNull());
        // The face is what shows left of the caption; the caption's pixels are those that stand
        // out from it, and some of them must read on it (a contrast of at least 4.5).
        const QColor face = picture.pixelColor(6, picture.height() / 2);
        // Counts single pixels, because the soft edges of the letters have less contrast than
        // their strokes. More than ten must reach 4.5, so a stray dot does not pass for a caption.
        int readable = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x)
                readable += qel::toolkit::ContrastRatio(picture.pixelColor(x, y), face) >= 4.5 ? 1 : 0;
        }
        EXPECT_GT(readable, 10) << "face " << face.name().toStdString();
    }
    bar.DestroyWindow();
}

// One click of the mouse on "Download list", as the operator gives it, opens the list: the pointer
// comes onto the button, which lights up, and the press and release that follow are the click.
TEST_F(ControlBarTest, TheFirstClickOnTheDownloadListButtonOpensTheList)
{
    // The bar has to be on screen and its events handled before the mouse can act on the button.
    bar_.ShowWindow(SW_SHOW);
    qel::ui::ProcessPendingMessages(20);
    QWidget* widget = bar_.DownloadListButton().GetWidget();
    ASSERT_NE(widget, nullptr);
    host_.calls.clear();
    const QPoint middle = widget->rect().center();
    QTest::mouseMove(widget, middle);
    // Events are handled after each step, so the button has lit up before it is pressed, as under
    // a real pointer.
    qel::ui::ProcessPendingMessages(20);
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, middle);
    qel::ui::ProcessPendingMessages(20);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, middle);
    qel::ui::ProcessPendingMessages(20);
    // The whole list is compared, not just its end: a click counted twice would toggle the list
    // open and shut again.
    EXPECT_EQ(host_.calls, std::vector<std::string>{"ToggleDownloadList"});
}

TEST_F(ControlBarTest, TheDownloadListButtonAndTaggingGoThroughTheHost)
{
    Press(IDC_PLAY_DOWNLOAD_LIST);
    EXPECT_EQ(host_.calls.back(), "ToggleDownloadList");

    WND_VIDEO_INFO& r = Play(0);
    RecordingChannel& channel = host_.Channel(0);
    // Tagging pauses the window before it reads the stream's time, so the window is already in
    // state 2 when the message appears.
    Press(IDC_PLAY_TAGGING);  // no stream time: paused, and it stays so
    EXPECT_EQ(folder_.Boxes().questions.back().text,
              "Wrong date time returned from the video stream, as a result the function is disabled.");
    EXPECT_EQ(r.playState, 2);
    EXPECT_TRUE(host_.tags.empty());
    // Resumes by hand, so that the second tagging begins from a playing window and can show that
    // it plays again afterwards.
    Press(IDC_PLAY_START);
    channel.hasTime = true;
    const int32_t streamTime[6] = {2012, 3, 5, 9, 7, 3};
    std::copy(std::begin(streamTime), std::end(streamTime), channel.time);
    Press(IDC_PLAY_TAGGING);
    ASSERT_EQ(host_.tags.size(), 1u);
    EXPECT_EQ(host_.tags[0].timeText, "2012-03-05 09:07:03");
    EXPECT_EQ(r.playState, 1);  // paused for the dialog, playing again after it
}

}  // namespace
