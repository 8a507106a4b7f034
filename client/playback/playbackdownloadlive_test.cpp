// The playback window with its real download list against the simulated platform (a child process
// on 127.0.0.1) and the real logic module: record files and time spans downloaded into the record
// folder of a temporary program folder with a real local database, the files read back frame by
// frame against what the simulated media server sends; a download cut into parts; and seeks by
// time of a playback over the platform's files with the seek timer and the tick driven by the test.
// The test stands in for the record search: it stores the queries and sends them as the search does.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "client/playback/playbackdlg.h"
#include "client/playback/playbacklivefixture.h"
#include "client/playback/playbackpanels.h"
#include "client/playback/playbackquerydouble.h"
#include "client/playback/recordingsfixture.h"
#include "client/services/bartestsupport.h"
#include "client/shell/datastoreeventtext.h"
#include "client/shell/eventtext.h"
#include "logic/core/records/playbackrecords.h"
#include "logic/playback/decodechannel.h"
#include "logic/playback/playbackrequests.h"
#include "logic/playback/playbacksession.h"
#include "model/organization/rudchannel.h"
#include "platform/ui/localmoment.h"

namespace {

namespace fs = std::filesystem;
using qel::client::testing::kWaitMs;
using qel::client::testing::LiveGridFixture;
using namespace qel::client::testing::recordings;

using Search = playbacktesting::QueryingSearch;

// The time line's chosen times (seconds of the day).
class TimeLine : public IPlaybackTimeLine {
public:
    bool ChosenTimes(int* start, int* end) override
    {
        *start = startSecond;
        *end = endSecond;
        return true;
    }
    int startSecond = 10 * 3600;
    int endSecond = 86399;
};

class PlaybackDownloadLive : public playbacktesting::PlaybackLiveFixture {
protected:
    // The platform with a recorded day of a recording every `every` seconds, each `length` long,
    // played at `scale` times real time; the client logged in, the window and its panels made.
    void Start(int every, int length, int scale)
    {
        simRecords_ = program_.Root() + "sim-records";
        fs::create_directories(simRecords_);
        platformOptions_ = {"--record-day",         std::to_string(every), "--record-day-length",
                            std::to_string(length), "--record-dir",        simRecords_};
        StartPlatform(1, 2);
        // The devices write their recordings after they listen: the platform lists them from then on.
        ASSERT_TRUE(SeeLine({"recording(s) linked"}));
        ASSERT_TRUE(Control("media-scale " + std::to_string(scale)));
        LogIn();
        for (int kind : {kLocalFileTable, kDownloadTaskTable, kRecordFileTable})
            ASSERT_EQ(database_.OpenTable(Folder(), kind), 0);
        search_ = std::make_unique<Search>(*client_);
        CPlaybackDlg::Services s = PlaybackServices();
        s.context = &program_.Context();
        s.takeFileIndex = [this] { return fileIndex_++; };
        s.returnFileIndex = [this] { --fileIndex_; };
        s.tick = [this] { return tick_; };
        // The main window's event texts, as the program gives them.
        s.eventText = [this](const LOGIC_COMMAND& event) {
            CDataStoreEventTextContext context(*store_, nullptr);
            return FormatEventText(event, context);
        };
        // The seek timer is the test's: it fires when the test says so.
        s.startTimer = [this](UINT_PTR id, UINT) { timers_.push_back(id); };
        s.recordFolder = RecordFolder();
        CPlaybackPanels::Extras extras;
        extras.database = &database_;
        extras.saveLocalFileRecord = [this](const LOCAL_FILE_INFO& row) {
            filed_.push_back(row);
            return database_.InsertLocalFile(row);
        };
        extras.freeSpace = [](const std::string&) { return uint64_t(1) << 40; };
        // Restarts are the test's (none here): the check timer does not run.
        extras.downloadCheckMs = 0;
        panels_ = std::make_unique<CPlaybackPanels>(s, extras);
        PlaybackParts parts = panels_->Parts();
        parts.recordSearch = search_.get();
        parts.timeLine = &timeLine_;
        dlg_ = std::make_unique<CPlaybackDlg>(std::move(s), parts);
        ASSERT_TRUE(dlg_->Create(&parent_));
        ASSERT_TRUE(panels_->Create(dlg_->PanelWindows()));
        dlg_->MoveWindow(0, 0, 960, 640);
        dlg_->ShowWindow(SW_SHOW);
        DispatchToPlayback([this](const LOGIC_COMMAND& request, const LOGIC_COMMAND& report) {
            if (report.result == 0)
                answered_.push_back(request);
            else
                failures_.push_back("request " + std::to_string(request.id) + " mode " +
                                    std::to_string(records::PlayRequest::Read(request).mode) + " result " +
                                    std::to_string(report.result) + " " +
                                    records::PlaybackAnswerText::Read(report).text);
        });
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
        SetDownloadPartLimit(0);
    }

    std::string Folder() const { return program_.Root(); }
    std::string RecordFolder() const { return program_.Root() + "Record/"; }
    CPlaybackDownloadDlg& List() { return panels_->Downloads().List(); }

    // A query of camera over [begin, end] sent as the record search sends it, answered; its
    // sequence, or 0 when it had no record or no answer came in time.
    int32_t Query(const std::string& camera, int64_t begin, int64_t end, int32_t source = 3, int32_t mode = 0)
    {
        RECORD_QUERY q{};
        q.sequence = ++numbers_;
        std::snprintf(q.id, sizeof(q.id), "%s", camera.c_str());
        q.source = source;
        q.type = 1;
        q.beginTime = begin;
        q.endTime = end;
        store_->SetRecordQuery(q.sequence, q);
        search_->sequences = {q.sequence};
        const int completed = search_->completed;
        search_->SendRecordQuery(q.sequence, 0, mode);
        const bool answered = PumpUntil([&] { return search_->completed > completed; });
        // A time span's query is handed on and let go once answered; a query without records is
        // let go.
        RECORD_QUERY held{};
        if (answered && (mode == 1 || store_->GetRecordQuery(q.sequence, &held) == 0))
            return q.sequence;
        std::string said;
        for (const std::string& box : boxes_)
            said += box + "\n";
        ADD_FAILURE() << (answered ? "no record" : "no answer") << " of " << camera << " from " << begin << " to "
                      << end << "; the window said:\n"
                      << said << "the platform's last lines:\n"
                      << LastLines(15);
        return 0;
    }

    std::vector<RECORD_FILE_ENTRY> Entries(int32_t sequence)
    {
        RECORD_QUERY_RESULT result;
        if (store_->GetRecordQueryResult(sequence, &result) != 0 || !result.entries)
            return {};
        return *result.entries;
    }

    // What the platform sends for entry, its pictures labelled with the title of the entry's camera.
    std::vector<Frame> Served(const RECORD_FILE_ENTRY& entry)
    {
        std::string label;
        for (const std::string& camera : cameras_) {
            CHANNEL_INFO channel{};
            if (store_->GetChannelInfo(camera.c_str(), &channel) == 0 && channel.node != nullptr &&
                FieldText(channel.deviceId, sizeof(channel.deviceId)) ==
                    FieldText(entry.deviceId, sizeof(entry.deviceId)) &&
                channel.number == static_cast<int32_t>(entry.channelNo))
                label = channel.node->title.c_str();
        }
        return ServedFrames(simRecords_, entry, label);
    }

    bool AllFinished()
    {
        for (int row = 0; row < List().TaskCount(); ++row)
            if (List().TaskAt(row)->state != kDownloadFinished)
                return false;
        return true;
    }

    std::string Rows()
    {
        std::string text;
        for (int row = 0; row < List().TaskCount(); ++row)
            text += List().TaskAt(row)->fileName + ": state " + std::to_string(List().TaskAt(row)->state) + " " +
                    List().StatusText(row) + "; ";
        text += "sent 1203 x" + std::to_string(client_->Sent(LOT_Play_Start)) + ", answered " +
                std::to_string(Answered(LOT_Play_Start, 0).size()) + "; ";
        for (const std::string& line : failures_)
            text += line + "; ";
        // What the platform said of playbacks.
        for (const std::string& line : platform_.Lines())
            if (line.find("layback") != std::string::npos || line.find("refus") != std::string::npos)
                text += "\n  platform: " + line;
        for (const std::string& n : client_->notices)
            text += "notice " + n + "; ";
        return text;
    }

    std::vector<LOGIC_COMMAND> Answered(int code, size_t mark) const
    {
        std::vector<LOGIC_COMMAND> out;
        for (size_t i = mark; i < answered_.size(); ++i)
            if (answered_[i].id == code)
                out.push_back(answered_[i]);
        return out;
    }

    // The skins, texts and settings of a program folder of its own; the database and the record
    // folder in it.
    mutable qel::bars::testing::ProgramFolder program_;
    std::string simRecords_;
    CLocalDataBase database_{[this] { return CLocalDataBase::LoginPlace{Folder(), "127.0.0.1", 7}; }};
    std::unique_ptr<Search> search_;
    TimeLine timeLine_;
    std::unique_ptr<CPlaybackPanels> panels_;
    int32_t fileIndex_ = 7;
    uint32_t tick_ = 100000;
    std::vector<UINT_PTR> timers_;
    std::vector<LOGIC_COMMAND> answered_;
    std::vector<LOCAL_FILE_INFO> filed_;
    std::vector<std::string> failures_;  // answers with a failure, for a failure's message
};

// Three record files of a query give three tasks with consecutive file indexes; each finished file
// holds the recording's frames as the platform sends them, and has its local file row. The same
// record again is refused.
TEST_F(PlaybackDownloadLive, ThreeRecordFilesBecomeThreeFilesEqualToTheRecordings)
{
    Start(60, 4, 4);
    ASSERT_GE(cameras_.size(), 1u);
    const int32_t sequence = Query(cameras_[0], LocalMomentToday(10, 0, 0), LocalMomentToday(10, 2, 30));
    ASSERT_NE(sequence, 0);
    const std::vector<RECORD_FILE_ENTRY> entries = Entries(sequence);
    ASSERT_EQ(entries.size(), 3u);

    PLAYBACK_FILE_REQUEST request;
    request.files = entries;
    ASSERT_TRUE(dlg_->AddFileDownloads(request, 1));
    ASSERT_EQ(List().TaskCount(), 3);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(List().TaskAt(row)->fileIndex, 7 + row);
        EXPECT_EQ(List().TaskAt(row)->extension, ".kvr");
    }
    EXPECT_TRUE(dlg_->DownloadListShown());

    // The same record again: refused with the list's notice, its file index given back.
    PLAYBACK_FILE_REQUEST again;
    again.files = {entries[1]};
    ASSERT_TRUE(dlg_->AddFileDownloads(again, 1));
    EXPECT_EQ(List().TaskCount(), 3);
    ASSERT_FALSE(client_->notices.empty());
    EXPECT_EQ(client_->notices.back(), "the same record is existed in the list");
    client_->notices.clear();
    EXPECT_EQ(fileIndex_, 10);

    ASSERT_TRUE(PumpUntil([&] { return AllFinished() && filed_.size() == 3; })) << Rows();
    EXPECT_TRUE(client_->notices.empty()) << Rows();
    for (int row = 0; row < 3; ++row) {
        const DOWNLOAD_TASK* task = List().TaskAt(row);
        SCOPED_TRACE(task->fileName);
        const auto it = std::find_if(filed_.begin(), filed_.end(),
                                     [&](const LOCAL_FILE_INFO& r) { return r.nFileIndex == task->fileIndex; });
        ASSERT_NE(it, filed_.end());
        EXPECT_EQ(it->strFileName, task->fileName + ".kvr");
        EXPECT_EQ(it->strFilePath, RecordFolder());
        const std::vector<Frame> served = Served(entries[static_cast<size_t>(row)]);
        ASSERT_GT(served.size(), 50u);
        std::vector<Frame> got;
        EXPECT_TRUE(FramesOfFiles({it->strFilePath + it->strFileName}, &got));
        EXPECT_TRUE(got == served) << got.size() << " frames of " << served.size();
    }
    // A finished download without parts leaves no task rows behind.
    std::list<DOWNLOAD_TASK_INFO> stored;
    ASSERT_GE(database_.LoadDownloadTasks(stored), 0);
    EXPECT_TRUE(stored.empty());

    // A downloaded file played in a window to its end (its player tells the end on its own
    // thread) leaves the window free.
    const WND_VIDEO_INFO* r = dlg_->Record(2);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(dlg_->OpenLocalFile(2, filed_[0].strFilePath + filed_[0].strFileName), 1);
    EXPECT_EQ(r->busy, 3);
    ASSERT_TRUE(PumpUntil([&] { return r->busy == 0; }));
}

// The engine's part size set small: a download of one record file ends as "_1", "_2" and "_3"
// files with a local file row each, which joined hold the recording's frames.
TEST_F(PlaybackDownloadLive, ADownloadCutIntoPartsEndsAsThreeNumberedFiles)
{
    Start(60, 4, 4);
    const int32_t sequence = Query(cameras_[0], LocalMomentToday(11, 0, 0), LocalMomentToday(11, 0, 30));
    ASSERT_NE(sequence, 0);
    const std::vector<RECORD_FILE_ENTRY> entries = Entries(sequence);
    ASSERT_EQ(entries.size(), 1u);
    const std::vector<Frame> served = Served(entries[0]);
    ASSERT_GT(served.size(), 50u);
    // Two parts of 2/5 of the file each and the rest.
    SetDownloadPartLimit(static_cast<int64_t>(entries[0].fileLength) * 1024 * 2 / 5);

    PLAYBACK_FILE_REQUEST request;
    request.files = entries;
    ASSERT_TRUE(dlg_->AddFileDownloads(request, 1));
    ASSERT_EQ(List().TaskCount(), 1);
    ASSERT_TRUE(PumpUntil([&] { return AllFinished() && filed_.size() == 3; })) << Rows();
    const DOWNLOAD_TASK* task = List().TaskAt(0);
    std::vector<std::string> paths;
    for (int part = 1; part <= 3; ++part) {
        SCOPED_TRACE(part);
        const std::string name = task->fileName + "_" + std::to_string(part) + ".kvr";
        EXPECT_EQ(filed_[static_cast<size_t>(part - 1)].strFileName, name);
        EXPECT_EQ(filed_[static_cast<size_t>(part - 1)].nFileIndex, 7);
        EXPECT_TRUE(fs::exists(RecordFolder() + name));
        paths.push_back(RecordFolder() + name);
    }
    EXPECT_FALSE(fs::exists(task->SingleFilePath()));
    // The parts notice of the finished download.
    ASSERT_FALSE(client_->notices.empty());
    EXPECT_NE(client_->notices.back().find(".kvr file is too big"), std::string::npos) << client_->notices.back();
    std::vector<Frame> got;
    EXPECT_TRUE(FramesOfFiles(paths, &got));
    EXPECT_TRUE(got == served) << got.size() << " frames of " << served.size();
}

// The CMS says the storage server is gone while a download writes its second part: the row says
// so in words, the part that finished stays with its local file row, and the check's retry goes on
// in what was written (the engine lets go of the file it was writing when its server goes); the
// parts joined hold the recording's frames once.
TEST_F(PlaybackDownloadLive, ADownloadWhoseServerWentFailsSayingWhyAndItsRetryGoesOnInWhatItWrote)
{
    Start(60, 8, 1);
    const int32_t sequence = Query(cameras_[0], LocalMomentToday(10, 5, 0), LocalMomentToday(10, 5, 30));
    ASSERT_NE(sequence, 0);
    const std::vector<RECORD_FILE_ENTRY> entries = Entries(sequence);
    ASSERT_EQ(entries.size(), 1u);
    const std::vector<Frame> served = Served(entries[0]);
    ASSERT_GT(served.size(), 100u);
    int64_t bytes = 0;
    for (const Frame& f : served)
        bytes += static_cast<int64_t>(f.payload.size());
    SetDownloadPartLimit(bytes / 3);
    std::string media;
    for (const std::string& line : platform_.Lines())
        if (line.find("media server on ") != std::string::npos)
            media = line.substr(line.find("127.0.0.1:"));
    ASSERT_FALSE(media.empty());

    PLAYBACK_FILE_REQUEST request;
    request.files = entries;
    ASSERT_TRUE(dlg_->AddFileDownloads(request, 1));
    ASSERT_EQ(List().TaskCount(), 1);
    DOWNLOAD_TASK* task = List().TaskAt(0);
    std::error_code error;
    ASSERT_TRUE(PumpUntil([&] {
        return task->partCount == 1 && task->tempName != task->PartFileName(1) &&
               fs::file_size(task->TempFilePath(), error) > 0 && !error;
    })) << Rows();
    const std::string first = task->PartFilePath(1);
    const int32_t failedId = task->downloadId;
    ASSERT_TRUE(Control("notify 73 0 0 " + media));
    ASSERT_TRUE(PumpUntil([&] { return task->state == kDownloadFailed; })) << Rows();
    EXPECT_EQ(List().StatusText(0), "download failed,SS unregistered");
    ASSERT_TRUE(fs::exists(first));
    EXPECT_EQ(database_.CountLocalFiles(RecordFolder(), task->PartFileName(1)), 1);

    // The check (the test's) tries it again: it goes on in what was written.
    List().CheckTasks();
    ASSERT_NE(task->downloadId, failedId);
    EXPECT_EQ(task->retryCount, 1);
    auto resumed = store_->GetFilePlayback(task->downloadId);
    ASSERT_NE(resumed, nullptr);
    EXPECT_GE(playbackreq::Written(*resumed), static_cast<int32_t>(fs::file_size(first)));
    ASSERT_TRUE(PumpUntil([&] { return AllFinished(); })) << Rows();
    EXPECT_EQ(List().StatusText(0), "Finished");
    std::vector<std::string> parts;
    for (int n = 1; fs::exists(task->PartFilePath(n)); ++n) {
        parts.push_back(task->PartFilePath(n));
        EXPECT_EQ(database_.CountLocalFiles(RecordFolder(), task->PartFileName(n)), 1) << n;
    }
    ASSERT_GE(parts.size(), 3u);
    std::vector<Frame> got;
    EXPECT_TRUE(FramesOfFiles(parts, &got));
    ASSERT_EQ(got.size(), served.size());
    EXPECT_TRUE(got == served);
}

// A time span from the record search (a query sent for a download, which the window's answer hands
// to AddTimeSpanDownload) reaches the list with the size of the span's share of its records: from
// the platform as record files, from a device by time.
TEST_F(PlaybackDownloadLive, TimeSpansAreListedWithTheirShareOfTheRecordsAndDownloaded)
{
    Start(60, 4, 4);
    // The platform: 10:00:02 to 10:02:02 over the recordings 10:00:00-04, 10:01:00-04 and 10:02:00-04.
    const int32_t listed = Query(cameras_[0], LocalMomentToday(10, 0, 0), LocalMomentToday(10, 2, 30));
    ASSERT_NE(listed, 0);
    const std::vector<RECORD_FILE_ENTRY> entries = Entries(listed);
    ASSERT_EQ(entries.size(), 3u);
    const int32_t kb = entries[0].fileLength;
    ASSERT_NE(Query(cameras_[0], LocalMomentToday(10, 0, 2), LocalMomentToday(10, 2, 2), 3, 1), 0);
    ASSERT_EQ(List().TaskCount(), 1);
    const DOWNLOAD_TASK* platform = List().TaskAt(0);
    EXPECT_EQ(platform->byTime, 1);
    EXPECT_EQ(platform->source, 3);
    EXPECT_EQ(platform->recordFiles.size(), 3u);
    EXPECT_EQ(platform->totalSize, kb * 2 / 4 + kb + kb * 2 / 4);
    EXPECT_TRUE(dlg_->DownloadListShown());

    // The same span again is refused.
    ASSERT_NE(Query(cameras_[0], LocalMomentToday(10, 0, 2), LocalMomentToday(10, 2, 2), 3, 1), 0);
    EXPECT_EQ(List().TaskCount(), 1);
    ASSERT_FALSE(client_->notices.empty());
    EXPECT_EQ(client_->notices.back(), "the same record is existed in the list");
    client_->notices.clear();

    // A device: its own last recording, the span from one second into it.
    const int32_t own = Query(cameras_[0], LocalMomentToday(0, 0, 0), std::time(nullptr) + 60, 2);
    ASSERT_NE(own, 0);
    const std::vector<RECORD_FILE_ENTRY> deviceEntries = Entries(own);
    ASSERT_FALSE(deviceEntries.empty());
    const RECORD_FILE_ENTRY last = deviceEntries.back();
    ASSERT_NE(Query(cameras_[0], last.beginTime + 1, last.endTime + 30, 2, 1), 0);
    ASSERT_EQ(List().TaskCount(), 2);
    const DOWNLOAD_TASK* device = List().TaskAt(1);
    EXPECT_EQ(device->byTime, 1);
    EXPECT_EQ(device->source, 2);
    const int64_t length = static_cast<int64_t>(last.endTime) - last.beginTime;
    EXPECT_EQ(device->totalSize, static_cast<int64_t>(last.fileLength) * (length - 1) / length);

    ASSERT_TRUE(PumpUntil([&] { return AllFinished(); })) << Rows();
    for (int row = 0; row < 2; ++row) {
        const DOWNLOAD_TASK* task = List().TaskAt(row);
        std::vector<Frame> frames;
        EXPECT_TRUE(FramesOf(ReadFile(task->SingleFilePath()), &frames)) << task->SingleFilePath();
        EXPECT_FALSE(frames.empty()) << task->SingleFilePath();
    }
}

// Seeks by time of a playback over the platform's files in the selected window: 24:00 goes to
// 23:59:59 and 10:60 to 10:59:59; a run of seeks within the timer's period gives one seek to the
// last time; the played time is not read back for 2000 ms after a seek (the tick is the test's).
TEST_F(PlaybackDownloadLive, SeeksByTimeAcrossThePlatformsFiles)
{
    // Recordings of 40 minutes, back to back, at real time. The type filter "All" lists the normal
    // ones (every seventh): 09:20, 14:00, 18:40 and 23:20, each 40 minutes.
    Start(2400, 2400, 1);
    timeLine_.startSecond = 9 * 3600 + 25 * 60;
    const int64_t midnight = LocalMomentToday(0, 0, 0);
    const int32_t sequence = Query(cameras_[0], midnight, midnight + 86399);
    ASSERT_NE(sequence, 0);
    // The day's 36 and the device's own recordings of the last hour.
    ASSERT_GE(Entries(sequence).size(), 36u);
    dlg_->Grid().Select(1);
    ASSERT_EQ(dlg_->Grid().SelectedWindow(), 1);
    ASSERT_TRUE(dlg_->StartMultiPlay());
    const WND_VIDEO_INFO* r = dlg_->Record(1);
    auto seekAnswered = [&] { return r->busy == 2 && r->playStarted != 0 && r->seekAnswered != 0; };
    ASSERT_TRUE(PumpUntil(seekAnswered)) << Rows();
    auto beginOfPlayed = [&]() -> int64_t {
        auto request = store_->GetFilePlayback(r->playNumber);
        if (!request || request->fileIndex < 0 || static_cast<size_t>(request->fileIndex) >= request->files.size())
            return -1;
        return request->files[static_cast<size_t>(request->fileIndex)].beginTime;
    };
    EXPECT_EQ(beginOfPlayed(), midnight + 9 * 3600 + 20 * 60);

    struct Case {
        const char* name;
        std::vector<std::array<int, 3>> seeks;  // hour, minute, second, all within the timer's period
        int64_t target;
        int64_t fileBegin;
        bool readPlayed;  // the played time is read back (the last file of the day ends within a second)
    };
    const Case cases[] = {
        // In no listed file: the next one after it.
        {"10:60:00", {{10, 60, 0}}, midnight + 10 * 3600 + 3599, midnight + 14 * 3600, false},
        {"a run of three",
         {{15, 0, 0}, {15, 10, 0}, {18, 45, 5}},
         midnight + 18 * 3600 + 45 * 60 + 5,
         midnight + 18 * 3600 + 40 * 60,
         true},
        {"24:00:00", {{24, 0, 0}}, midnight + 86399, midnight + 23 * 3600 + 20 * 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t mark = answered_.size();
        const int stops = client_->Sent(LOT_Play_Stop);
        const int starts = client_->Sent(LOT_Play_Start);
        const int seeks = client_->Sent(LOT_Play_Seek);
        timers_.clear();
        for (const auto& s : c.seeks)
            dlg_->SeekPlayByTime(s[0], s[1], s[2], true);
        ASSERT_EQ(timers_.size(), 1u);
        EXPECT_EQ(timers_[0], CPlaybackDlg::kSeekTimer);
        EXPECT_EQ(client_->Sent(LOT_Play_Seek), seeks);
        EXPECT_EQ(client_->Sent(LOT_Play_Stop), stops);
        tick_ += 10000;
        const uint32_t seekTick = tick_;
        dlg_->OnTimer(CPlaybackDlg::kSeekTimer);
        // Another file: one stop (the next follows) and one start of the file holding the target,
        // then one seek once the start is answered.
        EXPECT_EQ(client_->Sent(LOT_Play_Stop), stops + 1);
        EXPECT_EQ(client_->Sent(LOT_Play_Start), starts + 1);
        EXPECT_EQ(beginOfPlayed(), c.fileBegin);
        ASSERT_TRUE(PumpUntil([&] { return !Answered(LOT_Play_Seek, mark).empty(); })) << Rows();
        EXPECT_EQ(client_->Sent(LOT_Play_Seek), seeks + 1);
        const std::vector<LOGIC_COMMAND> answeredSeeks = Answered(LOT_Play_Seek, mark);
        ASSERT_EQ(answeredSeeks.size(), 1u);
        EXPECT_EQ(records::PlaySeek::Read(answeredSeeks[0]).mode, 1);
        EXPECT_EQ(records::PlaySeek::Read(answeredSeeks[0]).target, c.target);
        if (!c.readPlayed)
            continue;

        // Silent for 2000 ms after the seek, however long the decoder has played.
        ASSERT_TRUE(PumpUntil(seekAnswered)) << Rows();
        tick_ = seekTick + 1999;
        CDecodeChannel* channel = CDecodeChannelTable::GetInstance()->GetChannel(1);
        ASSERT_NE(channel, nullptr);
        ASSERT_TRUE(PumpUntil([&] {
            int32_t fields[6] = {};
            int32_t size = 0;
            return channel->GetPlayedTime(1, 1, fields, sizeof(fields), &size) != 0 && fields[3] == 18 &&
                   fields[4] >= 45;
        }));
        int hour = -1, minute = -1, second = -1;
        EXPECT_FALSE(dlg_->GetPlayedTime(&hour, &minute, &second));
        tick_ = seekTick + 2000;
        ASSERT_TRUE(dlg_->GetPlayedTime(&hour, &minute, &second));
        EXPECT_EQ(hour, 18);
        EXPECT_GE(minute, 45);
    }
    EXPECT_TRUE(client_->notices.empty()) << Rows();
}

}  // namespace
