// The playback window with its real panels plugged in: the window's requests reach the panels
// and the panels' hooks reach the window. A real data store with one device, a real local
// database file in a temporary program folder, a main-window double that records requests.
#include "client/playback/playbackpanels.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QTreeWidget>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "base/ov_api/ov_string.h"
#include "client/localdb/localdatabase.h"
#include "client/playback/playbackalarmsearchdlg.h"
#include "client/playback/playbackdlg.h"
#include "client/playback/playbackmonthdlg.h"
#include "client/playback/playbacktestdoubles.h"
#include "client/playback/reclistlayout.h"
#include "client/services/bartestsupport.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientcontext.h"
#include "client/shell/mainwindowservices.h"
#include "client/shell/recordingmainwindow.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/playbackrecords.h"
#include "logic/playback/playbackrequests.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"
#include "platform/testing/tempdir.h"
#include "platform/ui/hosts.h"
#include "platform/ui/uiqueue.h"
#include "ui/toolkit/testlayout.h"
#include "ui/toolkit/testskin.h"

using qel::bars::testing::ProgramFolder;

namespace {

constexpr int64_t kClock = 1330938423;  // 2012-03-05 09:07:03 UTC
constexpr int64_t kDay = 1330905600;    // 2012-03-05 00:00:00 UTC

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

// A camera of the device at its number.
void AddCamera(RUDDevice* device, int32_t number, const char* camera, const char* cameraTitle)
{
    auto* channel = new RUDChannel(device);
    channel->number = number;
    channel->id.Set(camera);
    channel->title.Set(cameraTitle);
    device->AddChannel(number, channel);
}

// An NVS of one camera with the playback right on it.
RUDDevice* OneCameraNvs(const char* id, const char* title, const char* maker, const char* camera,
                        const char* cameraTitle)
{
    auto* device = new RUDDevice(nullptr);
    device->id.Set(id);
    device->type.Set("NVS");
    device->title.Set(title);
    device->manufacturer.Set(maker);
    device->channel = 1;
    RUD_RIGHTS* rights = device->rights.Mutable();
    rights->hasRights = 1;
    rights->right9002 = 1;
    rights->list9002[0] = 1;
    AddCamera(device, 0, camera, cameraTitle);
    return device;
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
        RUDDevice* device = OneCameraNvs("dev-a", "Gate", "telvo", "cam-a", "Gate camera");
        RUD_RIGHTS* rights = device->rights.Mutable();
        rights->right9021 = 1;
        rights->list9021[0] = 1;
        org->AddDevice("dev-a", device);
        // A second camera "cam-b" whose maker the control bar snaps and records.
        org->AddDevice("dev-b", OneCameraNvs("dev-b", "Yard", "1", "cam-b", "Yard camera"));
        org_ = org;
        const int32_t groups[] = {1};
        store_.SetUserGroups(groups, 1);
        store_.SetOrganization(1, org);
        ASSERT_EQ(store_.RebuildOrganizationIndex(), 0);
        for (int kind : {kLocalFileTable, kDownloadTaskTable, kRecordFileTable})
            ASSERT_EQ(database_.OpenTable(program_.Root(), kind), 0);

        extras_.database = &database_;
        extras_.saveLocalFileRecord = [this](const LOCAL_FILE_INFO& row) {
            filed_.push_back(row);
            return database_.InsertLocalFile(row);
        };
        extras_.freeSpace = [](const std::string&) { return uint64_t(1) << 40; };
        extras_.now = [] { return kClock; };
        extras_.downloadCheckMs = 0;
        panels_ = std::make_unique<CPlaybackPanels>(Services(), extras_);
    }

    // An encoder "dev-e" of two cameras added to the organisation (before the window is made).
    void AddEncoder()
    {
        RUDDevice* encoder = OneCameraNvs("dev-e", "Encoder", "telvo", "cam-e1", "Encoder camera 1");
        encoder->channel = 2;
        AddCamera(encoder, 1, "cam-e2", "Encoder camera 2");
        org_->AddDevice("dev-e", encoder);
        ASSERT_EQ(store_.RebuildOrganizationIndex(), 0);
    }

    // The panels made again with the texts in the program folder's language (the English set).
    void UseTheProgramsLanguage()
    {
        translated_ = true;
        panels_ = std::make_unique<CPlaybackPanels>(Services(), extras_);
    }

    CPlaybackDlg::Services Services()
    {
        CPlaybackDlg::Services s;
        s.context = &program_.Context();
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
        s.channel = [this](int window) {
            return window >= 0 && window < 4 ? &channels_[static_cast<size_t>(window)] : nullptr;
        };
        s.recordFolder = RecordFolder();
        s.skinFile = skinFile_;
        if (translated_) {
            const ClientContext* context = &program_.Context();
            s.translate = [context](const std::string& text) { return context->Tr(text); };
        }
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
        ASSERT_TRUE(panels_->Create(window_->PanelWindows()));
        window_->ShowWindow(SW_SHOW);
    }

    void TearDown() override
    {
        window_.reset();
        panels_.reset();
    }

    std::string RecordFolder() const { return program_.Root() + "Record/"; }

    // Handles what is posted to the UI thread until done() or the (generous) bound is up.
    static bool PumpUntil(const std::function<bool()>& done)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            qel::ui::ProcessPendingMessages(20);
        }
        return true;
    }

    // A query of cam-a over the day of kClock, stored under a new sequence with its records.
    int32_t Query(std::vector<RECORD_FILE_ENTRY> entries = {})
    {
        const int32_t sequence = ++counter_;
        playbacktesting::StoreRecordQuery(store_, sequence, "cam-a", 3, static_cast<int32_t>(kDay),
                                          static_cast<int32_t>(kDay + 86399), std::move(entries));
        return sequence;
    }

    mutable ProgramFolder program_;
    std::string skinFile_;
    bool translated_ = false;
    RUDOrganization* org_ = nullptr;  // the data store's
    CPlaybackPanels::Extras extras_;
    CLocalDataBase database_{[this] { return CLocalDataBase::LoginPlace{program_.Root(), "127.0.0.1", 7}; }};
    CDataCenter store_;
    CVideoWindowRecords records_;
    qel::client::testing::RecordingMainWindow main_;
    int32_t counter_ = 100;
    int32_t fileIndex_ = 7;
    std::vector<LOCAL_FILE_INFO> filed_;
    playbacktesting::RecordingChannel channels_[4];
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
    const size_t slash = written.find_last_of('/');
    records::PlaybackEventNote{.event = 15,
                               .mode = 2,
                               .playbackId = id,
                               .value = kClock - 600,
                               .end = kClock - 300,
                               .folder = written.substr(0, slash + 1),
                               .file = written.substr(slash + 1)}
        .Write(done);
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
    records::PlayQueryRecord{.queryId = search.sequence}.Write(request);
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
    // The time line filled its segments, which the window's seeks snap to.
    EXPECT_EQ(panels_->TimeLine().Segments().size(), 2u);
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
    const std::vector<LOGIC_COMMAND> seeks = main_.Sent(LOT_Play_Seek);
    ASSERT_EQ(seeks.size(), 1u);
    EXPECT_EQ(records::PlaySeek::Read(seeks[0]).playbackId, 55);
    EXPECT_EQ(records::PlaySeek::Read(seeks[0]).target, int64_t(10000) * 1024);
}

// ---- the control bar ----------------------------------------------------------------------

// The four windows playing cam-a by time in step, each with its request in the data store.
void PlayInStep(CPlaybackDlg& window, CDataCenter& store)
{
    for (int w = 0; w < 4; ++w) {
        WND_VIDEO_INFO* r = window.Record(w);
        ASSERT_NE(r, nullptr);
        r->busy = 2;
        r->byTime = 1;
        r->synchronous = 1;
        r->playState = 1;
        r->playSpeed = 1024;
        r->playNumber = 300 + w;
        r->playStarted = 1;
        r->cameraId = "cam-a";
        PLAYBACK_TIME_REQUEST time;
        time.playbackId = r->playNumber;
        OV_CopyString(time.id, "cam-a");
        playbackreq::SetWindow(time, w);
        store.SetTimePlayback(r->playNumber, time);
    }
}

TEST_F(PlaybackPanelsTest, TheControlBarActsOnTheWindowsInStepThroughTheWindow)
{
    MakeWindow();
    PlayInStep(*window_, store_);
    window_->Record(2)->playSpeed = 8192;
    window_->Grid().Select(1);
    CPlaybackControlDlg& bar = panels_->ControlBar().Bar();
    auto press = [&bar](UINT id) { bar.SendMessage(WM_COMMAND, id); };

    press(IDC_PLAY_PAUSE);
    for (int w = 0; w < 4; ++w) {
        EXPECT_EQ(window_->Record(w)->playState, 2) << w;
        EXPECT_EQ(channels_[w].calls, (std::vector<std::string>{"Pause"})) << w;
    }
    press(IDC_PLAY_START);
    for (int w = 0; w < 4; ++w)
        EXPECT_EQ(window_->Record(w)->playState, 1) << w;
    press(IDC_PLAY_FAST);
    EXPECT_EQ(window_->Record(0)->playSpeed, 2048);
    EXPECT_EQ(window_->Record(1)->playSpeed, 2048);
    EXPECT_EQ(window_->Record(2)->playSpeed, 8192);  // at its fastest: skipped
    EXPECT_EQ(window_->Record(3)->playSpeed, 2048);
    EXPECT_EQ(channels_[2].calls, (std::vector<std::string>{"Pause", "Resume"}));
    EXPECT_EQ(channels_[3].calls.back(), "Fast");

    // The bar's view button switches the window to its download list and names the way back.
    press(IDC_PLAY_DOWNLOAD_LIST);
    EXPECT_TRUE(window_->DownloadListShown());
    EXPECT_EQ(bar.DownloadListButton().GetWindowText(), "RecordPlayback");
    EXPECT_EQ(qel::toolkit::testing::CutText(bar.DownloadListButton()), "");
    EXPECT_EQ(qel::toolkit::testing::CutText(bar.RecordListButton()), "");
    // The English set's words for the way back fit the button too.
    bar.DownloadListButton().SetWindowText("Record Playback");
    EXPECT_EQ(qel::toolkit::testing::CutText(bar.DownloadListButton()), "");
    press(IDC_PLAY_DOWNLOAD_LIST);
    EXPECT_FALSE(window_->DownloadListShown());

    // Stop ends the whole group through the window: one stop request per window.
    main_.sent.clear();
    press(IDC_PLAY_STOP);
    EXPECT_EQ(main_.Sent(LOT_Play_Stop).size(), 4u);
    for (int w = 0; w < 4; ++w)
        EXPECT_EQ(window_->Record(w)->busy, 0) << w;
}

TEST_F(PlaybackPanelsTest, ASnapshotOfAPlaybackWindowGivesAFileAndItsPictureRow)
{
    // The picture and record folders lie in the temporary program folder.
    setenv("QEL_HOME", program_.Root().c_str(), 1);
    ReleaseProgramShell();
    std::filesystem::create_directories(OV_NativePath(program_.Context().Config().PictureFolder()));
    std::vector<PICTURE_ITEM> pictures;
    CPlaybackPanels::Extras extras;
    extras.database = &database_;
    extras.now = [] { return kClock; };
    extras.downloadCheckMs = 0;
    extras.operatorName = [] { return std::string("operator"); };
    extras.showPicture = [&pictures](const PICTURE_ITEM& picture) {
        pictures.push_back(picture);
        return IDOK;
    };
    panels_ = std::make_unique<CPlaybackPanels>(Services(), extras);
    MakeWindow();
    WND_VIDEO_INFO* r = window_->Record(2);
    r->busy = 2;
    r->playState = 1;
    r->playSpeed = 1024;
    r->playNumber = 77;
    r->playStarted = 1;
    r->cameraId = "cam-b";
    window_->Grid().Select(2);

    CPlaybackControlDlg& bar = panels_->ControlBar().Bar();
    bar.SendMessage(WM_COMMAND, IDC_PLAY_CAPTURE);
    bar.SendMessage(WM_COMMAND, IDC_PLAY_CAPTURE);
    ASSERT_EQ(channels_[2].snaps.size(), 2u);
    ASSERT_EQ(pictures.size(), 2u);
    // Two snapshots in one second: the time text, then the time text with a counter.
    EXPECT_EQ(pictures[0].strReserved2, "20120305090703.jpg");
    EXPECT_EQ(pictures[1].strReserved2, "201203050907031.jpg");
    for (const PICTURE_ITEM& picture : pictures) {
        EXPECT_TRUE(std::filesystem::exists(OV_NativePath(picture.strFilePath))) << picture.strFilePath;
        EXPECT_EQ(picture.strDeviceId, "dev-b");
        EXPECT_EQ(picture.strChannelId, "cam-b");
        EXPECT_EQ(picture.strDeviceName, "Yard");
        EXPECT_EQ(picture.strChannelName, "Yard camera");
        EXPECT_EQ(picture.strOperator, "operator");
        EXPECT_EQ(picture.strCaptureDate, "2012-03-05");
        EXPECT_EQ(picture.strCaptureTime, "09:07:03");
    }
    window_.reset();
    panels_.reset();
    ReleaseProgramShell();
    unsetenv("QEL_HOME");
}

// ---- the record list -----------------------------------------------------------------------

TEST_F(PlaybackPanelsTest, ARecordAnswerFillsTheListAndItsTickedRowsPlayTogether)
{
    CurrentQuery search;
    search.sequence = Query({Entry(uint32_t(kDay + 36000), uint32_t(kDay + 37800), 1800),
                             Entry(uint32_t(kDay + 37800), uint32_t(kDay + 39600), 1700),
                             Entry(uint32_t(kDay + 39600), uint32_t(kDay + 41400), 1600)});
    MakeWindow(&search);
    LOGIC_COMMAND request{};
    request.id = LOT_Play_QueryRecord;
    records::PlayQueryRecord{.queryId = search.sequence}.Write(request);
    LOGIC_COMMAND answer = request;
    answer.kind = LK_RESPONSE;
    window_->OnLogicAnswer(request, answer);
    CPlaybackRecListDlg& list = panels_->RecordList().List();
    ASSERT_EQ(list.Records().GetItemCount(), 3);
    EXPECT_EQ(panels_->RecordList().RowCount(), 3);
    EXPECT_EQ(list.Records().GetItemText(1, 5), "1700");

    // Rows 1 and 3 ticked play as one file list in the selected window.
    window_->Grid().Select(1);
    list.Records().SetCheck(0, TRUE);
    list.Records().SetCheck(2, TRUE);
    main_.sent.clear();
    list.OnPlay();
    const std::vector<LOGIC_COMMAND> starts = main_.Sent(LOT_Play_Start);
    ASSERT_EQ(starts.size(), 1u);
    WND_VIDEO_INFO* r = window_->Record(1);
    EXPECT_EQ(r->busy, 2);
    EXPECT_EQ(r->cameraId, "cam-a");
    auto held = store_.GetFilePlayback(records::PlayRequest::Read(starts[0]).playbackId);
    ASSERT_TRUE(held);
    ASSERT_EQ(held->files.size(), 2u);
    EXPECT_EQ(held->files[0].fileLength, 1800);
    EXPECT_EQ(held->files[1].fileLength, 1600);
    EXPECT_EQ(playbackreq::Window(*held), 1);

    // Leaving: the list is emptied with the window's resources.
    window_->ClearResource();
    EXPECT_EQ(list.Records().GetItemCount(), 0);
}

TEST_F(PlaybackPanelsTest, TheFirstWindowIsChosenWhenTheWindowOpensSoTheRecordListPlaysAtOnce)
{
    MakeWindow();
    EXPECT_EQ(window_->Grid().SelectedWindow(), 0);
    std::filesystem::create_directories(RecordFolder());
    LocalRecordMap local;
    auto item = std::make_unique<LOCAL_RECORD_ITEM>();
    item->nStartTime = static_cast<uint32_t>(kClock);
    item->nEndTime = item->nStartTime + 60;
    item->nLength = 10;
    OV_CopyString(item->szChnID, "cam-b");
    OV_CopyString(item->szFilePath, RecordFolder().c_str());
    OV_CopyString(item->szFileName, "a.kvr");
    std::ofstream(RecordFolder() + "a.kvr") << "frames";
    local[0] = std::move(item);
    panels_->RecordList().SetMode(3);
    panels_->RecordList().Show(true);
    CPlaybackRecListDlg& list = panels_->RecordList().List();
    list.FillLocalFiles(local);
    list.Local().SetItemSelected(0, TRUE);

    // No window chosen by the operator: play goes to the first window, with no "Please select a
    // window!".
    qel::toolkit::testing::BoxRecorder boxes;
    list.OnPlay();
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    ASSERT_EQ(channels_[0].openedFiles, std::vector<std::string>{RecordFolder() + "a.kvr"});
    EXPECT_EQ(window_->Record(0)->busy, 3);
}

TEST_F(PlaybackPanelsTest, ALocalFileThatEndsPlaysTheNextSelectedRow)
{
    MakeWindow();
    std::filesystem::create_directories(RecordFolder());
    LocalRecordMap local;
    const char* names[3] = {"a.kvr", "b.hav", "c.kvr"};
    for (int32_t key = 0; key < 3; ++key) {
        auto item = std::make_unique<LOCAL_RECORD_ITEM>();
        item->nStartTime = static_cast<uint32_t>(kClock + key * 60);
        item->nEndTime = item->nStartTime + 60;
        item->nLength = 10;
        OV_CopyString(item->szChnID, "cam-b");
        OV_CopyString(item->szFilePath, RecordFolder().c_str());
        OV_CopyString(item->szFileName, names[key]);
        std::ofstream(RecordFolder() + names[key]) << "frames";
        local[key] = std::move(item);
    }
    panels_->RecordList().SetMode(3);
    CPlaybackRecListDlg& list = panels_->RecordList().List();
    list.FillLocalFiles(local);
    ASSERT_EQ(panels_->RecordList().RowCount(), 3);
    list.Local().SetItemSelected(0, TRUE);
    list.Local().SetItemSelected(1, TRUE);
    window_->Grid().Select(0);

    list.OnPlay();
    ASSERT_EQ(channels_[0].openedFiles, std::vector<std::string>{RecordFolder() + "a.kvr"});
    EXPECT_EQ(channels_[0].openPlayer, 1);
    EXPECT_EQ(window_->Record(0)->busy, 3);
    EXPECT_EQ(window_->Record(0)->cameraId, "cam-b");
    // The file's end, posted to the window, opens the next selected row (player 2 for ".hav").
    channels_[0].EndFile();
    ASSERT_TRUE(PumpUntil([this] { return channels_[0].openedFiles.size() == 2u; }));
    EXPECT_EQ(channels_[0].openedFiles[1], RecordFolder() + "b.hav");
    EXPECT_EQ(channels_[0].openPlayer, 2);
    EXPECT_EQ(window_->Record(0)->busy, 3);
    // No selected row after it: the bar's next file says so, and the end leaves the window idle.
    panels_->ControlBar().Bar().SendMessage(WM_COMMAND, IDC_PLAY_NEXTFILE);
    ASSERT_FALSE(main_.notices.empty());
    EXPECT_EQ(main_.notices.back(), "the record file which is playing is the last one");
    channels_[0].EndFile();
    ASSERT_TRUE(PumpUntil([this] { return window_->Record(0)->busy == 0; }));
    EXPECT_EQ(channels_[0].openedFiles.size(), 2u);
}

// LocalPlayback opened lists the files of the day its calendar shows chosen (today), with nothing
// clicked and no box; a row double-clicked while the download list is in front plays in the video
// windows, which come back to the front (the download list gives way).
TEST_F(PlaybackPanelsTest, TheLocalPageListsItsShownDayWhenOpenedAndARowPlayedBringsTheWindowsBack)
{
    MakeWindow();
    std::filesystem::create_directories(RecordFolder());
    CPlaybackLocalRecSearchDlg& page = panels_->LocalSearch().Page();
    // The tree opens with its first item, the NVS "Gate", selected.
    HTREEITEM first = page.Tree().GetSelectedItem();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(page.Tree().GetItemText(first), "Gate");
    // Opened with nothing recorded: an empty list and no box (the operator asked for nothing).
    qel::toolkit::testing::BoxRecorder boxes;
    panels_->Search().Page().SendMessage(WM_COMMAND, searchpage::kPageLocal);
    ASSERT_TRUE(Shown(page));
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    CPlaybackRecListDlg& list = panels_->RecordList().List();
    EXPECT_EQ(list.Local().GetItemCount(), 0);
    page.SendMessage(WM_COMMAND, searchpage::kPageRecord);
    ASSERT_FALSE(Shown(page));

    // A recording of cam-a today at midnight (inside the page's begin and end times whenever the
    // test runs) and one of yesterday.
    const std::time_t now = std::time(nullptr);
    const auto record = [this, now](int daysBack, const std::string& name) {
        const std::time_t when = now - daysBack * 86400;
        std::tm day{};
        localtime_r(&when, &day);
        char start[32];
        std::strftime(start, sizeof start, "%Y-%m-%d00:00:00", &day);
        LOCAL_FILE_INFO row;
        row.strDevID = "dev-a";
        row.strChnID = "cam-a";
        row.strEquipmentName = "Gate";
        row.strChannelName = "Gate camera";
        row.strStartTime = start;
        row.strEndTime = start;
        row.strFinishTime = start;
        row.strLength = "1";
        row.strFilePath = RecordFolder();
        row.strFileName = name;
        std::ofstream(RecordFolder() + row.strFileName) << "frames";
        return database_.InsertLocalFile(row);
    };
    ASSERT_EQ(record(0, "today.kvr"), 0);
    ASSERT_EQ(record(1, "yesterday.kvr"), 0);

    // Opened again, the page lists the day.
    panels_->Search().Page().SendMessage(WM_COMMAND, searchpage::kPageLocal);
    ASSERT_TRUE(Shown(page));
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    ASSERT_EQ(list.Local().GetItemCount(), 1);
    EXPECT_EQ(list.Local().GetItemText(0, 1), "today.kvr");
    EXPECT_TRUE(Shown(list));

    // The window closed (hidden) with the page in front, a recording made meanwhile, the window
    // shown again: the page lists the day again, the new recording with it.
    window_->ShowWindow(SW_HIDE);
    ASSERT_EQ(record(0, "later.kvr"), 0);
    window_->ShowWindow(SW_SHOW);
    ASSERT_TRUE(Shown(page));
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    ASSERT_EQ(list.Local().GetItemCount(), 2);
    EXPECT_EQ(list.Local().GetItemText(0, 1) + " " + list.Local().GetItemText(1, 1), "today.kvr later.kvr");
    EXPECT_TRUE(Shown(list));

    // The download list in front: the grid is hidden.
    CWnd* grid = window_->GetDlgItem(IDC_PLAYBACK_VIDEO);
    ASSERT_NE(grid, nullptr);
    window_->ToggleDownloadList();
    ASSERT_TRUE(window_->DownloadListShown());
    EXPECT_FALSE(Shown(*grid));
    // The row double-clicked, as the list tells the record list.
    list.Local().SetItemSelected(0, TRUE);
    NMITEMACTIVATE click{};
    click.hdr.code = NM_DBLCLK;
    click.hdr.idFrom = IDC_RECLIST_LOCAL;
    click.iItem = 0;
    list.SendMessage(WM_NOTIFY, IDC_RECLIST_LOCAL, reinterpret_cast<LPARAM>(&click));
    ASSERT_EQ(channels_[0].openedFiles, std::vector<std::string>{RecordFolder() + "today.kvr"});
    EXPECT_EQ(window_->Record(0)->busy, 3);
    EXPECT_FALSE(window_->DownloadListShown());
    EXPECT_TRUE(Shown(*grid));
    EXPECT_FALSE(Shown(panels_->Downloads().List()));
    EXPECT_EQ(panels_->ControlBar().Bar().DownloadListButton().GetWindowText(), "Download list");
    QDir().mkpath(QEL_SCREENSHOT_DIR);
    EXPECT_TRUE(
        qel::ui::SaveWindowImage(window_.get(), std::string(QEL_SCREENSHOT_DIR) + "/playback-local-played.png"));
}

// A recording chosen through the control bar's folder button while the download list is in front
// plays in the video windows, which come back to the front as for a row of the record list.
TEST_F(PlaybackPanelsTest, AFileOpenedWhileTheDownloadListIsInFrontBringsTheWindowsBack)
{
    auto files = std::make_shared<qel::ui::ScriptedFileDialogHost>();
    qel::ui::Hosts::Set(files);
    MakeWindow();
    std::filesystem::create_directories(RecordFolder());
    std::ofstream(RecordFolder() + "chosen.kvr") << "frames";
    CWnd* grid = window_->GetDlgItem(IDC_PLAYBACK_VIDEO);
    ASSERT_NE(grid, nullptr);
    window_->ToggleDownloadList();
    ASSERT_TRUE(window_->DownloadListShown());
    ASSERT_FALSE(Shown(*grid));
    window_->Grid().Select(0);

    files->paths.push_back(RecordFolder() + "chosen.kvr");
    panels_->ControlBar().Bar().SendMessage(WM_COMMAND, IDC_PLAY_OPENFILE);
    qel::ui::Hosts::Set(std::shared_ptr<qel::ui::IFileDialogHost>());
    ASSERT_EQ(channels_[0].openedFiles, std::vector<std::string>{RecordFolder() + "chosen.kvr"});
    EXPECT_EQ(window_->Record(0)->busy, 3);
    EXPECT_FALSE(window_->DownloadListShown());
    EXPECT_TRUE(Shown(*grid));
    EXPECT_FALSE(Shown(panels_->Downloads().List()));
    EXPECT_EQ(panels_->ControlBar().Bar().DownloadListButton().GetWindowText(), "Download list");
}

}  // namespace

TEST_F(PlaybackPanelsTest, TheRecordSearchBoxFiltersThroughTheWindowAndItsFilterButtonIsKeptThere)
{
    MakeWindow();
    CPlaybackRecSearchDlg& page = panels_->Search().Page();
    CMyTreeCtrl& found = page.ResultTree();
    const auto texts = [&found] {
        std::vector<std::string> all;
        for (HTREEITEM item = found.GetRootItem(); item != nullptr; item = found.GetNextSiblingItem(item))
            all.push_back(found.GetItemText(item));
        return all;
    };

    // By channel (the page starts so): the cameras whose text holds the search text.
    // The tree lists the channels of devices that are online.
    store_.SetCmsOnline(1);
    store_.SetDeviceStatus("dev-a", 1);
    store_.SetDeviceStatus("dev-b", 1);
    page.ReloadDeviceTree();
    page.SetSearchText("Yard");
    EXPECT_EQ(texts(), (std::vector<std::string>{"Yard camera"}));
    EXPECT_EQ(window_->FilterMode(), 0);
    EXPECT_EQ(window_->SearchCaption(), "Search By Channel");

    // Another page left its filter button at "by device": the record search takes it when shown.
    window_->SetSearchFilter("Search By Device", 1);
    window_->ShowRecordSearch();
    EXPECT_EQ(page.SearchMode(), 1);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Yard"}));
    EXPECT_EQ(window_->SearchCaption(), "Search By Device");
}

namespace {

// The control's rectangle in its dialog's client area.
RECT PlaceIn(CWnd& dialog, UINT id)
{
    RECT r{};
    if (CWnd* item = dialog.GetDlgItem(static_cast<int>(id))) {
        item->GetWindowRect(&r);
        dialog.ScreenToClient(&r);
    }
    return r;
}

bool InsideClient(CWnd& dialog, const RECT& r)
{
    RECT client{};
    dialog.GetClientRect(&client);
    return r.right > r.left && r.bottom > r.top && r.left >= 0 && r.top >= 0 && r.right <= client.right &&
           r.bottom <= client.bottom;
}

}  // namespace

// With the interface set's skin the record list opens over the lower half of the grid; in each
// mode every control the mode shows lies inside it.
TEST_F(PlaybackPanelsTest, TheRecordListShowsEveryControlOfItsModeOverTheLowerHalfOfTheGrid)
{
    skinFile_ = std::string(QEL_CLIENT_RESOURCES) + "/Interface/Default/playback_config.ini";
    CPlaybackPanels::Extras extras;
    extras.database = &database_;
    extras.freeSpace = [](const std::string&) { return uint64_t(1) << 40; };
    extras.now = [] { return kClock; };
    extras.downloadCheckMs = 0;
    extras.primaryDomain = [] { return true; };
    panels_ = std::make_unique<CPlaybackPanels>(Services(), extras);
    MakeWindow();
    CPlaybackRecListDlg& list = panels_->RecordList().List();
    RECT pane{};
    list.GetClientRect(&pane);
    EXPECT_EQ(pane.bottom, (460 - 28) / 2);
    const struct {
        int mode;
        std::vector<UINT> shown;
    } cases[] = {
        {1, {IDC_RECLIST_RECORDS, IDC_RECLIST_SELALL, IDC_RECLIST_PLAY, IDC_RECLIST_DOWNLOAD, IDC_RECLIST_HIDE}},
        {2,
         {IDC_RECLIST_ALARM_CAPTION, IDC_RECLIST_ALARMS, IDC_RECLIST_STATUS, IDC_RECLIST_LINKED_CAPTION,
          IDC_RECLIST_LINKED, IDC_RECLIST_PLAY, IDC_RECLIST_DOWNLOAD, IDC_RECLIST_HIDE}},
        {3,
         {IDC_RECLIST_LOCAL, IDC_RECLIST_DISK, IDC_RECLIST_PLAY, IDC_RECLIST_DELETE, IDC_RECLIST_SAVEAS,
          IDC_RECLIST_HIDE}},
    };
    for (const auto& c : cases) {
        list.ShowListMode(c.mode);
        for (UINT id : c.shown) {
            EXPECT_TRUE(list.ItemVisible(id)) << "mode " << c.mode << " control " << id;
            EXPECT_TRUE(InsideClient(list, PlaceIn(list, id))) << "mode " << c.mode << " control " << id;
        }
    }
    // A larger pane takes its controls along.
    list.MoveWindow(0, 0, 900, 400);
    list.ShowListMode(1);
    EXPECT_EQ(PlaceIn(list, IDC_RECLIST_HIDE).bottom,
              400 - CPopDlgFrame::Skin().border.bottom - reclistlayout::kMargin);
    EXPECT_TRUE(InsideClient(list, PlaceIn(list, IDC_RECLIST_RECORDS)));
}

// The alarms found by an alarm search and the records linked to one share the record list: its
// pane then rises over the whole grid, so that each list shows several rows at a time.
TEST_F(PlaybackPanelsTest, TheAlarmSearchsListsEachShowSeveralRows)
{
    skinFile_ = std::string(QEL_CLIENT_RESOURCES) + "/Interface/Default/playback_config.ini";
    CPlaybackPanels::Extras extras;
    extras.database = &database_;
    extras.freeSpace = [](const std::string&) { return uint64_t(1) << 40; };
    extras.now = [] { return kClock; };
    extras.downloadCheckMs = 0;
    extras.primaryDomain = [] { return true; };
    panels_ = std::make_unique<CPlaybackPanels>(Services(), extras);
    MakeWindow();
    CPlaybackRecListDlg& list = panels_->RecordList().List();
    for (CListCtrl* rows : {static_cast<CListCtrl*>(&list.Alarms()), static_cast<CListCtrl*>(&list.Linked())})
        rows->InsertItem(0, "1");
    panels_->RecordList().SetMode(2);
    panels_->RecordList().Show(true);
    qel::ui::ProcessPendingMessages(20);
    constexpr int kRows = 5;
    for (CListCtrl* rows : {static_cast<CListCtrl*>(&list.Alarms()), static_cast<CListCtrl*>(&list.Linked())}) {
        auto* tree = qobject_cast<QTreeWidget*>(rows->GetWidget());
        ASSERT_NE(tree, nullptr);
        const int rowHeight = tree->visualItemRect(tree->topLevelItem(0)).height();
        ASSERT_GT(rowHeight, 0);
        EXPECT_GE(tree->viewport()->height() / rowHeight, kRows) << rows->GetDlgCtrlID();
    }
    // Every control of the mode still lies inside the pane, and the pane inside the window.
    for (UINT id : {IDC_RECLIST_ALARMS, IDC_RECLIST_LINKED, IDC_RECLIST_PLAY, IDC_RECLIST_HIDE})
        EXPECT_TRUE(InsideClient(list, PlaceIn(list, id))) << id;
    RECT pane{}, window{};
    list.GetWindowRect(&pane);
    window_->GetWindowRect(&window);
    EXPECT_GE(pane.top, window.top);
    EXPECT_LE(pane.bottom, window.bottom);
    // Back in another mode the pane takes the lower half of the grid again.
    panels_->RecordList().SetMode(1);
    panels_->RecordList().Show(true);
    RECT half{};
    list.GetClientRect(&half);
    EXPECT_EQ(half.bottom, (460 - 28) / 2);
}

// The close button sits where the skin puts it and closes the window.
TEST_F(PlaybackPanelsTest, TheCloseButtonSitsWhereTheSkinPutsItAndClosesTheWindow)
{
    skinFile_ = std::string(QEL_CLIENT_RESOURCES) + "/Interface/Default/playback_config.ini";
    MakeWindow();
    CWnd* close = window_->GetDlgItem(IDC_PLAYBACK_CLOSE);
    ASSERT_NE(close, nullptr);
    const RECT place = PlaceIn(*window_, IDC_PLAYBACK_CLOSE);
    EXPECT_EQ(place.left, 1000);
    EXPECT_EQ(place.top, 4);
    EXPECT_EQ(place.right, 1022);
    EXPECT_EQ(place.bottom, 22);
    EXPECT_TRUE(InsideClient(*window_, place));
    EXPECT_TRUE(close->IsWindowVisible());
    auto* button = qobject_cast<QAbstractButton*>(close->GetWidget());
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_FALSE(window_->IsWindowVisible());
}

namespace {

// A day of a page's calendar clicked: today's cell, as the operator finds it chosen.
void ClickToday(CPlaybackMyMonthDlg& calendar)
{
    static uint32_t tick = 0;
    calendar.SetTickSource([] { return tick += 1000; });
    calendar.SendMessage(WM_COMMAND, IDC_MONTH_DAY_FIRST + static_cast<UINT>(calendar.Grid().todayIndex()));
}

// The alarm search of the encoder's day, clicked on its calendar, each query answered with one
// alarm until the chain ends; what the record list's frame painted after each answer.
std::vector<std::string> SearchAlarmsOfTheDay(CPlaybackPanels& panels, CPlaybackDlg& window, CDataCenter& store,
                                              qel::client::testing::RecordingMainWindow& main)
{
    CPlaybackAlarmSearchDlg& page = panels.AlarmSearch().Page();
    HTREEITEM device = page.Tree().FindDeviceItem("dev-e");
    if (device == nullptr)
        return {"no encoder in the tree"};
    page.Tree().SelectItem(device);
    page.OnTreeSelection();
    page.SetTimes(0, 0, 0, 23, 59, 59);
    main.sent.clear();
    ClickToday(page.Calendar());
    std::vector<std::string> painted;
    for (size_t answered = 0; page.Searching() && answered < main.Sent(LOT_Alarm_Query).size(); ++answered) {
        const LOGIC_COMMAND request = main.Sent(LOT_Alarm_Query)[answered];
        const int32_t sequence = records::KeyedRequest::Read(request).key;
        ALARM_RECORD_ENTRY alarm{};
        alarm.alarmType = 3;
        alarm.state = 1;
        OV_CopyString(alarm.deviceId, "dev-e");
        alarm.alarmTime = kClock;
        ALARM_QUERY_RESULT result;
        result.count = 1;
        result.records = std::make_shared<const std::vector<ALARM_RECORD_ENTRY>>(1, alarm);
        store.SetAlarmQueryResult(sequence, result);
        LOGIC_COMMAND answer = request;
        answer.kind = LK_RESPONSE;
        answer.result = 0;
        window.OnLogicAnswer(request, answer);
        painted.push_back(panels.RecordList().List().TitleLabel().GetText());
    }
    return painted;
}

}  // namespace

// The record list's frame paints its title, "File List" in the English set, wherever the operator
// opens it in the program's order: from the record search, after an alarm search of an encoder's
// day (while its queries go out the frame counts them), in LocalPlayback and back in the record
// search.
TEST_F(PlaybackPanelsTest, TheRecordListPaintsItsTitleInEveryPageAfterAnAlarmSearch)
{
    AddEncoder();
    UseTheProgramsLanguage();
    MakeWindow();
    CPlaybackRecListDlg& list = panels_->RecordList().List();
    QDir().mkpath(QEL_SCREENSHOT_DIR);
    const auto painted = [&](const std::string& step) {
        qel::ui::ProcessPendingMessages(20);
        EXPECT_TRUE(
            qel::ui::SaveWindowImage(&list, std::string(QEL_SCREENSHOT_DIR) + "/record-list-title-" + step + ".png"));
        return list.TitleLabel().GetText();
    };
    CPlaybackRecSearchDlg& records = panels_->Search().Page();
    records.SendMessage(WM_COMMAND, IDC_RECSEARCH_FILELIST);
    ASSERT_TRUE(Shown(list));
    EXPECT_EQ(painted("record-search"), "File List");
    list.SendMessage(WM_COMMAND, IDC_RECLIST_HIDE);
    records.SendMessage(WM_COMMAND, IDC_RECSEARCH_FILELIST);
    EXPECT_EQ(painted("shown-again"), "File List");

    records.SendMessage(WM_COMMAND, searchpage::kPageAlarm);
    ASSERT_TRUE(Shown(panels_->AlarmSearch().Page()));
    const std::vector<std::string> answers = SearchAlarmsOfTheDay(*panels_, *window_, store_, main_);
    ASSERT_GE(answers.size(), 2u);
    EXPECT_EQ(answers.front(), "Finding the 1/" + std::to_string(answers.size()) + " Alarm Port...");
    EXPECT_EQ(answers.back(), "File List");
    ASSERT_TRUE(Shown(list));
    EXPECT_EQ(list.Mode(), 2);
    EXPECT_EQ(painted("alarm-search"), "File List");

    panels_->AlarmSearch().Page().SendMessage(WM_COMMAND, searchpage::kPageLocal);
    ASSERT_TRUE(Shown(panels_->LocalSearch().Page()));
    list.ShowWindow(SW_SHOW);
    EXPECT_EQ(list.Mode(), 3);
    EXPECT_EQ(painted("local"), "File List");

    panels_->LocalSearch().Page().SendMessage(WM_COMMAND, searchpage::kPageRecord);
    records.SendMessage(WM_COMMAND, IDC_RECSEARCH_FILELIST);
    EXPECT_EQ(list.Mode(), 1);
    EXPECT_EQ(painted("record-search-again"), "File List");
}

// Alarm Search numbers the alarms it lists from 1 at every search, counting on only over the
// answers of one search.
TEST_F(PlaybackPanelsTest, EveryAlarmSearchNumbersItsAlarmsFromOne)
{
    AddEncoder();
    MakeWindow();
    panels_->Search().Page().SendMessage(WM_COMMAND, searchpage::kPageAlarm);
    CListCtrlEx& alarms = panels_->RecordList().List().Alarms();
    for (int search = 0; search < 2; ++search) {
        SCOPED_TRACE(search);
        const size_t answers = SearchAlarmsOfTheDay(*panels_, *window_, store_, main_).size();
        ASSERT_GE(answers, 2u);
        ASSERT_EQ(alarms.GetItemCount(), static_cast<int>(answers));
        for (int row = 0; row < alarms.GetItemCount(); ++row)
            EXPECT_EQ(alarms.GetItemText(row, 0), std::to_string(row + 1));
    }
}

// A local file played to its end in one window, another window clicked, a day chosen in the
// record search: the time line takes the file slider's place and shows the day's records, with
// no "Change" pressed.
TEST_F(PlaybackPanelsTest, ADayChosenAfterALocalFilePlayedShowsTheTimeLine)
{
    skinFile_ = std::string(QEL_CLIENT_RESOURCES) + "/Interface/Default/playback_config.ini";
    panels_ = std::make_unique<CPlaybackPanels>(Services(), extras_);
    MakeWindow();
    CPlaybackSliderDlg& slider = panels_->Slider().Slider();
    CPlaybackGrapicsDlg& timeLine = panels_->TimeLine().Graphics();
    std::filesystem::create_directories(RecordFolder());
    const std::string file = RecordFolder() + "played.kvr";
    std::ofstream(file) << "frames";
    window_->Grid().Select(0);
    window_->OnGridClick();
    ASSERT_EQ(window_->OpenLocalFile(0, file), 1);
    EXPECT_TRUE(Shown(slider));
    EXPECT_FALSE(Shown(timeLine));
    channels_[0].EndFile();
    ASSERT_TRUE(PumpUntil([this] { return window_->Record(0)->busy == 0; }));

    window_->Grid().Select(1);
    window_->OnGridClick();
    // The camera picked among the search box's matches.
    CPlaybackRecSearchDlg& page = panels_->Search().Page();
    store_.SetCmsOnline(1);
    store_.SetDeviceStatus("dev-a", 1);
    page.ReloadDeviceTree();
    page.SetSearchText("Gate");
    const HTREEITEM match = page.ResultTree().GetRootItem();
    ASSERT_NE(match, nullptr);
    ASSERT_EQ(page.ResultTree().GetItemText(match), "Gate camera");
    page.ResultTree().SelectItem(match);
    page.SetChoice(recsearch::kPlatform);
    main_.sent.clear();
    ClickToday(page.Calendar());
    const std::vector<LOGIC_COMMAND> queries = main_.Sent(LOT_Play_QueryRecord);
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_TRUE(Shown(timeLine));
    EXPECT_FALSE(Shown(slider));

    // The answer: a record of 10:00-10:30 of that day, drawn on the time line.
    const int32_t sequence = records::PlayQueryRecord::Read(queries[0]).queryId;
    RECORD_QUERY query{};
    ASSERT_EQ(store_.GetRecordQuery(sequence, &query), 0);
    const int64_t dayStart = query.beginTime;
    RECORD_QUERY_RESULT result;
    result.total = result.added = 1;
    result.entries = std::make_shared<const std::vector<RECORD_FILE_ENTRY>>(
        1, Entry(static_cast<uint32_t>(dayStart + 36000), static_cast<uint32_t>(dayStart + 37800), 1800));
    store_.SetRecordQueryResult(sequence, result);
    LOGIC_COMMAND answer = queries[0];
    answer.kind = LK_RESPONSE;
    answer.result = 0;
    window_->OnLogicAnswer(queries[0], answer);
    EXPECT_TRUE(Shown(timeLine));
    EXPECT_FALSE(Shown(slider));
    EXPECT_EQ(timeLine.QuerySequence(), sequence);
    EXPECT_NE(timeLine.Table().At(36000), timeLine.Table().At(35999));
    // The match stays picked for the next day.
    EXPECT_EQ(page.ResultTree().GetSelectedItem(), match);
    QDir().mkpath(QEL_SCREENSHOT_DIR);
    EXPECT_TRUE(qel::ui::SaveWindowImage(window_.get(),
                                         std::string(QEL_SCREENSHOT_DIR) + "/playback-day-after-local-file.png"));
}

// The record search's file list keeps the day's records while the operator looks at another page
// and comes back: LocalPlayback lists its own day when it opens, into a list of its own.
TEST_F(PlaybackPanelsTest, TheFileListStillListsTheDayOnComingBackFromEachPage)
{
    skinFile_ = std::string(QEL_CLIENT_RESOURCES) + "/Interface/Default/playback_config.ini";
    panels_ = std::make_unique<CPlaybackPanels>(Services(), extras_);
    MakeWindow();
    // A recording of cam-a today, which LocalPlayback lists when it opens.
    std::filesystem::create_directories(RecordFolder());
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    char start[32];
    std::strftime(start, sizeof start, "%Y-%m-%d00:00:00", &today);
    LOCAL_FILE_INFO row;
    row.strDevID = "dev-a";
    row.strChnID = "cam-a";
    row.strEquipmentName = "Gate";
    row.strChannelName = "Gate camera";
    row.strStartTime = row.strEndTime = row.strFinishTime = start;
    row.strLength = "1";
    row.strFilePath = RecordFolder();
    row.strFileName = "today.kvr";
    std::ofstream(RecordFolder() + row.strFileName) << "frames";
    ASSERT_EQ(database_.InsertLocalFile(row), 0);

    // Today of cam-a searched: two records, on the time line and in the file list.
    CPlaybackRecSearchDlg& page = panels_->Search().Page();
    store_.SetCmsOnline(1);
    store_.SetDeviceStatus("dev-a", 1);
    page.ReloadDeviceTree();
    page.Tree().SelectItem(page.Tree().FindChannelItem("cam-a"));
    page.SetChoice(recsearch::kPlatform);
    main_.sent.clear();
    ClickToday(page.Calendar());
    const std::vector<LOGIC_COMMAND> queries = main_.Sent(LOT_Play_QueryRecord);
    ASSERT_EQ(queries.size(), 1u);
    const int32_t sequence = records::PlayQueryRecord::Read(queries[0]).queryId;
    RECORD_QUERY query{};
    ASSERT_EQ(store_.GetRecordQuery(sequence, &query), 0);
    const auto at = [&query](int64_t second) { return static_cast<uint32_t>(query.beginTime + second); };
    RECORD_QUERY_RESULT result;
    result.total = result.added = 2;
    result.entries = std::make_shared<const std::vector<RECORD_FILE_ENTRY>>(
        std::vector<RECORD_FILE_ENTRY>{Entry(at(36000), at(37800), 1800), Entry(at(37800), at(39600), 1700)});
    store_.SetRecordQueryResult(sequence, result);
    LOGIC_COMMAND answer = queries[0];
    answer.kind = LK_RESPONSE;
    window_->OnLogicAnswer(queries[0], answer);
    CPlaybackRecListDlg& list = panels_->RecordList().List();
    CPlaybackGrapicsDlg& timeLine = panels_->TimeLine().Graphics();
    ASSERT_EQ(list.Records().GetItemCount(), 2);
    ASSERT_EQ(timeLine.QuerySequence(), sequence);

    const struct {
        const char* name;
        UINT command;
        CWnd* page;
    } pages[] = {{"LocalPlayback", searchpage::kPageLocal, &panels_->LocalSearch().Page()},
                 {"Alarm Search", searchpage::kPageAlarm, &panels_->AlarmSearch().Page()},
                 {"Tag Search", searchpage::kPageTag, &panels_->TagSearch().Page()}};
    for (const auto& other : pages) {
        page.SendMessage(WM_COMMAND, other.command);
        ASSERT_TRUE(Shown(*other.page)) << other.name;
        if (other.command == searchpage::kPageLocal) {
            ASSERT_EQ(list.Local().GetItemCount(), 1);  // its own day, in its own list
        }
        other.page->SendMessage(WM_COMMAND, searchpage::kPageRecord);
        ASSERT_TRUE(Shown(page)) << other.name;
        page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_RECSEARCH_FILELIST, BN_CLICKED));
        EXPECT_TRUE(Shown(list)) << other.name;
        EXPECT_EQ(list.Mode(), 1) << other.name;
        ASSERT_EQ(list.Records().GetItemCount(), 2) << "back from " << other.name;
        EXPECT_EQ(list.Records().GetItemText(1, 5), "1700") << other.name;
        EXPECT_EQ(timeLine.QuerySequence(), sequence) << other.name;
        if (other.command == searchpage::kPageLocal) {
            QDir().mkpath(QEL_SCREENSHOT_DIR);
            EXPECT_TRUE(qel::ui::SaveWindowImage(
                &list, std::string(QEL_SCREENSHOT_DIR) + "/playback-file-list-after-local-playback.png"));
        }
    }
}

TEST(PlaybackFreeSpace, AFolderStoredWithBackslashesIsAskedOnItsDrive)
{
    qel::testing::TempDir root;
    const std::string folder = root.path() + "/Record";
    std::filesystem::create_directories(folder);
    struct Case {
        const char* name;
        std::string stored;
        bool asked;
    };
    const Case cases[] = {
        {"the folder as this platform names it", folder + "/", true},
        {"the folder as the system stores it", root.path() + "\\Record\\", true},
        {"a folder that is not there", root.path() + "\\Missing\\", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaybackFreeBytes(c.stored) != UINT64_MAX, c.asked) << c.name;
}

// The downloads of the last run come back with the window as the program makes it: made, then its
// panels. With reloaded rows the download list stands in front, the grid hidden behind it, and the
// bar's view button reads the text that brings the windows back; its first press does so. Without
// rows the grid shows and the button reads "Download list".
TEST_F(PlaybackPanelsTest, DownloadsReloadedAtTheStartShowTheListInFrontAndTheButtonSaysRecordPlayback)
{
    UseTheProgramsLanguage();
    const struct {
        const char* name;
        int files;  // the files ticked and downloaded in the last run
    } cases[] = {{"none-reloaded", 0}, {"nine-reloaded", 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        main_.notices.clear();
        if (c.files > 0) {
            // The last run: the day's files ticked and downloaded, then the program closed at
            // once, its stop step keeping the unfinished tasks.
            CurrentQuery search;
            search.sequence = Query();
            MakeWindow(&search);
            PLAYBACK_FILE_REQUEST request;
            for (int i = 0; i < c.files; ++i)
                request.files.push_back(
                    Entry(static_cast<uint32_t>(kDay + 600 * i), static_cast<uint32_t>(kDay + 600 * i + 300), 300));
            ASSERT_TRUE(window_->AddFileDownloads(request, 1));
            ASSERT_EQ(panels_->Downloads().List().TaskCount(), c.files);
            panels_->Downloads().List().SetClosing(1);
            window_->ClearResource();
            window_.reset();
            panels_ = std::make_unique<CPlaybackPanels>(Services(), extras_);
        }
        std::list<DOWNLOAD_TASK_INFO> stored;
        ASSERT_EQ(database_.LoadDownloadTasks(stored), 0);
        ASSERT_EQ(static_cast<int>(stored.size()), c.files);

        // The next start, with the same home.
        MakeWindow();
        CPlaybackDownloadDlg& list = panels_->Downloads().List();
        CWnd* grid = window_->GetDlgItem(IDC_PLAYBACK_VIDEO);
        ASSERT_NE(grid, nullptr);
        CXButton& button = panels_->ControlBar().Bar().DownloadListButton();
        qel::ui::ProcessPendingMessages(20);
        EXPECT_TRUE(qel::ui::SaveWindowImage(window_.get(),
                                             std::string(QEL_SCREENSHOT_DIR) + "/playback-start-" + c.name + ".png"));
        const bool reloaded = c.files > 0;
        EXPECT_EQ(list.TaskCount(), c.files);
        EXPECT_TRUE(main_.notices.empty()) << main_.notices.front();
        EXPECT_EQ(window_->DownloadListShown(), reloaded);
        EXPECT_EQ(Shown(list), reloaded);
        EXPECT_EQ(Shown(*grid), !reloaded);
        EXPECT_EQ(button.GetWindowText(), reloaded ? "Record Playback" : "Download list");

        // The first press turns the view over.
        panels_->ControlBar().Bar().SendMessage(WM_COMMAND, IDC_PLAY_DOWNLOAD_LIST);
        EXPECT_EQ(window_->DownloadListShown(), !reloaded);
        EXPECT_EQ(Shown(list), !reloaded);
        EXPECT_EQ(Shown(*grid), reloaded);
        EXPECT_EQ(button.GetWindowText(), reloaded ? "Download list" : "Record Playback");
        window_.reset();
        panels_ = std::make_unique<CPlaybackPanels>(Services(), extras_);
    }
}
