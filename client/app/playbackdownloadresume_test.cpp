// The whole client killed during a download and started again: a child program runs what the client
// runs (the real logic module logged in to the simulated CMS, the playback window opened through its
// wiring, the local database in a temporary program folder) and downloads a span of the platform's
// recordings in parts; once the first part is on disk and stored it is killed (SIGKILL). Started again
// it finds the task through the download list's loading alone and resumes into the file being
// written, or, when that file is gone, into the last part (whose local file row goes first). The
// parts joined hold every frame the platform sends once.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "base/test/loopback_socket.h"
#include "base/test/temp_dir.h"
#include "client/app/programplatformfixture.h"
#include "client/localdb/localdatabase.h"
#include "client/playback/recordingsfixture.h"
#include "platform/ui/localmoment.h"
#include "tools/tests/childprocess.h"

namespace {

namespace fs = std::filesystem;
using namespace qel::client::testing::recordings;

constexpr int32_t kWaitMs = 90000;
const char* const kPassword = "resumepw";
// The simulated day: a recording of 8 s every minute.
constexpr int kEvery = 60;
constexpr int kLength = 8;

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Prints what a child said when the test fails.
struct DumpOnFailure {
    const ChildProcess& child;
    const char* name;
    ~DumpOnFailure()
    {
        if (::testing::Test::HasFailure())
            for (const std::string& l : child.Lines())
                std::printf("%s| %s\n", name, l.c_str());
    }
};

class PlaybackDownloadResume : public ::testing::Test {
protected:
    void SetUp() override
    {
        qel::app::testing::WriteProgramSettings(home_.path());
        fs::create_directories(home_.path() + "/run");
        fs::create_directories(simRecords_);
        const int port = qel::app::testing::StartProgramPlatform(platform_, QEL_SIMPLATFORM_PATH, kPassword,
                                                                 {"--groups",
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
                                                                  std::to_string(kEvery),
                                                                  "--record-day-length",
                                                                  std::to_string(kLength),
                                                                  "--record-dir",
                                                                  simRecords_,
                                                                  "--control"},
                                                                 kWaitMs);
        ASSERT_NE(port, 0);
        port_ = std::to_string(port);
        ASSERT_TRUE(platform_.WaitForText("media server on", kWaitMs));
        // The devices write their recordings after they listen: the CMS lists them from then on.
        ASSERT_TRUE(platform_.WaitForText("recording(s) linked", kWaitMs));
    }

    std::string Folder() const { return home_.path() + "/"; }
    std::string RecordFolder() const { return home_.path() + "/Record/"; }
    std::vector<std::string> Environment() const
    {
        return {"QEL_HOME=" + home_.path(),
                "XDG_RUNTIME_DIR=" + home_.path() + "/run",
                "XDG_CONFIG_HOME=" + home_.path() + "/config",
                "DBUS_SESSION_BUS_ADDRESS=disabled:",
                "QT_QPA_PLATFORM=offscreen",
                "TZ=UTC"};
    }
    bool StartClient(ChildProcess& child, const std::vector<std::string>& mode)
    {
        std::vector<std::string> args{port_, kPassword, std::to_string(partBytes_)};
        args.insert(args.end(), mode.begin(), mode.end());
        return child.Start(QEL_DOWNLOAD_CLIENT_PATH, args, Environment());
    }
    // Writes a control line to the platform and waits until the platform has taken it.
    bool Control(const std::string& line)
    {
        const std::string mark = "echo taken " + std::to_string(++marks_);
        return platform_.WriteLine(line) && platform_.WriteLine(mark) &&
               platform_.WaitForText("qel-simplatform: " + mark, kWaitMs);
    }

    // The stored download tasks (the database the client wrote, read as it reads it).
    std::list<DOWNLOAD_TASK_INFO> StoredTasks()
    {
        std::list<DOWNLOAD_TASK_INFO> tasks;
        CLocalDataBase database([this] { return CLocalDataBase::LoginPlace{Folder(), "127.0.0.1", userId_}; });
        if (database.Open(Folder()) != 1 || database.LoadDownloadTasks(tasks) < 0)
            tasks.clear();
        return tasks;
    }
    // The local file rows of a download: how many each file name has.
    std::map<std::string, int> StoredFiles(int32_t fileIndex)
    {
        std::map<std::string, int> names;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2((Folder() + "127001.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            const std::string sql = "SELECT strFileName FROM RecordPicTable" + std::to_string(userId_) +
                                    " WHERE nType = 0 AND nFileIndex = " + std::to_string(fileIndex);
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK)
                while (sqlite3_step(s) == SQLITE_ROW)
                    ++names[reinterpret_cast<const char*>(sqlite3_column_text(s, 0))];
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
        return names;
    }

    // Downloads the span of the 10:05 recording into parts, kills the client once the first part is
    // stored and the next one is being written, lets `between` act on the files, starts it again and
    // checks what it wrote. `line` is the start line the second run must print for its task.
    void KillAndResume(const std::function<void(const DOWNLOAD_TASK_INFO&)>& between,
                       const std::function<std::string(const DOWNLOAD_TASK_INFO&)>& resumedInto);

    TempDir home_;
    std::string simRecords_ = home_.path() + "/sim-records";
    ChildProcess platform_;
    std::string port_;
    int marks_ = 0;
    int64_t partBytes_ = 0;
    int32_t userId_ = 1000;  // the simulated CMS's user id
};

void PlaybackDownloadResume::KillAndResume(const std::function<void(const DOWNLOAD_TASK_INFO&)>& between,
                                           const std::function<std::string(const DOWNLOAD_TASK_INFO&)>& resumedInto)
{
    // The recording at 10:05 as the platform lists it: its frames are what the download must hold.
    const int64_t begin = LocalMomentToday(10, 5, 0);
    RECORD_FILE_ENTRY entry{};
    std::snprintf(entry.deviceId, sizeof(entry.deviceId), "dev1_1");
    entry.channelNo = 0;
    entry.beginTime = static_cast<uint32_t>(begin);
    entry.endTime = static_cast<uint32_t>(begin + kLength);
    std::snprintf(entry.fileName, sizeof(entry.fileName), "dev1_1_ch01_day_%lld.rec", static_cast<long long>(begin));
    // The first run streams at real time, so that it is killed well inside the download.
    ASSERT_TRUE(Control("media-scale 1"));
    ChildProcess first;
    DumpOnFailure dumpFirst{first, "first"};
    // Parts of a third of the recording's bytes (the platform writes its own recordings first).
    std::vector<Frame> served;
    const int64_t until = NowMs() + kWaitMs;
    while (served.empty() && NowMs() < until) {
        served = ServedFrames(simRecords_, entry, "Camera 1-1-1");
        if (served.empty())
            platform_.WaitForText("qel-simplatform:", 200);
    }
    ASSERT_GT(served.size(), 100u);
    int64_t bytes = 0;
    for (const Frame& f : served)
        bytes += static_cast<int64_t>(f.payload.size());
    partBytes_ = bytes / 3;

    ASSERT_TRUE(StartClient(first, {"start", "ch1_1_1", std::to_string(begin - 10), std::to_string(begin + 20)}));
    ASSERT_TRUE(first.WaitForText("child: listed 1", kWaitMs));
    // The first part is stored (renamed, its row filed, the task's part count written) and the
    // next one is being written.
    DOWNLOAD_TASK_INFO stored{};
    const int64_t partUntil = NowMs() + kWaitMs;
    bool cut = false;
    while (!cut && NowMs() < partUntil) {
        first.WaitForText("child: ", 20);
        for (const DOWNLOAD_TASK_INFO& t : StoredTasks()) {
            const std::string temp = RecordFolder() + t.szTempFileName;
            std::error_code error;
            if (t.nDownloadNum >= 1 && fs::exists(RecordFolder() + t.szFileName + "_1.kvr") &&
                std::string(t.szTempFileName).find("_1.") == std::string::npos && fs::file_size(temp, error) > 0 &&
                !error) {
                stored = t;
                cut = true;
            }
        }
    }
    ASSERT_TRUE(cut) << "no part was stored";
    ASSERT_EQ(::kill(first.Pid(), SIGKILL), 0);
    first.WaitExit(kWaitMs);
    // The task as the killed client left it: it may have stored another part since it was seen.
    for (const DOWNLOAD_TASK_INFO& t : StoredTasks()) {
        if (t.nFileIndex == stored.nFileIndex)
            stored = t;
    }
    // Killed before the end: the last part is not there yet, and every part stored has its row.
    EXPECT_FALSE(fs::exists(RecordFolder() + stored.szFileName + ".kvr"));
    for (int n = 1; n <= stored.nDownloadNum; ++n)
        EXPECT_EQ(
            StoredFiles(stored.nFileIndex).count(std::string(stored.szFileName) + "_" + std::to_string(n) + ".kvr"), 1u)
            << "part " << n;
    between(stored);

    // The restarted client starts its task while its playback window is still being built, and the
    // engine moves the task's request on to the next part's name as data comes: the platform holds
    // its recordings until the child has said what the task started with.
    ASSERT_TRUE(Control("media-scale 4"));
    ASSERT_TRUE(Control("media-hold on"));
    ChildProcess again;
    DumpOnFailure dumpAgain{again, "again"};
    ASSERT_TRUE(StartClient(again, {"again"}));
    // The task is listed once: the opening raised no notice of a task already listed.
    std::string notices;
    ASSERT_TRUE(again.WaitForText("child: notices ", kWaitMs, &notices));
    EXPECT_EQ(notices, "child: notices 0");
    std::string line;
    ASSERT_TRUE(again.WaitForText("child: task ", kWaitMs, &line));
    ASSERT_TRUE(Control("media-hold off"));
    EXPECT_NE(line.find("file " + std::string(stored.szFileName) + " writes " + resumedInto(stored) + " from "),
              std::string::npos)
        << line;
    EXPECT_EQ(line.find(" from 0"), std::string::npos) << line;
    ASSERT_TRUE(again.WaitForText("child: finished 1", kWaitMs));
    EXPECT_EQ(again.WaitExit(kWaitMs), 0);

    // Parts _1, _2, ... in order, nothing else, each with one local file row; joined they hold
    // every frame once.
    std::vector<std::string> parts;
    std::map<std::string, int> expectedRows;
    for (int n = 1; fs::exists(RecordFolder() + stored.szFileName + "_" + std::to_string(n) + ".kvr"); ++n) {
        const std::string name = std::string(stored.szFileName) + "_" + std::to_string(n) + ".kvr";
        parts.push_back(RecordFolder() + name);
        expectedRows[name] = 1;
    }
    ASSERT_GE(parts.size(), 2u);
    size_t files = 0;
    for (const auto& file : fs::directory_iterator(RecordFolder())) {
        (void)file;
        ++files;
    }
    EXPECT_EQ(files, parts.size());
    EXPECT_EQ(StoredFiles(stored.nFileIndex), expectedRows);
    std::vector<Frame> got;
    EXPECT_TRUE(FramesOfFiles(parts, &got));
    ASSERT_EQ(got.size(), served.size());
    for (size_t i = 0; i < served.size(); ++i)
        ASSERT_TRUE(got[i] == served[i]) << "frame " << i << ": sequence " << got[i].sequence << " instead of "
                                         << served[i].sequence;
}

// The file being written is killed often before it holds a key frame: the download goes on at its
// first whole frame.
TEST_F(PlaybackDownloadResume, KilledAndStartedAgainResumesIntoTheFileBeingWritten)
{
    KillAndResume([](const DOWNLOAD_TASK_INFO&) {},
                  [](const DOWNLOAD_TASK_INFO& stored) { return std::string(stored.szTempFileName); });
}

TEST_F(PlaybackDownloadResume, KilledAndStartedAgainWithoutItsFileResumesIntoTheLastPart)
{
    KillAndResume(
        [this](const DOWNLOAD_TASK_INFO& stored) {
            ASSERT_TRUE(fs::remove(RecordFolder() + stored.szTempFileName));
            EXPECT_EQ(StoredFiles(stored.nFileIndex)
                          .count(std::string(stored.szFileName) + "_" + std::to_string(stored.nDownloadNum) + ".kvr"),
                      1u);
        },
        [](const DOWNLOAD_TASK_INFO& stored) {
            return std::string(stored.szFileName) + "_" + std::to_string(stored.nDownloadNum) + ".kvr";
        });
}

}  // namespace
