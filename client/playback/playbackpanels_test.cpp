// The playback window with its real panels plugged in: the window's requests reach the panels
// and the panels' hooks reach the window. A real data store with one device, a real local
// database file in a temporary program folder, a main-window double that records requests.
#include "client/playback/playbackpanels.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/ov_api/ov_string.h"
#include "client/services/bartestsupport.h"
#include "client/shell/mainwindowservices.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/logiccodes.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"

using qel::bars::testing::ProgramFolder;

namespace {

constexpr int64_t kClock = 1330938423;  // 2012-03-05 09:07:03 UTC
constexpr int64_t kDay = 1330905600;    // 2012-03-05 00:00:00 UTC

class Main : public IMainWindowServices {
public:
    int SendCommand(LOGIC_COMMAND& command) override
    {
        sent.push_back(command);
        return 0;
    }
    void SetWindowState(int, int) override {}
    void ClearWindowTitle(int) override {}
    void ShowNotice(const std::string& text) override { notices.push_back(text); }
    void AddInfoText(const std::string&) override {}
    void ShowWindowText(int, const std::string&, COLORREF) override {}
    void KillTimer(UINT_PTR) override {}
    std::vector<LOGIC_COMMAND> Of(int32_t code) const
    {
        std::vector<LOGIC_COMMAND> out;
        for (const LOGIC_COMMAND& c : sent)
            if (c.id == code)
                out.push_back(c);
        return out;
    }
    std::vector<LOGIC_COMMAND> sent;
    std::vector<std::string> notices;
};

RECORD_FILE_ENTRY Entry(uint32_t begin, uint32_t end, int32_t kb, uint8_t type = 6)
{
    RECORD_FILE_ENTRY e{};
    e.source = 3;
    e.type = type;
    e.beginTime = begin;
    e.endTime = end;
    e.fileLength = kb;
    OV_CopyString(e.fileName, "rec-0001.kvr");
    return e;
}

// Whether a panel is shown in its (shown) window.
bool Shown(const CWnd& panel)
{
    return panel.IsWindowVisible() != FALSE;
}

class PlaybackPanelsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One camera "cam-a" of an NVS with the download right.
        auto* org = new RUDOrganization();
        auto* device = new RUDDevice(nullptr);
        device->id.Set("dev-a");
        device->type.Set("NVS");
        device->title.Set("Gate");
        device->manufacturer.Set("telvo");
        device->channel = 1;
        RUD_RIGHTS* rights = device->rights.Mutable();
        rights->hasRights = 1;
        rights->right9021 = 1;
        rights->list9021[0] = 1;
        auto* channel = new RUDChannel(device);
        channel->number = 0;
        channel->id.Set("cam-a");
        channel->title.Set("Gate camera");
        device->AddChannel(0, channel);
        org->AddDevice("dev-a", device);
        const int32_t groups[] = {1};
        store_.SetUserGroups(groups, 1);
        store_.SetOrganization(1, org);
        ASSERT_EQ(store_.RebuildOrganizationIndex(), 0);
        for (int kind : {kLocalFileTable, kDownloadTaskTable, kRecordFileTable})
            ASSERT_EQ(database_.OpenTable(program_.Root(), kind), 0);

        CPlaybackPanels::Extras extras;
        extras.database = &database_;
        extras.saveLocalFileRecord = [this](const LOCAL_FILE_INFO& row) {
            filed_.push_back(row);
            return database_.InsertLocalFile(row);
        };
        extras.freeSpace = [](const std::string&) { return uint64_t(1) << 40; };
        extras.now = [] { return kClock; };
        extras.downloadCheckMs = 0;
        panels_ = std::make_unique<CPlaybackPanels>(Services(), extras);
    }

    CPlaybackDlg::Services Services()
    {
        CPlaybackDlg::Services s;
        s.main = &main_;
        s.store = &store_;
        s.records = &records_;
        s.nextNumber = [this] { return ++counter_; };
        s.takeFileIndex = [this] { return fileIndex_++; };
        s.returnFileIndex = [this] { --fileIndex_; };
        s.messageBox = [](const std::string&, UINT) { return IDOK; };
        s.tick = [] { return 1000u; };
        s.startTimer = [](UINT_PTR, UINT) {};
        s.killTimer = [](UINT_PTR) {};
        s.playbackRight = [](const std::string&, bool) { return true; };
        s.recordFolder = RecordFolder();
        return s;
    }

    // The window with the panels plugged in; a double stands for the record search when given.
    void MakeWindow(IPlaybackRecordSearch* search = nullptr)
    {
        PlaybackParts parts = panels_->Parts();
        if (search != nullptr)
            parts.recordSearch = search;
        window_ = std::make_unique<CPlaybackDlg>(Services(), parts);
        ASSERT_TRUE(window_->Create(nullptr));
        ASSERT_TRUE(panels_->Create(*window_));
        window_->ShowWindow(SW_SHOW);
    }

    void TearDown() override
    {
        window_.reset();
        panels_.reset();
    }

    std::string RecordFolder() const { return program_.Root() + "Record/"; }

    // A query of cam-a over the day of kClock, stored under a new sequence with its records.
    int32_t Query(std::vector<RECORD_FILE_ENTRY> entries = {})
    {
        const int32_t sequence = ++counter_;
        RECORD_QUERY q{};
        q.sequence = sequence;
        OV_CopyString(q.id, "cam-a");
        q.source = 3;
        q.type = 1;
        q.beginTime = static_cast<int32_t>(kDay);
        q.endTime = static_cast<int32_t>(kDay + 86399);
        store_.SetRecordQuery(sequence, q);
        RECORD_QUERY_RESULT r;
        r.total = r.added = static_cast<int32_t>(entries.size());
        r.entries = std::make_shared<const std::vector<RECORD_FILE_ENTRY>>(std::move(entries));
        store_.SetRecordQueryResult(sequence, r);
        return sequence;
    }

    mutable ProgramFolder program_;
    CLocalDataBase database_{[this] { return CLocalDataBase::LoginPlace{program_.Root(), "127.0.0.1", 7}; }};
    CDataCenter store_;
    CVideoWindowRecords records_;
    Main main_;
    int32_t counter_ = 100;
    int32_t fileIndex_ = 7;
    std::vector<LOCAL_FILE_INFO> filed_;
    std::unique_ptr<CPlaybackPanels> panels_;
    std::unique_ptr<CPlaybackDlg> window_;
};

// The record search double: one query, current and awaited.
class CurrentQuery : public IPlaybackRecordSearch {
public:
    int32_t CurrentSequence() override { return sequence; }
    int32_t PendingSequence() override { return sequence; }
    int QueryCount() override { return sequence != 0 ? 1 : 0; }
    int32_t QuerySequence(int) override { return sequence; }
    int32_t sequence = 0;
};

TEST_F(PlaybackPanelsTest, ADownloadFromRecordsIsListedStartedAndItsFinishedFileFiled)
{
    CurrentQuery search;
    search.sequence = Query();
    MakeWindow(&search);

    PLAYBACK_FILE_REQUEST request;
    request.files = {Entry(kClock - 600, kClock - 300, 300)};
    ASSERT_TRUE(window_->AddFileDownloads(request, 1));
    CPlaybackDownloadDlg& list = panels_->Downloads().List();
    ASSERT_EQ(list.TaskCount(), 1);
    const DOWNLOAD_TASK* task = list.TaskAt(0);
    EXPECT_EQ(task->cameraId, "cam-a");
    EXPECT_EQ(task->fileIndex, 7);
    ASSERT_EQ(task->recordFiles.size(), 1u);
    EXPECT_EQ(task->recordFiles[0].length, 300);
    EXPECT_STREQ(task->recordFiles[0].name, "rec-0001.kvr");
    EXPECT_EQ(list.StatusText(0), "Waiting");
    EXPECT_TRUE(window_->DownloadListShown());
    EXPECT_TRUE(Shown(list));
    // The same file again is refused with the list's notice through the main window.
    ASSERT_TRUE(window_->AddFileDownloads(request, 1));
    EXPECT_EQ(list.TaskCount(), 1);
    ASSERT_FALSE(main_.notices.empty());
    EXPECT_EQ(main_.notices.back(), "the same record is existed in the list");

    // The start answer runs it; the engine's notification 18 for the finished file reaches
    // the list through the window, which files the file under the download's name.
    const int32_t id = task->downloadId;
    ASSERT_NE(id, 0);
    const std::string written = list.WrittenFileOf(id);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.rfind(RecordFolder(), 0), 0u);
    std::filesystem::create_directories(RecordFolder());
    std::ofstream(written, std::ios::binary) << "frames";
    LOGIC_COMMAND done{};
    done.id = 18;
    done.kind = LK_NOTIFY;
    done.param[0] = 15;
    done.param[1] = 2;
    done.param[5] = id;
    SetParam64(done, 6, kClock - 600);
    SetParam64(done, 8, kClock - 300);
    const size_t slash = written.find_last_of('/');
    OV_CopyString(done.text1, written.substr(0, slash + 1).c_str());
    OV_CopyString(done.text2, written.substr(slash + 1).c_str());
    window_->OnLogicNotify(done);
    ASSERT_EQ(filed_.size(), 1u);
    EXPECT_EQ(filed_[0].nFileIndex, 7);
    EXPECT_EQ(filed_[0].strFileName, list.TaskAt(0)->fileName + list.TaskAt(0)->extension);
}

TEST_F(PlaybackPanelsTest, ARecordAnswerFillsTheTimeLineAndItsSegments)
{
    // Normal 10:00-10:30 with motion 10:10-10:11 inside.
    CurrentQuery search;
    search.sequence = Query({Entry(uint32_t(kDay + 36000), uint32_t(kDay + 37800), 1800),
                             Entry(uint32_t(kDay + 36600), uint32_t(kDay + 36660), 60, 3)});
    MakeWindow(&search);
    LOGIC_COMMAND request{};
    request.id = LOT_Play_QueryRecord;
    request.param[0] = search.sequence;
    LOGIC_COMMAND answer = request;
    answer.kind = LK_RESPONSE;
    answer.result = 0;
    window_->OnLogicAnswer(request, answer);

    CPlaybackGrapicsDlg& graphics = panels_->TimeLine().Graphics();
    EXPECT_EQ(graphics.QuerySequence(), search.sequence);
    const COLORREF empty = graphics.Table().At(35999);
    EXPECT_NE(graphics.Table().At(36000), empty);
    EXPECT_NE(graphics.Table().At(36600), graphics.Table().At(36000));  // motion over normal
    EXPECT_EQ(graphics.Table().At(37800), empty);
    // The time line filled the window's segments, which its seeks snap to.
    EXPECT_EQ(window_->Segments().size(), 2u);
    EXPECT_TRUE(panels_->TimeLine().HasSegments());
    EXPECT_FALSE(panels_->TimeLine().HasQueryToPlay());  // no search hook was given
    int start = -1, end = -1;
    EXPECT_TRUE(panels_->TimeLine().ChosenTimes(&start, &end));
    EXPECT_GE(start, 0);
    EXPECT_LE(end, 86400);
}

TEST_F(PlaybackPanelsTest, TheSliderSharesTheTimeLinePlaceAndItsDropSeeksThroughTheWindow)
{
    MakeWindow();
    CPlaybackSliderDlg& slider = panels_->Slider().Slider();
    CPlaybackGrapicsDlg& timeLine = panels_->TimeLine().Graphics();
    EXPECT_TRUE(Shown(timeLine));
    EXPECT_FALSE(Shown(slider));
    window_->SetSliderShown(true);
    EXPECT_TRUE(Shown(slider));
    EXPECT_FALSE(Shown(timeLine));

    // Window 0 plays a file of 20000 KB; a drop at 50 asks for the byte offset of 10000 KB.
    WND_VIDEO_INFO* record = window_->Record(0);
    ASSERT_NE(record, nullptr);
    record->busy = 2;
    record->byTime = 0;
    record->playNumber = 55;
    record->playLength = 20000;
    window_->Grid().Select(0);
    ASSERT_EQ(window_->Grid().SelectedWindow(), 0);
    main_.sent.clear();
    EXPECT_EQ(slider.OnSliderMoved(IDC_PLAYBACK_SLIDER, 50), 0);
    const std::vector<LOGIC_COMMAND> seeks = main_.Of(LOT_Play_Seek);
    ASSERT_EQ(seeks.size(), 1u);
    EXPECT_EQ(seeks[0].param[0], 55);
    EXPECT_EQ(GetParam64(seeks[0], 4), int64_t(10000) * 1024);
}

}  // namespace
