/*
 * Runs CMatrixTaskModel without windows or decoders and checks what it sends, stores and reports.
 * The Fixture's services write requests, messages, count pictures and uploads into plain members,
 * which the tests compare after calling the model. A typical test loads a wall, fills camera lists
 * by InsertItem or by drops, then stores or pushes them; a named task has to be stored before it
 * can be sent, because the send looks it up in the scheme. Scheme texts are checked by parsing
 * them back with Cameras(). Keys such as "2-3" count from 1, while screen and window indices and
 * the values in requests count from 0.
 */
#include "client/tvwall/matrixtaskmodel.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "client/monitor/monitortestsupport.h"
#include "model/documents/tvwalltask.h"
#include "model/documents/xmltvwallschemeparser.h"

namespace {

using qel::monitor::testing::Organisation;

// One recorded sendMatrixTask call. The text is a copy, so it can be read after the model has let
// go of its print buffer.
struct Request {
    std::string decoder;
    int32_t type;
    std::string text;
    int64_t tvIndex;
    int64_t value;
};

// The services over a scheme of the test's own, with a recording request path.
struct Fixture {
    // StoreTask(0) writes into this scheme through the pointer that Services() hands out, so a
    // test can look up the stored task here directly.
    XMLTVWallSchemeParser scheme;
    std::vector<Request> sent;
    std::vector<std::string> messages;
    std::vector<std::string> nameBox;  // the messages and what the name box was told, in order
    std::vector<std::string> infoLines;
    std::map<std::string, int32_t> status;        // device id -> status (1 online)
    std::map<std::string, int32_t> decoderModes;  // decoder id -> decodermode
    std::map<std::string, int> counts;            // "s-w" -> last count picture
    int uploads = 0;
    // Declared last because its services write into the members above: they are constructed before
    // the model and destroyed after it. The services capture this, so a copied Fixture would still
    // record into the original.
    CMatrixTaskModel model{Services()};

    MatrixTaskServices Services()
    {
        MatrixTaskServices s;
        s.scheme = [this] { return &scheme; };
        s.uploadScheme = [this] { ++uploads; };
        s.sendMatrixTask = [this](const std::string& decoder, int32_t type, const char* text, int32_t length,
                                  int64_t tvIndex, int64_t value) {
            // A null text is recorded as an empty string, so a request without a scheme is
            // recognised by its empty text.
            sent.push_back(
                {decoder, type, text != nullptr ? std::string(text, static_cast<size_t>(length)) : "", tvIndex, value});
        };
        // "Wall" is the name Wall() loads, and 7 is what a stored task must then show as its
        // tvWallCfgId.
        s.wallIdByName = [](const std::string& name) { return name == "Wall" ? 7 : 0; };
        // Stands in for the data store: "nvr-1-" plus a number is a channel of the recorder nvr-1,
        // "ipc-" starts a device that is its own camera with number 0, and other ids are unknown
        // and give false.
        s.camera = [](const std::string& id, MatrixTaskCamera* out) {
            if (id.rfind("nvr-1-", 0) == 0) {
                out->deviceId = "nvr-1";
                // Skips the six characters of "nvr-1-", so "nvr-1-12" gives channel 12. std::stoi
                // throws when no digits follow the prefix.
                out->number = std::stoi(id.substr(6));
            } else if (id.rfind("ipc-", 0) == 0) {
                out->deviceId = id;
                out->number = 0;
            } else {
                return false;
            }
            out->deviceKnown = true;
            out->ip = "10.0.0.9";
            out->port = 8000;
            out->user = "admin";
            out->password = "pw";
            return true;
        };
        s.decoderMode = [this](const std::string& id) {
            auto found = decoderModes.find(id);
            return found != decoderModes.end() ? found->second : 0;
        };
        // A device that is not listed counts as online, so a test names only the devices it wants
        // offline.
        s.deviceStatus = [this](const std::string& id) {
            auto found = status.find(id);
            return found != status.end() ? found->second : 1;
        };
        // Messages go into two lists: messages for their text alone, nameBox to show their order
        // among the emptying and focusing of the name box.
        s.message = [this](const std::string& text) {
            messages.push_back(text);
            nameBox.push_back("box " + text);
        };
        s.emptyName = [this] { nameBox.push_back("empty"); };
        s.focusName = [this] { nameBox.push_back("focus"); };
        s.infoLine = [this](const std::string& text) { infoLines.push_back(text); };
        s.showCount = [this](int screen, int window, int count) {
            counts[CMatrixTaskModel::Key(screen, window)] = count;
        };
        return s;
    }

    // A wall of n screens: screen i on decoder dec1 (even) or dec2 (odd), output channel 10 + i.
    void Wall(int n, int split = 4)
    {
        CMatrixTaskModel::Screens screens;
        // The offset of 10 keeps output channels apart from screen indices, so a request carrying
        // the wrong one is noticed. Wall(4) puts outputs 10 and 12 on dec1 and 11 and 13 on dec2.
        // firstDropPending keeps its default of true.
        for (int i = 0; i < n; ++i)
            screens[i] = MatrixTaskScreen{i % 2 == 0 ? "dec1" : "dec2", 10 + i, split, true, "S" + std::to_string(i)};
        model.LoadWall("Wall", n, screens);
    }

    // Leaves deviceId empty and channelNumber 0, so a device or number found in a stored task has
    // come from the camera service, not from the item.
    static TvWallTaskItem Item(const std::string& id)
    {
        TvWallTaskItem item;
        item.cameraId = id;
        item.name = id;
        return item;
    }

    std::vector<int> Types() const
    {
        std::vector<int> out;
        for (const Request& r : sent)
            out.push_back(r.type);
        return out;
    }
};

// The cameras of each sub-TV of each window with a decoder in a printed scheme: "w.s:cam,cam".
std::vector<std::string> Cameras(const std::string& text, std::string* decoders = nullptr)
{
    XMLTVWallSchemeParser parsed;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_EQ(parsed.ParseString(text.c_str()), 0) << text;
    std::vector<std::string> out;
    for (TVWallTask* task = parsed.GetFirstTask(); task != nullptr; task = parsed.GetNextTask()) {
        // A window of the scheme is a screen of the wall, and its sub-TVs are the windows of that
        // screen; key "2-1" therefore reads back as "2.1".
        for (int32_t w = 0; w < static_cast<int32_t>(task->GetSequenceLength()); ++w) {
            TVWallWindow* window = task->GetWindow(w);
            if (window == nullptr || window->decoderId[0] == '\0')
                continue;
            // Appends without clearing, and does so even for a window that has no cameras. A
            // caller that reuses the string has to empty it first.
            if (decoders != nullptr)
                *decoders += std::string(window->decoderId) + ";";
            for (size_t s = 0; s < window->GetSubTvCount(); ++s) {
                TVWallSubTv* subTv = window->GetSubTv(static_cast<int32_t>(s));
                std::string line;
                for (TVWallTaskItem* item = subTv->GetFirstItem(); item != nullptr; item = subTv->GetNextItem())
                    line += (line.empty() ? "" : ",") + std::string(item->channelId);
                if (!line.empty())
                    out.push_back(std::to_string(w + 1) + "." + std::to_string(s + 1) + ":" + line);
            }
        }
    }
    return out;
}

TEST(MatrixTaskModelKeys, KeysAreScreenThenWindowFromOne)
{
    EXPECT_EQ(CMatrixTaskModel::Key(2, 3), "2-3");
    EXPECT_EQ(CMatrixTaskModel::ScreenOfKey("12-9"), 12);
    EXPECT_EQ(CMatrixTaskModel::WindowOfKey("12-9"), 9);
    // 0 cannot be mistaken for a real window, since windows count from 1.
    EXPECT_EQ(CMatrixTaskModel::WindowOfKey("junk"), 0);
}

TEST(MatrixTaskModelSend, SaveAndSendGivesOneTypeZeroPerDecoderInIdOrder)
{
    Fixture f;
    CMatrixTaskModel::Screens screens;
    screens[0] = MatrixTaskScreen{"decB", 0, 4, true, "A"};
    screens[1] = MatrixTaskScreen{"decA", 3, 1, true, "B"};
    f.model.LoadWall("Wall", 3, screens);  // screen 3 has no record: no decoder, no request
    // Position -1 appends to the end of the key's list.
    f.model.InsertItem("1-2", -1, Fixture::Item("nvr-1-0"));
    f.model.InsertItem("2-1", -1, Fixture::Item("ipc-1"));
    // Has to come before the send, which finds the task by its name in the client's scheme.
    ASSERT_EQ(f.model.StoreTask(0, "Tour"), 1);
    f.model.SendTaskToDecoders(0, "Tour");
    ASSERT_EQ(f.sent.size(), 2u);
    // decA comes first although it shows the second screen: requests follow decoder ids, not
    // screen order.
    EXPECT_EQ(f.sent[0].decoder, "decA");
    EXPECT_EQ(f.sent[1].decoder, "decB");
    for (const Request& r : f.sent) {
        EXPECT_EQ(r.type, 0);
        EXPECT_EQ(r.tvIndex, -1);
        EXPECT_EQ(r.value, -1);
        EXPECT_NE(r.text.find("NewTmpName"), std::string::npos);
    }
    std::string decoders;
    // Each decoder gets only its own part of the task: decA shows screen 2, so screen 1 and its
    // camera are absent from this text.
    EXPECT_EQ(Cameras(f.sent[0].text, &decoders), std::vector<std::string>{"2.1:ipc-1"});
    EXPECT_EQ(decoders, "decA;");
    decoders.clear();
    EXPECT_EQ(Cameras(f.sent[1].text, &decoders), std::vector<std::string>{"1.2:nvr-1-0"});
    EXPECT_EQ(decoders, "decB;");
    // An unknown name sends nothing.
    f.sent.clear();
    f.model.SendTaskToDecoders(0, "Nothing");
    EXPECT_TRUE(f.sent.empty());
}

TEST(MatrixTaskModelSend, DropsInTimeModeClearAndSplitFirstThenPushLastDroppedFirst)
{
    Fixture f;
    f.Wall(2, 4);
    Organisation org;
    f.model.SetInTimeMode(true);
    // The drops also make 1-2 the current and selected window; the push below relies on that, as
    // nothing here selects a window.
    for (int c = 0; c < 3; ++c)
        ASSERT_TRUE(f.model.DropOnScreenWindow("1-2", org.view, org.Channel(c)));
    // The item list pushes after each drop (mode 1); here the pushes after the third drop.
    ASSERT_EQ(f.model.PushWindowList(1, ""), 0);
    ASSERT_EQ(f.sent.size(), 3u);
    // Three drops cause only one clear (type 2) and one split (type 3), both from the first drop.
    // The type 1 request comes from the push.
    EXPECT_EQ(f.Types(), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(f.sent[0].decoder, "dec1");
    EXPECT_EQ(f.sent[0].tvIndex, 10);  // the decoder output channel
    EXPECT_EQ(f.sent[0].value, -1);
    EXPECT_EQ(f.sent[1].value, 4);
    // The meaning of tvIndex depends on the request: the clear and split of a whole screen carry
    // the output channel, 10 here, while a window push carries the screen index.
    EXPECT_EQ(f.sent[2].tvIndex, 0);  // the screen's place on the wall
    EXPECT_EQ(f.sent[2].value, 1);    // window 2
    // Mode 1 moves the last camera to the front and keeps the rest in order: the list 0, 1, 2 is
    // sent as 2, 0, 1.
    EXPECT_EQ(Cameras(f.sent[2].text), std::vector<std::string>{"1.2:nvr-1-2,nvr-1-0,nvr-1-1"});
    XMLTVWallSchemeParser pushed;
    ASSERT_EQ(pushed.ParseString(f.sent[2].text.c_str()), 0);
    // A pushed window carries 1 here, not the 7 that a stored task gets from wallIdByName.
    EXPECT_EQ(pushed.GetFirstTask()->tvWallCfgId, 1);
    EXPECT_EQ(f.counts["1-2"], 3);

    // A later drop on the same screen does not clear it again; mode 2 keeps the list order.
    f.sent.clear();
    ASSERT_TRUE(f.model.DropOnScreenWindow("1-3", org.view, org.lobby));
    // The drop on 1-3 moved the current window, so the key and the selection are both put back.
    // Select counts from 0: (0, 1) is key "1-2".
    f.model.SetCurrentKey("1-2");
    f.model.Select(0, 1);
    ASSERT_EQ(f.model.PushWindowList(2, ""), 0);
    ASSERT_EQ(f.Types(), std::vector<int>{1});
    EXPECT_EQ(Cameras(f.sent[0].text), std::vector<std::string>{"1.2:nvr-1-0,nvr-1-1,nvr-1-2"});
}

TEST(MatrixTaskModelSend, DeletingTheOnlyCameraClearsThatWindow)
{
    Fixture f;
    f.Wall(2, 4);
    f.model.SetInTimeMode(true);
    f.model.InsertItem("2-3", -1, Fixture::Item("ipc-1"));
    f.model.SetCurrentKey("2-3");
    f.model.Select(1, 2);
    f.model.RemoveItems("2-3", 0);
    // The list is empty by now, so the push turns into a type 2 request without text instead of a
    // scheme with no cameras.
    ASSERT_EQ(f.model.PushWindowList(2, ""), 0);
    ASSERT_EQ(f.sent.size(), 1u);
    EXPECT_EQ(f.sent[0].type, 2);
    EXPECT_EQ(f.sent[0].decoder, "dec2");
    EXPECT_TRUE(f.sent[0].text.empty());
    // Clearing a single window names the screen by its index, 1, and not by its output channel,
    // 11; the value 2 is window 3.
    EXPECT_EQ(f.sent[0].tvIndex, 1);
    EXPECT_EQ(f.sent[0].value, 2);
    EXPECT_EQ(f.counts["2-3"], 0);
}

TEST(MatrixTaskModelSend, SplitCommandsAndInitInTimeMode)
{
    Fixture f;
    f.Wall(4, 4);
    f.model.SetInTimeMode(true);
    f.model.SetSplit(1, 9);
    // SetSplit changes only the record; the decoder hears of the new split through this separate
    // call.
    f.model.SendSplitChange(1);
    ASSERT_EQ(f.sent.size(), 1u);
    EXPECT_EQ(f.sent[0].type, 3);
    EXPECT_EQ(f.sent[0].tvIndex, 11);
    EXPECT_EQ(f.sent[0].value, 9);

    f.sent.clear();
    f.model.SendInit();
    // Two requests for each of the four screens: a clear with value -1, then a split to 1,
    // whatever split the record holds. For example i = 5 is screen index 2, so type 3, output 12,
    // value 1.
    ASSERT_EQ(f.sent.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(f.sent[i].type, i % 2 == 0 ? 2 : 3);
        EXPECT_EQ(f.sent[i].tvIndex, 10 + static_cast<int64_t>(i / 2));
        EXPECT_EQ(f.sent[i].value, i % 2 == 0 ? -1 : 1);
    }

    struct Case {
        int command;
        std::vector<int64_t> values;  // of the type 2 requests
        std::vector<std::string> keysLeft;
    };
    // With window 2-3 selected, closing the window clears value 2 and drops that key alone.
    // Closing the decoder clears the whole of screen 2 with -1 and drops its three keys. Closing
    // all sends one -1 per screen, including screen 4, which has no cameras.
    const Case cases[] = {
        {CMatrixTaskModel::kCloseWindow, {2}, {"1-1", "2-1", "2-2", "3-1"}},
        {CMatrixTaskModel::kCloseDecoder, {-1}, {"1-1", "3-1"}},
        {CMatrixTaskModel::kCloseAllDecoder, {-1, -1, -1, -1}, {}},
    };
    for (const Case& c : cases) {
        f.sent.clear();
        // Each command empties lists, so every case starts again from the same five keys.
        f.model.ClearAllItems();
        for (const char* key : {"1-1", "2-1", "2-2", "2-3", "3-1"})
            f.model.InsertItem(key, -1, Fixture::Item("ipc-1"));
        f.model.Select(1, 2);
        f.model.SetCurrentKey("2-3");
        f.model.ScreenCommand(c.command);
        std::vector<int64_t> values;
        for (const Request& r : f.sent) {
            EXPECT_EQ(r.type, 2);
            values.push_back(r.value);
        }
        EXPECT_EQ(values, c.values) << c.command;
        std::vector<std::string> left;
        for (const auto& entry : f.model.ItemsByKey())
            left.push_back(entry.first);
        EXPECT_EQ(left, c.keysLeft) << c.command;
    }
}

TEST(MatrixTaskModelSend, NothingLeavesOutsideInTimeModeButTheListsChange)
{
    Fixture f;
    f.Wall(4, 4);
    Organisation org;
    ASSERT_TRUE(f.model.DropOnScreenWindow("1-1", org.view, org.recorder));
    EXPECT_EQ(f.model.PushWindowList(1, ""), 1);
    f.model.SendSplitChange(0);
    f.model.SendInit();
    // The command still empties the lists outside in-time mode; only its requests are held back.
    f.model.ScreenCommand(CMatrixTaskModel::kCloseAllDecoder);
    EXPECT_TRUE(f.sent.empty());
    EXPECT_TRUE(f.model.ItemsByKey().empty());
}

TEST(MatrixTaskModelDrops, OfflineSourcesAreRefusedOnlyInTimeMode)
{
    Fixture f;
    f.Wall(2, 4);
    Organisation org;
    f.status["nvr-1"] = 0;
    // Outside in-time mode the offline recorder's channels go in.
    ASSERT_TRUE(f.model.DropOnScreenWindow("2-1", org.view, org.Channel(0)));
    f.model.SetInTimeMode(true);
    // The refusal comes after the screen has been prepared, so a refused first drop still clears
    // and splits the screen but adds no camera.
    EXPECT_FALSE(f.model.DropOnScreenWindow("1-1", org.view, org.Channel(1)));
    EXPECT_EQ(f.messages, std::vector<std::string>{"The Device is offline, couldn't to be mapto vms!"});
    EXPECT_EQ(f.Types(), (std::vector<int>{2, 3}));  // the screen was prepared before the test
    EXPECT_EQ(f.model.ItemsOf("1-1"), nullptr);
    EXPECT_TRUE(f.model.IsOfflineSource(org.view, org.recorder));
    EXPECT_FALSE(f.model.IsOfflineSource(org.view, org.lobby));
    // The department is not refused as a source, although the offline recorder is below it: the
    // test looks at the node itself, not at what it contains.
    EXPECT_FALSE(f.model.IsOfflineSource(org.view, org.campus));
}

TEST(MatrixTaskModelDrops, ADepartmentGivesItsCamerasInTreeOrder)
{
    Fixture f;
    Organisation org(2);
    CMatrixTaskModel::Items items;
    f.model.CollectItems(org.view, org.campus, &items);
    std::vector<std::string> ids;
    for (const TvWallTaskItem& item : items)
        ids.push_back(item.cameraId);
    // The recorder is not an item itself; its two channels take its place between the cameras.
    EXPECT_EQ(ids, (std::vector<std::string>{"ipc-1", "nvr-1-0", "nvr-1-1", "ipc-2"}));
    EXPECT_EQ(items[1].deviceId, "nvr-1");
    EXPECT_EQ(items[2].channelNumber, 1);
    EXPECT_EQ(items[0].stayTime, 10);
    EXPECT_EQ(items[0].preset, -1);
    EXPECT_EQ(items[0].streamType, 1);
}

TEST(MatrixTaskModelStore, ListsAreTakenInNumericOrderAndBeyondTheSplitDropped)
{
    Fixture f;
    // Twelve screens make the order matter: as strings "10-4" sorts before "2-1", yet the stored
    // task must give screen 2 first.
    f.Wall(12, 4);
    f.model.SetSplit(2, 9);
    f.model.InsertItem("2-1", -1, Fixture::Item("nvr-1-0"));
    f.model.InsertItem("10-4", -1, Fixture::Item("nvr-1-1"));
    f.model.InsertItem("3-6", -1, Fixture::Item("ipc-1"));
    f.model.SetSplit(2, 4);  // window 6 of screen 3 is gone
    // The spaces around the name are trimmed before storing, so the task is found as "Tour".
    ASSERT_EQ(f.model.StoreTask(0, "  Tour  "), 1);
    EXPECT_EQ(f.uploads, 1);
    TVWallTask* task = f.scheme.FindTask("Tour");
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->tvWallCfgId, 7);
    // Each screen gets a window in the task, with or without cameras.
    EXPECT_EQ(task->windowCount, 12);
    // Index 9 is screen 10, whose output channel is 10 + 9 = 19.
    EXPECT_EQ(task->GetWindow(9)->tvIdx, 19);
    EXPECT_EQ(task->GetWindow(2)->splitNum, 4);
    char text[65536];
    int length = 0;
    ASSERT_EQ(f.scheme.ToString(text, sizeof(text), &length), 0);
    EXPECT_EQ(Cameras(std::string(text, static_cast<size_t>(length))),
              (std::vector<std::string>{"2.1:nvr-1-0", "10.4:nvr-1-1"}));
    TVWallTaskItem* stored = task->GetWindow(1)->GetSubTv(0)->GetFirstItem();
    EXPECT_STREQ(stored->deviceId, "nvr-1");
    EXPECT_EQ(stored->number, 0);
}

TEST(MatrixTaskModelStore, NameChecks)
{
    struct Case {
        std::string name;
        int result;
        std::string message;
    };
    // Length is measured in bytes after trimming: 63 letters between two spaces pass, while 21 + 2
    // + 41 = 64 bytes are refused although they are only 63 characters, as \xc3\xa9 is one
    // character of two bytes. An empty text and one of spaces get different messages.
    const Case cases[] = {
        {"", 0, "Task name can't be empty!"},
        {"   ", 0, "The empty name is not allowed!"},
        {std::string(63, 'n'), 1, ""},
        {" " + std::string(63, 'n') + " ", 1, ""},
        {std::string(64, 'n'), 0, "The name should be less than 64!"},
        {std::string(21, 'n') + "\xc3\xa9" + std::string(41, 'n'), 0, "The name should be less than 64!"},
    };
    for (const Case& c : cases) {
        // A fresh fixture for each case, so that no name is refused because an earlier case stored
        // it.
        Fixture f;
        f.Wall(1);
        EXPECT_EQ(f.model.StoreTask(0, c.name), c.result) << c.name;
        EXPECT_EQ(f.messages.empty() ? "" : f.messages[0], c.message) << c.name;
        // The result doubles as the expected upload count: 1 for a stored task, 0 for a refused
        // one.
        EXPECT_EQ(f.uploads, c.result);
    }
    // The working scheme takes no name and shows nothing.
    Fixture f;
    f.Wall(1);
    EXPECT_EQ(f.model.StoreTask(1, ""), 1);
    EXPECT_TRUE(f.messages.empty());
    EXPECT_EQ(f.uploads, 0);
    // No wall: nothing stored, nothing shown.
    Fixture none;
    EXPECT_EQ(none.model.StoreTask(0, "Tour"), 0);
    EXPECT_TRUE(none.messages.empty());
}

TEST(MatrixTaskModelStore, ANewTaskOfAnExistingNameIsRefusedAModifiedOneKeepsItsIdAndMovesLast)
{
    Fixture f;
    f.Wall(2);
    ASSERT_EQ(f.model.StoreTask(0, "First"), 1);
    // Keeps the id rather than the task pointer, because saving the task again changes its place
    // in the scheme.
    const int32_t firstId = f.model.Task()->id;
    ASSERT_EQ(f.model.StoreTask(0, "Second"), 1);
    // Storing does not end the new state: the model still counts as new here, so a taken name is
    // refused until SetNew(false).
    EXPECT_EQ(f.model.StoreTask(0, "First"), 0);
    EXPECT_EQ(f.messages, std::vector<std::string>{"This task has exited!"});
    f.model.SetNew(false);
    f.model.InsertItem("1-1", -1, Fixture::Item("ipc-1"));
    ASSERT_EQ(f.model.StoreTask(0, "First"), 1);
    EXPECT_EQ(f.model.Task()->id, firstId);
    std::vector<std::string> order;
    for (TVWallTask* t = f.scheme.GetFirstTask(); t != nullptr; t = f.scheme.GetNextTask())
        order.emplace_back(t->name);
    EXPECT_EQ(order, (std::vector<std::string>{"Second", "First"}));
}

// A refused name gives the name box the focus after its message; a new task's name that is taken
// is emptied from the box before the message.
TEST(MatrixTaskModelStore, ARefusedNameGetsTheFocusAndATakenOneIsEmptiedFirst)
{
    const struct {
        std::string name;
        std::vector<std::string> nameBox;
    } cases[] = {
        {"", {"box Task name can't be empty!", "focus"}},
        {"   ", {"box The empty name is not allowed!", "focus"}},
        {std::string(64, 'n'), {"box The name should be less than 64!", "focus"}},
        {"Taken", {"empty", "box This task has exited!", "focus"}},
        {" Taken ", {"empty", "box This task has exited!", "focus"}},
        {"Free", {}},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.Wall(1);
        ASSERT_EQ(f.model.StoreTask(0, "Taken"), 1);
        // Drops whatever the preparing save left, so that only the calls made for the case's own
        // name are compared.
        f.nameBox.clear();
        f.model.StoreTask(0, c.name);
        EXPECT_EQ(f.nameBox, c.nameBox) << c.name;
    }
    // An existing task saved under its own name is stored.
    Fixture f;
    f.Wall(1);
    ASSERT_EQ(f.model.StoreTask(0, "Taken"), 1);
    f.model.SetNew(false);
    f.nameBox.clear();
    EXPECT_EQ(f.model.StoreTask(0, "Taken"), 1);
    EXPECT_TRUE(f.nameBox.empty());
}

TEST(MatrixTaskModelStore, VisitorModeOneCarriesTheLogins)
{
    Fixture f;
    f.Wall(2);
    // Only dec2, which shows screen 2, is in mode 1. The login of nvr-1-1 is therefore added to
    // the scheme, while nvr-1-0 on dec1 gets none.
    f.decoderModes["dec2"] = 1;
    f.model.InsertItem("1-1", -1, Fixture::Item("nvr-1-0"));
    f.model.InsertItem("2-1", -1, Fixture::Item("nvr-1-1"));
    f.model.InsertItem("2-1", -1, Fixture::Item("unknown"));
    ASSERT_EQ(f.model.StoreTask(0, "Tour"), 1);
    EXPECT_FALSE(f.scheme.GetChannelExterns().Contains("nvr-1-0"));
    ASSERT_TRUE(f.scheme.GetChannelExterns().Contains("nvr-1-1"));
    EXPECT_EQ(f.scheme.GetChannelExterns().Find("nvr-1-1")->number, 1);
    // A camera the data store does not know gets no login but stays in the task, with its own id
    // as device id and number 0.
    EXPECT_FALSE(f.scheme.GetChannelExterns().Contains("unknown"));
    // Called to start the walk through the list; the first item is nvr-1-1, and the GetNextItem
    // below gives the unknown one.
    TVWallTaskItem* unknown = f.model.Task()->GetWindow(1)->GetSubTv(0)->GetFirstItem();
    unknown = f.model.Task()->GetWindow(1)->GetSubTv(0)->GetNextItem();
    EXPECT_STREQ(unknown->deviceId, "unknown");
    EXPECT_EQ(unknown->number, 0);
}

TEST(MatrixTaskModelStore, SnapshotAndModification)
{
    Fixture f;
    f.Wall(2);
    f.model.InsertItem("1-1", -1, Fixture::Item("ipc-1"));
    f.model.InsertItem("1-1", -1, Fixture::Item("ipc-2"));
    f.model.TakeSnapshot();
    EXPECT_FALSE(f.model.IsModified());
    f.model.SwapItems("1-1", 0, 1);
    EXPECT_TRUE(f.model.IsModified());
    // Swapping back restores the snapshot's content, so the comparison goes by content and not by
    // whether an edit took place.
    f.model.SwapItems("1-1", 0, 1);
    EXPECT_FALSE(f.model.IsModified());
    f.model.SetSplit(1, 9);
    EXPECT_TRUE(f.model.IsModified());
}

TEST(MatrixTaskModelStore, AStoredTaskReadsBack)
{
    Fixture f;
    f.Wall(3, 4);
    f.model.SetSplit(1, 9);
    f.model.InsertItem("2-7", -1, Fixture::Item("nvr-1-2"));
    f.model.InsertItem("2-7", -1, Fixture::Item("ipc-1"));
    f.model.InsertItem("3-1", -1, Fixture::Item("ipc-2"));
    ASSERT_EQ(f.model.StoreTask(0, "Tour"), 1);
    const CMatrixTaskModel::ItemMap before = f.model.ItemsByKey();

    Fixture g;
    // Starts with split 1 on every screen, so the 9 and 4 expected below can only come from the
    // stored task.
    g.Wall(3, 1);
    g.model.LoadTaskItems(f.scheme.FindTask("Tour"), [](const std::string& id) { return id; });
    EXPECT_EQ(g.model.ScreenRecords()[1].split, 9);
    EXPECT_EQ(g.model.ScreenRecords()[0].split, 4);
    // Only windows with cameras get a key; the empty windows of the task add none.
    ASSERT_EQ(g.model.ItemsByKey().size(), 2u);
    EXPECT_EQ(g.model.ItemsByKey().at("2-7").size(), 2u);
    EXPECT_EQ(g.model.ItemsByKey().at("2-7")[0].cameraId, "nvr-1-2");
    // The 2 comes from the stored task, whose number the camera service supplied when it was
    // saved.
    EXPECT_EQ(g.model.ItemsByKey().at("2-7")[0].channelNumber, 2);
    EXPECT_EQ(g.model.ItemsByKey().at("3-1")[0].name, "ipc-2");
    EXPECT_EQ(g.counts["2-7"], 2);
}

TEST(MatrixTaskModelEntry, LiveWindowsFillEachScreenToItsSplit)
{
    Fixture f;
    f.Wall(2, 4);
    // Splits of 4 and 1 give five windows, so k runs from 0 to 4.
    f.model.SetSplit(1, 1);
    f.model.InsertItem("1-1", -1, Fixture::Item("old"));
    // Window 2 of the live view plays nothing: it is used up and screen 1 window 3 stays empty.
    f.model.MapLiveWindows([](int k, TvWallTaskItem* item) {
        // k = 2 is window 1-3, which stays empty; k still moves on, so cam3 lands in 1-4 and cam4
        // in 2-1.
        if (k == 2)
            return false;
        item->cameraId = "cam" + std::to_string(k);
        return true;
    });
    std::map<std::string, std::string> got;
    for (const auto& entry : f.model.ItemsByKey())
        got[entry.first] = entry.second.at(0).cameraId;
    EXPECT_EQ(got,
              (std::map<std::string, std::string>{{"1-1", "cam0"}, {"1-2", "cam1"}, {"1-4", "cam3"}, {"2-1", "cam4"}}));
}

TEST(MatrixTaskModelSend, ATaskTooLargeToPrintSendsNothing)
{
    Fixture f;
    f.Wall(4, 36);
    CMatrixTaskModel::Items many;
    // 120 cameras in each of 4 x 36 windows make 17280 items, 8640 per decoder. The 1048576-byte
    // print buffer leaves about 121 bytes for each, less than an item takes when printed.
    for (int i = 0; i < 120; ++i)
        many.push_back(Fixture::Item("nvr-1-" + std::to_string(i)));
    for (int s = 1; s <= 4; ++s)
        for (int w = 1; w <= 36; ++w)
            f.model.InsertItems(CMatrixTaskModel::Key(s, w), -1, many);
    // Storing succeeds even at this size; the limit applies only when the task is printed for a
    // request.
    ASSERT_EQ(f.model.StoreTask(1, ""), 1);
    f.model.SendTaskToDecoders(1, "");
    EXPECT_TRUE(f.sent.empty());
    // A failed print for the first decoder does not end the loop: the second is tried and reported
    // as well.
    EXPECT_EQ(f.infoLines.size(), 2u);  // one per decoder
    EXPECT_EQ(f.infoLines.at(0), "Failed to map matrix, because task is too large to serialize!");
}

}  // namespace
