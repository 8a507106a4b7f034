// The face list, the face match list and the snapping manager, offscreen with the timers driven
// directly: ids drained and shown with their files deleted, the limits, hover and double click,
// the layout switch against the work area, the match entries' texts and captions, the records'
// bad counts and unterminated paths, snapping at 14 and 15 pixels and the docked pair.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/face/facelist.h"
#include "client/face/facerecognizedlg.h"
#include "client/face/facerecords.h"
#include "client/face/matchlist.h"
#include "client/face/wndsnapmanager.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"

namespace {

namespace fs = std::filesystem;

// The two colours differ, so a single pixel tells a loaded picture from the placeholder.
constexpr QRgb kPictureColour = qRgb(200, 40, 40);
constexpr QRgb kPlaceholderColour = qRgb(10, 200, 10);
constexpr QRgb kEmptyCell = qRgb(150, 199, 239);

// The face windows over a real data store, real picture files in a temporary folder and a cursor
// the test moves.
class FaceWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // The lambdas capture the fixture, so a test that changes cursor_ later changes what the
        // windows read.
        services_.store = [this] { return &store_; };
        // Returned unchanged, the texts can be compared with their English originals.
        services_.translate = [](const std::string& text) { return text; };
        services_.placeholder = [] {
            QImage image(110, 130, QImage::Format_RGB32);
            image.fill(kPlaceholderColour);
            return image;
        };
        services_.collapseBar = [] { return QImage(); };
        services_.cursorPos = [this] { return cursor_; };
        services_.workArea = [this](HWND) { return work_; };
        // The manager comes first because both windows receive its bare pointer.
        snap_ = std::make_unique<CWndSnapManager>(work_);
        faceList_ = std::make_unique<CFaceList>(nullptr, services_, snap_.get());
        matchList_ = std::make_unique<CMatchList>(nullptr, services_, snap_.get());
        ASSERT_TRUE(faceList_->Create(IDD_FACE_LIST_DLG, nullptr));
        ASSERT_TRUE(matchList_->Create(IDD_MATCH_LIST_DLG, nullptr));
        // Each window learns of the other once both exist; the face list also gets a callback that
        // places the match list under it.
        matchList_->SetFaceList(faceList_.get());
        faceList_->SetMatchList(matchList_.get(), [this] { matchList_->PlaceBelowFaceList(); });
        // The face list is moved first, since the match list takes its place from it.
        faceList_->MoveWindow(100, 100, 957, 195);
        matchList_->PlaceBelowFaceList();
    }
    void TearDown() override
    {
        // Releases the windows while the manager, the store and the picture folder they were given
        // still exist.
        matchList_.reset();
        faceList_.reset();
    }

    // Saved as PNG, which loses nothing, so the pixel checks can compare exact colours. EXPECT is
    // used because the ASSERT macros cannot stand in a function that returns a value.
    std::string Picture(const std::string& name)
    {
        const std::string path = dir_.path().toStdString() + "/" + name + ".png";
        QImage image(40, 50, QImage::Format_RGB32);
        image.fill(kPictureColour);
        EXPECT_TRUE(image.save(QString::fromStdString(path)));
        return path;
    }
    // Puts the record and its one picture file in place; the caller sends the message that
    // announces the id. The copy leaves the last byte of the zeroed field alone, so the path stays
    // terminated.
    void AddFace(int id)
    {
        FACE_DETECT_RECORD record{};
        const std::string path = Picture("face" + std::to_string(id));
        std::strncpy(record.picturePath, path.c_str(), sizeof record.picturePath - 1);
        store_.AddFaceDetectRecord(id, record);
    }
    // A result with candidates of the given similarities (their pictures on disk).
    void AddMatch(int id, std::vector<int> similarities, int sex = 0, const char* device = "nvr")
    {
        auto record = std::make_unique<FACE_RECOGNITION_RECORD>();
        // Zeroed first, so the fields not set below are empty texts and zeros.
        std::memset(record.get(), 0, sizeof *record);
        std::strncpy(record->face.deviceId, device, sizeof record->face.deviceId - 1);
        record->face.channel = 1;
        record->face.eventTime = 1700000000;
        const std::string face = Picture("match" + std::to_string(id));
        std::strncpy(record->face.picturePath, face.c_str(), sizeof record->face.picturePath - 1);
        // Not checked against the size of the candidate array: callers pass at most five
        // similarities.
        record->candidateCount = static_cast<int32_t>(similarities.size());
        for (size_t k = 0; k < similarities.size(); ++k) {
            FACE_CANDIDATE& c = record->candidates[k];
            c.similarity = similarities[k];
            c.sex = sex;
            std::snprintf(c.personName, sizeof c.personName, "Name%d-%zu", id, k + 1);
            std::snprintf(c.personId, sizeof c.personId, "ID%d-%zu", id, k + 1);
            // One file per candidate beside the face's own, so five similarities leave six files
            // in the folder.
            const std::string path = Picture("cand" + std::to_string(id) + "-" + std::to_string(k + 1));
            std::strncpy(c.picturePath, path.c_str(), sizeof c.picturePath - 1);
        }
        store_.AddFaceRecognitionRecord(id, *record);
    }
    // The deletions are checked through this count, as the folder holds nothing but what the test
    // writes.
    size_t FilesLeft() const { return QDir(dir_.path()).entryList(QDir::Files).size(); }
    // In the strip's own order, which the tests expect to be oldest first.
    std::vector<int> FaceIds() const
    {
        std::vector<int> ids;
        for (const auto& slot : faceList_->Strip().Faces())
            ids.push_back(slot.id);
        return ids;
    }
    // Plays the part of the slide timer. The bound of 10 turns a slide that does not end into a
    // failure instead of a hang; a failed ASSERT leaves this helper, not the test that called it.
    void FinishSlide(CImagePanelOpt& strip)
    {
        for (int i = 0; i < 10 && strip.IsSliding(); ++i)
            strip.SlideStep();
        ASSERT_FALSE(strip.IsSliding());
    }
    // The same for the result list, which slides on its own.
    void FinishSlide(CItemPanelOpt& list)
    {
        for (int i = 0; i < 10 && list.IsSliding(); ++i)
            list.SlideStep();
        ASSERT_FALSE(list.IsSliding());
    }
    // Screen point of a strip cell's centre as displayed.
    POINT CellCentre(int cell)
    {
        // Scans the strip in steps of 5 pixels, row by row, so the first hit lies just inside the
        // cell's top left corner; half the cell's size added to it comes close to the centre. The
        // result is in the strip's client coordinates, so a test that compares it with the cursor
        // must convert it.
        CImagePanelOpt& strip = faceList_->Strip();
        for (int y = 0; y < 968; y += 5)
            for (int x = 0; x < 937; x += 5)
                if (strip.CellAt(POINT{x, y}) == cell) {
                    const RECT& c = strip.Cells()[static_cast<size_t>(cell)];
                    POINT p{x + (c.right - c.left) / 2, y + (c.bottom - c.top) / 2};
                    return p;
                }
        // No scanned point belongs to the cell.
        return POINT{-1, -1};
    }

    QTemporaryDir dir_;
    CDataCenter store_;
    FaceWindowServices services_;
    // Far from the windows, so no cell counts as being under the cursor until a test moves it.
    POINT cursor_{-5000, -5000};
    RECT work_{0, 0, 1920, 1080};
    std::unique_ptr<CWndSnapManager> snap_;
    std::unique_ptr<CFaceList> faceList_;
    std::unique_ptr<CMatchList> matchList_;
};

// Five ids wait before the first tick. That tick is expected to skip 1 and 2, show 3 and leave 4
// and 5 queued for a tick each.
TEST_F(FaceWindows, FiveIdsAtOnceDropTwoWithTheirFilesThenShowOnePerTick)
{
    for (int id = 1; id <= 5; ++id) {
        AddFace(id);
        faceList_->SendMessage(WM_FACE_DETECT_ARRIVED, static_cast<WPARAM>(id), 104);
    }
    EXPECT_TRUE(faceList_->IsWindowVisible());  // shown by the first face
    CImagePanelOpt& strip = faceList_->Strip();
    strip.TakeNext();
    EXPECT_EQ(FaceIds(), (std::vector<int>{3}));
    EXPECT_EQ(FilesLeft(), 2u);  // the two dropped and the shown one deleted
    FACE_DETECT_RECORD record{};
    // The dropped records must have left the store as well, not just their files.
    for (int id = 1; id <= 3; ++id)
        EXPECT_EQ(store_.GetFaceDetectRecord(id, &record), -1) << id;
    EXPECT_TRUE(strip.IsSliding());
    strip.TakeNext();  // nothing while sliding
    EXPECT_EQ(FaceIds().size(), 1u);
    // The slide has to end before each further TakeNext, which takes nothing while one runs.
    FinishSlide(strip);
    strip.TakeNext();
    FinishSlide(strip);
    strip.TakeNext();
    EXPECT_EQ(FaceIds(), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(FilesLeft(), 0u);
    FinishSlide(strip);
    // Newest in the rightmost cell, in the picture's colour; the cells to its left older.
    strip.RenderVisible();
    // The horizontal strip has nine cells, so 8 is the rightmost. Three faces fill 8, 7 and 6, and
    // -1 marks a cell without one.
    const std::vector<int>& ids = strip.CellIds();
    EXPECT_EQ(ids[8], 5);
    EXPECT_EQ(ids[7], 4);
    EXPECT_EQ(ids[6], 3);
    EXPECT_EQ(ids[5], -1);
    // Rendered again now that the strip rests, so the cell rectangles and the pixels belong
    // together.
    const QImage shown = strip.RenderVisible();
    const POINT newest = CellCentre(8);
    EXPECT_EQ(shown.pixel(newest.x, newest.y), kPictureColour);
    const POINT empty = CellCentre(0);
    EXPECT_EQ(shown.pixel(empty.x, empty.y), kEmptyCell);
}

// Two ways a face can fail: an id the store does not know is used up without leaving a cell, while
// a record whose file is no picture still gets a cell with the placeholder.
TEST_F(FaceWindows, MissingRecordsAndUnreadablePictures)
{
    faceList_->SendMessage(WM_FACE_DETECT_ARRIVED, 77, 104);  // no record
    CImagePanelOpt& strip = faceList_->Strip();
    strip.TakeNext();
    EXPECT_TRUE(faceList_->Queue().empty());
    EXPECT_TRUE(strip.Faces().empty());
    FACE_DETECT_RECORD record{};
    const std::string broken = dir_.path().toStdString() + "/broken.jpg";
    std::FILE* f = std::fopen(broken.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The file exists but cannot be decoded, which is a different case from a missing file.
    std::fputs("not a picture", f);
    std::fclose(f);
    std::strncpy(record.picturePath, broken.c_str(), sizeof record.picturePath - 1);
    store_.AddFaceDetectRecord(78, record);
    faceList_->SendMessage(WM_FACE_DETECT_ARRIVED, 78, 104);
    strip.TakeNext();
    ASSERT_EQ(strip.Faces().size(), 1u);
    EXPECT_EQ(strip.Faces()[0].picture.pixel(5, 5), kPlaceholderColour);
    EXPECT_TRUE(fs::exists(broken));  // kept while it could not be shown
}

// The strip holds 50 faces. The next one removes five at once, so 51 - 5 = 46 stay and the oldest
// left is 6.
TEST_F(FaceWindows, TheFiftyFirstFaceDropsTheFiveOldest)
{
    CImagePanelOpt& strip = faceList_->Strip();
    for (int id = 1; id <= 51; ++id) {
        AddFace(id);
        faceList_->SendMessage(WM_FACE_DETECT_ARRIVED, static_cast<WPARAM>(id), 104);
        // Taken one at a time, so the queue stays short and no face is lost before it reaches the
        // strip.
        strip.TakeNext();
        FinishSlide(strip);
    }
    ASSERT_EQ(strip.Faces().size(), 46u);
    EXPECT_EQ(strip.Faces().front().id, 6);
    EXPECT_EQ(strip.Faces().back().id, 51);
    // Shown faces lose their files too, so nothing is left even for the 46 still in the strip.
    EXPECT_EQ(FilesLeft(), 0u);
}

// The cursor rests on the newest cell when a third face arrives. The strip must then take it in
// without a slide, which would move the cells under the pointer.
TEST_F(FaceWindows, AFaceUnderTheRestingCursorComesWithoutSlidingAndDoubleClickRemovesIt)
{
    CImagePanelOpt& strip = faceList_->Strip();
    for (int id = 1; id <= 2; ++id) {
        AddFace(id);
        faceList_->SendMessage(WM_FACE_DETECT_ARRIVED, static_cast<WPARAM>(id), 104);
        strip.TakeNext();
        FinishSlide(strip);
    }
    POINT cell = CellCentre(8);
    // The cursor service gives screen coordinates, the cell's centre is in the strip's.
    strip.ClientToScreen(&cell);
    cursor_ = cell;
    AddFace(3);
    faceList_->SendMessage(WM_FACE_DETECT_ARRIVED, 3, 104);
    strip.TakeNext();
    EXPECT_FALSE(strip.IsSliding());
    EXPECT_EQ(FaceIds(), (std::vector<int>{1, 2, 3}));
    // Double click: an empty cell does nothing, a face cell removes exactly its face.
    const POINT empty = CellCentre(0);
    strip.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(empty.x, empty.y));
    EXPECT_EQ(FaceIds().size(), 3u);
    // With 3 in cell 8, cell 7 holds face 2, so removing it leaves 1 and 3.
    const POINT middle = CellCentre(7);
    strip.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(middle.x, middle.y));
    EXPECT_EQ(FaceIds(), (std::vector<int>{1, 3}));
    // Hover: the cell under the pointer is drawn 3 pixels larger on every side.
    const POINT over = CellCentre(8);
    strip.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(over.x, over.y));
    EXPECT_EQ(strip.HoverCell(), 8);
    // A point outside the cells clears the hover. The negative values are packed into 16 bits each
    // and must be read back as signed.
    strip.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(-20, -20));
    EXPECT_EQ(strip.HoverCell(), -1);
}

// The switch to a column and back, with the match list so far right that the column cannot start
// at its left edge: 1700 + 321 would reach 2021 on a work area of 1920.
TEST_F(FaceWindows, LayoutSwitchKeepsTheColumnOnTheWorkArea)
{
    matchList_->MoveWindow(1700, 500, 957, 256);
    faceList_->SwitchLayout();
    RECT r{};
    faceList_->GetWindowRect(&r);
    EXPECT_EQ(r.right - r.left, 321);
    EXPECT_EQ(r.bottom - r.top, 1023);
    // Pushed back until its right edge lies on the work area's, at 1599.
    EXPECT_EQ(r.left, 1920 - 321);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(faceList_->Strip().Mode(), CImagePanelOpt::kVertical);
    // Five cells in the column against nine in the row.
    EXPECT_EQ(faceList_->Strip().Cells().size(), 5u);
    // Back to horizontal, just above the match list.
    faceList_->SwitchLayout();
    faceList_->GetWindowRect(&r);
    RECT match{};
    // Client coordinates turned into screen ones, to compare with the face list's window
    // rectangle.
    matchList_->GetClientRect(&match);
    matchList_->ClientToScreen(&match);
    // The row takes the match list's left edge and ends where that list begins, so the two are
    // docked again.
    EXPECT_EQ(r.left, match.left);
    EXPECT_EQ(r.bottom, match.top);
    EXPECT_EQ(r.right - r.left, 957);
    EXPECT_EQ(faceList_->Strip().Cells().size(), 9u);
}

// Seven results wait at once. The first tick drops result 1 and shows 2, which leaves five in the
// queue; one tick for each of them ends with six entries.
TEST_F(FaceWindows, SevenResultsDropTheFirstWithAllItsFilesThenComeOnePerTick)
{
    for (int id = 1; id <= 7; ++id) {
        AddMatch(id, {90, 80, 70, 60, 50});
        matchList_->SendMessage(WM_FACE_MATCH_ARRIVED, static_cast<WPARAM>(id), 105);
    }
    // Each result brought a face and five candidates, 42 files together.
    EXPECT_EQ(FilesLeft(), 7u * 6u);
    CItemPanelOpt& list = matchList_->List();
    list.TakeNext();
    ASSERT_EQ(list.Entries().size(), 1u);
    EXPECT_EQ(list.Entries().back().name, "Name2-1");
    // Result 1 dropped with its six files, result 2 shown: every one of its files is gone.
    EXPECT_EQ(FilesLeft(), 5u * 6u);
    // The slide is finished before each tick, since a tick during a slide would not take a result.
    for (int tick = 0; tick < 5; ++tick) {
        FinishSlide(list);
        list.TakeNext();
    }
    EXPECT_EQ(list.Entries().size(), 6u);
    // Neither the shown nor the dropped results leave a file behind, candidates 4 and 5 included.
    EXPECT_EQ(FilesLeft(), 0u);
    EXPECT_TRUE(matchList_->Queue().empty());
}

// The list holds 20 entries. The next one removes two, so 19 stay, starting with the third result.
TEST_F(FaceWindows, TheTwentyFirstEntryDropsTheTwoOldest)
{
    CItemPanelOpt& list = matchList_->List();
    for (int id = 1; id <= 21; ++id) {
        AddMatch(id, {0});  // a candidate never loaded keeps its file until the entry goes
        matchList_->SendMessage(WM_FACE_MATCH_ARRIVED, static_cast<WPARAM>(id), 105);
        list.TakeNext();
        FinishSlide(list);
    }
    ASSERT_EQ(list.Entries().size(), 19u);
    EXPECT_EQ(list.Entries().front().name, "Name3-1");
    // The face pictures are gone once loaded, which leaves one candidate file for each entry held.
    EXPECT_EQ(FilesLeft(), 19u);  // the candidates of the entries held
    // An entry is removed by its sequence, which stays with it while its index shifts as older
    // ones go.
    const int sequence = list.Entries()[5].sequence;
    // Scrolled away from the top, so that the position of 0 after the removal is a real change.
    list.ScrollTo(200);
    list.RemoveEntry(sequence);
    EXPECT_EQ(list.Entries().size(), 18u);
    EXPECT_EQ(list.Position(), 0);
    for (const auto& e : list.Entries())
        EXPECT_NE(e.sequence, sequence);
    // The removed entry took its candidate's file with it.
    EXPECT_EQ(FilesLeft(), 18u);
    // A sequence that no entry has must change nothing.
    list.RemoveEntry(9999);
    EXPECT_EQ(list.Entries().size(), 18u);
}

// A similarity of 0 is captioned by rank, a higher one by its percentage. The second case has both
// and no third candidate, whose caption still reads as the third rank. Sex 2 shows that each value
// but 0 gives the same text as 1.
TEST_F(FaceWindows, EntryTextsCaptionsAndSex)
{
    struct Case {
        std::vector<int> similarities;
        int sex;
        std::array<const char*, 3> captions;
        const char* sexText;
    };
    const Case cases[] = {
        {{0, 0, 0},
         0,
         {"Face From Database(Best Matched)", "Face From Database(Well Matched)", "Face From Database(Matched)"},
         "\xE7\x94\xB7"},
        {{97, 0},
         1,
         {"Face From Database(Similarity:97%)", "Face From Database(Well Matched)", "Face From Database(Matched)"},
         "\xE5\xA5\xB3"},
        {{5, 6, 7},
         2,
         {"Face From Database(Similarity:5%)", "Face From Database(Similarity:6%)",
          "Face From Database(Similarity:7%)"},
         "\xE5\xA5\xB3"},
    };
    CItemPanelOpt& list = matchList_->List();
    int id = 1;
    for (const Case& c : cases) {
        AddMatch(id, c.similarities, c.sex);
        matchList_->SendMessage(WM_FACE_MATCH_ARRIVED, static_cast<WPARAM>(id), 105);
        list.TakeNext();
        FinishSlide(list);
        const FaceMatchEntry& entry = list.Entries().back();
        // Built from the stored entry, so the captions are checked without reading pixels.
        const MatchItemTexts texts = MatchEntryTexts(entry, matchList_->Services());
        EXPECT_EQ(texts.captions[0], "Face From Video");
        // Caption 0 belongs to the face from the video, so candidate k has caption k + 1.
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ(texts.captions[k + 1], c.captions[k]) << id << " " << k;
        EXPECT_EQ(entry.sex, c.sexText);
        EXPECT_EQ(texts.lines[1], "Candidate Name:Name" + std::to_string(id) + "-1");
        EXPECT_EQ(texts.lines[2], "ID Code:ID" + std::to_string(id) + "-1");
        // A candidate of similarity 0 shows the placeholder; one above 0 its picture.
        for (size_t k = 0; k < c.similarities.size(); ++k)
            EXPECT_EQ(entry.candidates[k].pixel(3, 3), c.similarities[k] != 0 ? kPictureColour : kPlaceholderColour);
        ++id;
    }
}

// Three lookups for channel 1: a recorder with both names, an IP camera with the device name alone
// and an id that is not in the organisation.
TEST_F(FaceWindows, DeviceAndChannelNamesAnIpcHasNoChannelName)
{
    auto* org = new RUDOrganization();
    // Builds a device with channels 0 and 1. The camera gets them too, so its empty channel name
    // comes from its type and not from a missing channel.
    auto device = [](const char* id, const char* type) {
        auto* d = new RUDDevice(nullptr);
        d->id.Set(id);
        d->type.Set(type);
        d->title.Set((std::string("Title ") + id).c_str());
        d->channel = 2;
        for (int n = 0; n < 2; ++n) {
            auto* c = new RUDChannel(nullptr);
            c->number = n;
            c->id.Set((std::string(id) + "$" + std::to_string(n)).c_str());
            c->title.Set((std::string("Lane ") + std::to_string(n)).c_str());
            d->AddChannel(n, c);
        }
        return d;
    };
    org->AddDevice("nvr", device("nvr", "NVR"));
    org->AddDevice("cam", device("cam", "IPC"));
    // Handed to the store and not deleted here. The index is rebuilt before the lookups, which go
    // by device id.
    store_.SetOrganization(1, org);
    ASSERT_EQ(store_.RebuildOrganizationIndex(), 0);
    struct Case {
        const char* device;
        const char* deviceName;
        const char* channelName;
    };
    const Case cases[] = {{"nvr", "Title nvr", "Lane 1"}, {"cam", "Title cam", ""}, {"gone", "", ""}};
    int id = 1;
    for (const Case& c : cases) {
        auto record = std::make_unique<FACE_RECOGNITION_RECORD>();
        std::memset(record.get(), 0, sizeof *record);
        std::strcpy(record->face.deviceId, c.device);
        record->face.channel = 1;
        FaceMatchEntry entry;
        FillFaceMatchDevice(&store_, *record, &entry);
        EXPECT_EQ(entry.deviceName, c.deviceName) << id;
        EXPECT_EQ(entry.channelName, c.channelName) << id;
        ++id;
    }
}

// The organisation rebuilt (a relogin, a changed organisation) while face results are named: the
// device's and channel's names come from the tree in force, never from one a rebuild has freed
// (AddressSanitizer and ThreadSanitizer catch such a read).
TEST_F(FaceWindows, NamesAreReadFromTheTreeInForceWhileItIsRebuilt)
{
    // Device and channels carry the same tag, even or odd, so a pair of names read from two
    // different trees can be told apart.
    auto organisation = [](int round) {
        const std::string tag = round % 2 == 0 ? " even" : " odd";
        auto* org = new RUDOrganization();
        auto* d = new RUDDevice(nullptr);
        d->id.Set("nvr");
        d->type.Set("NVR");
        d->title.Set(("Title" + tag).c_str());
        d->channel = 2;
        for (int n = 0; n < 2; ++n) {
            auto* c = new RUDChannel(nullptr);
            c->number = n;
            c->id.Set(("nvr$" + std::to_string(n)).c_str());
            c->title.Set(("Lane" + tag).c_str());
            d->AddChannel(n, c);
        }
        org->AddDevice("nvr", d);
        return org;
    };
    // One tree stands before the thread starts, so the first naming already finds the device.
    store_.SetOrganization(1, organisation(0));
    ASSERT_EQ(store_.RebuildOrganizationIndex(), 0);
    // Shared by the two threads, hence atomic: one ends the rebuilding, the other counts it.
    std::atomic<bool> done{false};
    std::atomic<int> rebuilds{0};
    std::thread rebuilder([&] {
        // Starts at 1 because round 0 is already in the store; the tag then changes with every
        // rebuild.
        for (int round = 1; !done.load(); ++round) {
            store_.SetOrganization(1, organisation(round));
            store_.RebuildOrganizationIndex();
            rebuilds.fetch_add(1);
        }
    });
    auto record = std::make_unique<FACE_RECOGNITION_RECORD>();
    std::memset(record.get(), 0, sizeof *record);
    std::strcpy(record->face.deviceId, "nvr");
    record->face.channel = 1;
    int wrong = 0;
    // At least a thousand namings and a hundred rebuilds beside them (bounded however slow either is).
    for (int i = 0; i < 200000 && (i < 1000 || rebuilds.load() < 100); ++i) {
        FaceMatchEntry entry;
        FillFaceMatchDevice(&store_, *record, &entry);
        // Both names must come from one tree. Empty names match neither pair and count as wrong as
        // well.
        const bool even = entry.deviceName == "Title even" && entry.channelName == "Lane even";
        const bool odd = entry.deviceName == "Title odd" && entry.channelName == "Lane odd";
        wrong += even || odd ? 0 : 1;
    }
    // Set before the join, which would otherwise wait for a loop that does not end.
    done.store(true);
    rebuilder.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_GE(rebuilds.load(), 100);
}

// The counts run from valid to too large and negative, and no text field has a terminator, so the
// lengths must come from the field sizes.
TEST_F(FaceWindows, RecordsWithBadCountsAndUnterminatedPaths)
{
    struct Case {
        int32_t count;
        int expected;
    };
    for (const Case& c : {Case{0, 0}, Case{5, 5}, Case{255, 5}, Case{-3, 0}}) {
        auto record = std::make_unique<FACE_RECOGNITION_RECORD>();
        // The fill covers the count, the time and the similarities too, so these get proper values
        // again below.
        std::memset(record.get(), 'x', sizeof *record);  // no text ends in a terminator
        record->candidateCount = c.count;
        record->face.eventTime = 0;
        for (auto& candidate : record->candidates)
            candidate.similarity = 50;
        FaceMatchEntry entry;
        FillFaceMatchEntry(*record, &entry);
        EXPECT_EQ(entry.count, c.expected) << c.count;
        // The fields behind the path hold the same letter; a read past its 260 bytes would show as
        // a longer text.
        EXPECT_EQ(entry.facePath, std::string(260, 'x'));
        // Paths beyond the clamped count stay empty: with -3 that is all five, with 255 none.
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(entry.candidatePaths[static_cast<size_t>(k)].size(), k < c.expected ? 260u : 0u);
        if (c.expected > 0) {
            // 32 and 64 are the sizes of the two fields, taken whole for want of a terminator.
            EXPECT_EQ(entry.idCode.size(), 32u);
            EXPECT_EQ(entry.name.size(), 64u);
        }
    }
    FACE_DETECT_RECORD face;
    std::memset(&face, 'y', sizeof face);
    EXPECT_EQ(FacePicturePath(face), std::string(260, 'y'));
    // A negative time is not converted and gives the fixed text.
    EXPECT_EQ(FaceDetectedTime(-1), "0-0-0 -1:-1:-1");
}

// Without entries the list draws a text on its background and hides its item windows. The second
// half checks that an item takes Enter for itself and lets Escape through.
TEST_F(FaceWindows, EmptyListTextAndEnterIsSwallowed)
{
    CItemPanelOpt& list = matchList_->List();
    const QImage empty = list.RenderBackground();
    bool black = false;
    // Searches the 16 rows above the middle, where the text is expected, and stops at the first
    // dark pixel. The grey limit of 60 accepts smoothed letters as well.
    for (int y = empty.height() / 2 - 16; y < empty.height() / 2 && !black; ++y)
        for (int x = 0; x < empty.width() && !black; ++x)
            black = qGray(empty.pixel(x, y)) < 60;
    EXPECT_TRUE(black);  // the "Nothing to be painted here!" text
    EXPECT_FALSE(list.Item(0).IsWindowVisible());
    // Given to PreTranslateMessage directly, without a message loop; TRUE means the key goes no
    // further.
    MSG enter{};
    enter.hwnd = list.Item(0).GetSafeHwnd();
    enter.message = WM_KEYDOWN;
    enter.wParam = VK_RETURN;
    EXPECT_TRUE(list.Item(0).PreTranslateMessage(&enter));
    enter.wParam = VK_ESCAPE;
    EXPECT_FALSE(list.Item(0).PreTranslateMessage(&enter));
}

// An entry is 40 scroll units, so four make 160 and the last page starts at 120, with entry 3 on
// top. Scrolling past either end must stop there.
TEST_F(FaceWindows, ScrollingKeepsThePositionInRange)
{
    CItemPanelOpt& list = matchList_->List();
    // Four entries taken one by one, so none is dropped from the queue.
    for (int id = 1; id <= 4; ++id) {
        AddMatch(id, {50});
        matchList_->SendMessage(WM_FACE_MATCH_ARRIVED, static_cast<WPARAM>(id), 105);
        list.TakeNext();
        FinishSlide(list);
    }
    list.ScrollBy(1000);
    EXPECT_EQ(list.Position(), 4 * 40 - 40);
    EXPECT_EQ(list.TopIndex(), 3);
    list.SendMessage(WM_VSCROLL, kScrollTop, 0);
    EXPECT_EQ(list.Position(), 0);
    list.SendMessage(WM_VSCROLL, kScrollLineDown, 0);
    EXPECT_EQ(list.Position(), 3);
    // A line is 3 units of 5 pixels each, so 15 of the top entry's 200 pixels are scrolled away.
    EXPECT_EQ(list.TopHeight(), 200 - 15);
    // The delta sits in the high word as a signed value, hence the cast. One notch of -120 is
    // expected to take the list from 3 back to its start.
    list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<uint16_t>(-120)), 0);
    EXPECT_EQ(list.Position(), 0);
}

// The list's scroll bar shows once the entries are taller than a page, takes its width from the
// entries and scrolls the list by its arrows, its track and its dragged thumb.
TEST_F(FaceWindows, TheScrollBarFollowsTheListAndScrollsIt)
{
    CItemPanelOpt& list = matchList_->List();
    CFaceScrollBar& bar = list.ScrollBar();
    RECT client{};
    list.GetClientRect(&client);
    // Read anew at each call, since the entries change width when the bar comes and goes.
    auto itemWidth = [&list] {
        RECT r{};
        list.Item(0).GetWindowRect(&r);
        return static_cast<int>(r.right - r.left);
    };
    // Computed at the time of the click, because the thumb and the track parts move with the
    // position.
    auto centre = [&bar](CFaceScrollBar::Part part) {
        const RECT r = bar.PartRect(part);
        return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    for (int id = 1; id <= 4; ++id) {
        AddMatch(id, {50});
        matchList_->SendMessage(WM_FACE_MATCH_ARRIVED, static_cast<WPARAM>(id), 105);
        list.TakeNext();
        FinishSlide(list);
        // A single entry fills the page of 40 units exactly, so the bar stays hidden and the entry
        // has the whole width.
        if (id == 1) {
            EXPECT_FALSE(bar.Needed());  // one entry is one page
            EXPECT_EQ(itemWidth(), client.right);
        }
    }
    ASSERT_TRUE(bar.Needed());
    // The maximum is the last unit, not the number of units: 160 units end at 159.
    EXPECT_EQ(bar.Maximum(), 4 * 40 - 1);
    EXPECT_EQ(bar.Page(), 40);
    EXPECT_EQ(itemWidth(), client.right - CFaceScrollBar::kWidth);
    RECT placed{};
    bar.GetWindowRect(&placed);
    // The bar's rectangle arrives in screen coordinates and is compared with the list's client
    // area.
    list.ScreenToClient(&placed);
    EXPECT_EQ(placed.right, client.right);
    EXPECT_EQ(placed.bottom - placed.top, client.bottom);

    bar.SendMessage(WM_LBUTTONDOWN, 0, centre(CFaceScrollBar::kArrowDown));
    EXPECT_EQ(list.Position(), 3);
    // The list has to report its new position back, or the bar would stay at its old one.
    EXPECT_EQ(bar.Position(), 3);
    // A click on the track moves this list by one unit, from 3 to 4; the arrow below takes off 3
    // and leaves 1.
    bar.SendMessage(WM_LBUTTONDOWN, 0, centre(CFaceScrollBar::kPageDown));
    EXPECT_EQ(list.Position(), 4);
    bar.SendMessage(WM_LBUTTONDOWN, 0, centre(CFaceScrollBar::kArrowUp));
    EXPECT_EQ(list.Position(), 1);
    // The thumb dragged past the track's end scrolls to the last page; let go, it stays there.
    bar.SendMessage(WM_LBUTTONDOWN, 0, centre(CFaceScrollBar::kThumb));
    const RECT track = bar.PartRect(CFaceScrollBar::kArrowDown);
    // The pointer is 40 pixels below the bar, so the position must be clamped to the last one, 160
    // - 40.
    bar.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, track.bottom + 40));
    EXPECT_EQ(list.Position(), 4 * 40 - 40);
    bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, track.bottom + 40));
    EXPECT_EQ(list.Position(), 4 * 40 - 40);
    EXPECT_EQ(bar.Position(), 4 * 40 - 40);
    // At the last position the thumb touches the lower arrow, with no gap left by rounding.
    EXPECT_EQ(bar.PartRect(CFaceScrollBar::kThumb).bottom, track.top);
    // Twenty notches in one message, far more than the way to the top, so the position must stop
    // at 0.
    list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<uint16_t>(-120 * 20)), 0);
    EXPECT_EQ(bar.Position(), 0);
    // At position 0 the thumb begins right below the upper arrow.
    EXPECT_EQ(bar.PartRect(CFaceScrollBar::kThumb).top, CFaceScrollBar::kWidth);
    // Double-clicking entries away until one is left hides the bar and widens the entries again.
    while (list.Entries().size() > 1)
        list.RemoveEntry(list.Entries().front().sequence);
    EXPECT_FALSE(bar.Needed());
    // The 16 pixels the bar took are given back to the entries.
    EXPECT_EQ(itemWidth(), client.right);
}

// Covers the combined window in three steps: empty panels, 21 ids sent to both panels, then the
// bar that hides and restores the results.
TEST_F(FaceWindows, TheRecognitionWindowTakesItsOwnMessageAndItsBarCollapsesTheResults)
{
    // Runs on the same services as the other windows but gets no snapping manager.
    CFaceRecognizeDlg dialog(nullptr, services_);
    ASSERT_TRUE(dialog.Create(IDD_FACE_RECOGNIZE_DLG, nullptr));
    // Nothing queued: both panels stay empty.
    dialog.Strip().TakeNext();
    dialog.Results().TakeNext();
    EXPECT_TRUE(dialog.Strip().Paths().empty());
    EXPECT_TRUE(dialog.Results().Entries().empty());
    // Sent directly, an id reaches both panels; the files stay while shown.
    for (int id = 1; id <= 21; ++id) {
        AddFace(id);
        // The same id serves a face record and a recognition record, because the one message below
        // queues it for both panels.
        AddMatch(id, {70});
        dialog.SendMessage(WM_FACE_RECOGNIZE_ARRIVED, static_cast<WPARAM>(id), 0);
        dialog.Strip().TakeNext();
        dialog.Results().TakeNext();
        // The two panels may need different numbers of steps, so each is advanced just while it
        // slides; the bound of 20 keeps a stuck slide from hanging the test.
        for (int step = 0; step < 20 && (dialog.Strip().IsSliding() || dialog.Results().IsSliding()); ++step) {
            if (dialog.Strip().IsSliding())
                dialog.Strip().SlideStep();
            if (dialog.Results().IsSliding())
                dialog.Results().SlideStep();
        }
    }
    EXPECT_EQ(dialog.Strip().Paths().size(), 19u);  // the 21st dropped the two oldest
    EXPECT_EQ(dialog.Results().Entries().size(), 19u);
    EXPECT_EQ(dialog.Results().Entries().back().name, "Name21-1");
    // The pictures stay while shown: 19 faces, 19 results with their face and candidate; those of
    // the dropped ones are gone.
    EXPECT_EQ(FilesLeft(), 19u + 19u * 2u);
    RECT before{};
    dialog.GetWindowRect(&before);
    // The middle of this rectangle is used for the clicks, so the test does not depend on where
    // the bar lies.
    const RECT bar = dialog.BarRect();
    const POINT in{(bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2};
    // Pressed on the bar, released outside: nothing changes.
    dialog.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(in.x, in.y));
    dialog.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(in.x, in.y));
    // Only the height differs from the press: y = 5 lies above the bar, so the release does not
    // count as a click.
    dialog.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(in.x, 5));
    EXPECT_TRUE(dialog.IsExpanded());
    // A click on the bar collapses by 225 and hides the results; a second one restores both.
    dialog.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(in.x, in.y));
    dialog.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(in.x, in.y));
    RECT after{};
    dialog.GetWindowRect(&after);
    EXPECT_FALSE(dialog.IsExpanded());
    // The window shrinks by the height of one result entry.
    EXPECT_EQ((before.bottom - before.top) - (after.bottom - after.top), 225);
    EXPECT_FALSE(dialog.Results().IsWindowVisible());
    // Asked for again, since the collapsed window may have its bar elsewhere.
    const RECT collapsed = dialog.BarRect();
    const POINT again{(collapsed.left + collapsed.right) / 2, (collapsed.top + collapsed.bottom) / 2};
    dialog.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(again.x, again.y));
    dialog.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(again.x, again.y));
    dialog.GetWindowRect(&after);
    EXPECT_TRUE(dialog.IsExpanded());
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
    // The window is destroyed before the dialog object goes out of scope.
    dialog.DestroyWindow();
}

// ---- snapping ------------------------------------------------------------------------------------

class Snapping : public ::testing::Test {
protected:
    // Two plain windows stand in for the lists. The anchor covers 100 to 500 across and 100 to 200
    // down; the member starts at 200, touching its lower edge.
    void SetUp() override
    {
        for (CWnd* w : {&anchor_, &member_})
            ASSERT_TRUE(w->Create(nullptr, "w", WS_POPUP | WS_VISIBLE, RECT{0, 0, 10, 10}, nullptr, 0));
        anchor_.MoveWindow(100, 100, 400, 100);
        member_.MoveWindow(100, 200, 400, 150);  // docked below the anchor
        snap_.SetAnchorWindow(&anchor_);
        snap_.AddWindow(&member_);
    }
    RECT Rect(CWnd& w)
    {
        RECT r{};
        w.GetWindowRect(&r);
        return r;
    }

    // The windows are declared before the manager, which holds pointers to them, so it is
    // destroyed first.
    CWnd anchor_, member_;
    CWndSnapManager snap_{RECT{0, 0, 1920, 1080}};
};

// Tries both sides of the limit: a gap of 14 snaps to 500, one of 15 stays at 515, and an overlap
// of 14 is pushed back out to 500.
TEST_F(Snapping, TheMemberSnapsWithinFourteenPixelsNotFifteen)
{
    struct Case {
        int gap;
        int expectedLeft;
    };
    for (const Case& c : {Case{14, 500}, Case{15, 515}, Case{-14, 500}}) {
        // Starts every case from the same free place, whatever the one before did to the member.
        member_.MoveWindow(900, 400, 400, 150);
        snap_.BeginDrag(&member_, POINT{10, 10});
        // Drag so that the member's left edge comes gap pixels right of the anchor's right edge
        // (500), level with the anchor.
        snap_.DragTo(POINT{10 + (500 + c.gap) - 900, 10 + 150 - 400});
        snap_.EndDrag();
        EXPECT_EQ(Rect(member_).left, c.expectedLeft) << c.gap;
        EXPECT_EQ(Rect(anchor_).left, 100);  // the anchor stays
    }
}

// A member that touches the anchor is carried along when the anchor is dragged; once apart, it
// stays where it is.
TEST_F(Snapping, TheDockedPairMovesTogetherAndTheMemberAlone)
{
    snap_.BeginDrag(&anchor_, POINT{5, 5});
    // The moving windows are fixed by BeginDrag, before the first DragTo.
    EXPECT_EQ(snap_.MovingWindows().size(), 2u);
    snap_.DragTo(POINT{5 + 300, 5 + 250});
    snap_.EndDrag();
    // Both move by 300 and 250, so the member still starts at the anchor's lower edge, 350 + 100.
    EXPECT_EQ(Rect(anchor_).left, 400);
    EXPECT_EQ(Rect(anchor_).top, 350);
    EXPECT_EQ(Rect(member_).left, 400);
    EXPECT_EQ(Rect(member_).top, 450);
    // Apart: the anchor moves alone.
    member_.MoveWindow(1300, 900, 300, 100);
    snap_.BeginDrag(&anchor_, POINT{5, 5});
    EXPECT_EQ(snap_.MovingWindows().size(), 1u);
    snap_.EndDrag();
}

// A snap is refused when its result would lie outside the work area, however close the edges are.
TEST_F(Snapping, ASnapThatWouldLeaveTheWorkAreaIsNotApplied)
{
    // The member almost wholly left of the work area: snapping its right edge to the work area's
    // left edge (0) would push it out entirely.
    member_.MoveWindow(500, 600, 400, 100);
    snap_.BeginDrag(&member_, POINT{10, 10});
    // Puts the left edge at -392 and so the right edge at 8, well within reach of the work area's
    // edge at 0. Snapping would leave the member at -400 to 0, with nothing visible.
    snap_.DragTo(POINT{10 + (-392) - 500, 10});
    snap_.EndDrag();
    EXPECT_EQ(Rect(member_).left, -392);
    // Inside, the left edge snaps to the work area's edge.
    snap_.BeginDrag(&member_, POINT{10, 10});
    // Moves the left edge from -392 to 8, the same distance of 8 pixels, but here the snap keeps
    // the member inside.
    snap_.DragTo(POINT{10 + 400, 10});
    snap_.EndDrag();
    EXPECT_EQ(Rect(member_).left, 0);
}

}  // namespace
