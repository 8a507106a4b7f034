// The tag search page, the advanced panel and the tagging dialog offscreen: a real data store with
// an NVS of two channels and an IP camera, the hosts recording what is sent and shown, every timer
// driven by the test.
#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "client/playback/playbacktagsearchdlg.h"
#include "client/playback/playbacktestorganization.h"
#include "client/playback/searchpagesuite.h"
#include "client/services/bartestsupport.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/playbackrecords.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"
#include "ui/toolkit/skincommon.h"
#include "ui/toolkit/testlayout.h"
#include "ui/toolkit/testorganization.h"

using qel::bars::testing::ProgramFolder;
using qel::toolkit::testing::FixtureNode;
using qel::toolkit::testing::FixtureView;

namespace {

void Set(FixtureNode& node, int type, const std::string& title, const std::string& id)
{
    node.type = type;
    node.title = title;
    node.id = id;
}

constexpr int64_t kNow = 1700000000;  // 2023-11-14 22:13:20 UTC (the tests run with TZ=UTC)

// Builds one answer entry. The struct starts zeroed and strncpy copies at most size minus one
// bytes, so the texts stay terminated; the test of full-width fields overwrites that with memset.
// The creation time lies 60 seconds after the video time, and tag type 3 is the "Evidence" that
// SetUp registers. A negative id passes through uint32_t with its bits unchanged.
VIDEO_TAG_ENTRY Tag(int32_t id, const std::string& subject, const std::string& device, const std::string& camera,
                    int64_t videoTime, int32_t source = 2)
{
    VIDEO_TAG_ENTRY e{};
    e.type = 202;
    e.id = static_cast<uint32_t>(id);
    std::strncpy(e.devid, device.c_str(), sizeof(e.devid) - 1);
    std::strncpy(e.cameraid, camera.c_str(), sizeof(e.cameraid) - 1);
    std::strncpy(e.subject, subject.c_str(), sizeof(e.subject) - 1);
    e.source = static_cast<uint32_t>(source);
    e.videoTime = static_cast<uint64_t>(videoTime);
    e.createTime = static_cast<uint64_t>(videoTime + 60);
    e.tagTypeId = 3;
    return e;
}

VIDEO_TAG_RESULT Result(std::vector<VIDEO_TAG_ENTRY> entries)
{
    VIDEO_TAG_RESULT r;
    // The size is read before the vector is moved into the shared result; afterwards entries would
    // no longer report it.
    r.total = static_cast<int32_t>(entries.size());
    r.added = r.total;
    r.entries = std::make_shared<const std::vector<VIDEO_TAG_ENTRY>>(std::move(entries));
    return r;
}

// Puts the page on a real data store and replaces its surroundings with callbacks that write into
// the members below. Nothing here answers a command or fires a timer: a test calls OnTimer, a
// Finish method or OnTagVideoRecords when it wants time to pass or an answer to arrive.
class TagPages : public playbacktesting::SearchPageSuite {
protected:
    // Tests rely on these names: device nvs-1 has the channels nvs-1-c0 "Gate" and nvs-1-c1
    // "Yard", and ipc-1 is the camera "Lobby". Ids outside this set, such as nvs-9 or nvs-1-c7,
    // serve as an unknown device and an unknown channel.
    void SetUp() override
    {
        auto* org = new RUDOrganization();
        org->AddDevice("nvs-1", playbacktesting::NewPlaybackDevice("nvs-1", "NVS", "Recorder", {"Gate", "Yard"}));
        org->AddDevice("ipc-1", playbacktesting::NewPlaybackDevice("ipc-1", "IPC", "Lobby", {"Gate"}));
        ASSERT_TRUE(playbacktesting::PutOrganizationOnline(store_, org, true));
        store_.SetVideoTagType(1, "Important");
        store_.SetVideoTagType(3, "Evidence");
        ASSERT_TRUE(parent_.Create(nullptr, "owner", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 700}, nullptr, 0));
    }

    void TearDown() override
    {
        // The page goes first: it is a child of parent_, and its callbacks write to vectors
        // declared after page_, which would already be gone if the page were left to the member
        // destructors.
        page_.reset();
        parent_.DestroyWindow();
    }

    // Builds a host whose callbacks record and succeed: a command is copied and answered with 0, a
    // video counts as played, and the playback right is granted. The first sequence number is 101,
    // since counter_ starts at 100 and is raised before use. No translator is set, so texts appear
    // as their English keys.
    TagSearchHost Host()
    {
        TagSearchHost h;
        h.store = &store_;
        h.context = &folder_->Context();
        h.sendCommand = [this](LOGIC_COMMAND& c) {
            sent_.push_back(c);
            return 0;
        };
        h.nextSequence = [this] { return ++counter_; };
        h.messageBox = [this](const std::string& text, const std::string&, UINT) {
            boxes_.push_back(text);
            return IDOK;
        };
        h.selectedWindow = [this] { return selected_; };
        h.clearRecordSearch = [this] { ++cleared_; };
        h.playVideo = [this](int window, int32_t sequence, int64_t start, int source) {
            played_.push_back({window, sequence, start, source});
            return true;
        };
        h.playbackRight = [](const std::string&, bool) { return true; };
        h.viewDetail = [this](const TaggingValues& v, int32_t id, int32_t row) { details_.push_back({v, id, row}); };
        // Timer ids index timers_ directly, so an id used by the page or the dialog has to be
        // below 8.
        h.startTimer = [this](UINT_PTR id, UINT) { timers_[id] = true; };
        h.killTimer = [this](UINT_PTR id) { timers_[id] = false; };
        h.waitCursor = [this](bool on) { waiting_ = on; };
        h.now = [] { return kNow; };
        return h;
    }

    // Separate from SetUp, so a test can change the skin file before the page is built. An ASSERT
    // failing in here leaves this helper alone, and the calling test goes on.
    void Make()
    {
        page_ = std::make_unique<CPlaybackTagSearchDlg>(Host());
        ASSERT_TRUE(page_->Create(&parent_));
        page_->ShowWindow(SW_SHOW);
    }

    // The page's last sent request of a code, and its held record.
    // The stored request a tag request names, and a sent tag-video query.
    static int32_t Key(const LOGIC_COMMAND& c) { return records::KeyedRequest::Read(c).key; }
    static records::TagVideoQuery Video(const LOGIC_COMMAND& c) { return records::TagVideoQuery::Read(c); }
    // Searches backwards for the newest command of that code, or gives null. The pointer refers
    // into sent_, so the next command sent may invalidate it; copy the command before doing
    // something that sends.
    const LOGIC_COMMAND* Last(int32_t code) const
    {
        for (auto it = sent_.rbegin(); it != sent_.rend(); ++it)
            if (it->id == code)
                return &*it;
        return nullptr;
    }
    int Count(int32_t code) const
    {
        int n = 0;
        for (const LOGIC_COMMAND& c : sent_)
            n += c.id == code ? 1 : 0;
        return n;
    }
    void Select(std::initializer_list<int> rows)
    {
        for (int row = 0; row < page_->List().GetItemCount(); ++row)
            page_->List().SetItemSelected(row, FALSE);
        for (int row : rows)
            page_->List().SetItemSelected(row, TRUE);
    }

    struct Played {
        int window;
        int32_t sequence;
        int64_t start;
        int source;
    };
    struct Detail {
        TaggingValues values;
        int32_t id;
        int32_t row;
    };

    CDataCenter store_;
    CWnd parent_;
    std::unique_ptr<CPlaybackTagSearchDlg> page_;
    std::vector<LOGIC_COMMAND> sent_;
    std::vector<std::string> boxes_;
    std::vector<Played> played_;
    std::vector<Detail> details_;
    bool timers_[8] = {};
    bool waiting_ = false;
    int32_t counter_ = 100;
    int selected_ = 0;
    int cleared_ = 0;
};

// ---- the advanced panel's maps and boxes -------------------------------------------------------

TEST(TagMaps, DepartmentsAreDashedByDepthAndCamerasOfTheirOwnAddNoChannels)
{
    // The tree under test: the root holds East and Empty, East holds Gate, the recorder and a
    // device without rights, and Gate holds the camera. The links are plain pointers into n, so n
    // has to keep its size.
    std::deque<FixtureNode> n(9);
    FixtureNode& root = n[0];
    FixtureNode& east = n[1];
    FixtureNode& gate = n[2];
    FixtureNode& empty = n[3];
    FixtureNode& nvs = n[4];
    FixtureNode& ipc = n[5];
    FixtureNode& noRights = n[6];
    FixtureNode& c0 = n[7];
    FixtureNode& c1 = n[8];
    root.type = IOrganizationView::kRoot;
    Set(east, IOrganizationView::kDepartment, "East", "d-2");
    Set(gate, IOrganizationView::kDepartment, "Gate", "d-1");
    Set(empty, IOrganizationView::kDepartment, "Empty", "d-3");
    Set(nvs, IOrganizationView::kDevice, "Recorder", "nvs-1");
    nvs.typeText = "NVS";
    nvs.rights = {{9002, 0}};
    Set(ipc, IOrganizationView::kDevice, "Lobby", "ipc-1");
    ipc.typeText = "IPC";
    ipc.rights = {{9002, 0}};
    // The one device without a rights entry; nvs-9 is therefore expected in none of the maps.
    Set(noRights, IOrganizationView::kDevice, "Hidden", "nvs-9");
    noRights.typeText = "NVS";
    Set(c0, IOrganizationView::kChannel, "Gate cam", "nvs-1-c0");
    Set(c1, IOrganizationView::kChannel, "Yard cam", "nvs-1-c1");
    ipc.channels = {&c0};  // never listed: the camera is its own channel
    nvs.channels = {&c0, &c1};
    root.departments = {&east, &empty};
    east.departments = {&gate};
    east.devices = {&nvs, &noRights};
    gate.devices = {&ipc};
    FixtureView view;
    view.root = &root;

    tagsearch::OrgMaps maps;
    maps.Build(view);
    // Dashes start one level below the top: East, directly under the root, has none, and Gate
    // inside East gets two. The map is keyed by id, so d-1 comes before d-2 although Gate lies
    // inside East; the box further down lists its rows in that same order.
    EXPECT_EQ(maps.departments,
              (std::map<std::string, std::string>{{"d-1", "--Gate"}, {"d-2", "East"}, {"d-3", "Empty"}}));
    EXPECT_EQ(maps.devices, (std::map<std::string, std::string>{{"ipc-1", "Lobby"}, {"nvs-1", "Recorder"}}));
    EXPECT_EQ(maps.channels, (std::map<std::string, std::string>{{"nvs-1-c0", "Gate cam"}, {"nvs-1-c1", "Yard cam"}}));
    // A department holds what hangs directly on it. East does not take over the camera of its
    // sub-department Gate, and nvs-9 stays out.
    EXPECT_EQ(maps.departmentDevices["d-2"], (std::set<std::string>{"nvs-1"}));
    EXPECT_EQ(maps.departmentDevices["d-1"], (std::set<std::string>{"ipc-1"}));
    EXPECT_EQ(maps.departmentChannels["d-2"], (std::set<std::string>{"nvs-1-c0", "nvs-1-c1"}));
    // Looked up with count, because operator[] would insert an empty set under the camera's id.
    EXPECT_EQ(maps.deviceChannels.count("ipc-1"), 0u);

    ProgramFolder folder;
    CWnd parent;
    ASSERT_TRUE(parent.Create(nullptr, "owner", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 400}, nullptr, 0));
    CPlaybackTagAdSearch panel({}, &folder.Context());
    ASSERT_TRUE(panel.Create(&parent));
    panel.SetMaps(&maps);
    panel.FillAll();
    auto texts = [](CSkinCbx& box) {
        std::vector<std::string> out;
        for (int i = 0; i < box.GetCount(); ++i) {
            std::string t;
            box.GetLBText(i, t);
            out.push_back(t);
        }
        return out;
    };
    EXPECT_EQ(texts(panel.Departments()), (std::vector<std::string>{"Please select", "--Gate", "East", "Empty"}));
    EXPECT_EQ(texts(panel.Devices()), (std::vector<std::string>{"Please select", "Lobby", "Recorder"}));
    EXPECT_EQ(texts(panel.Channels()), (std::vector<std::string>{"Please select", "Gate cam", "Yard cam"}));
    // Nothing chosen and no range checked: the panel adds nothing to a search.
    EXPECT_EQ(panel.DepartmentId(), "");
    EXPECT_EQ(panel.DeviceId(), "");
    EXPECT_EQ(panel.VideoTimeFrom(), 0);
    EXPECT_EQ(panel.TagTimeTo(), 0);

    ASSERT_TRUE(panel.SelectId(IDC_TAGAD_DEPARTMENT, "d-3"));  // no devices: empty, no "Please select"
    EXPECT_EQ(panel.Devices().GetCount(), 0);
    EXPECT_EQ(panel.Channels().GetCount(), 0);
    ASSERT_TRUE(panel.SelectId(IDC_TAGAD_DEPARTMENT, "d-1"));  // the camera, without channels
    EXPECT_EQ(texts(panel.Devices()), (std::vector<std::string>{"Please select", "Lobby"}));
    EXPECT_EQ(panel.Channels().GetCount(), 0);
    ASSERT_TRUE(panel.SelectId(IDC_TAGAD_DEPARTMENT, ""));  // "Please select": everything again
    // Three rows: "Please select" plus the two devices; the channel box likewise has two channels
    // below its first row.
    EXPECT_EQ(panel.Devices().GetCount(), 3);
    EXPECT_EQ(panel.Channels().GetCount(), 3);
    ASSERT_TRUE(panel.SelectId(IDC_TAGAD_DEVICE, "nvs-1"));
    EXPECT_EQ(texts(panel.Channels()), (std::vector<std::string>{"Please select", "Gate cam", "Yard cam"}));
    ASSERT_TRUE(panel.SelectId(IDC_TAGAD_CHANNEL, "nvs-1-c1"));
    EXPECT_EQ(panel.DeviceId(), "nvs-1");
    EXPECT_EQ(panel.ChannelId(), "nvs-1-c1");

    panel.SetVideoRange(true, kNow - 3600, kNow);
    EXPECT_EQ(panel.VideoTimeFrom(), kNow - 3600);
    EXPECT_EQ(panel.VideoTimeTo(), kNow);
    // Setting the video range leaves the tag time range unset, so it still reads 0.
    EXPECT_EQ(panel.TagTimeFrom(), 0);
    panel.DestroyWindow();
    parent.DestroyWindow();
}

// ---- the skin --------------------------------------------------------------------------------------

// The search and advanced buttons are their pictures, each state cut from the button's strip at its
// rectangle, with the caption as their tooltip; a skin without the strips leaves the captions.
TEST_F(TagPages, TheSearchAndAdvancedButtonsAreThePicturesOfTheSkin)
{
    const std::string set = folder_->Root() + "Interface/Default/";
    const std::string skinFile = set + "playback_search_tag_config.ini";
    // The prefix joined with a state's key names the rectangle in the skin file: "Ok" and "_Over"
    // give "Ok_Over" in the section MainButtons.
    const struct {
        UINT id;
        const char* strip;
        std::string prefix;
        const char* caption;
    } buttons[] = {{IDC_TAGSEARCH_SEARCH, "tagsearch_search.bmp", "Ok", "Search"},
                   {IDC_TAGSEARCH_ADVANCED, "tagsearch_advance.bmp", "Ad", "Advanced"}};
    // normal, pressed, hover and disabled as the button chooses them
    const struct {
        UINT itemState;
        bool hover;
        const char* key;
    } states[] = {
        {0, false, "_Up"}, {ODS_SELECTED, false, "_Down"}, {0, true, "_Over"}, {ODS_DISABLED, false, "_Disable"}};

    Make();
    for (const auto& b : buttons) {
        auto* button = dynamic_cast<CxSkinButton*>(page_->GetDlgItem(static_cast<int>(b.id)));
        ASSERT_NE(button, nullptr) << b.caption;
        EXPECT_EQ(button->GetWindowText(), "") << b.caption;
        EXPECT_EQ(button->GetToolTipText(), b.caption);
        CBitmap strip;
        ASSERT_TRUE(LoadBitmapFile(set + b.strip, &strip)) << b.strip;
        RECT place{};
        button->GetClientRect(&place);
        std::vector<QImage> shown;
        for (const auto& state : states) {
            RECT r{};
            // The expected picture is cut here from the strip itself, independently of the
            // button's own loading, and then compared as an image with what the button has for
            // that state.
            ASSERT_TRUE(qel::toolkit::ReadSkinRect(skinFile, "MainButtons", (b.prefix + state.key).c_str(), &r));
            CBitmap cut;
            ASSERT_TRUE(CutBitmap(strip.m_hObject, r, &cut));
            auto image = CBitmap::ImageOf(button->ImageForState(state.itemState, state.hover));
            ASSERT_TRUE(image != nullptr) << b.caption << state.key;
            EXPECT_TRUE(*image == *CBitmap::ImageOf(cut.m_hObject)) << b.caption << state.key;
            EXPECT_EQ(image->width(), place.right - place.left) << b.caption << state.key;
            EXPECT_EQ(image->height(), place.bottom - place.top) << b.caption << state.key;
            shown.push_back(*image);
        }
        // Each state looks different.
        for (size_t i = 0; i < shown.size(); ++i)
            for (size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(shown[i] == shown[j]) << b.caption << " states " << i << " and " << j;
    }

    // A skin that names no strips: the buttons keep their captions.
    std::string original;
    {
        // Binary mode in both directions, so the file written back at the end is byte for byte the
        // one read.
        std::ifstream in(skinFile, std::ios::binary);
        original.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string plain = original;
    // Renames the two keys in the text, BackImage_Search= becoming Unused_BackImage_Search=. If a
    // key is not found, replace throws on the npos position, so the test cannot go on with an
    // unchanged skin.
    for (const char* key : {"BackImage_Search=", "BackImage_Advance="})
        plain.replace(plain.find(key), std::strlen(key), std::string("Unused_") + key);
    // The temporary stream is closed at the end of this statement, so the new text is in the file
    // before Make builds the page from it.
    std::ofstream(skinFile, std::ios::binary | std::ios::trunc) << plain;
    page_.reset();
    Make();
    // Restored before the checks, so an ASSERT that ends the test early cannot leave the changed
    // skin behind.
    std::ofstream(skinFile, std::ios::binary | std::ios::trunc) << original;
    for (const auto& b : buttons) {
        CWnd* button = page_->GetDlgItem(static_cast<int>(b.id));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetWindowText(), b.caption);
    }
}

// ---- search --------------------------------------------------------------------------------------

TEST_F(TagPages, ASearchStoresItsQueryAndRefusesASecondPressUntilItEnds)
{
    Make();
    // Three ways to search. Neither keyword nor range falls back to tags created within the last
    // day; a keyword is trimmed for the query while the box keeps its blanks until it gets the
    // focus; a video range alone suppresses the one-day limit.
    struct Case {
        std::string keyword;
        bool video;
        std::string shown;  // the keyword box after the press
        std::string sent;   // the query's keywords
        int64_t createdFrom;
        std::string focused;  // the keyword box once it has the focus
    } cases[] = {
        {"", false, "Display tags created within the last 24 hours", "", kNow - tagsearch::kDay, ""},
        {"  gate 50% \"x\" <b>  ", false, "  gate 50% \"x\" <b>  ", "gate 50% \"x\" <b>", 0, "gate 50% \"x\" <b>"},
        {"", true, "", "", 0, ""},  // a video range alone is a search of its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        // Set in each pass, also with false, so a range from one case does not carry into the
        // next.
        page_->Advanced().SetVideoRange(c.video, kNow - 7200, kNow);
        page_->SetKeyword(c.keyword);
        const int before = Count(LOT_Play_QueryTags);
        page_->OnBnClickedButtonOk();
        ASSERT_EQ(Count(LOT_Play_QueryTags), before + 1);
        const int32_t sequence = Key(*Last(LOT_Play_QueryTags));
        EXPECT_EQ(page_->PendingSearch(), sequence);
        EXPECT_TRUE(timers_[tagsearch::kSearchTimer]);
        EXPECT_TRUE(waiting_);
        VIDEO_TAG_QUERY q{};
        ASSERT_EQ(store_.GetQueryVideoTags(sequence, &q), 0);
        EXPECT_EQ(std::string(q.keywords), c.sent);
        EXPECT_EQ(q.beginTime2, c.createdFrom);
        EXPECT_EQ(q.endTime2, c.createdFrom != 0 ? kNow : 0);
        EXPECT_EQ(q.beginTime, c.video ? kNow - 7200 : 0);
        EXPECT_EQ(page_->Keyword(), c.shown);
        page_->OnBnClickedButtonOk();  // pending: refused
        EXPECT_EQ(Count(LOT_Play_QueryTags), before + 1);
        // Ending the wait also cleans up: the stored query is removed, which the -1 below shows,
        // the timer stops and the wait cursor goes. The next case can then search again.
        page_->FinishTagQuery();
        EXPECT_EQ(store_.GetQueryVideoTags(sequence, &q), -1);
        EXPECT_FALSE(timers_[tagsearch::kSearchTimer]);
        EXPECT_FALSE(waiting_);
        page_->OnKeywordFocus();  // the hint goes when the box gets the focus
        EXPECT_EQ(page_->Keyword(), c.focused);
        EXPECT_FALSE(page_->HintShown());
    }
    // A re-query (after an update) searches the same way but does not show the hint.
    page_->SetKeyword("");
    // The last case left a video range on; with it cleared, the query falls back to the last day
    // again.
    page_->Advanced().SetVideoRange(false, 0, 0);
    page_->RequeryTags();
    EXPECT_EQ(page_->Keyword(), "");
    VIDEO_TAG_QUERY q{};
    ASSERT_EQ(store_.GetQueryVideoTags(page_->PendingSearch(), &q), 0);
    EXPECT_EQ(q.beginTime2, kNow - tagsearch::kDay);
}

// The hint a search without a keyword leaves in the keyword box reads whole there, in the program's
// language as the playback window hands it: its width in the box's font is within the box.
TEST_F(TagPages, TheLastDaysHintReadsWholeInTheKeywordBox)
{
    TagSearchHost h = Host();
    // With a translator the hint is the language's "Last 24 hours" instead of the longer key text
    // expected in the test above.
    h.translate = Translator(&folder_->Context());
    page_ = std::make_unique<CPlaybackTagSearchDlg>(h);
    ASSERT_TRUE(page_->Create(&parent_));
    page_->ShowWindow(SW_SHOW);
    page_->SetKeyword("");
    page_->OnBnClickedButtonOk();
    ASSERT_TRUE(page_->HintShown());
    EXPECT_EQ(page_->Keyword(), "Last 24 hours");
    auto* box = qobject_cast<QLineEdit*>(page_->GetDlgItem(IDC_TAGSEARCH_KEYWORD)->GetWidget());
    ASSERT_NE(box, nullptr);
    QStyleOptionFrame frame;
    // Rebuilds the space Qt gives the text of a line edit: the contents rectangle of the style,
    // less the text margins and the 4 pixels taken off below. The text's advance in the box's own
    // font has to fit into it.
    frame.initFrom(box);
    frame.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, box) : 0;
    const QRect text = box->style()->subElementRect(QStyle::SE_LineEditContents, &frame, box);
    const QMargins margins = box->textMargins();
    const int room = text.width() - margins.left() - margins.right() - 4;  // Qt's own 2-pixel margin a side
    EXPECT_LE(QFontMetrics(box->font()).horizontalAdvance(box->text()), room) << box->text().toStdString();
    QDir().mkpath(QEL_SCREENSHOT_DIR);
    EXPECT_TRUE(qel::ui::SaveWindowImage(page_.get(), std::string(QEL_SCREENSHOT_DIR) + "/tag-search-hint.png"));
}

TEST_F(TagPages, TheListSkipsNegativeIdsAndReadsFullWidthTextsWithinTheirFields)
{
    Make();
    VIDEO_TAG_ENTRY wide = Tag(7, "", "nvs-1", "nvs-1-c0", kNow);
    // Overwrites the zero that Tag left at the end, so a reader looking for a terminator would run
    // on into the next field; the row must show exactly 128 W.
    std::memset(wide.subject, 'W', sizeof(wide.subject));  // no terminating zero
    std::memset(wide.content, 'C', sizeof(wide.content));
    // Four entries, two rows: -5 and 0x80000001 both have the top bit set and are negative as
    // int32_t, so they are skipped. The second visible row is therefore the third entry.
    page_->FillTagList(Result({Tag(1, "first", "nvs-1", "nvs-1-c0", kNow - 100), Tag(-5, "hidden", "nvs-1", "", kNow),
                               wide, Tag(static_cast<int32_t>(0x80000001u), "hidden too", "", "", kNow)}));
    ASSERT_EQ(page_->List().GetItemCount(), 2);
    EXPECT_EQ(page_->List().GetItemText(0, 0), "first");
    // 100 seconds before 22:13:20 is 1 minute 40 less, hence 22:11:40.
    EXPECT_EQ(page_->List().GetItemText(0, 1), "2023-11-14 22:11:40");
    EXPECT_EQ(page_->List().GetItemText(1, 0), std::string(128, 'W'));
    for (int count : {0, 500, 2000}) {
        std::vector<VIDEO_TAG_ENTRY> entries;
        for (int i = 0; i < count; ++i)
            entries.push_back(Tag(i + 1, "tag " + std::to_string(i), "nvs-1", "nvs-1-c0", kNow - i));
        // A fill replaces the earlier rows; if it appended, the pass with 2000 would end with more
        // than 2000.
        page_->FillTagList(Result(entries));
        EXPECT_EQ(page_->List().GetItemCount(), count);
        EXPECT_EQ(page_->Rows().size(), static_cast<size_t>(count));
    }
}

TEST_F(TagPages, TheVideoTimeColumnShowsItsTimesWholeInsideTheList)
{
    Make();
    page_->FillTagList(Result({Tag(1, "gate", "nvs-1", "nvs-1-c0", kNow)}));
    ASSERT_EQ(page_->List().GetItemCount(), 1);
    EXPECT_EQ(qel::toolkit::testing::CutCells(page_->List()), std::vector<std::string>{});
    EXPECT_EQ(qel::toolkit::testing::CutHeads(page_->List()), std::vector<std::string>{});
    // Both columns fit the list: no part of a time hides past its right edge.
    RECT client{};
    page_->List().GetClientRect(&client);
    EXPECT_LE(page_->List().GetColumnWidth(0) + page_->List().GetColumnWidth(1), client.right - client.left);
}

TEST_F(TagPages, DeleteActsOnTheFirstSelectedRowAndTheAnswerRemovesTheRowHoldingThatTag)
{
    Make();
    page_->FillTagList(Result({Tag(11, "a", "nvs-1", "nvs-1-c0", kNow), Tag(12, "b", "nvs-1", "nvs-1-c0", kNow),
                               Tag(13, "c", "nvs-1", "nvs-1-c0", kNow)}));
    // Rows 1 and 2 hold tags 12 and 13; the first of them decides, so the request below is for tag
    // 12.
    Select({1, 2});
    auto items = page_->MenuItems(true);
    ASSERT_EQ(items.size(), 1u);  // two rows: only "Delete Tag"
    EXPECT_EQ(items[0].id, static_cast<UINT>(ID_TAGSEARCH_DELETE));
    page_->SendMessage(WM_COMMAND, ID_TAGSEARCH_DELETE, 0);
    ASSERT_EQ(Count(LOT_Play_SaveTag), 1);
    const int32_t sequence = Key(*Last(LOT_Play_SaveTag));
    VIDEO_TAG_SAVE_REQUEST held{};
    ASSERT_EQ(store_.GetSaveVideoTag(sequence, &held), 0);
    EXPECT_EQ(held.operation, VIDEO_TAG_DELETE);
    EXPECT_EQ(held.type, VIDEO_TAG_DELETE);
    EXPECT_EQ(held.id, 12);
    EXPECT_EQ(held.subject[0], 0);
    EXPECT_TRUE(timers_[tagsearch::kRemoveTimer]);
    page_->DeleteTag();  // one removal at a time
    EXPECT_EQ(Count(LOT_Play_SaveTag), 1);
    // The list was refilled in between: the answer removes the row of tag 12 wherever it is now.
    page_->FillTagList(Result({Tag(12, "b", "nvs-1", "nvs-1-c0", kNow), Tag(13, "c", "nvs-1", "nvs-1-c0", kNow)}));
    // Two separate steps: the first drops the held request and stops the timer, the second removes
    // the row by tag id. Tag 12 moved from row 1 to row 0 with the refill, so a remembered row
    // number would have removed tag 13 instead.
    page_->FinishTagRemoval();
    page_->DeleteTagRow(12);
    EXPECT_EQ(store_.GetSaveVideoTag(sequence, &held), -1);
    EXPECT_FALSE(timers_[tagsearch::kRemoveTimer]);
    ASSERT_EQ(page_->List().GetItemCount(), 1);
    EXPECT_EQ(page_->List().GetItemText(0, 0), "c");
    EXPECT_EQ(page_->Rows().front().id, 13u);
}

TEST_F(TagPages, TheContextMenuAndTheDoubleClickFollowTheDefaultAction)
{
    Make();
    page_->FillTagList(Result({Tag(21, "a", "nvs-1", "nvs-1-c0", kNow)}));
    Select({0});
    auto items = page_->MenuItems(false);
    ASSERT_EQ(items.size(), 7u);
    for (const auto& item : items)
        EXPECT_TRUE(item.id == 0 || item.greyed);
    EXPECT_TRUE(items[5].checked);  // "Default View Detail" at first
    // Moves the check from entry 5 to entry 6, the two default actions; the double click then
    // sends a removal instead of opening the details.
    page_->SendMessage(WM_COMMAND, ID_TAGSEARCH_DEFAULT_DELETE, 0);
    EXPECT_TRUE(page_->MenuItems(true)[6].checked);
    page_->OnDoubleClick(0);
    EXPECT_EQ(Count(LOT_Play_SaveTag), 1);
    page_->SendMessage(WM_COMMAND, ID_TAGSEARCH_DEFAULT_DETAIL, 0);
    page_->OnDoubleClick(0);
    ASSERT_EQ(details_.size(), 1u);
    const Detail& d = details_.front();
    EXPECT_EQ(d.id, 21);
    EXPECT_EQ(d.row, 0);
    EXPECT_EQ(d.values.subject, "a");
    EXPECT_EQ(d.values.deviceId, "nvs-1");
    // The entry holds ids alone, so the names must have been looked up in the organisation that
    // SetUp installed. Type 3 comes from the entry, and the two types offered come from the store.
    EXPECT_EQ(d.values.deviceName, "Recorder");
    EXPECT_EQ(d.values.channelName, "Gate");
    EXPECT_EQ(d.values.timeText, "2023-11-14 22:13:20");
    EXPECT_EQ(d.values.selectedType, 3);
    EXPECT_EQ(d.values.types.size(), 2u);
}

TEST_F(TagPages, EachTimeOutEndsItsWaitWithItsText)
{
    Make();
    page_->FillTagList(Result({Tag(31, "a", "nvs-1", "nvs-1-c0", kNow)}));
    // One selection serves both the removal and the video: the removal that times out leaves its
    // row, which the third case still needs.
    Select({0});
    struct Case {
        UINT_PTR timer;
        std::function<void()> start;
        std::function<bool()> pending;
        const char* text;
    } cases[] = {
        {tagsearch::kSearchTimer, [this] { page_->OnBnClickedButtonOk(); },
         [this] { return page_->PendingSearch() != 0; }, "Query tag time out,Please try again."},
        {tagsearch::kRemoveTimer, [this] { page_->DeleteTag(); }, [this] { return page_->PendingRemoval() != 0; },
         "Remove tag time out,Please try again."},
        {tagsearch::kVideoTimer, [this] { page_->OnPlayVideo(); }, [this] { return page_->PendingVideo() != 0; },
         "Query tag video time out,Please try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        boxes_.clear();
        c.start();
        ASSERT_TRUE(c.pending());
        // The test plays the timer, as startTimer in Host merely sets a flag. One tick has to
        // clear the pending number, stop the timer and show a single text.
        page_->OnTimer(c.timer);
        EXPECT_FALSE(c.pending());
        EXPECT_FALSE(timers_[c.timer]);
        EXPECT_EQ(boxes_, std::vector<std::string>{c.text});
    }
    EXPECT_FALSE(waiting_);
}

// ---- playing a tag's video -----------------------------------------------------------------------

TEST_F(TagPages, PlayingATagAsksForItsDayFromFiveSecondsBeforeAndRefusesWhatCannotPlay)
{
    Make();
    // Row 0 can be played, row 1 names an unknown device, row 2 is the camera with source 1 and an
    // empty channel id, and row 3 has a known device with an unknown channel.
    page_->FillTagList(Result({Tag(41, "gate", "nvs-1", "nvs-1-c1", kNow, 2), Tag(42, "gone", "nvs-9", "", kNow),
                               Tag(43, "lobby", "ipc-1", "", kNow, 1), Tag(44, "lost", "nvs-1", "nvs-1-c7", kNow)}));
    struct Case {
        int row;
        int window;
        const char* text;
    } refusals[] = {
        {0, -1, "Please select a play window."},
        {1, 0, "The device of this tag specified doesn't exist."},
        {3, 0, "The channel of this tag specified doesn't exist."},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.text);
        boxes_.clear();
        selected_ = c.window;
        Select({c.row});
        page_->OnPlayVideo();
        EXPECT_EQ(boxes_, std::vector<std::string>{c.text});
        EXPECT_EQ(page_->PendingVideo(), 0);
    }
    // An offline device's records cannot come from the device.
    store_.SetDeviceStatus("ipc-1", 2);
    boxes_.clear();
    // Row 2 is the tag with source 1; the expected text shows that its records are asked of the
    // device, which has to be online for that.
    Select({2});
    page_->OnPlayVideo();
    EXPECT_EQ(boxes_, std::vector<std::string>{"Device is offline, you can't query device records."});
    store_.SetDeviceStatus("ipc-1", 1);

    boxes_.clear();
    // A window other than the default 0, so the played call proves that the selected one was used.
    selected_ = 1;
    Select({0});
    page_->OnPlayVideo();
    ASSERT_NE(page_->PendingVideo(), 0);
    const LOGIC_COMMAND* c = Last(LOT_Play_QueryRecord);
    ASSERT_NE(c, nullptr);
    // Two different times: the start handed along is five seconds before the tag, while the stored
    // query spans its full day.
    EXPECT_EQ(Video(*c).start, kNow - 5);
    EXPECT_EQ(Video(*c).marker, tagsearch::kVideoMarker);
    RECORD_QUERY q{};
    ASSERT_EQ(store_.GetRecordQuery(Video(*c).queryId, &q), 0);
    EXPECT_EQ(std::string(q.id), "nvs-1-c1");
    EXPECT_EQ(q.channel, 1);
    EXPECT_EQ(q.wholeDevice, 0);
    EXPECT_EQ(q.source, 3);  // the platform's records
    EXPECT_EQ(q.type, 1);
    // kNow lies 80000 seconds after 1699920000, which is 22:13:20 into that day; adding 86399
    // gives the day's last second.
    EXPECT_EQ(q.beginTime, 1699920000);  // the tag's day, 00:00:00 to 23:59:59
    EXPECT_EQ(q.endTime, 1699920000 + 86399);
    EXPECT_GE(cleared_, 1);
    page_->OnPlayVideo();  // a second tag while the first one's records are asked for
    EXPECT_EQ(boxes_, std::vector<std::string>{"System is busy on opening another tag,Please wait."});

    // A full page of 500 asks for the next page from a second after its last record's end.
    std::vector<RECORD_FILE_ENTRY> page(500);
    // Records of 59 seconds begin a minute apart. The last, with i = 499, begins 29940 seconds
    // into the day and ends at 29999, so the next page has to start at 30000, which is 1699950000.
    for (size_t i = 0; i < page.size(); ++i) {
        page[i].beginTime = static_cast<uint32_t>(q.beginTime + static_cast<int64_t>(i) * 60);
        page[i].endTime = page[i].beginTime + 59;
        page[i].type = 1;
        page[i].fileLength = 100;
    }
    RECORD_QUERY_RESULT result;
    result.entries = std::make_shared<const std::vector<RECORD_FILE_ENTRY>>(page);
    result.total = 500;
    result.added = 500;
    store_.SetRecordQueryResult(Video(*c).queryId, result);
    // A copy, because OnTagVideoRecords sends the next page's command: that push_back into sent_
    // may move the elements and leave c dangling.
    const LOGIC_COMMAND request = *c;
    LOGIC_COMMAND answer = request;
    answer.kind = LK_RESPONSE;
    answer.result = 0;
    page_->OnTagVideoRecords(request, answer);
    EXPECT_EQ(Count(LOT_Play_QueryRecord), 2);
    ASSERT_EQ(store_.GetRecordQuery(Video(request).queryId, &q), 0);
    EXPECT_EQ(q.beginTime, static_cast<int64_t>(page.back().endTime) + 1);
    EXPECT_EQ(Video(*Last(LOT_Play_QueryRecord)).start, kNow - 5);
    EXPECT_TRUE(played_.empty());
    // The last page: the video plays from the asked time in the selected window.
    result.added = 20;
    // The entries and the total are unchanged; added dropping from 500 to 20 is what marks this
    // page as the last one.
    store_.SetRecordQueryResult(Video(request).queryId, result);
    page_->OnTagVideoRecords(request, answer);
    ASSERT_EQ(played_.size(), 1u);
    EXPECT_EQ(played_[0].window, 1);
    EXPECT_EQ(played_[0].sequence, Video(request).queryId);
    EXPECT_EQ(played_[0].start, kNow - 5);
    // The tag's own source goes to the window, not the 3 that the record query used.
    EXPECT_EQ(played_[0].source, 2);
    EXPECT_EQ(page_->PendingVideo(), 0);
}

TEST_F(TagPages, AFailedOrEmptyTagVideoAnswerClearsItsQuery)
{
    Make();
    page_->FillTagList(Result({Tag(51, "gate", "nvs-1", "nvs-1-c0", kNow)}));
    Select({0});
    // Two ways to end without a video: result 7 is a failure, and 0 is a success whose stored
    // result has no records. Both have to drop the query and leave nothing pending, or the second
    // pass would be refused as busy.
    for (int32_t result : {7, 0}) {
        boxes_.clear();
        page_->OnPlayVideo();
        const LOGIC_COMMAND request = *Last(LOT_Play_QueryRecord);
        store_.SetRecordQueryResult(Video(request).queryId, RECORD_QUERY_RESULT{});
        LOGIC_COMMAND answer = request;
        answer.result = result;
        page_->OnTagVideoRecords(request, answer);
        RECORD_QUERY q{};
        EXPECT_EQ(store_.GetRecordQuery(Video(request).queryId, &q), -1);
        EXPECT_EQ(page_->PendingVideo(), 0);
        ASSERT_EQ(boxes_.size(), 1u);
        // rfind with position 0 tests for a beginning. The text of the empty answer starts with a
        // blank, then the channel id and name joined by an underscore.
        EXPECT_EQ(boxes_[0].rfind(result != 0 ? "Open tag video failed." : " nvs-1-c0_Gate", 0), 0u) << boxes_[0];
    }
}

// ---- the tagging dialog ------------------------------------------------------------------------

class Tagging : public TagPages {
protected:
    // Shares the recorders of the page tests, while state_ takes the place of the playback
    // window's save state. The dialog resets it when sending, and the test sets it to 1 or 2 to
    // act as the answer that the next poll reads.
    TaggingHost DialogHost()
    {
        TaggingHost h;
        h.store = &store_;
        h.context = &folder_->Context();
        h.translate = Translator(&folder_->Context());  // the program's language, as the playback window hands it
        h.sendCommand = [this](LOGIC_COMMAND& c) {
            sent_.push_back(c);
            return 0;
        };
        h.nextSequence = [this] { return ++counter_; };
        h.messageBox = [this](const std::string& text, const std::string&, UINT) {
            boxes_.push_back(text);
            return IDOK;
        };
        h.saveState = [this] { return state_; };
        h.setSaveState = [this](int state) { state_ = state; };
        h.startTimer = [this](UINT_PTR id, UINT) { timers_[id] = true; };
        h.killTimer = [this](UINT_PTR id) { timers_[id] = false; };
        h.now = [] { return kNow; };
        return h;
    }
    // The device name is exactly 15 characters, the shortest that gets cut. The subject, content
    // and type are filled for both modes, so the add test can show that they are ignored there.
    TaggingValues Values()
    {
        TaggingValues v;
        v.departmentId = "dep-1";
        v.departmentName = "East";
        v.deviceId = "nvs-1";
        v.deviceName = "Recorder of the";  // 15 characters
        v.channelId = "nvs-1-c0";
        v.channelName = "Gate";
        v.timeText = "2023-11-14 22:13:20";
        v.videoTime = kNow;
        v.createTime = kNow - 50;
        v.source = 2;
        v.types = {{1, "Important"}, {3, "Evidence"}};
        v.selectedType = 3;
        v.subject = "old name";
        v.content = "old content";
        return v;
    }
    int state_ = 0;
};

TEST_F(Tagging, AddModeRefusesABlankNameThenSavesAndEndsWhenTheWindowSaysSaved)
{
    // Opened with Create and not run modally, so the test keeps control and can call OnSave and
    // OnTimer itself. SetValues comes first because OnInitDialog reads the values.
    CPlaybackTaggingVideoDlg dialog(DialogHost(), &parent_, tagging::kAdd, -1, 0);
    dialog.SetValues(Values());
    ASSERT_TRUE(dialog.Create(IDD_PLAYBACK_TAGGING, &parent_));
    // The language's words for its key, both as the window's name and as the title the frame paints.
    EXPECT_EQ(dialog.GetWindowText(), "Video Tagging");
    EXPECT_EQ(dialog.TitleLabel().GetText(), "Video Tagging");
    dialog.ShowWindow(SW_SHOW);
    qel::ui::ProcessPendingMessages(20);
    QDir().mkpath(QEL_SCREENSHOT_DIR);
    EXPECT_TRUE(qel::ui::SaveWindowImage(&dialog, std::string(QEL_SCREENSHOT_DIR) + "/tagging-dialog-title.png"));
    EXPECT_EQ(dialog.ItemText(IDC_TAGGING_DEVICE), "Recorder of the...");
    EXPECT_EQ(dialog.ItemText(IDC_TAGGING_CHANNEL), "Gate");
    EXPECT_EQ(dialog.ItemText(IDC_TAGGING_NAME), "");  // add mode: empty texts
    dialog.SetItemText(IDC_TAGGING_NAME, "   ");
    dialog.OnSave();
    EXPECT_EQ(boxes_, std::vector<std::string>{"Please type a tag name."});
    EXPECT_EQ(Count(LOT_Play_SaveTag), 0);

    // Acts as a failure left from an earlier save. If sending did not reset it, the first poll
    // would read 2 and end this save at once.
    state_ = 2;
    dialog.SetItemText(IDC_TAGGING_NAME, "  van at the gate ");
    dialog.SetItemText(IDC_TAGGING_CONTENT, "50% \"white\" <van>");
    dialog.SendMessage(WM_COMMAND, IDC_TAGGING_SAVE, 0);
    ASSERT_EQ(Count(LOT_Play_SaveTag), 1);
    EXPECT_EQ(state_, 0);  // the window's state is reset with the request
    const int32_t sequence = Key(*Last(LOT_Play_SaveTag));
    EXPECT_EQ(dialog.PendingSequence(), sequence);
    VIDEO_TAG_SAVE_REQUEST held{};
    ASSERT_EQ(store_.GetSaveVideoTag(sequence, &held), 0);
    EXPECT_EQ(held.operation, VIDEO_TAG_ADD);
    EXPECT_EQ(held.id, -1);
    EXPECT_EQ(std::string(held.subject), "van at the gate");
    EXPECT_EQ(std::string(held.content), "50% \"white\" <van>");
    EXPECT_EQ(std::string(held.cameraId), "nvs-1-c0");
    EXPECT_EQ(held.source, 2);
    EXPECT_EQ(held.recordType, 1);
    EXPECT_EQ(held.videoTime, static_cast<int32_t>(kNow));
    // The clock's time, although Values offers a createTime 50 seconds earlier; that one counts in
    // update mode.
    EXPECT_EQ(held.createTime, static_cast<int32_t>(kNow));
    EXPECT_EQ(held.modifyTime, 0);
    EXPECT_EQ(held.tagTypeId, 0);  // the hidden type box has no selection in add mode
    EXPECT_FALSE(dialog.ItemEnabled(IDC_TAGGING_SAVE));
    EXPECT_EQ(dialog.ItemText(IDC_TAGGING_SAVE), "Saving...");
    EXPECT_TRUE(timers_[tagging::kSaveTimer]);
    EXPECT_TRUE(timers_[tagging::kPollTimer]);
    dialog.OnTimer(tagging::kPollTimer);  // still waiting
    EXPECT_TRUE(timers_[tagging::kPollTimer]);
    state_ = 1;
    // A single poll with state 1 marks the dialog saved, stops both timers and clears the pending
    // number.
    dialog.OnTimer(tagging::kPollTimer);
    EXPECT_TRUE(dialog.Saved());
    EXPECT_FALSE(timers_[tagging::kSaveTimer]);
    EXPECT_FALSE(timers_[tagging::kPollTimer]);
    EXPECT_EQ(dialog.PendingSequence(), 0);
}

TEST_F(Tagging, UpdateModeKeepsTheTagsTypeAndAFailureOrATimeOutReturnsToEditing)
{
    // 77 is the id that has to come back in the request; the 4 is the opener's extra value, which
    // the constructor leaves unnamed and unused.
    CPlaybackTaggingVideoDlg dialog(DialogHost(), &parent_, tagging::kUpdate, 77, 4);
    dialog.SetValues(Values());
    ASSERT_TRUE(dialog.Create(IDD_PLAYBACK_TAGGING, &parent_));
    EXPECT_EQ(dialog.ItemText(IDC_TAGGING_NAME), "old name");
    dialog.SetItemText(IDC_TAGGING_NAME, "new name");
    dialog.OnSave();
    int32_t sequence = Key(*Last(LOT_Play_SaveTag));
    VIDEO_TAG_SAVE_REQUEST held{};
    ASSERT_EQ(store_.GetSaveVideoTag(sequence, &held), 0);
    EXPECT_EQ(held.operation, VIDEO_TAG_UPDATE);
    EXPECT_EQ(held.id, 77);
    // Comes through the hidden type box: OnInitDialog selects the row of type 3, and BuildRequest
    // maps that row back to its id.
    EXPECT_EQ(held.tagTypeId, 3);
    EXPECT_EQ(held.createTime, static_cast<int32_t>(kNow - 50));
    EXPECT_EQ(held.modifyTime, static_cast<int32_t>(kNow));
    EXPECT_EQ(std::string(held.content), "old content");
    state_ = 2;
    dialog.OnTimer(tagging::kPollTimer);
    EXPECT_FALSE(dialog.Saved());
    EXPECT_TRUE(dialog.ItemEnabled(IDC_TAGGING_SAVE));
    EXPECT_EQ(dialog.ItemText(IDC_TAGGING_SAVE), "Save");

    dialog.OnSave();
    // The second save gets a new number and its own held request, so the key is read again before
    // the time-out.
    sequence = Key(*Last(LOT_Play_SaveTag));
    dialog.OnTimer(tagging::kSaveTimer);
    EXPECT_EQ(boxes_, std::vector<std::string>{"Tag save time out, Please try again."});
    // The time-out withdraws the held request by its number before clearing pending_, so the
    // lookup now gives -1.
    EXPECT_EQ(store_.GetSaveVideoTag(sequence, &held), -1);
    EXPECT_TRUE(dialog.ItemEnabled(IDC_TAGGING_SAVE));
    EXPECT_EQ(dialog.PendingSequence(), 0);
}

}  // namespace
