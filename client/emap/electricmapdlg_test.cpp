/*
 * Tests the e-map window against a recording control in place of the real one. The fixture fills
 * the window's services with lambdas over its own members, so a test sets a member to change what
 * the window is told and reads another to see what it did. Calls to the control become text lines
 * in one shared list, compared in order; events go the other way, through Fire to the sink the
 * window registered. Notifications and answers are passed to the window directly. Two tests answer
 * a waiting window from a second thread, and one rebuilds the organisation while the window reads
 * it.
 */
#include "client/emap/electricmapdlg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "base/test/temp_dir.h"
#include "client/config/confighandler.h"
#include "client/services/servicestesting.h"
#include "client/shell/clientcontext.h"
#include "logic/core/records/alarmrecords.h"
#include "logic/core/records/cmsrecords.h"
#include "logic/core/records/devicerecords.h"
#include "logic/core/records/liverecords.h"
#include "mapctrl/korvaneids.h"
#include "model/datastore/datacenter.h"
#include "model/documents/xmlalarmenableparser.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"
#include "platform/ui/cwnd.h"
#include "platform/ui/hosts.h"

using qel::component::DISPID;
using qel::component::Variant;
using namespace qel::korvane;

namespace {

// The map control's stand-in: a plain child window that records every call as a line
// ("NAME arg arg = result") and fires events as the control would.
class RecordingControl : public qel::component::IControl {
public:
    // The list belongs to the fixture and is only borrowed, so it has to outlive the control.
    explicit RecordingControl(std::vector<std::string>* calls) : calls_(calls) {}
    // Writes the call as its name and arguments, then replaces or adds to that for the few calls
    // whose arguments are pointers or whose effect lies outside the call. The finished line is
    // pushed last, and each call reports success.
    int Invoke(DISPID id, uint16_t kind, const std::vector<Variant>& args, Variant* result) override
    {
        std::ostringstream line;
        line << Name(id, kind);
        for (const Variant& a : args)
            line << " " << a.ToString();
        // The second argument is the address of a NodeInfo, which would differ from run to run, so
        // the line is started again with the fields behind it: "SetNodeInfo C9 {Lobby IPC,10,1}".
        // They are read now because the struct need not outlive the call.
        if (id == KV_SETNODEINFO && args.size() == 2) {
            const auto* info = reinterpret_cast<const NodeInfo*>(args[1].AsPointer());
            line.str("");
            line << "SetNodeInfo " << args[0].ToString() << " {" << info->strName << "," << info->lType << ","
                 << info->lState << "}";
        }
        // Copies the file as it is at the moment of the call, as the window may delete it later.
        // The text is appended, so a second load in one test adds to the first.
        if (id == KV_LOADXMLFILE && !args.empty()) {
            std::ifstream in(args[0].ToString(), std::ios::binary);
            loaded << in.rdbuf();
        }
        // The last branch below leaves this id out, or its 0 would overwrite the count.
        if (id == KV_GETCAMERACOUNTINEMAP && result != nullptr)
            *result = Variant::Int32(cameraCount);
        // The list comes back through the caller's buffer: the second argument is its address and
        // the third its size. snprintf cuts a longer list to fit and still ends it with a null.
        if (id == KV_GETCAMERALISTINEMAP && args.size() == 3) {
            char* buffer = reinterpret_cast<char*>(args[1].AsPointer());
            int32_t size = 0;
            args[2].ToInt32(&size);
            std::snprintf(buffer, static_cast<size_t>(size), "%s", cameraList.c_str());
            if (result != nullptr)
                *result = Variant::Int32(0);
        } else if (result != nullptr && id != KV_GETCAMERACOUNTINEMAP) {
            *result = Variant::Int32(0);
        }
        calls_->push_back(line.str());
        return 0;
    }
    // Keeps a bare pointer, so events may be fired only while the window that registered it lives.
    void Advise(qel::component::IEventSink* sink) override { sink_ = sink; }
    // Makes a real child window, so the dialog gets a handle it can place. The window is a member
    // and goes away with the control.
    HWND CreateControlWindow(HWND parent, const RECT& rect, UINT id) override
    {
        window_.Create("Static", "", WS_CHILD | WS_VISIBLE, rect, CWnd::FromHandle(parent), id);
        return window_.GetSafeHwnd();
    }
    // Runs the window's handler before it returns, so a test can check the results on the next
    // line. Without a sink the event is dropped.
    void Fire(DISPID event, std::vector<Variant> args)
    {
        if (sink_ != nullptr)
            sink_->OnEvent(event, args);
    }
    std::ostringstream loaded;
    int cameraCount = 0;
    std::string cameraList;

private:
    // Turns a call id into its name by position, so the table has to stay in the order of the ids;
    // one outside 0 to 22 gives "?". A property being set gets a "=", which makes id 10 read
    // "ImgPath= " and then the folder.
    static std::string Name(DISPID id, uint16_t kind)
    {
        static const char* names[] = {"?",
                                      "LoadXMLFile",
                                      "HidePanel",
                                      "LocateToMap",
                                      "FlashInMap",
                                      "StopFlashInMap",
                                      "LocateSubMap",
                                      "EnableCameraNode",
                                      "EnableEmapNode",
                                      "EnableAlarmDevNode",
                                      "ImgPath",
                                      "FitToClient",
                                      "ClearMapCtrl",
                                      "ClearNodeRight",
                                      "SetNodeInfo",
                                      "RefreshCurrentMap",
                                      "LoadDomainXML",
                                      "InputDomainNameInfo",
                                      "EnableIconZoom",
                                      "GetCameraCountInEmap",
                                      "GetCameraListInEmap",
                                      "SetOcxAttribute",
                                      "SetDownLoadPicServerIP"};
        std::string name = id >= 0 && id < 23 ? names[id] : "?";
        if (kind == qel::component::DISPATCH_PROPERTYPUT)
            name += "=";
        return name;
    }
    std::vector<std::string>* calls_;
    qel::component::IEventSink* sink_ = nullptr;
    CWnd window_;
};

// Sets only the number of channels and adds no channel objects. A device can thus claim 4 channels
// and hold just the one a test gave it. The caller passes the pointer on to an organisation.
RUDDevice* NewDevice(const char* id, const char* type, const char* title, int channels)
{
    auto* device = new RUDDevice(nullptr);
    device->id.Set(id);
    device->type.Set(type);
    device->title.Set(title);
    device->channel = channels;
    return device;
}

// Mixes "\n" and "\r\n" on purpose for the byte comparison: a line ending changed on the way to
// the file would show. Users pass sizeof kMap - 1 to leave out the closing null.
constexpr char kMap[] = "<?xml version=\"1.0\"?>\n<MapInfo>\r\n<Maps/></MapInfo>\n";

// Gives each test a window over a small site: D1, online, with only channel 2 and alarm input 3;
// C9, an online IPC; and C8, an offline IPC.
class ElectricMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* org = new RUDOrganization();
        RUDDevice* dvr = NewDevice("D1", "NVS", "Gate DVR", 4);
        auto* channel = new RUDChannel(nullptr);
        // The number has to match the slot passed to AddChannel, as alarm records name a channel
        // by number while the map names it by id.
        channel->number = 2;
        channel->id.Set("D1$2");
        channel->title.Set("Car park");
        ASSERT_EQ(dvr->AddChannel(2, channel), 0);
        auto* input = new RUDAlarm(nullptr);
        input->number = 3;
        // The input's own id is "D1$a3", but the window calls its node "D1A3" on the map, so the
        // expected calls use that second form.
        input->id.Set("D1$a3");
        input->title.Set("Door contact");
        ASSERT_EQ(dvr->AddAlarm(3, input), 0);
        org->AddDevice(dvr->id.c_str(), dvr);
        org->AddDevice("C9", NewDevice("C9", "IPC", "Lobby IPC", 1));
        org->AddDevice("C8", NewDevice("C8", "IPC", "Yard IPC", 1));
        store.SetOrganization(1, org);
        ASSERT_EQ(store.RebuildOrganizationIndex(), 0);
        store.SetDeviceStatus("D1", 1);
        store.SetDeviceStatus("C9", 1);
        store.SetDeviceStatus("C8", 2);

        EMapServices s;
        s.store = [this] { return &store; };
        s.programFolder = dir.path() + "/";
        s.makeControl = [this] {
            auto control = std::make_unique<RecordingControl>(&calls);
            // The window owns the control; this bare pointer serves the tests for firing events
            // and is good only until dlg is reset.
            control_ = control.get();
            return control;
        };
        s.serverAddress = [] { return std::string("127.0.0.1"); };
        s.autoZoom = [] { return 1; };
        s.domainWaitMs = [this] { return domainWaitMs; };
        // Keeps a copy of the command and then runs the test's hook inside the send itself, so an
        // answering thread may start before the window has begun to wait.
        s.sendCommand = [this](LOGIC_COMMAND& command) {
            sent.push_back(command);
            if (onSend)
                onSend(command);
            return 0;
        };
        s.alarmAlwaysFlash = [this] { return alwaysFlash; };
        s.selectedWindow = [this] { return selected; };
        s.monitorProjectRunning = [this] { return projectRunning; };
        s.showWindowText = [this](int window, const std::string& text) {
            opened.push_back("text " + std::to_string(window) + " " + text);
        };
        s.openVideo = [this](const std::string& id, bool isDevice, int window) {
            opened.push_back(id + (isDevice ? " device " : " channel ") + std::to_string(window));
            return true;
        };
        // Adds one before returning, so opening a video in window 0 leaves window 1 selected.
        s.selectNextWindow = [this] { return ++selected; };
        s.globalAlarmOn = [this] { return globalAlarm; };
        s.setGlobalAlarm = [this](bool on) { globalAlarm = on; };
        dlg = std::make_unique<CElectricMapDlg>(nullptr, std::move(s));
        ASSERT_TRUE(dlg->Create(nullptr));
        dlg->MoveWindow(0, 0, 800, 600, TRUE);
        // Making the window already calls the control; dropping those lines lets each test compare
        // the list from its start.
        calls.clear();
    }
    // Destroys the window first, while the store, the folder and the lists its services refer to
    // are still there.
    void TearDown() override { dlg.reset(); }

    // rfind with position 0 can match only at the start, so this keeps the lines that begin with
    // the prefix, in the order they were made.
    std::vector<std::string> CallsStartingWith(const std::string& prefix)
    {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.rfind(prefix, 0) == 0)
                out.push_back(c);
        return out;
    }
    // Accepts any record that can write itself into a command. The id and kind come from here and
    // the rest from the record.
    static LOGIC_COMMAND Notification(int id, const auto& record)
    {
        LOGIC_COMMAND m{};
        m.id = id;
        m.kind = LK_NOTIFY;
        record.Write(m);
        return m;
    }
    // An empty device id stands for the whole site. The tests pass 1 as fromDevice for a state the
    // window applies and 2 for one it ignores.
    static LOGIC_COMMAND Status(const char* device, int status, int fromDevice)
    {
        return Notification(LOT_Ui_DeviceStatus,
                            records::DeviceStatus{.status = status, .fromDevice = fromDevice, .deviceId = device});
    }

    ::TempDir dir;
    CDataCenter store;
    std::vector<std::string> calls;
    RecordingControl* control_ = nullptr;
    std::vector<LOGIC_COMMAND> sent;
    // Left empty, a command is recorded and never answered, which is how a test brings about the
    // timeout.
    std::function<void(const LOGIC_COMMAND&)> onSend;
    std::vector<std::string> opened;
    // Read through a lambda at the time of use, so a test can shorten the wait after the window
    // exists.
    int domainWaitMs = 30000;
    bool alwaysFlash = false;
    // The window a video opens in; below 0 means none is selected.
    int selected = 0;
    bool projectRunning = false;
    bool globalAlarm = true;
    // Declared last so that it is destroyed first, even if SetUp stops early, because its services
    // hold references to the members above.
    std::unique_ptr<CElectricMapDlg> dlg;
};

TEST_F(ElectricMapTest, TheMapDocumentIsWrittenAsReceivedAndLoadedWithTheDevicesNodes)
{
    // With no document in the store the load fails and must leave no file behind.
    EXPECT_EQ(dlg->LoadMapXml(1), -1);  // nothing fetched yet
    EXPECT_FALSE(std::filesystem::exists(dlg->ImagesFolder() + "tempMapXml.xml"));
    calls.clear();

    store.SetEMapXml(static_cast<int32_t>(sizeof kMap - 1), kMap);
    EXPECT_EQ(dlg->LoadMapXml(1), 0);
    std::ifstream in(dlg->ImagesFolder() + "tempMapXml.xml", std::ios::binary);
    std::ostringstream written;
    written << in.rdbuf();
    EXPECT_EQ(written.str(), kMap);
    EXPECT_EQ(control_->loaded.str(), kMap);
    // The order matters as much as the calls: the old map is cleared, the picture folder set and
    // the nodes enabled before the document is loaded. In the braces stand the title, a number
    // that is 10 for an IPC, 0 for a channel of D1 and 5 for its input, and the device's status.
    const std::vector<std::string> expected = {
        "ClearMapCtrl",
        "ImgPath= " + dlg->ImagesFolder(),
        // Devices in id order: the offline IPC C8 has no node; within D1 cameras, then inputs.
        "EnableCameraNode C9 1 0",
        "SetNodeInfo C9 {Lobby IPC,10,1}",
        "EnableCameraNode D1$2 1 0",
        "SetNodeInfo D1$2 {Car park,0,1}",
        "EnableAlarmDevNode D1A3 1 0",
        "SetNodeInfo D1A3 {Door contact,5,1}",
        "LoadXMLFile " + dlg->ImagesFolder() + "tempMapXml.xml",
    };
    EXPECT_EQ(calls, expected);
}

TEST_F(ElectricMapTest, ASiteOfManyDevicesIsWalkedWholeInIdOrder)
{
    // More devices than one piece of the walk reads: every online device's node, once, in id order.
    auto* org = new RUDOrganization();
    std::vector<std::string> ids;
    for (int i = 0; i < 700; ++i) {
        char id[16];
        // The three padded digits make text order equal number order: without them "C10" would
        // sort before "C2" and the expected list would be wrong.
        std::snprintf(id, sizeof id, "C%03d", i);
        org->AddDevice(id, NewDevice(id, "IPC", id, 1));
        ids.emplace_back(id);
    }
    // Replaces the tree from SetUp, so D1, C8 and C9 are no longer part of the site and get no
    // lines below.
    store.SetOrganization(1, org);
    ASSERT_EQ(store.RebuildOrganizationIndex(), 0);
    // Every seventh device, from 3 to 696, is offline: 100 of the 700, spread over the whole walk
    // so that skipping happens in each part of it.
    for (int i = 0; i < 700; ++i)
        store.SetDeviceStatus(ids[static_cast<size_t>(i)].c_str(), i % 7 == 3 ? 2 : 1);
    store.SetEMapXml(static_cast<int32_t>(sizeof kMap - 1), kMap);
    calls.clear();
    // With 0 the load does not begin with ClearMapCtrl, as it does with 1 in the test above.
    ASSERT_EQ(dlg->LoadMapXml(0), 0);
    std::vector<std::string> expected = {"ImgPath= " + dlg->ImagesFolder()};
    for (int i = 0; i < 700; ++i) {
        if (i % 7 == 3)
            continue;
        const std::string& id = ids[static_cast<size_t>(i)];
        expected.push_back("EnableCameraNode " + id + " 1 0");
        expected.push_back("SetNodeInfo " + id + " {" + id + ",10,1}");
    }
    expected.push_back("LoadXMLFile " + dlg->ImagesFolder() + "tempMapXml.xml");
    EXPECT_EQ(calls, expected);

    // A status without a device sets every device's nodes with the device's own state.
    calls.clear();
    dlg->OnLogicNotify(Status("", 1, 1));
    // 600 online devices give one SetNodeInfo each and a single refresh follows at the end, so 601
    // calls, with the refresh at index 600.
    ASSERT_EQ(calls.size(), 601u);
    EXPECT_EQ(calls.front(), "SetNodeInfo C000 {C000,10,1}");
    EXPECT_EQ(calls[600], "RefreshCurrentMap");
}

// The organisation is rebuilt (a relogin, a changed organisation) while device statuses reach the
// map, one device at a time and the whole site piece by piece: the names of the nodes are read from
// the tree in force, never from one a rebuild has freed (AddressSanitizer and ThreadSanitizer catch
// such a read; without them a name read from freed memory shows).
TEST_F(ElectricMapTest, ARebuildWhileStatusesArriveReadsOnlyTheTreeInForce)
{
    // Each rebuild gives the devices' nodes the names of its round: one of two sets.
    auto organisation = [](int round) {
        // The tag goes into each title, so a name is either wholly from one round or, if it was
        // read from freed memory, most likely in neither set.
        const std::string tag = round % 2 == 0 ? " even" : " odd";
        auto* org = new RUDOrganization();
        RUDDevice* dvr = NewDevice("D1", "NVS", ("Gate DVR" + tag).c_str(), 4);
        for (int number = 0; number < 4; ++number) {
            auto* channel = new RUDChannel(nullptr);
            channel->number = number;
            channel->id.Set(("D1$" + std::to_string(number)).c_str());
            channel->title.Set(("Camera " + std::to_string(number) + tag).c_str());
            dvr->AddChannel(number, channel);
            auto* input = new RUDAlarm(nullptr);
            input->number = number;
            input->id.Set(("D1$a" + std::to_string(number)).c_str());
            input->title.Set(("Input " + std::to_string(number) + tag).c_str());
            dvr->AddAlarm(number, input);
        }
        org->AddDevice("D1", dvr);
        for (const char* id : {"C1", "C2", "C3"})
            org->AddDevice(id, NewDevice(id, "IPC", (std::string("IPC ") + id + tag).c_str(), 1));
        return org;
    };
    // Holds the names a node may show: 4 cameras, 4 inputs and 3 IPCs for each tag, 22 in all. The
    // title of D1 itself is missing because only its channels and inputs have nodes.
    std::set<std::string> names;
    for (const char* tag : {" even", " odd"}) {
        for (int number = 0; number < 4; ++number) {
            names.insert("Camera " + std::to_string(number) + tag);
            names.insert("Input " + std::to_string(number) + tag);
        }
        for (const char* id : {"C1", "C2", "C3"})
            names.insert(std::string("IPC ") + id + tag);
    }
    for (const char* id : {"D1", "C1", "C2", "C3"})
        store.SetDeviceStatus(id, 1);

    // Puts a tagged tree in force before the first update. With the tree from SetUp still there, a
    // name such as "Car park" would fail the check although nothing was wrong.
    store.SetOrganization(1, organisation(1));
    ASSERT_EQ(store.RebuildOrganizationIndex(), 0);

    std::atomic<bool> done{false};
    std::atomic<int> rebuilds{0};
    std::thread rebuilder([&] {
        for (int round = 0; !done.load(); ++round) {
            // Hands over a new tree and indexes it, as a relogin would, as fast as the thread can
            // go.
            store.SetOrganization(1, organisation(round));
            store.RebuildOrganizationIndex();
            rebuilds.fetch_add(1);
        }
    });
    // The rebuilding thread ends however the checks below end.
    struct Stop {
        // A failed ASSERT leaves the test at once, and destroying a thread that is still joinable
        // ends the whole program. This destructor runs first, being declared after both; it sets
        // the flag before joining, or the join would wait for ever.
        std::atomic<bool>& done;
        std::thread& thread;
        ~Stop()
        {
            done.store(true);
            thread.join();
        }
    } stop{done, rebuilder};
    // At least a thousand updates and a hundred rebuilds beside them (bounded however slow the
    // rebuilding thread is).
    size_t seen = 0;
    // Runs at least 1000 times, goes on until 100 rebuilds have happened, and gives up at 200000
    // so that a starved thread cannot hang the test.
    for (int i = 0; i < 200000 && (i < 1000 || rebuilds.load() < 100); ++i) {
        calls.clear();
        // Every tenth update names no device and walks the whole site; the other nine touch only
        // D1.
        dlg->OnLogicNotify(Status(i % 10 == 9 ? "" : "D1", 1, 1));
        for (const std::string& call : CallsStartingWith("SetNodeInfo ")) {
            // Cuts out the text between "{" and the first comma: "SetNodeInfo C1 {IPC C1
            // odd,10,1}" gives "IPC C1 odd". This works because no title here contains a comma.
            const size_t open = call.find('{');
            const std::string name = call.substr(open + 1, call.find(',', open) - open - 1);
            ASSERT_EQ(names.count(name), 1u) << call;
            ++seen;
        }
    }
    EXPECT_GE(rebuilds.load(), 100);
    // Guards against a run in which no node was updated and the check above therefore never ran.
    EXPECT_GT(seen, 0u);
}

TEST_F(ElectricMapTest, DeviceStatesReachTheirNodes)
{
    // SetUp stored 1 for C9, yet the node is expected to show 2: the state comes with the
    // notification.
    dlg->OnLogicNotify(Status("C9", 2, 1));
    // One status for D1 updates both of its nodes, the camera and the input, but refreshes the map
    // only once.
    dlg->OnLogicNotify(Status("D1", 1, 1));
    dlg->OnLogicNotify(Status("D1", 1, 2));  // kind 2: nothing
    dlg->OnLogicNotify(Status("ZZ", 1, 1));  // unknown: nothing
    EXPECT_EQ(calls, (std::vector<std::string>{"SetNodeInfo C9 {Lobby IPC,10,2}", "RefreshCurrentMap",
                                               "SetNodeInfo D1$2 {Car park,0,1}", "SetNodeInfo D1A3 {Door contact,5,1}",
                                               "RefreshCurrentMap"}));
    calls.clear();
    LOGIC_COMMAND request{};
    request.id = LOT_Cms_DeviceStatus;
    request.kind = LK_REQUEST;
    // The device is named in the request and the status in the answer, so the handler needs both.
    // This path sets the node without refreshing the map.
    records::CmsDeviceStatus{.table = 1, .deviceId = "C9"}.Write(request);
    LOGIC_COMMAND answer{};
    records::AnswerStatus{.status = 1}.Write(answer);
    dlg->OnDeviceStatusAnswer(request, answer);
    EXPECT_EQ(calls, (std::vector<std::string>{"SetNodeInfo C9 {Lobby IPC,10,1}"}));
}

TEST_F(ElectricMapTest, AlarmRecordsFlashAndStopTheirNodes)
{
    // Each row is one alarm record and the single call it should cause. Type 2 looks its number up
    // among the inputs, so D1 with 3 flashes "D1A3"; types 1 and 3 look among the cameras, where
    // an IPC is known by its device id. State 0 stops the flashing, unless alarms always flash.
    const struct {
        const char* source;
        int number;
        int type;
        int state;
        bool always;
        const char* call;  // "" none
    } cases[] = {
        {"D1", 2, 1, 1, false, "FlashInMap 1 D1$2"},
        {"C9", 0, 3, 1, false, "FlashInMap 1 C9"},
        {"D1", 3, 2, 1, false, "FlashInMap 5 D1A3"},
        {"D1", 2, 101, 0, false, "StopFlashInMap D1$2"},
        {"D1", 2, 4, 0, true, ""},  // always flashing: the end leaves it
        {"D1", 2, 5, 1, false, ""},
        {"D1", 2, 6, 1, false, ""},
        {"ZZ", 2, 1, 1, false, ""},
        {"D1", 300, 1, 1, false, ""},  // past the channel table
        {"D1", -1, 1, 1, false, ""},
        {"D1", 1, 1, 1, false, ""},  // a channel the device does not have
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + std::to_string(c.type) + " " + std::to_string(c.number));
        calls.clear();
        alwaysFlash = c.always;
        // The result is 0 for ignored records too, so only the list of calls tells them apart.
        EXPECT_EQ(
            dlg->OnLogicNotify(Notification(
                13, records::AlarmEvent{.channel = c.number, .type = c.type, .state = c.state, .deviceId = c.source})),
            0);
        EXPECT_EQ(calls, std::string(c.call).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call});
    }
    calls.clear();
    alwaysFlash = true;
    // Selecting a camera stops its flashing only while alarms always flash, so D1$2 gives a call
    // and C9, selected after the switch is off, gives none. StopAllFlash passes an empty id, which
    // is why its line ends in a space.
    control_->Fire(KVE_ONCAMERASELECTED, {Variant::Int32(1), Variant::String("D1$2")});
    alwaysFlash = false;
    control_->Fire(KVE_ONCAMERASELECTED, {Variant::Int32(1), Variant::String("C9")});
    dlg->StopAllFlash();
    EXPECT_EQ(calls, (std::vector<std::string>{"StopFlashInMap D1$2", "StopFlashInMap "}));
}

TEST_F(ElectricMapTest, ALostConnectionOrAChangedMapClearsTheMapAndItsPictures)
{
    store.SetEMapXml(static_cast<int32_t>(sizeof kMap - 1), kMap);
    ASSERT_EQ(dlg->LoadMapXml(1), 0);
    control_->Fire(KVE_ONMAPCHANGED, {Variant::Int32(1), Variant::String("Campus")});
    EXPECT_EQ(dlg->PositionText(), "Current Position: Campus");
    for (const LOGIC_COMMAND& m : {Notification(LOT_Ui_ConnectionState, records::ConnectionState{.state = 0}),
                                   Notification(LOT_Ui_GroupChanged, records::CmsFunctionNote{.code = 24})}) {
        // Loaded again on each round, because the notification before it removed the folder and
        // the second one would otherwise have nothing to clear.
        ASSERT_EQ(dlg->LoadMapXml(1), 0);
        calls.clear();
        dlg->OnLogicNotify(m);
        EXPECT_EQ(calls, (std::vector<std::string>{"ClearMapCtrl"}));
        // The whole folder has to go, not only the document in it.
        EXPECT_FALSE(std::filesystem::exists(dlg->ImagesFolder()));
    }
    EXPECT_EQ(dlg->PositionText(), "");
    calls.clear();
    dlg->OnLogicNotify(
        Notification(LOT_Ui_ConnectionState, records::ConnectionState{.state = 1}));  // connected: nothing
    dlg->OnLogicNotify(
        Notification(LOT_Ui_GroupChanged, records::CmsFunctionNote{.code = 22}));  // another change: nothing
    EXPECT_TRUE(calls.empty());
}

TEST_F(ElectricMapTest, APositionMadeOfTwoNamesShowsTheFirst)
{
    // The event joins two names with "<-"; the part before it is the map now shown.
    control_->Fire(KVE_ONMAPCHANGED, {Variant::Int32(3), Variant::String("Floor 2<-Campus")});
    EXPECT_EQ(dlg->PositionText(), "Current Position: Floor 2");
    EXPECT_EQ(dlg->PositionCut(), 0);
    EXPECT_EQ(dlg->ShownPositionText(), "Current Position: Floor 2");
    // 300 characters cannot fit in a window 800 wide, so the shown text is shortened and ends in
    // dots, and PositionCut goes from 0 to 1.
    dlg->OnMapChanged(4, std::string(300, 'x'));
    EXPECT_EQ(dlg->PositionCut(), 1);
    EXPECT_EQ(dlg->ShownPositionText().substr(dlg->ShownPositionText().size() - 3), "...");
}

TEST_F(ElectricMapTest, ADoubleClickedCameraOpensInTheSelectedWindowAndMovesTheSelection)
{
    // Takes the message boxes and keeps their texts, so that no box waits for a user.
    qel::mainwnd::testing::ScriptedBoxes boxes;
    control_->Fire(KVE_ONCAMERADOUBLECLICKED, {Variant::Int32(1), Variant::String("C9")});
    control_->Fire(KVE_ONCAMERADOUBLECLICKED, {Variant::Int32(1), Variant::String("D1$2")});
    // An empty id neither opens anything nor moves the selection, which therefore stands at 2,
    // after C9 in window 0 and D1$2 in window 1.
    control_->Fire(KVE_ONCAMERADOUBLECLICKED, {Variant::Int32(1), Variant::String("")});
    EXPECT_EQ(opened, (std::vector<std::string>{"C9 device 0", "D1$2 channel 1"}));
    projectRunning = true;
    control_->Fire(KVE_ONCAMERADOUBLECLICKED, {Variant::Int32(1), Variant::String("C9")});
    // While a project runs, the selected window gets a text and no video is opened.
    EXPECT_EQ(opened.back(), "text 2 Monitor project is running");
    // projectRunning is still true here, so the missing selection is what decides between the box
    // and the text.
    selected = -1;
    control_->Fire(KVE_ONCAMERADOUBLECLICKED, {Variant::Int32(1), Variant::String("C9")});
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Please select a window!"}));
}

TEST_F(ElectricMapTest, OpenVideoOnAFramedListOpensEachOnlineCameraInTheNextWindow)
{
    auto menus = std::make_shared<qel::ui::ScriptedMenuHost>();
    qel::ui::Hosts::Set(menus);
    // Each list is made of ids that end in "#". An IPC id opens as a device and an id with a
    // channel as a channel, each in the window after the last one.
    const struct {
        const char* list;
        std::vector<std::string> opened;
    } cases[] = {
        {"C9#D1$2#", {"C9 device 0", "D1$2 channel 1"}},
        {"C9", {}},                           // no "#": not used
        {"C8#ZZ#D1$9#C9#", {"C9 device 0"}},  // offline, unknown, no such channel: skipped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        opened.clear();
        selected = 0;
        menus->choices = {ID_EMAP_OPEN_VIDEO};
        control_->Fire(KVE_ONTRACKFRAME, {Variant::String(c.list), Variant::Int32(0)});
        // The event returns before the videos are open; they follow from messages, so the loop
        // pumps until the pending list is empty, 100 times at most.
        for (int i = 0; i < 100 && !dlg->PendingNodeList().empty(); ++i)
            qel::ui::ProcessPendingMessages(10);
        EXPECT_EQ(opened, c.opened);
    }
    // Stops the test before shown[0] would read from an empty list.
    ASSERT_FALSE(menus->shown.empty());
    EXPECT_EQ(menus->shown[0], (std::vector<std::string>{"[ ] Open Video (4)"}));
    // Takes the scripted menus out again, as the host is shared by the whole process and would
    // reach later tests.
    qel::ui::Hosts::Set(std::shared_ptr<qel::ui::IMenuHost>());
}

TEST_F(ElectricMapTest, AnotherDomainsMapIsAskedForWaitedForWrittenAndLoaded)
{
    qel::mainwnd::testing::ScriptedBoxes boxes;
    EXPECT_EQ(dlg->SignalDomainXml(), -1);  // nothing has waited yet
    const std::string domainMap = "<MapInfo>\r\n<Maps/></MapInfo>";
    // The answer arrives on another thread while the window waits, as the logic thread gives it.
    std::thread answerer;
    // Runs inside the send, so the thread object lives outside the hook and is joined after Fire
    // returns. The document is stored before the signal, or the woken window could look for it too
    // early.
    onSend = [&](const LOGIC_COMMAND&) {
        answerer = std::thread([&] {
            store.SetServerFile5(static_cast<int32_t>(domainMap.size()), domainMap.c_str());
            dlg->SignalDomainXml();
        });
    };
    // Blocks this thread until the answer is signalled or the wait runs out.
    control_->Fire(KVE_ONDOMAINXMLNOTFOUND, {Variant::String("007"), Variant::Int32(0)});
    answerer.join();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, LOT_Cms_GetServerFile5);
    EXPECT_EQ(sent[0].kind, LK_REQUEST);
    // The request carries the bare domain id; ".xml" is added only for the file on disk.
    EXPECT_EQ(records::CmsDataFile::Read(sent[0]).fileName, "007");
    const std::string path = dlg->ImagesFolder() + "007.xml";
    std::ifstream in(path, std::ios::binary);
    std::ostringstream written;
    written << in.rdbuf();
    EXPECT_EQ(written.str(), domainMap);
    EXPECT_EQ(CallsStartingWith("LoadDomainXML"), (std::vector<std::string>{"LoadDomainXML " + path + " 007"}));
    EXPECT_TRUE(boxes.texts.empty());

    // No answer within the wait: the timeout text, nothing loaded; a late answer is not loaded.
    onSend = nullptr;
    domainWaitMs = 1;
    calls.clear();
    control_->Fire(KVE_ONDOMAINXMLNOTFOUND, {Variant::String("012@007"), Variant::Int32(0)});
    // The signal now returns 0, not -1 as at the start, because a wait has taken place, though it
    // is over and nothing is loaded.
    EXPECT_EQ(dlg->SignalDomainXml(), 0);
    // A domain id that can't name a file, and an empty one.
    control_->Fire(KVE_ONDOMAINXMLNOTFOUND, {Variant::String("../x"), Variant::Int32(0)});
    control_->Fire(KVE_ONDOMAINXMLNOTFOUND, {Variant::String(""), Variant::Int32(0)});
    EXPECT_TRUE(CallsStartingWith("LoadDomainXML").empty());
    EXPECT_EQ(boxes.texts,
              (std::vector<std::string>{"Get domain emap xml timeout!", "Get domain emap xml error,please check!"}));
    // Only "007" and "012@007" were asked for; the two ids that cannot be used are turned away
    // before a command is sent.
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(ElectricMapTest, TheRightClickMenusArmAndDisarmAlarmsOnTheMap)
{
    auto menus = std::make_shared<qel::ui::ScriptedMenuHost>();
    qel::ui::Hosts::Set(menus);
    // Reads the switch from the enable document inside the store's callback and carries only the
    // result out, so no pointer into the document is kept. A device without an entry counts as not
    // armed.
    auto armed = [this](const char* device, int channel) {
        bool on = false;
        store.WithAlarmDocuments([&](const CDataCenter::AlarmDocuments& docs) {
            AlarmEnableDevice* d = docs.enable.FindDevice(device);
            on = d != nullptr && d->GetChannel(static_cast<uint8_t>(channel))->motion != 0;
        });
        return on;
    };
    auto inputArmed = [this](const char* device, int input) {
        bool on = false;
        store.WithAlarmDocuments([&](const CDataCenter::AlarmDocuments& docs) {
            AlarmEnableDevice* d = docs.enable.FindDevice(device);
            on = d != nullptr && d->GetOutsideEnable(static_cast<uint8_t>(input)) != 0;
        });
        return on;
    };
    // An empty map: "Emap alarm" can't be chosen; the global switch follows its mark.
    menus->choices = {ID_EMAP_GLOBAL_ALARM};
    // The mark in the menu shows the present state and choosing the item reverses it: from on to
    // off here, which also stops all flashing through an empty id.
    globalAlarm = true;
    control_->Fire(KVE_ONRBTNDOWNONCTRL,
                   {Variant::Int32(0), Variant::Int32(0), Variant::String(""), Variant::Int32(1)});
    ASSERT_EQ(menus->shown.size(), 1u);
    EXPECT_EQ(menus->shown[0], (std::vector<std::string>{"[x] Golbal alarm (1)", "[ ] Emap alarm (3) disabled"}));
    EXPECT_FALSE(globalAlarm);
    EXPECT_EQ(CallsStartingWith("StopFlashInMap"), (std::vector<std::string>{"StopFlashInMap "}));

    // A camera: armed by its item, then disarmed (and its flashing stopped).
    calls.clear();
    // One choice for each of the two menus. The first arms the camera and makes no stop call; the
    // second finds it marked, disarms it and stops its flashing.
    menus->choices = {ID_EMAP_CAMERA_ALARM, ID_EMAP_CAMERA_ALARM};
    for (int round = 0; round < 2; ++round)
        control_->Fire(KVE_ONRBTNDOWNONCTRL,
                       {Variant::Int32(1), Variant::Int32(1), Variant::String("D1$2"), Variant::Int32(1)});
    EXPECT_EQ(menus->shown[1], (std::vector<std::string>{"[ ] Current camera alarm (2)"}));
    EXPECT_EQ(menus->shown[2], (std::vector<std::string>{"[x] Current camera alarm (2)"}));
    EXPECT_FALSE(armed("D1", 2));
    EXPECT_EQ(CallsStartingWith("StopFlashInMap"), (std::vector<std::string>{"StopFlashInMap D1$2"}));

    // The map's nodes (cameras and an alarm input, listed beyond the count) armed together.
    control_->cameraCount = 2;
    control_->cameraList = "C9#D1$2#D1A3#";
    menus->choices = {ID_EMAP_MAP_ALARM, ID_EMAP_MAP_ALARM};
    control_->Fire(KVE_ONRBTNDOWNONCTRL,
                   {Variant::Int32(0), Variant::Int32(0), Variant::String(""), Variant::Int32(1)});
    EXPECT_TRUE(armed("C9", 0));
    EXPECT_TRUE(armed("D1", 2));
    EXPECT_TRUE(inputArmed("D1", 3));
    control_->Fire(KVE_ONRBTNDOWNONCTRL,
                   {Variant::Int32(0), Variant::Int32(0), Variant::String(""), Variant::Int32(1)});
    // Index 4 because one empty-map menu, two camera menus and one map menu came before. The
    // global item has stayed off since the first of them, and the map's item is now marked, so
    // choosing it disarms the nodes.
    EXPECT_EQ(menus->shown[4], (std::vector<std::string>{"[ ] Golbal alarm (1)", "[x] Emap alarm (3)"}));
    EXPECT_FALSE(armed("C9", 0));
    EXPECT_FALSE(inputArmed("D1", 3));
    qel::ui::Hosts::Set(std::shared_ptr<qel::ui::IMenuHost>());
}

TEST_F(ElectricMapTest, TheDomainAnswerReachesTheWaitingWindowFromTheLogicThread)
{
    // The configuration handler hands answer 1620 over on the logic thread while the UI thread
    // waits in the window: it must arrive without the UI thread running anything.
    qel::mainwnd::testing::ScriptedBoxes boxes;
    CConfigHandler owned;
    CConfigHandler* handler = &owned;
    // The hook signals straight from the thread that brings the answer. If it were queued for the
    // UI thread, which is blocked in Fire, the wait would time out.
    handler->Hooks().domainMapArrived = [this] { dlg->SignalDomainXml(); };
    const std::string domainMap = "<MapInfo/>";
    std::thread logic;
    onSend = [&](const LOGIC_COMMAND& request) {
        // The request is copied into the thread because the reference ends with the send, while
        // the thread may still be running.
        logic = std::thread([&, request] {
            store.SetServerFile5(static_cast<int32_t>(domainMap.size()), domainMap.c_str());
            // The answer is the request with its kind changed, so the handler sees the same
            // command id in both.
            LOGIC_COMMAND answer = request;
            answer.kind = LK_RESPONSE;
            handler->OnAnswer(request, answer);
        });
    };
    control_->Fire(KVE_ONDOMAINXMLNOTFOUND, {Variant::String("007"), Variant::Int32(0)});
    logic.join();
    // No box means the wait ended by the signal and not by the timeout.
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(CallsStartingWith("LoadDomainXML").size(), 1u);
}

}  // namespace
