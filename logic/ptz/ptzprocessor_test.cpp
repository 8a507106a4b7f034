/*
 * Drives the PTZ processor inside a running logic module and checks both what it sends on and what
 * it answers to the UI. A recording processor takes the place of the stream proxy, and another one
 * that of a DMS session where a test gives the device a route; both answer with success. The
 * fixture builds one device with one channel and starts with proxy PTZ mode on, so tests of the
 * DMS path switch it off themselves. The tests post a command, wait until the collector holds its
 * answer, and only then read what was sent on.
 */
#include "logic/ptz/ptzprocessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "base/ov_api/ov_string.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/ptzrecords.h"
#include "logic/live/livesettings.h"
#include "logic/ptz/ptzsettings.h"
#include "logic/test/collectedmessages.h"
#include "logic/test/logicundertest.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"

namespace {

// Stands in for the stream proxy: keeps what it is asked and answers at once.
class ProxyStandIn : public CProcessorBase {
public:
    explicit ProxyStandIn(CProcessorBase* parent) : CProcessorBase(parent) {}
    // Called here because lock_ and requests_, which OnRequest uses, still exist in this body; the
    // base destructor runs only after they are gone.
    ~ProxyStandIn() override { stop(); }
    // Returns a copy made under the lock, so a test can go through it while OnRequest appends on
    // another thread.
    std::vector<LOGIC_MESSAGE> Requests()
    {
        std::lock_guard<std::mutex> g(lock_);
        return requests_;
    }

protected:
    int32_t OnRequest(const LOGIC_MESSAGE& m) override
    {
        {
            // The request is stored before the answer is posted, so a test that has seen the
            // answer also finds the request. The lock is released before the message goes out.
            std::lock_guard<std::mutex> g(lock_);
            requests_.push_back(m);
        }
        Parent()->PutMessage(BuildResponse(m, LR_OK));
        return 0;
    }

private:
    std::mutex lock_;
    std::vector<LOGIC_MESSAGE> requests_;
};

// A UI command to the PTZ processor, its fields those of record.
LOGIC_COMMAND PtzRequest(int32_t id, const auto& record)
{
    LOGIC_COMMAND c;
    // Slots that the record does not write stay zero. This has to come before the header fields
    // and Write, which it would otherwise wipe.
    std::memset(&c, 0, sizeof(c));
    c.id = id;
    c.kind = LK_REQUEST;
    // A fixed number that the tests look for in the answer, to see that the processor keeps the
    // sequence of the command.
    c.seq = 7;
    record.Write(c);
    return c;
}

// The value goes into the record's code field and the speed into its value field: (-3, 6) becomes
// code -3, value 6.
LOGIC_COMMAND PtzCommand(int32_t id, const char* target, int32_t value, int32_t speed)
{
    return PtzRequest(id, records::PtzMove{.code = value, .value = speed, .cameraId = target});
}

class PtzProxyModeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        received_.Install();
        auto* org = new RUDOrganization();
        auto* device = new RUDDevice(nullptr);
        device->id.Set("cam");
        device->type.Set("IPC");
        device->ip.Set("10.1.2.3");
        device->port = 8000;
        device->channel = 2;
        auto* channel = new RUDChannel(nullptr);
        // The channel has number 1 and camera "2" on the device and gets number 5 in the stream
        // proxy below, so a message that carries the wrong one of them fails the comparison.
        channel->number = 1;
        channel->id.Set("cam$1");
        channel->camera.Set("2");
        ASSERT_EQ(device->AddChannel(1, channel), 0);
        org->AddDevice(device->id.c_str(), device);
        CDataCenter* store = logic_.GetDataCenter();
        store->SetOrganization(1, org);
        // Runs once the tree with its device and channel is complete and set in the store.
        ASSERT_EQ(store->RebuildOrganizationIndex(), 0);
        store->SetProxyChannel("cam$1", 5);
        auto proxy = std::make_unique<ProxyStandIn>(logic_.Imp());
        // Taken before the unique_ptr is moved into the logic module; proxy_ does not own the
        // processor and is valid only as long as the module keeps it.
        proxy_ = proxy.get();
        logic_.Imp()->InstallProcessor(LM_PTZ, std::make_unique<CPTZProcessor>(logic_.Imp()));
        logic_.Imp()->InstallProcessor(LM_PROXY, std::move(proxy));
        logic_.SetCallback(CollectedMessages::Collect, 0);
        logic_.Start();
        // The tests begin in proxy PTZ mode; one that needs the DMS path for movement must store 0
        // before it posts the command.
        GetPtzSettings().proxyPtz.store(1);
    }
    void TearDown() override
    {
        // The logic stops before the collector is removed, as its callback delivers into the
        // collector. The settings belong to the whole process and would carry over into the next
        // test, so both go back to 0, whichever the test changed.
        logic_.Stop();
        CollectedMessages::Uninstall();
        GetPtzSettings().proxyPtz.store(0);
        GetLiveViewSettings().useProxy.store(0);
    }

    // A DMS session stand-in that serves the device "cam"; its key in *key.
    ProxyStandIn* ServeCamByDms(int64_t* key)
    {
        // Set by the factory lambda, which holds it by reference and so has to run before this
        // method returns. It stays null if the factory is not called; the caller checks for that.
        ProxyStandIn* dms = nullptr;
        DmsAddressSet addresses;
        std::memset(&addresses, 0, sizeof(addresses));
        OV_CopyString(addresses.address[0], "127.0.0.1");
        addresses.port[0] = 9000;
        *key = logic_.Imp()->CreateDmsSession(addresses, [&](int64_t, const DmsAddressSet&) {
            auto made = std::make_unique<ProxyStandIn>(logic_.Imp());
            dms = made.get();
            return std::unique_ptr<CProcessorBase>(std::move(made));
        });
        DMS_ROUTE route;
        std::memset(&route, 0, sizeof(route));
        route.connectionKey = *key;
        // EXPECT and not ASSERT, because the fatal form returns without a value and does not
        // compile in a method that returns a pointer.
        EXPECT_EQ(logic_.GetDataCenter()->SetDmsRoute("cam", route), 0);
        return dms;
    }

    // Declared before logic_, so it is destroyed after it.
    CollectedMessages received_;
    LogicUnderTest logic_{1, false};
    ProxyStandIn* proxy_ = nullptr;
};

TEST_F(PtzProxyModeTest, MovementAndCameraOperationsGoToTheStreamProxy)
{
    struct Case {
        int32_t id;
        const char* target;
        int32_t useProxy;
        int32_t proxyCode;
        int32_t channel;
    };
    const Case cases[] = {
        {LOT_Ptz_Move, "cam$1", 0, LOT_Proxy_Operate, 1},        // the device's own channel number
        {LOT_Ptz_Move, "cam$1", 1, LOT_Proxy_Operate, 5},        // the proxy's number for the channel
        {LOT_Ptz_Camera, "cam$1", 1, LOT_Proxy_OperateLens, 5},  //
        {LOT_Ptz_Camera, "cam", 1, LOT_Proxy_OperateLens, 0},    // a device: channel 0
    };
    // Counts commands, answers and forwarded requests alike: the answer to the current command is
    // message answered - 1, and the list of sent requests must have grown by exactly one.
    size_t answered = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // The previous command is already answered at this point, so the change affects only the
        // one posted next.
        GetLiveViewSettings().useProxy.store(c.useProxy);
        logic_.PostRequest(PtzCommand(c.id, c.target, -3, 6));
        ASSERT_TRUE(received_.WaitFor(++answered));
        const LOGIC_MESSAGE reply = received_.Message(answered - 1);
        EXPECT_EQ(reply.id, c.id);
        EXPECT_EQ(reply.kind, LK_RESPONSE);
        EXPECT_EQ(reply.result, LR_OK);
        EXPECT_EQ(reply.seq, 7);
        const std::vector<LOGIC_MESSAGE> sent = proxy_->Requests();
        ASSERT_EQ(sent.size(), answered);
        const LOGIC_MESSAGE& out = sent.back();
        EXPECT_EQ(out.id, c.proxyCode);
        // The processor sends the request under its own module and the proxy's code, yet the UI
        // gets the answer under the code it used itself.
        EXPECT_EQ(out.src.module, LM_PTZ);
        // For the first case, code -3 and value 6 arrive unchanged with the device's address and
        // port, and the channel is 1; with useProxy at 1 the same target gives 5.
        EXPECT_EQ(
            records::ProxyOperate::Read(out),
            (records::ProxyOperate{.port = 8000, .channel = c.channel, .code = -3, .value = 6, .address = "10.1.2.3"}));
    }
}

TEST_F(PtzProxyModeTest, AnUnknownTargetAnswersUnresolvedAndSendsNothing)
{
    // Proxy mode is still on from SetUp, so this is a command that would go to the proxy if its
    // target were found.
    logic_.PostRequest(PtzCommand(LOT_Ptz_Move, "nowhere", 1, 1));
    ASSERT_TRUE(received_.WaitFor(1));
    EXPECT_EQ(received_.Message(0).result, LR_PTZ_UNRESOLVED);
    EXPECT_TRUE(proxy_->Requests().empty());
}

TEST_F(PtzProxyModeTest, OtherCodesAndProxyModeOffKeepTheDmsPath)
{
    // Without a DMS route these commands are answered that there is none, never sent to the proxy.
    logic_.PostRequest(PtzCommand(LOT_Ptz_Light, "cam$1", 1, 1));
    // There is no need to wait for the light command first: it takes the DMS path under either
    // value, while the move posted next must see 0.
    GetPtzSettings().proxyPtz.store(0);
    logic_.PostRequest(PtzCommand(LOT_Ptz_Move, "cam$1", 1, 1));
    // A preset command without a route is answered with result 1, which marks the end of the burst.
    logic_.PostRequest(PtzRequest(LOT_Ptz_Preset, records::PtzPreset{.cameraId = "cam$1"}));
    ASSERT_TRUE(received_.WaitFor(3));
    EXPECT_EQ(received_.Message(0).result, LR_NO_DMS_ROUTE);
    EXPECT_EQ(received_.Message(1).result, LR_NO_DMS_ROUTE);
    EXPECT_EQ(received_.Message(2).id, LOT_Ptz_Preset);
    EXPECT_EQ(received_.Message(2).result, LR_BAD_PARAM);
    // No command may be answered twice: three were posted, and the last one's answer is already
    // in.
    EXPECT_EQ(received_.Count(), 3u);
    EXPECT_TRUE(proxy_->Requests().empty());
}

// Every live command for a device without a DMS route is answered at once with result 36 and no
// server status, whatever the command holds in the status slot (a position or a preset of 524 would
// read as "held by another").
TEST_F(PtzProxyModeTest, EveryLiveCommandWithoutARouteIsAnsweredAtOnceWithNoStatus)
{
    GetPtzSettings().proxyPtz.store(0);
    const LOGIC_COMMAND commands[] = {
        PtzRequest(LOT_Ptz_Lock, records::PtzLock{.command = 1, .cameraId = "cam$1"}),
        PtzCommand(LOT_Ptz_Move, "cam$1", kPtzUp, 5),
        PtzCommand(LOT_Ptz_Camera, "cam$1", kPtzZoomIn, 5),
        PtzRequest(LOT_Ptz_Sit, records::PtzSit{.x = 524, .y = 536, .cameraId = "cam$1"}),
        PtzRequest(LOT_Ptz_PresetGoto, records::PtzGotoPreset{.preset = 524, .notify = 1, .cameraId = "cam$1"}),
        PtzCommand(LOT_Ptz_Light, "cam$1", 1, 1),
        PtzCommand(LOT_Ptz_Wiper, "cam$1", 0, 0),
    };
    size_t answered = 0;
    for (const LOGIC_COMMAND& c : commands) {
        SCOPED_TRACE(c.id);
        logic_.PostRequest(c);
        // One command at a time, so that the message at answered - 1 belongs to c.
        ASSERT_TRUE(received_.WaitFor(++answered));
        const LOGIC_MESSAGE reply = received_.Message(answered - 1);
        EXPECT_EQ(reply.id, c.id);
        EXPECT_EQ(reply.kind, LK_RESPONSE);
        EXPECT_EQ(reply.seq, 7);
        EXPECT_EQ(reply.result, LR_NO_DMS_ROUTE);
        EXPECT_EQ(records::PtzAnswer::Read(reply).status, 0);
    }
    EXPECT_TRUE(proxy_->Requests().empty());
}

TEST_F(PtzProxyModeTest, WithTheStreamProxyInUseTheDmsGetsTheProxysChannelNumber)
{
    // The two settings are independent: proxyPtz decides where a movement goes, useProxy which
    // channel number it carries. Here the first is off and the second takes both values.
    GetPtzSettings().proxyPtz.store(0);
    ProxyStandIn* dms = nullptr;
    DmsAddressSet addresses;
    std::memset(&addresses, 0, sizeof(addresses));
    OV_CopyString(addresses.address[0], "127.0.0.1");
    addresses.port[0] = 9000;
    const int64_t key = logic_.Imp()->CreateDmsSession(addresses, [&](int64_t, const DmsAddressSet&) {
        auto made = std::make_unique<ProxyStandIn>(logic_.Imp());
        dms = made.get();
        return std::unique_ptr<CProcessorBase>(std::move(made));
    });
    // The factory must have run inside CreateDmsSession, as dms is used directly below.
    ASSERT_NE(dms, nullptr);
    DMS_ROUTE route;
    std::memset(&route, 0, sizeof(route));
    route.connectionKey = key;
    ASSERT_EQ(logic_.GetDataCenter()->SetDmsRoute("cam", route), 0);
    size_t answered = 0;
    // With 0 the channel keeps its own number 1; with 1 the DMS gets the 5 that SetUp stored for
    // "cam$1".
    for (const int32_t useProxy : {0, 1}) {
        GetLiveViewSettings().useProxy.store(useProxy);
        logic_.PostRequest(PtzRequest(LOT_Ptz_PresetGoto, records::PtzGotoPreset{.notify = 3, .cameraId = "cam$1"}));
        ASSERT_TRUE(received_.WaitFor(++answered));
        EXPECT_EQ(received_.Message(answered - 1).result, LR_OK);
        const std::vector<LOGIC_MESSAGE> sent = dms->Requests();
        ASSERT_EQ(sent.size(), answered);
        EXPECT_EQ(sent.back().dst.key, key);
        EXPECT_EQ(records::PtzDeviceRoute::Read(sent.back()),
                  (records::PtzDeviceRoute{.channel = useProxy != 0 ? 5 : 1, .deviceId = "cam"}));
    }
    // Even with useProxy at 1 the command itself goes to the DMS session, not to the proxy.
    EXPECT_TRUE(proxy_->Requests().empty());
}

// Each code for a DMS session reaches it with the device and the channel number (0 for the device
// itself) where the code's record says, the command's own fields as the UI wrote them; each is
// answered.
TEST_F(PtzProxyModeTest, EachDmsCodeCarriesTheDeviceAndChannelWhereItsRecordSays)
{
    GetPtzSettings().proxyPtz.store(0);
    int64_t key = 0;
    ProxyStandIn* dms = ServeCamByDms(&key);
    ASSERT_NE(dms, nullptr);
    const records::PtzMove move{.code = 2, .value = 3, .phase = 1, .stop = 0, .stepPosition = 4, .cameraId = "cam$1"};
    const records::PtzSit sit{.x = 10, .y = 20, .zoom = -4, .cameraId = "cam$1"};
    const records::PtzPreset preset{.preset = 9, .operation = 2, .change = 1, .name = "Gate", .cameraId = "cam$1"};
    struct Case {
        const char* what;
        LOGIC_COMMAND command;
        bool pointRoute;  // the channel in records::PtzPointRoute, else records::PtzDeviceRoute
        int64_t channel;
    };
    const Case cases[] = {
        {"move", PtzRequest(LOT_Ptz_Move, move), false, 1},
        {"lens", PtzRequest(LOT_Ptz_Camera, move), false, 1},
        {"light", PtzRequest(LOT_Ptz_Light, records::PtzMove{.code = 1, .cameraId = "cam$1"}), false, 1},
        {"lock", PtzRequest(LOT_Ptz_Lock, records::PtzLock{.command = 1, .cameraId = "cam$1"}), false, 1},
        {"goto", PtzRequest(LOT_Ptz_PresetGoto, records::PtzGotoPreset{.preset = 9, .kind = 1, .cameraId = "cam$1"}),
         false, 1},
        {"sit", PtzRequest(LOT_Ptz_Sit, sit), true, 1},
        {"preset", PtzRequest(LOT_Ptz_Preset, preset), true, 1},
        {"device", PtzRequest(LOT_Ptz_Move, records::PtzMove{.code = 2, .isDevice = 1, .cameraId = "cam"}), false, 0},
    };
    size_t answered = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        logic_.PostRequest(c.command);
        ASSERT_TRUE(received_.WaitFor(++answered));
        EXPECT_EQ(received_.Message(answered - 1).result, LR_OK);
        const std::vector<LOGIC_MESSAGE> sent = dms->Requests();
        ASSERT_EQ(sent.size(), answered);
        const LOGIC_MESSAGE& out = sent.back();
        EXPECT_EQ(out.id, c.command.id);
        EXPECT_EQ(out.dst.key, key);
        // Only "sit" and "preset" are read through the point route; the same channel 1 is expected
        // in the device route for the others, and 0 for the "device" case, which targets "cam"
        // itself.
        if (c.pointRoute) {
            EXPECT_EQ(records::PtzPointRoute::Read(out),
                      (records::PtzPointRoute{.channel = c.channel, .deviceId = "cam"}));
        } else {
            EXPECT_EQ(records::PtzDeviceRoute::Read(out),
                      (records::PtzDeviceRoute{.channel = c.channel, .deviceId = "cam"}));
        }
    }
    // What the DMS session reads of the commands besides the route.
    const std::vector<LOGIC_MESSAGE> sent = dms->Requests();
    // The indexes follow the order of cases: 0 move, 1 lens, 3 lock, 4 goto, 5 sit, 6 preset. A
    // case inserted before the end shifts them.
    const auto moved = records::PtzMove::Read(sent[0]);
    EXPECT_EQ(moved.code, move.code);
    EXPECT_EQ(moved.value, move.value);
    EXPECT_EQ(moved.stop, move.stop);
    EXPECT_EQ(records::PtzMove::Read(sent[1]).stepPosition, move.stepPosition);
    EXPECT_EQ(records::PtzLock::Read(sent[3]).command, 1);
    EXPECT_EQ(records::PtzGotoPreset::Read(sent[4]).preset, 9);
    const auto sat = records::PtzSit::Read(sent[5]);
    EXPECT_EQ(sat.x, sit.x);
    EXPECT_EQ(sat.y, sit.y);
    EXPECT_EQ(sat.zoom, sit.zoom);
    const auto set = records::PtzPreset::Read(sent[6]);
    EXPECT_EQ(set.preset, preset.preset);
    EXPECT_EQ(set.operation, preset.operation);
    EXPECT_EQ(set.name, preset.name);
    // The answer to a move carries the channel number where the command had its device flag.
    EXPECT_EQ(records::PtzTarget::Read(received_.Message(0)).isDevice, 1);
    EXPECT_TRUE(proxy_->Requests().empty());
}

}  // namespace
