// The window menu over live video of the simulated platform: the menu's items, snapshots into the
// picture folder through the logic module's answer, local recording into the record folder and
// the local database, sound with its notices, talk, play mode, Simulate mode and closing.
#include <sys/stat.h>

#include <QImage>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <list>
#include <regex>

#include "base/test/temp_dir.h"
#include "client/localdb/localdatabase.h"
#include "client/services/bartestsupport.h"
#include "client/services/mainwndsinks.h"
#include "client/shell/clientconfig.h"
#include "client/video/livegridfixture.h"
#include "logic/ivs/ivslogic.h"
#include "model/datastore/ivsoverlay.h"
#include "platform/playsdk/psdkport.h"
#include "platform/stream/streamreader.h"

namespace {

using qel::client::testing::LiveGridFixture;

long FileSize(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

std::string Stamp(std::time_t when)
{
    std::tm t{};
    localtime_r(&when, &t);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &t);
    return text;
}

// The logic module's analytics overlay state for the channels it knows.
class KnownOverlay : public IIvsOverlay {
public:
    explicit KnownOverlay(std::string key) : key_(std::move(key)) {}
    int32_t RemoveChannel(const char*, int32_t) override { return -1; }
    bool SetDisplayFlag(const char* key, bool value, int32_t kind) override
    {
        if (key == nullptr || key_ != key || kind < 1 || kind > 2)
            return false;
        flags[kind - 1] = value;
        return true;
    }
    bool GetDisplayFlag(const char* key, bool* value, int32_t kind) override
    {
        if (key == nullptr || value == nullptr || key_ != key || kind < 1 || kind > 2)
            return false;
        *value = flags[kind - 1];
        return true;
    }
    std::atomic<bool> flags[2] = {true, false};

private:
    std::string key_;
};

class WindowMenuTest : public LiveGridFixture {
protected:
    void SetUp() override
    {
        CClientConfig* config = &folder_.Context().Config();
        config->SetRecordPath(records_dir_.path() + "/Record");
        config->SetPicturePath(records_dir_.path() + "/Picture");
        config->SetKeptPictureType(1);
        config->TimeOuts()[TO_Get_Capture_Picture] = 60000;
        config->TimeOuts()[TO_Disk_Size_Check] = 5000;
        database_ = std::make_unique<CLocalDataBase>([this] {
            return CLocalDataBase::LoginPlace{records_dir_.path() + "/", "127.0.0.1", 3};
        });
    }
    void TearDown() override
    {
        if (client_)
            client_->SetLogicThreadAnswers(nullptr);
        LiveGridFixture::TearDown();
    }

    // Logged in with `devices` cameras of one channel each; the grid's snapshot answers come on
    // the logic thread as the configuration handler hands them on, and the local database is ours.
    void Start(int devices, int channels = 1)
    {
        StartPlatform(devices, channels);
        LogIn();
        handler_.SetLocalDataBase(database_.get());
        grid_->SetMainWindowHooks(&hooks_);
        grid_->SetTranslator(&folder_.Context());
        handler_.SetContext(&folder_.Context());
        handler_.SetTranslator(&folder_.Context());  // the program's language, as the program wires it
        alsoDispatch_ = [this](const LOGIC_COMMAND& request, const LOGIC_COMMAND& report) {
            if (report.kind == LK_RESPONSE)
                ++answers_[request.id];
        };
        client_->SetLogicThreadAnswers([this](const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer) {
            if (request.id == LOT_Live_Snapshot && !dropSnapshotAnswers_)
                grid_->SnapshotWait()->Answer(request.seq, answer.result == 0);
        });
    }
    void Open(int window, const std::string& camera)
    {
        grid_->Control().SelectWindow(window);
        ASSERT_EQ(handler_.OpenCamera(camera, 0, camera, window, 1), 1);
        ASSERT_TRUE(PumpUntil([&] { return Playing(window); }));
        grid_->Control().SelectWindow(window);
    }
    void Command(int window, UINT command)
    {
        grid_->Control().SelectWindow(window);
        grid_->OnWindowCommand(command);
    }
    // How far a saved picture's name box is from the test pattern burnt in for a camera (mean
    // absolute luma difference, the pattern drawn at the picture's size).
    double PictureNameDistance(const QImage& image, const std::string& camera)
    {
        const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
        const int w = grey.width();
        const int h = grey.height();
        const std::string shown = camera.find('$') != std::string::npos ? camera : PatternName(camera);
        const std::vector<uint8_t> pattern = DrawTestPattern(w, h, 0, 25, shown, 0);
        const int scale = h / 144 > 0 ? h / 144 : 1;
        const int boxW = static_cast<int>(shown.size()) * 6 * scale + 2 * scale;
        double sum = 0;
        int n = 0;
        for (int y = 4 * scale; y < 13 * scale && y < h; ++y) {
            for (int x = 4 * scale; x < 4 * scale + boxW && x < w; ++x) {
                sum += std::abs(static_cast<int>(grey.constScanLine(y)[x]) -
                                static_cast<int>(pattern[static_cast<size_t>(y * w + x)]));
                ++n;
            }
        }
        return n > 0 ? sum / n : 1e9;
    }
    std::vector<std::string> Prompts()
    {
        std::vector<std::string> out;
        for (const auto& q : folder_.Boxes().questions)
            out.push_back(q.text);
        return out;
    }
    std::list<std::unique_ptr<LOCAL_RECORD_ITEM>> RecordRows(const std::string& channel)
    {
        std::map<int32_t, std::unique_ptr<LOCAL_RECORD_ITEM>> rows;
        const std::time_t now = std::time(nullptr);
        EXPECT_EQ(database_->QueryLocalRecords(rows, now - 3600, now + 3600, "", "", channel, kQueryByChannel), 0);
        std::list<std::unique_ptr<LOCAL_RECORD_ITEM>> out;
        for (auto& [key, row] : rows)
            out.push_back(std::move(row));
        return out;
    }

    qel::bars::testing::ProgramFolder folder_;
    TempDir records_dir_;
    std::unique_ptr<CLocalDataBase> database_;
    MainWindowHooks hooks_;
    std::atomic<bool> dropSnapshotAnswers_{false};
    std::map<int, int> answers_;  // answers handed on, by request id
};

TEST_F(WindowMenuTest, TheMenuOverALiveWindowAndAnIdleOne)
{
    Start(1);
    Open(0, cameras_[0]);
    int favourites = 0;
    hooks_.addWindowsToFavorites = [&] { ++favourites; };
    std::vector<int> tvWallTasks;
    grid_->ActionHooks().tvWalls = [] {
        return std::vector<std::pair<int, std::string>>{{7, "Lobby wall"}, {12, "Gate wall"}};
    };
    grid_->ActionHooks().openTvWallTask = [&](int id) { tvWallTasks.push_back(id); };

    auto& menus = folder_.Menus();
    menus.choices = {ID_WINDOW_SAVE_TO_FAVORITE};
    grid_->OnControlContextMenu();
    ASSERT_EQ(menus.shown.size(), 1u);
    std::vector<std::string> live = menus.shown.back();
    ASSERT_GE(live.size(), 7u);
    live.resize(7);  // "IVS Show" follows when the logic module knows the channel's analytics
    EXPECT_EQ(live, (std::vector<std::string>{"[ ] Window:1 (32793)", "-", "[ ] Save as Monitor Task (32798)",
                                              "Map to TV Wall >", "  [ ] Lobby wall (34900)", "  [ ] Gate wall (34901)",
                                              "[ ] Save to Favourites (32938)"}));
    ASSERT_TRUE(PumpUntil([&] { return favourites == 1; }));

    // The second TV wall's task editor.
    menus.choices = {ID_WINDOW_TVWALL_FIRST + 1};
    grid_->OnControlContextMenu();
    ASSERT_TRUE(PumpUntil([&] { return !tvWallTasks.empty(); }));
    EXPECT_EQ(tvWallTasks, (std::vector<int>{12}));

    // An idle window: no "IVS Show"; without TV walls "Map to TV Wall" is grey; rebuilt, not repeated.
    grid_->ActionHooks().tvWalls = nullptr;
    grid_->Control().SelectWindow(3);
    grid_->OnControlContextMenu();
    EXPECT_EQ(menus.shown.back(),
              (std::vector<std::string>{"[ ] Window:4 (32793)", "-", "[ ] Save as Monitor Task (32798)",
                                        "[ ] Map to TV Wall (0) disabled", "[ ] Save to Favourites (32938)"}));
    // No window selected: no menu.
    grid_->Control().SelectWindow(-1);
    if (grid_->Control().GetSelectedWindow() < 0) {
        grid_->OnControlContextMenu();
        EXPECT_EQ(menus.shown.size(), 3u);
    }
    EXPECT_EQ(favourites, 1);

    // The logic module's own analytics registry: once the camera's rule set has arrived (an empty
    // one here), its window's menu has "IVS Show", and the switches reach the registry.
    char key[64] = {};
    CDataCenter::MakeIvsChannelKey(key, sizeof key, 0, "dev1_1");
    ASSERT_EQ(GetIvsLogic().ParseRules(key, 0, nullptr, 0), 0);
    bool shown = false;
    ASSERT_TRUE(GetIvsLogic().GetDisplayFlag(key, &shown, CIvsLogic::IVS_SHOW_OBJECTS));
    grid_->Control().SelectWindow(0);
    menus.choices = {ID_WINDOW_IVS_LOCUS};
    grid_->OnControlContextMenu();
    ASSERT_EQ(menus.shown.back().size(), 8u);
    EXPECT_EQ(menus.shown.back()[5], "IVS Show >");
    EXPECT_EQ(menus.shown.back()[7], std::string(shown ? "  [x]" : "  [ ]") + " Show Locus (32945)");
    bool locus = shown;
    ASSERT_TRUE(PumpUntil(
        [&] { return GetIvsLogic().GetDisplayFlag(key, &locus, CIvsLogic::IVS_SHOW_OBJECTS) && locus != shown; }));
    EXPECT_EQ(GetIvsLogic().RemoveChannel(key, 0), 0);

    // A camera whose analytics an overlay of the test's knows: "IVS Show" with its two overlays.
    auto overlay = std::make_unique<KnownOverlay>(key);
    KnownOverlay* known = overlay.get();
    store_->SetIvsOverlay(std::move(overlay));
    grid_->Control().SelectWindow(0);
    menus.choices = {ID_WINDOW_IVS_RULE};
    grid_->OnControlContextMenu();
    const std::vector<std::string> withIvs = menus.shown.back();
    ASSERT_EQ(withIvs.size(), 8u);
    EXPECT_EQ(withIvs[5], "IVS Show >");
    EXPECT_EQ(withIvs[6], "  [x] Show Rule (32944)");
    EXPECT_EQ(withIvs[7], "  [ ] Show Locus (32945)");
    ASSERT_TRUE(PumpUntil([&] { return !known->flags[0]; }));
    Command(0, ID_WINDOW_IVS_LOCUS);
    EXPECT_TRUE(known->flags[1]);
    store_->SetIvsOverlay(nullptr);
}

TEST_F(WindowMenuTest, SnapshotsOfALiveCameraGoIntoThePictureFolder)
{
    Start(1);
    Open(0, cameras_[0]);
    std::vector<PICTURE_ITEM> shown;
    std::vector<bool> existedWhenShown;
    std::deque<int> answers = {IDOK, IDOK, IDCANCEL, IDOK};
    grid_->ActionHooks().showPicture = [&](const PICTURE_ITEM& picture) {
        shown.push_back(picture);
        existedWhenShown.push_back(FileSize(records_dir_.path() + "/Picture/" + picture.strReserved2) > 0);
        EXPECT_TRUE(grid_->IsPictureDialogOpen());
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    };
    const std::time_t before = std::time(nullptr);
    Command(0, ID_WINDOW_SNAPSHOT);
    Command(0, ID_WINDOW_SNAPSHOT);
    EXPECT_FALSE(grid_->IsPictureDialogOpen());
    ASSERT_EQ(shown.size(), 2u) << ::testing::PrintToString(Prompts());
    EXPECT_EQ(existedWhenShown, (std::vector<bool>{true, true}));
    // The time's name, and a counter for a second one in the same second.
    const std::regex name("(\\d{14})(1?)\\.jpg");
    std::smatch first, second;
    ASSERT_TRUE(std::regex_match(shown[0].strReserved2, first, name)) << shown[0].strReserved2;
    ASSERT_TRUE(std::regex_match(shown[1].strReserved2, second, name)) << shown[1].strReserved2;
    EXPECT_GE(first[1].str(), Stamp(before));
    EXPECT_EQ(first[2].str(), "");
    if (first[1].str() == second[1].str()) {
        EXPECT_EQ(second[2].str(), "1");
    }
    EXPECT_EQ(shown[0].strFilePath, records_dir_.path() + "/Picture\\" + shown[0].strReserved2);
    EXPECT_EQ(shown[0].strDeviceName, "Encoder 1-1");
    EXPECT_EQ(shown[0].strChannelName, "Camera 1-1-1");
    EXPECT_EQ(shown[0].strDeviceId, "dev1_1");
    EXPECT_EQ(shown[0].strChannelId, cameras_[0]);
    EXPECT_EQ(shown[0].strDepartmentId, "1");
    // The picture is the camera's: a JPEG whose name box shows the camera's test pattern.
    const QImage picture(QString::fromStdString(records_dir_.path() + "/Picture/" + shown[0].strReserved2));
    ASSERT_FALSE(picture.isNull());
    EXPECT_LT(PictureNameDistance(picture, cameras_[0]), PictureNameDistance(picture, "dev9_9$7"));

    // Cancel deletes the new file; PictureType 0 gives a bitmap.
    folder_.Context().Config().SetKeptPictureType(0);
    Command(0, ID_WINDOW_SNAPSHOT);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_TRUE(std::regex_match(shown[2].strReserved2, std::regex("\\d{14}\\d*\\.bmp"))) << shown[2].strReserved2;
    EXPECT_EQ(FileSize(records_dir_.path() + "/Picture/" + shown[2].strReserved2), -1);

    // An answer that never comes: "Snap picture failed!" after the wait, no dialog.
    folder_.Context().Config().TimeOuts()[TO_Get_Capture_Picture] = 200;
    dropSnapshotAnswers_ = true;
    Command(0, ID_WINDOW_SNAPSHOT);
    EXPECT_EQ(shown.size(), 3u);
    EXPECT_EQ(Prompts(), (std::vector<std::string>{"Snapshot failed."}));

    // Its late answer does not end the next snapshot's wait: that one waits for its own.
    dropSnapshotAnswers_ = false;
    folder_.Context().Config().TimeOuts()[TO_Get_Capture_Picture] = 60000;
    ASSERT_TRUE(PumpUntil([&] { return answers_[LOT_Live_Snapshot] == 4; }));
    Command(0, ID_WINDOW_SNAPSHOT);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(existedWhenShown.back(), true);

    // An idle window does nothing.
    Command(5, ID_WINDOW_SNAPSHOT);
    EXPECT_EQ(shown.size(), 4u);
    EXPECT_EQ(client_->Sent(LOT_Live_Snapshot), 5);
}

TEST(SnapshotWait, OnlyTheAnswerOfTheArmedRequestEndsTheWait)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int32_t, bool>> beforeKey;
        int32_t key;
        std::vector<std::pair<int32_t, bool>> afterKey;
        bool expected;
    };
    const Case cases[] = {
        {"its own answer, success", {}, 5, {{5, true}}, true},
        {"its own answer, failure", {}, 5, {{5, false}}, false},
        {"a late answer of an earlier snapshot", {}, 5, {{4, true}}, false},
        {"the late one, then its own failure", {}, 5, {{4, true}, {5, false}}, false},
        {"its own answer before its key was known", {{6, true}}, 6, {}, true},
        {"an earlier answer before the key was known", {{4, true}}, 6, {}, false},
        {"no answer", {}, 7, {}, false},
    };
    for (const Case& c : cases) {
        CSnapshotWait wait;
        wait.Arm();
        for (auto [key, ok] : c.beforeKey)
            wait.Answer(key, ok);
        wait.SetKey(c.key);
        for (auto [key, ok] : c.afterKey)
            wait.Answer(key, ok);
        EXPECT_EQ(wait.Wait(0), c.expected) << c.what;
        // Disarmed: an answer now changes nothing for the next snapshot.
        wait.Answer(c.key, true);
        wait.Arm();
        wait.SetKey(c.key + 1);
        EXPECT_FALSE(wait.Wait(0)) << c.what;
    }
}

TEST_F(WindowMenuTest, LocalRecordingIntoTheRecordFolderAndTheDatabase)
{
    Start(1, 10);
    // ch1_1_1 and ch1_1_10: the ids begin alike.
    const std::string camera1 = "ch1_1_1";
    const std::string camera10 = "ch1_1_10";
    Open(0, camera10);
    Open(1, camera1);
    // The names of the next seconds are taken: each recording gets a counter.
    const std::string folder = records_dir_.path() + "/Record";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::time_t now = std::time(nullptr);
    for (std::time_t t = now; t < now + 30; ++t)
        std::ofstream(folder + "/" + Stamp(t) + ".kvr") << "taken";

    Command(0, ID_WINDOW_LOCAL_RECORD);
    const std::time_t started = std::time(nullptr);  // the row's start is this second or before
    ASSERT_EQ(handler_.RunningRecords().size(), 1u);
    const LOCAL_FILE_INFO row = handler_.RunningRecords().at(camera10);
    EXPECT_TRUE(std::regex_match(row.strFileName, std::regex("\\d{14}1\\.kvr"))) << row.strFileName;
    EXPECT_EQ(row.strFilePath, folder + "\\");
    EXPECT_TRUE(std::regex_match(row.strStartTime, std::regex("\\d{4}-\\d{2}-\\d{4}:\\d{2}:\\d{2}")))
        << row.strStartTime;
    EXPECT_EQ(row.strDevID, "dev1_1");
    EXPECT_EQ(row.strChnID, camera10);
    EXPECT_EQ(row.strEquipmentName, "Encoder 1-1");
    EXPECT_EQ(row.strChannelName, "Camera 1-1-10");
    EXPECT_EQ(row.strDepartMentID, "1");
    EXPECT_EQ(client_->notices.back(), "Device Encoder 1-1, channel Camera 1-1-10: recording started");
    ASSERT_TRUE(PumpUntil([&] { return handler_.RecordingCount() == 1; }));
    const std::string file = folder + "/" + row.strFileName;
    ASSERT_TRUE(PumpUntil([&] { return FileSize(file) > 20000; }));

    // Stopping the video of ch1_1_1, which does not record, leaves ch1_1_10's recording running.
    Command(1, ID_WINDOW_CLOSE);
    const int closes = client_->Sent(LOT_Live_CloseWindow);
    ASSERT_TRUE(PumpUntil([&] { return answers_[LOT_Live_CloseWindow] == 1; }));
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(handler_.RunningRecords().count(camera10), 1u);

    // Stop in a later second than the start: the row's end is the stop's time, not the start's.
    ASSERT_TRUE(PumpUntil([&] { return std::time(nullptr) > started; }));
    const std::time_t stopped = std::time(nullptr);
    // Stop: 1007, the notice, and a row with the file's length.
    Command(0, ID_WINDOW_LOCAL_RECORD);
    EXPECT_EQ(client_->notices.back(), "Device Encoder 1-1, channel Camera 1-1-10: recording stopped");
    ASSERT_TRUE(PumpUntil([&] { return handler_.RunningRecords().empty(); }));
    EXPECT_EQ(handler_.RecordingCount(), 0);
    EXPECT_EQ(client_->Sent(LOT_Live_StartRecord), 1);
    EXPECT_EQ(client_->Sent(LOT_Live_StopRecord), 1);
    auto rows = RecordRows(camera10);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_STREQ(rows.front()->szFileName, row.strFileName.c_str());
    EXPECT_EQ(rows.front()->nLength, static_cast<int32_t>(FileSize(file) / 1024 + 1));
    EXPECT_LE(rows.front()->nStartTime, static_cast<uint32_t>(started));
    EXPECT_GE(rows.front()->nEndTime, static_cast<uint32_t>(stopped));
    EXPECT_EQ(rows.front()->nEndTime, rows.front()->nFinishTime);
}

// The only port of a vendor that plays a stream, null when none or several do.
const PsdkPort* g_playingPort = nullptr;
int g_playingPorts = 0;
const PsdkPort* PlayingPort(PsdkVendor vendor)
{
    g_playingPort = nullptr;
    g_playingPorts = 0;
    PsdkForEachPort(vendor, [](PsdkPort& port) {
        if (port.isOpen()) {
            g_playingPort = &port;
            ++g_playingPorts;
        }
    });
    return g_playingPorts == 1 ? g_playingPort : nullptr;
}

// A live window's recording holds the live video from the key frame at or before the picture its
// player was handed when the recording started (the window shows it within its ring's few
// pictures) to the one handed over when it stopped, with either SDK: not from the next key frame
// that came after the start.
TEST_F(WindowMenuTest, ALiveRecordingBeginsAtTheKeyFrameAtOrBeforeThePictureShownAtItsStart)
{
    Start(2);
    const std::string folder = records_dir_.path() + "/Record";
    // Device 1 is the maker's, device 2 the second vendor's (its stream head begins the file).
    const struct {
        std::string camera;
        PsdkVendor vendor;
    } windows[] = {{"ch1_1_1", PsdkVendor::kMaker}, {"ch1_2_1", PsdkVendor::kSecond}};
    Open(0, windows[0].camera);
    Open(1, windows[1].camera);
    for (int w = 0; w < 2; ++w) {
        SCOPED_TRACE(windows[w].camera);
        const PsdkPort* port = PlayingPort(windows[w].vendor);
        ASSERT_NE(port, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return port->playedUtcMs() > 0; }));
        const int64_t handedBeforeStart = port->playedUtcMs();
        Command(w, ID_WINDOW_LOCAL_RECORD);
        ASSERT_TRUE(PumpUntil([&] { return handler_.RecordingCount() == 1; }));  // started
        const int64_t handedAtStart = port->playedUtcMs();
        const std::string name = handler_.RunningRecords().at(windows[w].camera).strFileName;
        ASSERT_TRUE(PumpUntil([&] { return port->playedUtcMs() >= handedAtStart + 1500; }));
        const int64_t handedBeforeStop = port->playedUtcMs();
        Command(w, ID_WINDOW_LOCAL_RECORD);
        ASSERT_TRUE(PumpUntil([&] { return handler_.RunningRecords().empty(); }));  // stopped
        const int64_t handedAtStop = port->playedUtcMs();

        std::ifstream in(folder + "/" + name, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (windows[w].vendor == PsdkVendor::kSecond) {
            qelstream::StreamHead head;
            ASSERT_TRUE(qelstream::DecodeStreamHead(bytes.data(), bytes.size(), &head));
            bytes.erase(bytes.begin(), bytes.begin() + qelstream::kStreamHeadSize);
        }
        qelstream::CStreamReader reader(qelstream::CStreamReader::Mode::Strict, false);
        reader.Feed(bytes.data(), bytes.size());
        std::vector<int64_t> pictures;
        bool firstIsKey = false;
        qelstream::FrameView frame;
        while (reader.Next(&frame) == qelstream::ReadResult::Frame) {
            if (frame.header.kind != qelstream::FrameKind::Video)
                continue;
            firstIsKey = pictures.empty() ? frame.header.keyFrame() : firstIsKey;
            pictures.push_back(frame.header.timeMs);
        }
        EXPECT_TRUE(reader.Finish()) << "the file is not whole frames";
        ASSERT_FALSE(pictures.empty());
        EXPECT_TRUE(firstIsKey);
        // A key frame a second: the one at or before the picture handed over at the start.
        EXPECT_LE(pictures.front(), handedAtStart);
        EXPECT_GT(pictures.front(), handedBeforeStart - 1000);
        EXPECT_GE(pictures.back(), handedBeforeStop);
        EXPECT_LE(pictures.back(), handedAtStop);
    }
}

TEST_F(WindowMenuTest, ARefusedStartAndAFullDisk)
{
    Start(1);
    Open(0, cameras_[0]);
    // A record folder that cannot be made: the engine refuses the start.
    const std::string blocker = records_dir_.path() + "/blocker";
    std::ofstream(blocker) << "a file, not a folder";
    folder_.Context().Config().SetRecordPath(blocker + "\\Record");
    Command(0, ID_WINDOW_LOCAL_RECORD);
    ASSERT_TRUE(PumpUntil([&] { return !client_->infoLines.empty(); }));
    EXPECT_EQ(client_->infoLines.back(), "Camera[" + cameras_[0] + "][Camera 1-1-1] start local record failed");
    EXPECT_TRUE(handler_.RunningRecords().empty());
    EXPECT_EQ(handler_.RecordingCount(), 0);

    // The next recording of the camera gets its own row.
    const std::string folder = records_dir_.path() + "/Record";
    folder_.Context().Config().SetRecordPath(folder);
    Command(0, ID_WINDOW_LOCAL_RECORD);
    ASSERT_TRUE(PumpUntil([&] { return handler_.RecordingCount() == 1; }));
    const std::string name = handler_.RunningRecords().begin()->second.strFileName;
    ASSERT_TRUE(PumpUntil([&] { return FileSize(folder + "/" + name) > 0; }));

    // The disk check finds the drive full: 1007 and one "Disk Full".
    grid_->ActionHooks().diskProbe = [](const std::string&) { return 0; };
    const size_t notices = client_->notices.size();
    grid_->SendMessage(WM_TIMER, kDiskCheckTimer, 0);
    EXPECT_EQ(client_->Sent(LOT_Live_StopRecord), 1);
    ASSERT_EQ(client_->notices.size(), notices + 1);
    EXPECT_EQ(client_->notices.back(), "Disk Full");
    ASSERT_TRUE(PumpUntil([&] { return handler_.RunningRecords().empty(); }));
    EXPECT_EQ(RecordRows(cameras_[0]).size(), 1u);

    // A full drive also keeps the command from starting.
    Command(0, ID_WINDOW_LOCAL_RECORD);
    EXPECT_EQ(client_->Sent(LOT_Live_StartRecord), 2);
    EXPECT_EQ(client_->notices.back(), "Disk Full");

    // A root folder so long that the path does not fit the command: "FileNameTooLong", in the
    // English set's words.
    grid_->ActionHooks().diskProbe = nullptr;
    folder_.Context().Config().SetRecordPath(folder + "\\" + std::string(240, 'd'));
    Command(0, ID_WINDOW_LOCAL_RECORD);
    EXPECT_EQ(client_->Sent(LOT_Live_StartRecord), 2);
    EXPECT_EQ(Prompts(), (std::vector<std::string>{"The file name is too long."}));
}

TEST_F(WindowMenuTest, SoundTalkPlayModeSimulateAndClosing)
{
    Start(2);
    Open(0, cameras_[0]);
    Open(1, cameras_[1]);

    // Sound on and off.
    Command(0, ID_WINDOW_AUDIO);
    EXPECT_EQ(records_.GetWindowInfo(0)->audioOn, 1);
    EXPECT_EQ(client_->Sent(LOT_Live_OpenSound), 1);
    EXPECT_EQ(client_->notices.back(), "Audio open!");
    // A click on the window opens its sound again, unless a talk holds the sound output.
    hooks_.talkRunning = [](std::string* device) {
        *device = "dev1_2";
        return true;
    };
    grid_->OnControlClick();
    EXPECT_EQ(client_->Sent(LOT_Live_OpenSound), 1);
    hooks_.talkRunning = nullptr;
    grid_->OnControlClick();
    EXPECT_EQ(client_->Sent(LOT_Live_OpenSound), 2);
    Command(0, ID_WINDOW_AUDIO);
    EXPECT_EQ(records_.GetWindowInfo(0)->audioOn, 0);
    EXPECT_EQ(client_->notices.back(), "Audio close!");

    // During a talk the talking device's name, and the sound stays off.
    hooks_.talkRunning = [](std::string* device) {
        *device = "dev1_2";
        return true;
    };
    Command(0, ID_WINDOW_AUDIO);
    EXPECT_EQ(records_.GetWindowInfo(0)->audioOn, 0);
    EXPECT_EQ(client_->notices.back(), "Device[Encoder 1-2] is currently speaking, Can not open audio!");
    hooks_.talkRunning = nullptr;

    // Talk: the window's device as a whole (an IPC), started through the audio settings.
    std::vector<std::string> talks;
    bool talking = false;
    hooks_.isTalkingWith = [&](const std::string& device, bool byChannel, int channel) {
        talks.push_back("is " + device + " " + std::to_string(byChannel) + " " + std::to_string(channel));
        return talking;
    };
    hooks_.startWindowTalk = [&](const std::string& device, bool byChannel, int channel, int window) {
        talks.push_back("start " + device + " " + std::to_string(byChannel) + " " + std::to_string(channel) + " " +
                        std::to_string(window));
        return true;
    };
    hooks_.stopTalks = [&] { talks.push_back("stop"); };
    Command(1, ID_WINDOW_TALK);
    talking = true;
    EXPECT_TRUE(grid_->IsTalkingWithWindow(1));
    Command(1, ID_WINDOW_TALK);
    EXPECT_EQ(talks, (std::vector<std::string>{"is dev1_2 0 -1", "start dev1_2 0 -1 1", "is dev1_2 0 -1",
                                               "is dev1_2 0 -1", "stop"}));
    EXPECT_FALSE(grid_->IsTalkingWithWindow(-1));

    // Play mode: real-time and fluency alternate through 1010.
    const int32_t mode = store_->GetPlayMode(cameras_[0].c_str());
    Command(0, ID_WINDOW_PLAY_MODE);
    EXPECT_EQ(client_->Sent(LOT_Live_SetModel), 1);
    EXPECT_EQ(store_->GetPlayMode(cameras_[0].c_str()), mode == 2 ? 1 : 2);
    Command(0, ID_WINDOW_PLAY_MODE);
    EXPECT_EQ(store_->GetPlayMode(cameras_[0].c_str()), mode == 2 ? 2 : 1);

    // Simulate mode on and off, with the PTZ panel's button.
    std::vector<bool> simulateButton;
    grid_->ActionHooks().pressSimulateButton = [&](bool pressed) { simulateButton.push_back(pressed); };
    Command(0, ID_WINDOW_SIMULATE);
    EXPECT_EQ(grid_->Control().GetSimulateMode(0), 1);
    EXPECT_EQ(records_.GetWindowInfo(0)->simulateMode, 1);
    Command(0, ID_WINDOW_SIMULATE);
    EXPECT_EQ(grid_->Control().GetSimulateMode(0), 0);
    EXPECT_EQ(simulateButton, (std::vector<bool>{true, false}));

    // Save as task goes to its command; close one window, then all.
    int saved = 0;
    grid_->ActionHooks().saveAsTask = [&] { ++saved; };
    Command(0, ID_WINDOW_SAVE_AS_TASK);
    EXPECT_EQ(saved, 1);
    Command(0, ID_WINDOW_CLOSE);
    EXPECT_EQ(records_.GetWindowInfo(0)->busy, 0);
    EXPECT_EQ(records_.GetWindowInfo(1)->busy, 1);
    Command(1, ID_WINDOW_CLOSE_ALL);
    EXPECT_EQ(records_.GetWindowInfo(1)->busy, 0);

    // Commands on an idle window or none change nothing.
    const int sent = client_->Sent(LOT_Live_OpenSound) + client_->Sent(LOT_Live_SetModel);
    for (UINT command : {static_cast<UINT>(ID_WINDOW_AUDIO), static_cast<UINT>(ID_WINDOW_PLAY_MODE),
                         static_cast<UINT>(ID_WINDOW_LOCAL_RECORD), static_cast<UINT>(ID_WINDOW_SNAPSHOT),
                         static_cast<UINT>(ID_WINDOW_TALK)})
        Command(4, command);
    EXPECT_EQ(client_->Sent(LOT_Live_OpenSound) + client_->Sent(LOT_Live_SetModel), sent);
    EXPECT_EQ(client_->Sent(LOT_Live_StartRecord), 0);
}

}  // namespace
