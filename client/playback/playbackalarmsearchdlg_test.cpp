// The alarm search page's rules: the type box per node kind, the queries a node yields for each
// alarm type (over a small organisation in memory), the day at a time of day and the title that
// counts the queries; the page offscreen for its filter-mode menu.
#include "client/playback/playbackalarmsearchdlg.h"

#include <gtest/gtest.h>

#include <QImage>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "client/services/bartestsupport.h"
#include "model/datastore/datacenter.h"
#include "ui/toolkit/testorganization.h"

namespace {

using qel::toolkit::testing::FixtureNode;
using qel::toolkit::testing::FixtureView;

// One query as "DEVICE:NUMBER:TYPE".
std::vector<std::string> Keys(const std::vector<ALARM_QUERY>& queries)
{
    // The times are left out of the key because the caller checks them on every query. Alarm input
    // 2 of the camera, asked for type 2, becomes "ipc1:2:2".
    std::vector<std::string> keys;
    for (const ALARM_QUERY& q : queries)
        keys.push_back(std::string(q.deviceId) + ":" + std::to_string(q.channelNo) + ":" + std::to_string(q.alarmType));
    return keys;
}

// A department holding a camera with two alarm inputs and a sub-department with an encoder of two
// channels and one alarm input.
class Organisation {
public:
    // Children hang on their parents as raw pointers into nodes_, and channels and alarm inputs
    // also point back to their device. The expected keys take device ids and numbers from these
    // links, so a changed id or number here changes the tables below.
    Organisation()
    {
        FixtureNode& root = Add(IOrganizationView::kRoot, "", "");
        FixtureNode& top = Add(IOrganizationView::kDepartment, "Top", "1");
        root.departments.push_back(&top);
        FixtureNode& camera = Add(IOrganizationView::kDevice, "Camera", "ipc1");
        // This text is what the test's isCamera predicate compares, so it alone makes ipc1 a
        // camera; the encoder's "NVS" fails the comparison.
        camera.typeText = "IPC";
        top.devices.push_back(&camera);
        for (int n : {1, 2}) {
            FixtureNode& in = Add(IOrganizationView::kAlarmIn, "In", "ipc1in" + std::to_string(n));
            in.number = n;
            in.device = &camera;
            camera.alarmIns.push_back(&in);
        }
        FixtureNode& sub = Add(IOrganizationView::kDepartment, "Sub", "2");
        // The camera was attached to the department before this sub-department, yet the expected
        // queries for "1" begin with dvr1. That order therefore comes from the search rule and not
        // from the order of building.
        top.departments.push_back(&sub);
        FixtureNode& encoder = Add(IOrganizationView::kDevice, "Encoder", "dvr1");
        encoder.typeText = "NVS";
        sub.devices.push_back(&encoder);
        for (int n : {1, 2}) {
            FixtureNode& channel = Add(IOrganizationView::kChannel, "Ch", "dvr1ch" + std::to_string(n));
            channel.number = n;
            channel.device = &encoder;
            encoder.channels.push_back(&channel);
        }
        FixtureNode& in = Add(IOrganizationView::kAlarmIn, "In", "dvr1in1");
        in.number = 1;
        in.device = &encoder;
        encoder.alarmIns.push_back(&in);
        view.root = &root;
    }
    // The returned reference stays valid while further nodes are added, because growing a deque at
    // its end moves no existing element.
    FixtureNode& Add(int type, const std::string& title, const std::string& id)
    {
        FixtureNode& node = nodes_.emplace_back();
        node.type = type;
        node.title = title;
        node.id = id;
        return node;
    }
    // Returns the first node with that id, or null when there is none. The root's id is empty, so
    // the tests reach it through view.root instead.
    const FixtureNode* Find(const std::string& id) const
    {
        for (const FixtureNode& node : nodes_)
            if (node.id == id)
                return &node;
        return nullptr;
    }

    // Its root points into nodes_, so a copied Organisation would still look at the nodes of the
    // one it was copied from.
    FixtureView view;

private:
    // A vector would not do here: reallocation would leave the pointers between nodes dangling.
    std::deque<FixtureNode> nodes_;
};

TEST(AlarmSearchRules, TheTypeBoxFollowsTheNodeKind)
{
    struct Case {
        int kind;
        std::vector<int32_t> codes;
        bool enabled;
    };
    // The order of the codes counts, since whole vectors are compared. An alarm input has a single
    // possible type, 2, so its box takes no choice.
    const std::vector<Case> cases = {
        {IOrganizationView::kChannel, {3, 4, 1}, true},
        {IOrganizationView::kAlarmIn, {2}, false},
        {IOrganizationView::kDevice, {3, 4, 1, 2, -1}, true},
        {IOrganizationView::kDepartment, {3, 4, 1, 2, -1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Starts as the opposite of the expected value, so a call that never writes the flag
        // fails.
        bool enabled = !c.enabled;
        std::vector<int32_t> codes;
        for (const alarmsearch::TypeEntry& entry : alarmsearch::TypeEntries(c.kind, &enabled))
            codes.push_back(entry.code);
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(enabled, c.enabled);
    }
}

TEST(AlarmSearchRules, EachNodeKindYieldsItsQueriesInTheOrderTheyAreSent)
{
    Organisation org;
    auto isCamera = [&org](IOrganizationView::Node device) { return org.view.TypeText(device) == "IPC"; };
    struct Case {
        std::string node;
        int32_t type;
        std::vector<std::string> keys;
    };
    // For a device, -1 spreads into types 1, 3, 4 and 7 per channel plus type 2 per alarm input:
    // dvr1 gives 2 x 4 + 1 = 9 queries. A channel chosen directly keeps -1 in one query, and an
    // alarm input yields type 2 even when asked for -1.
    const std::vector<Case> cases = {
        // A camera with "All Alarm": its four channel types, then each alarm input.
        {"ipc1", -1, {"ipc1:0:1", "ipc1:0:3", "ipc1:0:4", "ipc1:0:7", "ipc1:1:2", "ipc1:2:2"}},
        {"ipc1", 2, {"ipc1:1:2", "ipc1:2:2"}},
        {"ipc1", 3, {"ipc1:0:3"}},
        // Another device: its channels, then its alarm inputs.
        {"dvr1",
         -1,
         {"dvr1:1:1", "dvr1:1:3", "dvr1:1:4", "dvr1:1:7", "dvr1:2:1", "dvr1:2:3", "dvr1:2:4", "dvr1:2:7", "dvr1:1:2"}},
        {"dvr1", 2, {"dvr1:1:2"}},
        {"dvr1", 4, {"dvr1:1:4", "dvr1:2:4"}},
        // A department: its sub-departments first, then its devices.
        {"1", 3, {"dvr1:1:3", "dvr1:2:3", "ipc1:0:3"}},
        {"1", 2, {"dvr1:1:2", "ipc1:1:2", "ipc1:2:2"}},
        // A channel and an alarm input chosen directly.
        {"dvr1ch2", -1, {"dvr1:2:-1"}},
        {"dvr1ch2", 1, {"dvr1:2:1"}},
        {"ipc1in2", -1, {"ipc1:2:2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node + " type " + std::to_string(c.type));
        std::vector<ALARM_QUERY> queries;
        ASSERT_TRUE(alarmsearch::QueriesFor(org.view, org.Find(c.node), c.type, 100, 200, isCamera, &queries));
        EXPECT_EQ(Keys(queries), c.keys);
        // Every query carries the same range unchanged, whichever node or type it came from.
        for (const ALARM_QUERY& q : queries) {
            EXPECT_EQ(q.startTime, 100);
            EXPECT_EQ(q.endTime, 200);
            EXPECT_EQ(q.reserved1, alarmsearch::kCenterSource);
            EXPECT_EQ(q.deviceType, 0);
            EXPECT_EQ(q.queryKind, 0);
        }
    }
    // The root and a null node are both refused, and neither call may leave a query behind in the
    // shared vector.
    std::vector<ALARM_QUERY> none;
    EXPECT_FALSE(alarmsearch::QueriesFor(org.view, org.view.root, -1, 100, 200, isCamera, &none));
    EXPECT_FALSE(alarmsearch::QueriesFor(org.view, nullptr, -1, 100, 200, isCamera, &none));
    EXPECT_TRUE(none.empty());
}

TEST(AlarmSearchRules, ADayAtATimeOfDayExistsOrIsRefused)
{
    int64_t at = 0;
    ASSERT_TRUE(alarmsearch::DayAt(2026, 12, 13, 10, 20, 30, &at));
    // 20800 days since 1970 make 1797120000 seconds, and 10:20:30 adds 37230.
    EXPECT_EQ(at, 1797157230);  // TZ=UTC
    // mktime would quietly roll such values over, 31 February 2026 into 3 March and hour 24 into
    // the next day, so a result that merely converts is not enough.
    EXPECT_FALSE(alarmsearch::DayAt(2026, 2, 31, 0, 0, 0, &at));
    EXPECT_FALSE(alarmsearch::DayAt(2026, 13, 1, 0, 0, 0, &at));
    EXPECT_FALSE(alarmsearch::DayAt(2026, 1, 1, 24, 0, 0, &at));
}

TEST(AlarmSearchRules, TheTitleCountsTheAnsweredQueries)
{
    // An empty translate function leaves the texts as they are.
    EXPECT_EQ(alarmsearch::ProgressTitle(nullptr, 3, 24), "Finding the 3/24 Alarm Port...");
    // The brackets show that the two texts are translated separately and that the count between
    // them is not passed through translation.
    auto upper = [](const std::string& text) { return "<" + text + ">"; };
    EXPECT_EQ(alarmsearch::ProgressTitle(upper, 1, 2), "<Finding the> 1/2 <Alarm Port...>");
}

// The filter-mode menu shows each mode's picture beside its caption: the program's own bitmap with
// its key colour made transparent.
TEST(AlarmSearchPage, TheFilterModeMenuShowsEachModesPicture)
{
    qel::bars::testing::ProgramFolder folder;
    CDataCenter store;
    Organisation organisation;
    AlarmSearchHost host;
    host.store = &store;
    host.context = &folder.Context();
    host.view = &organisation.view;
    CWnd parent;
    ASSERT_TRUE(parent.Create(nullptr, "owner", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 700}, nullptr, 0));
    // Held by pointer so that the page can be destroyed before its parent window at the end of the
    // test.
    auto page = std::make_unique<CPlaybackAlarmSearchDlg>(host);
    ASSERT_TRUE(page->Create(&parent));

    // The menu is already filled once the page is created; nothing has to open it first.
    const MenuData* menu = page->SearchMenu().Data();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->items.size(), 2u);
    const struct {
        UINT id;
        const char* caption;
        int resource;
    } items[] = {{searchpage::kByChannel, "Search By Channel", 295}, {searchpage::kByDevice, "Search By Device", 293}};
    std::vector<QImage> pictures;
    for (size_t i = 0; i < 2; ++i) {
        const MenuItem& item = menu->items[i];
        EXPECT_EQ(item.id, items[i].id);
        EXPECT_EQ(item.text, items[i].caption);
        const QImage file(
            QString::fromStdString(folder.Root() + "res/bitmap-" + std::to_string(items[i].resource) + ".bmp"));
        ASSERT_FALSE(file.isNull()) << items[i].resource;
        // Both states of the item must carry the picture, or it would change when the item is
        // checked.
        for (HBITMAP handle : {item.uncheckedBitmap, item.checkedBitmap}) {
            std::shared_ptr<QImage> picture = CBitmap::ImageOf(handle);
            ASSERT_TRUE(picture != nullptr && !picture->isNull()) << items[i].caption;
            ASSERT_EQ(picture->size(), file.size());
            int keyed = 0;
            for (int y = 0; y < file.height(); ++y) {
                for (int x = 0; x < file.width(); ++x) {
                    const QRgb source = file.pixel(x, y);
                    // The mask drops the alpha byte, so only the colour decides whether a pixel is
                    // the key, magenta.
                    if ((source & 0xFFFFFFu) == 0xFF00FFu) {
                        ++keyed;
                        // Only the alpha is compared, as the colour left under a fully transparent
                        // pixel does not show.
                        EXPECT_EQ(qAlpha(picture->pixel(x, y)), 0);
                    } else {
                        EXPECT_EQ(picture->pixel(x, y), source | 0xFF000000u);
                    }
                }
            }
            // With no key pixel, or nothing but key pixels, one of the two branches above would
            // never have run and the comparison would prove less.
            EXPECT_GT(keyed, 0);
            EXPECT_LT(keyed, file.width() * file.height());
        }
        pictures.push_back(*CBitmap::ImageOf(item.uncheckedBitmap));
    }
    // Guards against both entries showing the same bitmap.
    EXPECT_FALSE(pictures[0] == pictures[1]);
    page.reset();
    parent.DestroyWindow();
}

}  // namespace
