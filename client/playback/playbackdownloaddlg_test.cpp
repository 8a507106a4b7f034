// The download list over a real local database file and real files in a temporary program
// folder, with the data store's request table, a recording request sender, scripted boxes and
// menus, an injected clock and free-space probe, and the check timer driven by the test.
#include "client/playback/playbackdownloaddlg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "base/ov_api/ov_string.h"
#include "client/services/bartestsupport.h"
#include "logic/core/records/playbackrecords.h"
#include "logic/playback/playbackrequests.h"
#include "model/datastore/querystore.h"
#include "platform/ui/cwnd.h"

using qel::bars::testing::ProgramFolder;
using qel::bars::testing::ScreenshotPath;

namespace {

// Fixed time behind every file name in these tests: written as YYYYMMDDhhmmss it gives the
// "20120305090703" that the expectations repeat. Changing it means changing all of them.
constexpr int64_t kClock = 1330938423;  // 2012-03-05 09:07:03 UTC

// Start and end are seconds since 1970 and kb goes into the length field. Fields not set here stay
// zero through the value initialisation.
RECORD_FILE_INFO File(int32_t start, int32_t end, int32_t kb, uint8_t type = 6, uint8_t source = 3)
{
    RECORD_FILE_INFO f{};
    f.startTime = start;
    f.endTime = end;
    f.length = kb;
    f.recordType = type;
    f.source = source;
    return f;
}

// A file that cannot be opened reads as an empty string, so comparing with non-empty text also
// proves that the file exists.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates missing parent folders first, so a test can write into the record folder before the list
// has made it. An existing file is replaced.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The stream is a temporary that is flushed and closed at the end of this statement, so the
    // full size is on disk when the function returns.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class DownloadListTest : public ::testing::Test {
protected:
    // The tables are opened here, before any list exists, because a list reads its stored tasks as
    // soon as it is made.
    DownloadListTest() : database_([this] { return CLocalDataBase::LoginPlace{program_.Root(), "127.0.0.1", 7}; })
    {
        for (int kind : {kLocalFileTable, kDownloadTaskTable, kRecordFileTable})
            EXPECT_EQ(database_.OpenTable(program_.Root(), kind), 0);
    }

    std::string RecordFolder() const { return program_.Root() + "Record/"; }

    // Every callback that needs state captures this fixture, so a dialog must not outlive it. The
    // tests keep the dialog in a local variable, which is destroyed before the fixture.
    DownloadListHost Host()
    {
        DownloadListHost h;
        // Only records the command and reports success. No answer ever follows by itself: a test
        // plays the platform by calling SetTaskState, UpdateProgress, OnTempFileChanged or
        // OnPartClosed.
        h.sendCommand = [this](const LOGIC_COMMAND& c) {
            sent_.push_back(c);
            return 0;
        };
        h.requests = &store_;
        h.database = &database_;
        h.deviceInfoOf = [this](const char* id, bool, DEVICE_INFO* out) { return Device(id, out); };
        h.resolveDeviceOrChannel = [this](const char* id, DEVICE_INFO* out, int32_t* number) {
            *number = 0;
            return Device(id, out);
        };
        h.channelInfo = [](const char* id, CHANNEL_INFO* out) {
            *out = CHANNEL_INFO{};
            OV_CopyString(out->channelId, id);
            return 0;
        };
        // Looks the camera up with count first, so asking never adds an entry. A camera without an
        // entry gets 0, which lets its download go ahead.
        h.checkRight = [this](const std::string& id, bool, bool) { return rights_.count(id) ? rights_[id] : 0; };
        h.title = [](const std::string& id, bool isDevice) { return (isDevice ? "Device " : "Camera ") + id; };
        h.departmentOf = [](const std::string&) { return std::string("d1"); };
        // Keeps a copy for the test to inspect and also inserts into the real table, so both the
        // fields handed over and the resulting database rows can be checked.
        h.saveLocalFileRecord = [this](const LOCAL_FILE_INFO& info) {
            saved_.push_back(info);
            return database_.InsertLocalFile(info);
        };
        // The default is given without a trailing slash, while RecordFolder() has one. The start
        // requests are expected to carry the slash, so the list has to add it.
        h.recordFolder = [this] { return recordFolder_.empty() ? program_.Root() + "Record" : recordFolder_; };
        // Counts up before returning, so the first number handed out is 101. Each start takes a
        // new one, including the restarts of the same task.
        h.nextId = [this] { return ++counter_; };
        h.freeSpace = [this](const std::string&) { return free_; };
        h.notice = [this](const std::string& text) { notices_.push_back(text); };
        h.showList = [this] { ++shown_; };
        h.now = [this] { return clock_; };
        // The tests call CheckTasks themselves, so each check falls at a chosen point between two
        // state changes and restarts can be counted exactly.
        h.checkPeriodMs = 0;
        return h;
    }

    // "cam-h*" cameras are of a manufacturer-2 device (".hav"), "cam-k*" of manufacturer 1; others
    // are unknown.
    int Device(const char* id, DEVICE_INFO* out)
    {
        const std::string camera = id;
        // The search from position 0 is a prefix test. The length test guarantees that camera[4]
        // exists and that something is left after the prefix; for "nobody" the function fails and
        // leaves the output untouched.
        if (camera.rfind("cam-", 0) != 0 || camera.size() < 5)
            return -1;
        std::memset(out, 0, sizeof(*out));
        // "cam-h1" becomes device "dev-h1", which the parts test later expects in the saved local
        // file row.
        OV_CopyString(out->deviceId, ("dev-" + camera.substr(4)).c_str());
        OV_CopyString(out->channelIds[0], camera.c_str());
        out->manufacturer = camera[4] == 'h' ? 2 : 1;
        out->deviceType = 2;
        return 0;
    }

    // Making the list also restores and starts the tasks stored in the database, so a test that
    // wants stored rows must insert them before this call. EXPECT is used because a fatal ASSERT
    // cannot stand in a function that returns a value.
    std::unique_ptr<CPlaybackDownloadDlg> Make()
    {
        auto dialog = std::make_unique<CPlaybackDownloadDlg>(Host());
        EXPECT_TRUE(dialog->Create(nullptr));
        return dialog;
    }

    // Builds a task for one record file. The index is the key under which the task and its record
    // files are stored in the database, so tasks in one test need different ones.
    static std::unique_ptr<DOWNLOAD_TASK> FileTask(const std::string& camera, RECORD_FILE_INFO file, int32_t index)
    {
        auto t = std::make_unique<DOWNLOAD_TASK>();
        t->cameraId = camera;
        t->cameraTitle = "Camera " + camera;
        t->recordFiles = {file};
        t->fileIndex = index;
        return t;
    }

    // Builds a task asked for by time. Its single record file covers the same span and has the
    // same size of 100 as the total. The times are narrowed to 32 bits for that record, so they
    // must fit.
    static std::unique_ptr<DOWNLOAD_TASK> SpanTask(const std::string& camera, int64_t start, int64_t end,
                                                   int32_t source, int32_t index)
    {
        auto t = std::make_unique<DOWNLOAD_TASK>();
        t->cameraId = camera;
        t->cameraTitle = "Camera " + camera;
        t->byTime = 1;
        t->source = source;
        t->startTime = start;
        t->endTime = end;
        t->totalSize = 100;
        t->recordFiles = {File(static_cast<int32_t>(start), static_cast<int32_t>(end), 100)};
        t->fileIndex = index;
        return t;
    }

    // Returns a new vector of copies in the order of sending. Comparing its size before and after
    // a step counts what the step sent. Because the result is a temporary, keep an element by
    // value, not by reference.
    std::vector<LOGIC_COMMAND> Sent(int32_t code) const
    {
        std::vector<LOGIC_COMMAND> out;
        for (const LOGIC_COMMAND& c : sent_) {
            if (c.id == code)
                out.push_back(c);
        }
        return out;
    }

    // The command ids of the last shown menu, in order.
    std::vector<UINT> LastMenu() const
    {
        // Each shown line is expected to carry its command id in the last pair of parentheses, so
        // "Some (old) text(123)" gives 123. Searching from the end keeps parentheses in the text
        // from being taken for it, and lines without one are skipped.
        std::vector<UINT> ids;
        if (program_.Menus().shown.empty())
            return ids;
        for (const std::string& line : program_.Menus().shown.back()) {
            const size_t open = line.rfind('(');
            if (open != std::string::npos)
                ids.push_back(static_cast<UINT>(std::stoul(line.substr(open + 1))));
        }
        return ids;
    }

    // A sent start or stop.
    static records::PlayRequest Play(const LOGIC_COMMAND& c) { return records::PlayRequest::Read(c); }

    // Builds the message that reports a closed piece. Fields that are not named, such as the file
    // index, keep the defaults of the note, which match a request at its first file.
    LOGIC_COMMAND PieceNotice(int32_t id, int32_t kind, int32_t mode, const std::string& folder,
                              const std::string& name, int64_t start, int64_t end)
    {
        LOGIC_COMMAND n{};
        n.id = 18;
        records::PlaybackEventNote{
            .event = kind, .mode = mode, .playbackId = id, .value = start, .end = end, .folder = folder, .file = name}
            .Write(n);
        return n;
    }

    // Declared first, so it is destroyed last, after the database whose files lie inside it. It is
    // mutable because const helpers such as RecordFolder() and LastMenu() call its members.
    mutable ProgramFolder program_;
    CLocalDataBase database_;
    // The list files its requests here under the download number, and the tests read them back by
    // that number.
    CQueryStore store_;
    std::vector<LOGIC_COMMAND> sent_;
    std::vector<std::string> notices_;
    std::vector<LOCAL_FILE_INFO> saved_;
    std::map<std::string, int> rights_;
    int32_t counter_ = 100;
    uint64_t free_ = 1ull << 30;
    int64_t clock_ = kClock;
    int shown_ = 0;
    std::string recordFolder_;  // empty: the program folder's "Record"
};

// Three tasks are added within the same clock second, then each place where a task leaves a trace
// is compared: the row, the start command, the request in the store and the database tables.
TEST_F(DownloadListTest, RecordFilesBecomeRowsRequestsAndDatabaseRows)
{
    auto list = Make();
    ASSERT_TRUE(list->AddTask(FileTask("cam-h1", File(1000, 1600, 300), 5)));
    ASSERT_TRUE(list->AddTask(FileTask("cam-h1", File(1600, 2200, 300), 6)));
    ASSERT_TRUE(list->AddTask(FileTask("cam-k2", File(1000, 1600, 300), 7)));
    ASSERT_EQ(list->List().GetItemCount(), 3);

    // Names from the clock, a counter for the same second; the extension from the manufacturer.
    EXPECT_EQ(list->List().GetItemText(0, 0), "20120305090703.hav");
    // The second task has the same second and extension as the first, so a counter is appended to
    // the base name: "20120305090703" plus "1". The third has another extension, so its plain name
    // does not clash.
    EXPECT_EQ(list->List().GetItemText(1, 0), "201203050907031.hav");
    EXPECT_EQ(list->List().GetItemText(2, 0), "20120305090703.kvr");
    EXPECT_EQ(list->List().GetItemText(0, 1), "Camera cam-h1");
    // 1000 seconds after 1970 are 16 minutes 40 seconds, and 1600 are 26 minutes 40 seconds, so
    // the columns show UTC.
    EXPECT_EQ(list->List().GetItemText(0, 2), "1970-01-01 00:16:40");
    EXPECT_EQ(list->List().GetItemText(0, 3), "1970-01-01 00:26:40");
    // The start has already been sent, but the row waits until an answer reports it as running.
    EXPECT_EQ(list->StatusText(0), "Waiting");
    EXPECT_TRUE(std::filesystem::is_directory(RecordFolder()));

    const auto starts = Sent(LOT_Play_Start);
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(Play(starts[0]).playbackId, 101);
    // Mode 2 asks for record files and mode 3 for a time span. The stop of a download has to carry
    // the same mode as its start.
    EXPECT_EQ(Play(starts[0]).mode, 2);
    // In a start, option 0 begins a new file and 1 goes on in an existing one. In a stop, the same
    // field carries the stop flag.
    EXPECT_EQ(Play(starts[0]).option, 0);
    EXPECT_EQ(Play(starts[0]).folder, RecordFolder());
    EXPECT_EQ(Play(starts[0]).fileName, "20120305090703.hav");
    EXPECT_EQ(Play(starts[1]).playbackId, 102);

    auto request = store_.GetFilePlayback(101);
    ASSERT_NE(request, nullptr);
    EXPECT_STREQ(request->id, "cam-h1");
    ASSERT_EQ(request->files.size(), 1u);
    // This is the position inside the request's own file list. It is unrelated to the task's file
    // index of 5, which is the database key checked below.
    EXPECT_EQ(request->fileIndex, 0);
    EXPECT_EQ(playbackreq::SpanStart(*request), 1000);
    EXPECT_EQ(playbackreq::SpanEnd(*request), 1600);

    std::list<DOWNLOAD_TASK_INFO> rows;
    ASSERT_EQ(database_.LoadDownloadTasks(rows), 0);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.front().nFileIndex, 5);
    EXPECT_STREQ(rows.front().szTempFileName, "20120305090703.hav");
    std::vector<RECORD_FILE_INFO> files;
    // Record files are stored under the index of their task: key 6 finds only the second task's
    // file, the one that starts at 1600.
    ASSERT_EQ(database_.LoadRecordFileInfos(files, 6), 0);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.front().startTime, 1600);

    // The same first file again is refused with the notice; an unknown camera is refused quietly.
    EXPECT_FALSE(list->AddTask(FileTask("cam-h1", File(1000, 1600, 999), 8)));
    EXPECT_EQ(notices_, std::vector<std::string>{"the same record is existed in the list"});
    EXPECT_FALSE(list->AddTask(FileTask("nobody", File(1000, 1600, 1), 9)));
    EXPECT_EQ(list->List().GetItemCount(), 3);
}

// A record folder whose file names do not fit: each download says so with a warning; its row waits,
// and nothing is asked of the platform or made on disk.
TEST_F(DownloadListTest, ADownloadWhoseNameDoesNotFitIsRefusedWithAWarning)
{
    // Even without the program folder in front, 250 characters, a slash and an 18-character name
    // such as "20120305090703.kvr" make 269.
    recordFolder_ = program_.Root() + std::string(250, 'x');
    auto list = Make();
    // Adding still succeeds, because only the start is refused. The task and its row remain.
    EXPECT_TRUE(list->AddTask(FileTask("cam-k1", File(1000, 1600, 300), 5)));
    EXPECT_TRUE(list->AddTask(SpanTask("cam-h1", 5000, 6000, kDownloadSourceDevice, 1)));
    ASSERT_EQ(program_.Boxes().questions.size(), 2u);
    for (const auto& box : program_.Boxes().questions) {
        EXPECT_EQ(box.text, "FileNameTooLong");
        // The mask cuts the icon out of the box type, so the buttons do not matter to the
        // comparison.
        EXPECT_EQ(box.type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
    }
    EXPECT_EQ(list->List().GetItemCount(), 2);
    EXPECT_EQ(list->StatusText(0), "Waiting");
    EXPECT_TRUE(Sent(LOT_Play_Start).empty());
    EXPECT_FALSE(std::filesystem::exists(recordFolder_));
}

TEST_F(DownloadListTest, TimeSpansOfOneSecondGetFilesOfTheirOwnAndDuplicatesAreRefused)
{
    auto list = Make();
    ASSERT_TRUE(list->AddTask(SpanTask("cam-h1", 5000, 6000, kDownloadSourceDevice, 1)));
    ASSERT_TRUE(list->AddTask(SpanTask("cam-h1", 7000, 8000, kDownloadSourceDevice, 2)));
    EXPECT_EQ(list->List().GetItemText(0, 0), "20120305090703.hav");
    EXPECT_EQ(list->List().GetItemText(1, 0), "201203050907031.hav");
    // Same camera and span as the first task under another index. As with record files, the index
    // does not make a task a different one.
    EXPECT_FALSE(list->AddTask(SpanTask("cam-h1", 5000, 6000, kDownloadSourceDevice, 3)));
    EXPECT_EQ(notices_.size(), 1u);
    EXPECT_EQ(list->List().GetItemCount(), 2);

    // A device span is asked by time (mode 3) with a time request.
    const auto starts = Sent(LOT_Play_Start);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(Play(starts[0]).mode, 3);
    // A time request is kept apart from file requests in the store, so it has to be fetched with
    // GetTimePlayback.
    auto time = store_.GetTimePlayback(Play(starts[0]).playbackId);
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->beginTime, 5000);
    EXPECT_EQ(time->endTime, 6000);
    EXPECT_EQ(time->source, kDownloadSourceDevice);
    EXPECT_EQ(playbackreq::SizeKb(*time), 100);

    // Its stop goes by time.
    EXPECT_EQ(list->StopDownload(Play(starts[0]).playbackId, true, true, 1), 1);
    ASSERT_EQ(Sent(LOT_Play_Stop).size(), 1u);
    EXPECT_EQ(Play(Sent(LOT_Play_Stop)[0]).mode, 3);
    EXPECT_EQ(Play(Sent(LOT_Play_Stop)[0]).option, 1);
}

// Each round reports one failure and runs one check. The first eleven failures each bring a
// restart and raise the retry count, so the twelfth finds it at 11 and starts nothing.
TEST_F(DownloadListTest, FailuresAreRetriedElevenTimesThenWaitForContinue)
{
    auto list = Make();
    ASSERT_TRUE(list->AddTask(FileTask("cam-h1", File(1000, 1600, 300), 5)));
    ASSERT_TRUE(list->AddTask(FileTask("cam-h1", File(2000, 2600, 300), 6)));
    int restarts = 0;
    for (int failure = 0; failure < 12; ++failure) {
        // Read anew in each round, because every restart gives the task a new number and an answer
        // under the old one would not reach it.
        const int32_t id = list->TaskAt(0)->downloadId;
        list->SetTaskState(id, kDownloadRunning, "");
        list->SetTaskState(id, kDownloadFailed, "Server lost");
        // Counted after the failure is reported, so the difference holds only what CheckTasks
        // sends. The second row, still without an answer, adds nothing to the sum.
        const size_t before = Sent(LOT_Play_Start).size();
        list->CheckTasks();
        restarts += static_cast<int>(Sent(LOT_Play_Start).size() - before);
    }
    EXPECT_EQ(restarts, 11);
    EXPECT_EQ(list->StatusText(0), "download failed,Server lost");
    EXPECT_EQ(list->TaskAt(0)->retryCount, 11);

    // It offers "Continue download" now, and continuing starts it again.
    list->List().SetItemSelected(0, TRUE);
    list->OnRightClick(0, POINT{0, 0});
    EXPECT_EQ(LastMenu(), (std::vector<UINT>{ID_DOWNLOAD_CONTINUE, ID_DOWNLOAD_DELETE, ID_DOWNLOAD_CANCEL_ALL}));
    const size_t before = Sent(LOT_Play_Start).size();
    list->OnContinue();
    EXPECT_EQ(Sent(LOT_Play_Start).size(), before + 1);
    // Unlike a newly added task, a continued one shows this at once, without waiting for an
    // answer.
    EXPECT_EQ(list->StatusText(0), "Downloading");
}

// A task that fails keeps its finished part, that part's local file row and the file it was writing
// through every retry and after the retries are spent; each retry goes on in that file, and only
// the operator's Delete removes them.
TEST_F(DownloadListTest, AFailedTaskKeepsWhatItWroteUntilTheOperatorDeletesIt)
{
    auto list = Make();
    ASSERT_TRUE(list->AddTask(FileTask("cam-h1", File(1000, 1600, 300), 5)));
    // The reference stays good through all the retries, since they keep the same task object. It
    // must not be used after OnDelete has removed the task.
    DOWNLOAD_TASK& task = *list->TaskAt(0);
    // Set by hand to stand for a download that has already closed one part. The part's file and
    // its database row are supplied below to match.
    task.partCount = 1;
    WriteFile(task.PartFilePath(1), std::string(100, 'x'));
    LOCAL_FILE_INFO row;
    row.strFilePath = RecordFolder();
    row.strFileName = task.PartFileName(1);
    row.nFileIndex = 5;
    // The time texts of local file rows join date and time without a space, as the saved rows in
    // the parts test also show.
    row.strStartTime = row.strEndTime = row.strFinishTime = "2012-03-0509:07:03";
    ASSERT_EQ(database_.InsertLocalFile(row), 0);
    task.tempName = "writing.hav";
    WriteFile(RecordFolder() + "writing.hav", std::string(7, 'z'));
    for (int failure = 0; failure < 12; ++failure) {
        list->SetTaskState(task.downloadId, kDownloadFailed, "Device visitor disconnected");
        list->CheckTasks();
        EXPECT_TRUE(std::filesystem::exists(task.PartFilePath(1))) << failure;
        EXPECT_EQ(database_.CountLocalFiles(RecordFolder(), task.PartFileName(1)), 1) << failure;
        ASSERT_TRUE(std::filesystem::exists(RecordFolder() + "writing.hav")) << failure;
        auto request = store_.GetFilePlayback(task.downloadId);
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->text, "writing.hav");
        // What is already written counts the finished part and the open file together: 100 + 7
        // bytes.
        EXPECT_EQ(playbackreq::Written(*request), 107);
    }
    EXPECT_EQ(task.retryCount, 11);
    EXPECT_EQ(list->StatusText(0), "download failed,Device visitor disconnected");

    // Copied before the delete, because the task that builds this path is gone afterwards.
    const std::string part = task.PartFilePath(1);
    list->List().SetItemSelected(0, TRUE);
    list->OnDelete();
    EXPECT_EQ(list->TaskCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(part));
    EXPECT_FALSE(std::filesystem::exists(RecordFolder() + "writing.hav"));
    EXPECT_EQ(database_.CountLocalFiles(RecordFolder(), row.strFileName), 0);
}

// A start the logic module answered with the time-out (the playback window refuses the row with
// the words of the failure): the row waits, the check starts it again, and that start runs.
TEST_F(DownloadListTest, AStartThatTimedOutWaitsAndIsStartedAgain)
{
    auto list = Make();
    ASSERT_TRUE(list->AddTask(FileTask("cam-h1", File(1330938423 - 3600, 1330938423 - 3000, 300), 1)));
    ASSERT_TRUE(list->AddTask(FileTask("cam-h2", File(1330938423 - 7200, 1330938423 - 6600, 300), 2)));
    const int32_t id = list->TaskAt(0)->downloadId;
    // A refusal is not shown as a failure: the row goes back to waiting, and the next check picks
    // it up.
    list->SetTaskState(id, kDownloadRefused, "Timeout,please check the net work!");
    EXPECT_EQ(list->StatusText(0), "Waiting");
    // The second row runs, so the check has to leave it alone. That is why exactly one new start
    // is expected below.
    list->SetTaskState(list->TaskAt(1)->downloadId, kDownloadRunning, "");
    list->UpdateProgress(list->TaskAt(1)->downloadId, 30);
    list->MoveWindow(0, 0, 800, 120);
    list->ShowWindow(SW_SHOW);
    // Lets the shown window handle its pending messages, painting among them, before its image is
    // saved.
    qel::ui::ProcessPendingMessages(50);
    EXPECT_TRUE(qel::ui::SaveWindowImage(list.get(), ScreenshotPath("download-list-timed-out")));

    const size_t before = Sent(LOT_Play_Start).size();
    list->CheckTasks();
    ASSERT_EQ(Sent(LOT_Play_Start).size(), before + 1);
    // The new start goes under a number of its own.
    const int32_t again = list->TaskAt(0)->downloadId;
    EXPECT_EQ(records::PlayRequest::Read(Sent(LOT_Play_Start).back()).playbackId, again);
    list->SetTaskState(again, kDownloadRunning, "");
    EXPECT_EQ(list->StatusText(0), "Downloading");
}

// Both rows are running when their rights change, so the failure comes from the check itself and
// not from an answer of the platform.
TEST_F(DownloadListTest, AWithdrawnRightFailsAtOnceWithoutRetry)
{
    auto list = Make();
    ASSERT_TRUE(list->AddTask(FileTask("cam-h1", File(1000, 1600, 300), 5)));
    ASSERT_TRUE(list->AddTask(FileTask("cam-h2", File(1000, 1600, 300), 6)));
    list->SetTaskState(list->TaskAt(0)->downloadId, kDownloadRunning, "");
    list->SetTaskState(list->TaskAt(1)->downloadId, kDownloadRunning, "");
    // The two values lead to different texts and menus: 1 is a missing right, 2 a deleted device.
    rights_["cam-h1"] = 1;
    rights_["cam-h2"] = 2;
    const size_t before = sent_.size();
    // The first check fails both rows. The second would restart them if they were treated like
    // ordinary failures.
    list->CheckTasks();
    list->CheckTasks();
    EXPECT_EQ(list->StatusText(0), "download failed,No right to download");
    EXPECT_EQ(list->StatusText(1), "download failed,device is deleted");
    EXPECT_EQ(Sent(LOT_Play_Start).size(), 2u);  // the two first starts only
    // Compares all commands, not just starts, so no stop goes out for these rows either.
    EXPECT_EQ(sent_.size(), before);
    // A deleted device offers no "Continue download".
    list->OnRightClick(1, POINT{0, 0});
    EXPECT_EQ(LastMenu(), (std::vector<UINT>{ID_DOWNLOAD_DELETE, ID_DOWNLOAD_CANCEL_ALL}));
}

TEST_F(DownloadListTest, AFullDiskStopsTheDownloadAndKeepsShowingIt)
{
    auto list = Make();
    ASSERT_TRUE(list->AddTask(FileTask("cam-h1", File(1000, 1600, 300), 5)));
    const int32_t id = list->TaskAt(0)->downloadId;
    list->SetTaskState(id, kDownloadRunning, "");
    list->UpdateProgress(id, 40);
    // The probe now reports 4095 instead of the default 1 << 30, and the next check of the running
    // download treats that as full.
    free_ = 4095;
    list->CheckTasks();
    EXPECT_EQ(list->StatusText(0), "Disk Full");
    const auto stops = Sent(LOT_Play_Stop);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(Play(stops[0]).mode, 2);
    EXPECT_EQ(Play(stops[0]).value, 1);  // the download ends
    // Later answers and progress leave it alone.
    list->SetTaskState(id, kDownloadRunning, "");
    list->UpdateProgress(id, 90);
    EXPECT_EQ(list->StatusText(0), "Disk Full");
    // Progress stays at the 40 reported before the disk was full; the later 90 is dropped.
    EXPECT_EQ(list->ProgressOf(0), 40);
}

TEST_F(DownloadListTest, ContextMenuItemsFollowTheSelection)
{
    auto list = Make();
    ASSERT_TRUE(list->AddTask(FileTask("cam-h1", File(1000, 1600, 300), 1)));
    ASSERT_TRUE(list->AddTask(FileTask("cam-h1", File(2000, 2600, 300), 2)));
    ASSERT_TRUE(list->AddTask(FileTask("cam-h1", File(3000, 3600, 300), 3)));
    list->SetTaskState(list->TaskAt(0)->downloadId, kDownloadRunning, "");
    list->SetTaskState(list->TaskAt(1)->downloadId, kDownloadFinished, "");
    // Row 0 is running, row 1 finished and row 2 still waiting. With nothing selected, the clicked
    // row decides the items. With several rows selected, "Continue" and "Stop" are both offered
    // whatever the states, "Cancel all" is left out, and a click outside the rows (-1) changes
    // nothing.
    const struct {
        std::vector<int> selected;
        int row;
        std::vector<UINT> items;
    } cases[] = {
        {{0}, 0, {ID_DOWNLOAD_STOP, ID_DOWNLOAD_DELETE, ID_DOWNLOAD_CANCEL_ALL}},
        {{1}, 1, {ID_DOWNLOAD_DELETE, ID_DOWNLOAD_CANCEL_ALL}},
        {{}, 2, {ID_DOWNLOAD_STOP, ID_DOWNLOAD_DELETE, ID_DOWNLOAD_CANCEL_ALL}},
        {{0, 2}, 0, {ID_DOWNLOAD_CONTINUE, ID_DOWNLOAD_STOP, ID_DOWNLOAD_DELETE}},
        {{0, 1, 2}, -1, {ID_DOWNLOAD_CONTINUE, ID_DOWNLOAD_STOP, ID_DOWNLOAD_DELETE}},
    };
    for (const auto& c : cases) {
        // Clears what the previous case left selected, since the selection carries over between
        // cases.
        for (int row = 0; row < 3; ++row)
            list->List().SetItemSelected(row, FALSE);
        for (int row : c.selected)
            list->List().SetItemSelected(row, TRUE);
        list->OnRightClick(c.row, POINT{0, 0});
        EXPECT_EQ(LastMenu(), c.items) << "row " << c.row;
    }
    // A running download asks to cancel; the menu's texts are those of the states.
    for (int row = 0; row < 3; ++row)
        list->List().SetItemSelected(row, row == 0);
    list->OnRightClick(0, POINT{0, 0});
    // Has to hold before the second line is read. That line is the delete item, whose text for a
    // running row is the question about cancelling.
    ASSERT_EQ(program_.Menus().shown.back().size(), 3u);
    EXPECT_NE(program_.Menus().shown.back()[1].find("you cancel download now?"), std::string::npos);
}

TEST_F(DownloadListTest, StopDeleteAndCancelAll)
{
    auto list = Make();
    ASSERT_TRUE(list->AddTask(FileTask("cam-h1", File(1000, 1600, 300), 1)));
    ASSERT_TRUE(list->AddTask(FileTask("cam-h1", File(2000, 2600, 300), 2)));
    ASSERT_TRUE(list->AddTask(FileTask("cam-h1", File(3000, 3600, 300), 3)));
    for (int row = 0; row < 3; ++row)
        list->SetTaskState(list->TaskAt(row)->downloadId, kDownloadRunning, "");
    // Taken and written before the delete, because row 1 belongs to another task afterwards.
    const std::string temp = list->TaskAt(1)->TempFilePath();
    WriteFile(temp, "partly written");

    list->List().SetItemSelected(0, TRUE);
    list->OnStop();
    EXPECT_EQ(list->StatusText(0), "Stop Download!");
    // A stopped task keeps its state whatever the answers say.
    list->SetTaskState(list->TaskAt(0)->downloadId, kDownloadRunning, "");
    // The state is compared here rather than the text: an answer arriving after the operator's
    // stop must not set the task running again.
    EXPECT_EQ(list->TaskAt(0)->state, kDownloadStopped);

    // Delete stops with the stop flag, removes what the download wrote and its database rows.
    list->List().SetItemSelected(0, FALSE);
    list->List().SetItemSelected(1, TRUE);
    list->OnDelete();
    EXPECT_FALSE(std::filesystem::exists(temp));
    ASSERT_EQ(list->List().GetItemCount(), 2);
    EXPECT_EQ(Play(Sent(LOT_Play_Stop).back()).option, 1);
    std::list<DOWNLOAD_TASK_INFO> rows;
    database_.LoadDownloadTasks(rows);
    // Three tasks were stored and one deleted. The stopped one keeps its row.
    EXPECT_EQ(rows.size(), 2u);

    // Double click asks first; No keeps the row.
    program_.Boxes().answers = {IDNO, IDYES};
    // After the delete, row 1 is the former third task, which is still running, so the question is
    // about cancelling. Row 0 is stopped and gets the question about deleting.
    list->OnDoubleClick(1);
    EXPECT_EQ(program_.Boxes().questions.back().text, "you cancel download now?");
    EXPECT_EQ(list->List().GetItemCount(), 2);
    list->OnDoubleClick(0);
    EXPECT_EQ(program_.Boxes().questions.back().text, "sure to delete download task?");
    EXPECT_EQ(list->List().GetItemCount(), 1);

    list->OnCancelAll();
    EXPECT_EQ(list->List().GetItemCount(), 0);
    // Emptied first, so the check below speaks only for the new load.
    rows.clear();
    database_.LoadDownloadTasks(rows);
    EXPECT_TRUE(rows.empty());
}

// Plays the platform's messages for a download that arrives in three pieces: for each piece first
// the name now being written, then the closing notice. Kind 14 is sent for pieces that others
// follow and 15 for the last one.
TEST_F(DownloadListTest, PartsBecomeNumberedFilesWithARowEach)
{
    auto list = Make();
    ASSERT_TRUE(list->AddTask(FileTask("cam-h1", File(1000, 1900, 300), 5)));
    DOWNLOAD_TASK& task = *list->TaskAt(0);
    const int32_t id = task.downloadId;
    list->SetTaskState(id, kDownloadRunning, "");
    const std::string folder = RecordFolder();
    // The engine writes each piece under a name of its own and reports it.
    const struct {
        const char* written;
        int32_t kind;
        int64_t start, end;
        std::string bytes;
    } pieces[] = {{"1000.hav", 14, 1000, 1300, std::string(2047, 'a')},
                  {"1300.hav", 14, 1300, 1600, std::string(1024, 'b')},
                  {"1600.hav", 15, 1600, 1900, ""}};
    for (const auto& p : pieces) {
        WriteFile(folder + p.written, p.bytes);
        LOGIC_COMMAND next{};
        next.id = 19;
        // Tells the list which file is being written, which becomes the task's temporary name. A
        // restart would go on in that file.
        records::PlaybackEventNote{.mode = 2, .playbackId = id, .folder = folder, .file = p.written}.Write(next);
        list->OnTempFileChanged(next);
        EXPECT_EQ(list->TaskAt(0)->tempName, p.written);
        // Closing a piece moves it from the name it was written under to the task's base name plus
        // "_1", "_2" or "_3", and saves a local file row for it.
        list->OnPartClosed(PieceNotice(id, p.kind, 2, folder, p.written, p.start, p.end));
    }
    list->SetTaskState(id, kDownloadFinished, "");
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(std::filesystem::exists(folder + "20120305090703_" + std::to_string(n) + ".hav")) << n;
    EXPECT_FALSE(std::filesystem::exists(folder + "1000.hav"));
    ASSERT_EQ(saved_.size(), 3u);
    EXPECT_EQ(saved_[0].strFileName, "20120305090703_1.hav");
    // Each row carries the span of its own piece, not of the whole task: 1000 to 1300 seconds is
    // 00:16:40 to 00:21:40.
    EXPECT_EQ(saved_[0].strStartTime, "1970-01-0100:16:40");
    EXPECT_EQ(saved_[0].strEndTime, "1970-01-0100:21:40");
    // The length is the whole KB plus one: 2047 bytes give 1 + 1 = 2, 1024 bytes also give 1 + 1 =
    // 2, and an empty piece gives 0 + 1 = 1.
    EXPECT_EQ(saved_[0].strLength, "2");
    EXPECT_EQ(saved_[1].strLength, "2");
    EXPECT_EQ(saved_[2].strLength, "1");  // 0 bytes
    EXPECT_EQ(saved_[2].strFileName, "20120305090703_3.hav");
    EXPECT_EQ(saved_[0].strFilePath, folder);
    EXPECT_EQ(saved_[0].nFileIndex, 5);
    EXPECT_EQ(saved_[0].strDevID, "dev-h1");
    EXPECT_EQ(list->StatusText(0), "Finished");
    EXPECT_EQ(list->ProgressOf(0), 100);
    EXPECT_EQ(notices_.back(), "the 20120305090703.hav file is too big to plot the 3 small file");
}

TEST_F(DownloadListTest, ASingleFileKeepsItsNameAndNeverReplacesAnother)
{
    auto list = Make();
    ASSERT_TRUE(list->AddTask(FileTask("cam-h1", File(1000, 1900, 300), 5)));
    const int32_t id = list->TaskAt(0)->downloadId;
    const std::string folder = RecordFolder();
    // Someone put a file under the final name after the download was named.
    WriteFile(folder + "20120305090703.hav", "somebody else's");
    WriteFile(folder + "written.hav", "the download");
    // The only piece arrives as the last one, so it would get the plain name without a number.
    // That name is taken, so the move is not made and both files keep their contents.
    list->OnPartClosed(PieceNotice(id, 15, 2, folder, "written.hav", 1000, 1900));
    EXPECT_EQ(ReadFile(folder + "20120305090703.hav"), "somebody else's");
    EXPECT_EQ(ReadFile(folder + "written.hav"), "the download");
    ASSERT_EQ(saved_.size(), 1u);
    EXPECT_EQ(saved_[0].strFileName, "20120305090703.hav");
    // A finished download without parts leaves the task tables.
    std::list<DOWNLOAD_TASK_INFO> rows;
    database_.LoadDownloadTasks(rows);
    EXPECT_TRUE(rows.empty());
}

TEST_F(DownloadListTest, NotificationsOutsideTheRecordFolderOrOfAnotherFileAreIgnored)
{
    auto list = Make();
    ASSERT_TRUE(list->AddTask(FileTask("cam-h1", File(1000, 1900, 300), 5)));
    const int32_t id = list->TaskAt(0)->downloadId;
    program_.Dir().Write("elsewhere/victim.hav", "keep me");
    const std::string victim = program_.Dir() / "elsewhere/victim.hav";
    const std::string folder = RecordFolder();
    WriteFile(folder + "piece.hav", "piece");

    // Three ways to point outside the record folder: another folder, a name that climbs out with
    // "..", and another folder without the trailing slash in a last-piece notice.
    const LOGIC_COMMAND bad[] = {
        PieceNotice(id, 14, 2, program_.Dir() / "elsewhere/", "victim.hav", 1, 2),
        PieceNotice(id, 14, 2, folder, "../elsewhere/victim.hav", 1, 2),
        PieceNotice(id, 15, 2, program_.Dir() / "elsewhere", "victim.hav", 1, 2),
    };
    for (const LOGIC_COMMAND& n : bad)
        list->OnPartClosed(n);
    LOGIC_COMMAND otherFile = PieceNotice(id, 14, 2, folder, "piece.hav", 1, 2);
    // Reads the notice back and changes a single field, so the file index is all that sets it
    // apart from an acceptable one.
    records::PlaybackEventNote atFileOne = records::PlaybackEventNote::Read(otherFile);
    atFileOne.fileIndex = 1;  // the request is at file 0
    atFileOne.Write(otherFile);
    list->OnPartClosed(otherFile);
    LOGIC_COMMAND rename{};
    records::PlaybackEventNote{.mode = 2, .playbackId = id, .file = "../elsewhere/victim.hav"}.Write(rename);
    list->OnTempFileChanged(rename);

    EXPECT_EQ(ReadFile(victim), "keep me");
    EXPECT_EQ(ReadFile(folder + "piece.hav"), "piece");
    EXPECT_TRUE(saved_.empty());
    EXPECT_EQ(list->TaskAt(0)->partCount, 0);
    // The rename with a climbing name was ignored as well. Had it been taken, a later restart or
    // delete would have worked on that path.
    EXPECT_EQ(list->TaskAt(0)->tempName, "20120305090703.hav");
    EXPECT_EQ(list->WrittenFileOf(id), folder + "20120305090703.hav");
    // No task has this number, so there is no path to give.
    EXPECT_EQ(list->WrittenFileOf(id + 1000), "");
    // While closing, finished pieces are left for the next start.
    list->SetClosing(1);
    // Folder, name and file index are all in order here; only the closing flag keeps the piece
    // from being taken.
    list->OnPartClosed(PieceNotice(id, 14, 2, folder, "piece.hav", 1, 2));
    EXPECT_TRUE(saved_.empty());
}

// Starts the same task three times while its files disappear step by step: first the temporary
// file is continued, then the last part, and at the end a new file is begun.
TEST_F(DownloadListTest, ARestartContinuesTheTemporaryFileOrTheLastPart)
{
    auto list = Make();
    ASSERT_TRUE(list->AddTask(FileTask("cam-h1", File(1000, 1900, 300), 5)));
    DOWNLOAD_TASK& task = *list->TaskAt(0);
    const std::string folder = RecordFolder();
    // Two parts finished, the temporary file is there: it is continued.
    task.partCount = 2;
    WriteFile(task.PartFilePath(1), std::string(100, 'x'));
    WriteFile(task.PartFilePath(2), std::string(50, 'y'));
    task.tempName = "temp.hav";
    WriteFile(folder + "temp.hav", std::string(7, 'z'));
    list->StartTask(task);
    auto start = Sent(LOT_Play_Start).back();
    EXPECT_EQ(Play(start).option, 1);
    // The number is read after StartTask, because each start files its request under a new one.
    auto request = store_.GetFilePlayback(task.downloadId);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->text, "temp.hav");
    // Both parts and the temporary file count: 100 + 50 + 7 bytes.
    EXPECT_EQ(playbackreq::Written(*request), 157);

    // The temporary file gone: part 2 is continued, its row removed first.
    std::filesystem::remove(folder + "temp.hav");
    LOCAL_FILE_INFO row;
    row.strFilePath = folder;
    row.strFileName = task.PartFileName(2);
    row.nFileIndex = 5;
    row.strStartTime = row.strEndTime = row.strFinishTime = "2012-03-0509:07:03";
    ASSERT_EQ(database_.InsertLocalFile(row), 0);
    list->StartTask(task);
    start = Sent(LOT_Play_Start).back();
    EXPECT_EQ(Play(start).option, 1);
    request = store_.GetFilePlayback(task.downloadId);
    EXPECT_EQ(request->text, "20120305090703_2.hav");
    // Part 2 is open again, so it no longer counts as finished. Its local file row goes too, and
    // closing the part will write a new one.
    EXPECT_EQ(task.partCount, 1);
    EXPECT_EQ(database_.CountLocalFiles(folder, "20120305090703_2.hav"), 0);

    // Nothing left to continue: a new file.
    std::filesystem::remove(task.PartFilePath(1));
    std::filesystem::remove(task.PartFilePath(2));
    list->StartTask(task);
    start = Sent(LOT_Play_Start).back();
    EXPECT_EQ(Play(start).option, 0);
    // With nothing left on disk, the task returns to its first name and its part count to zero.
    EXPECT_EQ(store_.GetFilePlayback(task.downloadId)->text, "20120305090703.hav");
    EXPECT_EQ(task.partCount, 0);
}

TEST_F(DownloadListTest, TasksComeBackFromTheDatabaseWhenTheRightIsThere)
{
    const std::string folder = RecordFolder();
    {
        auto list = Make();
        ASSERT_TRUE(list->AddTask(FileTask("cam-h1", File(1000, 1900, 300), 5)));
        ASSERT_TRUE(list->AddTask(FileTask("cam-h2", File(1000, 1900, 300), 6)));
        const int32_t id = list->TaskAt(0)->downloadId;
        list->SetTaskState(id, kDownloadRunning, "");
        list->SetTaskState(list->TaskAt(1)->downloadId, kDownloadRunning, "");
        WriteFile(folder + "20120305090703.hav", std::string(300, 'p'));
        list->UpdateProgress(id, 30);
        // Set before the stop, so the downloads are only interrupted: the rows show "Waiting"
        // instead of "Stop Download!" and stay stored for the next start.
        list->SetClosing(1);
        list->StopAllDownloads();
        EXPECT_EQ(list->StatusText(0), "Waiting");
        EXPECT_EQ(Sent(LOT_Play_Stop).size(), 2u);
    }
    // Leaves only the second list's commands to be counted below.
    sent_.clear();
    rights_["cam-h2"] = 1;
    auto list = Make();
    ASSERT_EQ(list->List().GetItemCount(), 1);
    // Counted over both lists: the first found nothing stored and did not ask to be shown, the
    // second did so once.
    EXPECT_EQ(shown_, 1);
    EXPECT_EQ(list->TaskAt(0)->cameraId, "cam-h1");
    EXPECT_EQ(list->TaskAt(0)->cameraTitle, "Camera cam-h1");
    EXPECT_EQ(list->ProgressOf(0), 30);
    const auto starts = Sent(LOT_Play_Start);
    ASSERT_EQ(starts.size(), 1u);
    // The 300 bytes written before closing are still there under the stored temporary name, so the
    // download goes on in that file.
    EXPECT_EQ(Play(starts[0]).option, 1);
    EXPECT_EQ(Play(starts[0]).fileName, "20120305090703.hav");
    // The other camera's row stays in the database untouched.
    std::list<DOWNLOAD_TASK_INFO> rows;
    database_.LoadDownloadTasks(rows);
    EXPECT_EQ(rows.size(), 2u);
}

// The row is inserted by hand with a folder outside the record folder. The list still shows the
// task, but its delete must leave the file of the same name in that folder alone.
TEST_F(DownloadListTest, ATaskStoredWithAFolderElsewhereNeverDeletesThere)
{
    program_.Dir().Write("elsewhere/20120305090703.hav", "not ours");
    DOWNLOAD_TASK_INFO info;
    info.nFileIndex = 9;
    OV_CopyString(info.szCameraId, "cam-h1");
    OV_CopyString(info.szFilePath, (program_.Dir() / "elsewhere/").c_str());
    OV_CopyString(info.szFileName, "20120305090703");
    OV_CopyString(info.szTempFileName, "20120305090703.hav");
    OV_CopyString(info.szFileNameExt, ".hav");
    ASSERT_EQ(database_.InsertDownloadTask(info), 0);
    // Stored under the same index of 9, which ties the record file to the task row above.
    ASSERT_EQ(database_.InsertRecordFileInfo(File(1, 2, 3), 9), 0);
    auto list = Make();
    ASSERT_EQ(list->List().GetItemCount(), 1);
    const int32_t id = list->TaskAt(0)->downloadId;
    list->SetTaskState(id, kDownloadFailed, "Server lost");
    list->List().SetItemSelected(0, TRUE);
    list->OnDelete();
    EXPECT_EQ(ReadFile(program_.Dir() / "elsewhere/20120305090703.hav"), "not ours");
}

TEST_F(DownloadListTest, Screenshot)
{
    auto list = Make();
    // Each row has a camera of its own, so none is refused as a duplicate. The spans lie before
    // the clock and grow with the row: the first lasts 600 seconds, the fourth 2400.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(
            list->AddTask(FileTask("cam-h" + std::to_string(i + 1),
                                   File(1330938423 - 3600 * (i + 1), 1330938423 - 3000 * (i + 1), 300), i + 1)));
    list->SetTaskState(list->TaskAt(1)->downloadId, kDownloadRunning, "");
    list->UpdateProgress(list->TaskAt(1)->downloadId, 45);
    list->SetTaskState(list->TaskAt(2)->downloadId, kDownloadRunning, "");
    list->SetTaskState(list->TaskAt(2)->downloadId, kDownloadFinished, "");
    // Marks the retries as spent, so the fourth row is shown as finally failed beside the waiting,
    // running and finished ones.
    list->TaskAt(3)->retryCount = 11;
    list->SetTaskState(list->TaskAt(3)->downloadId, kDownloadFailed, "Server lost");
    list->MoveWindow(0, 0, 800, 200);
    list->ShowWindow(SW_SHOW);
    qel::ui::ProcessPendingMessages(50);
    EXPECT_TRUE(qel::ui::SaveWindowImage(list.get(), ScreenshotPath("download-list")));
}

}  // namespace
