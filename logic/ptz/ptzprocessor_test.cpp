#include "logic/ptz/ptzprocessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "base/ov_api/ov_string.h"
#include "logic/core/logiccodes.h"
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
    ~ProxyStandIn() override { stop(); }
    std::vector<LOGIC_MESSAGE> Requests()
    {
        std::lock_guard<std::mutex> g(lock_);
        return requests_;
    }

protected:
    int32_t OnRequest(const LOGIC_MESSAGE& m) override
    {
        {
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

LOGIC_COMMAND PtzCommand(int32_t id, const char* target, int32_t value, int32_t speed)
{
    LOGIC_COMMAND c;
    std::memset(&c, 0, sizeof(c));
    c.id = id;
    c.kind = LK_REQUEST;
    c.seq = 7;
    OV_CopyString(c.text1, target);
    c.param[0] = value;
    c.param[1] = speed;
    return c;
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
        channel->number = 1;
        channel->id.Set("cam$1");
        channel->camera.Set("2");
        ASSERT_EQ(device->AddChannel(1, channel), 0);
        org->AddDevice(device->id.c_str(), device);
        CDataCenter* store = logic_.GetDataCenter();
        store->SetOrganization(1, org);
        ASSERT_EQ(store->RebuildOrganizationIndex(), 0);
        store->SetProxyChannel("cam$1", 5);
        auto proxy = std::make_unique<ProxyStandIn>(logic_.Imp());
        proxy_ = proxy.get();
        logic_.Imp()->InstallProcessor(LM_PTZ, std::make_unique<CPTZProcessor>(logic_.Imp()));
        logic_.Imp()->InstallProcessor(LM_PROXY, std::move(proxy));
        logic_.SetCallback(CollectedMessages::Collect, 0);
        logic_.Start();
        GetPtzSettings().proxyPtz.store(1);
    }
    void TearDown() override
    {
        logic_.Stop();
        CollectedMessages::Uninstall();
        GetPtzSettings().proxyPtz.store(0);
        GetLiveViewSettings().useProxy.store(0);
    }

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
    size_t answered = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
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
        EXPECT_EQ(out.src.module, LM_PTZ);
        EXPECT_STREQ(out.text1, "10.1.2.3");
        EXPECT_EQ(out.param[0], 8000);
        EXPECT_EQ(out.param[1], c.channel);
        EXPECT_EQ(GetParam64(out, 4), -3);
        EXPECT_EQ(GetParam64(out, 6), 6);
    }
}

TEST_F(PtzProxyModeTest, AnUnknownTargetAnswersUnresolvedAndSendsNothing)
{
    logic_.PostRequest(PtzCommand(LOT_Ptz_Move, "nowhere", 1, 1));
    ASSERT_TRUE(received_.WaitFor(1));
    EXPECT_EQ(received_.Message(0).result, LR_PTZ_UNRESOLVED);
    EXPECT_TRUE(proxy_->Requests().empty());
}

TEST_F(PtzProxyModeTest, OtherCodesAndProxyModeOffKeepTheDmsPath)
{
    // Without a DMS route these commands are dropped, never sent to the proxy.
    logic_.PostRequest(PtzCommand(LOT_Ptz_Light, "cam$1", 1, 1));
    GetPtzSettings().proxyPtz.store(0);
    logic_.PostRequest(PtzCommand(LOT_Ptz_Move, "cam$1", 1, 1));
    // A preset command without a route is answered, which marks the end of the burst.
    LOGIC_COMMAND last = PtzCommand(LOT_Ptz_Preset, "", 0, 0);
    OV_CopyString(last.text2, "cam$1");
    logic_.PostRequest(last);
    ASSERT_TRUE(received_.WaitFor(1));
    EXPECT_EQ(received_.Message(0).id, LOT_Ptz_Preset);
    EXPECT_EQ(received_.Count(), 1u);
    EXPECT_TRUE(proxy_->Requests().empty());
}

TEST_F(PtzProxyModeTest, WithTheStreamProxyInUseTheDmsGetsTheProxysChannelNumber)
{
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
    ASSERT_NE(dms, nullptr);
    DMS_ROUTE route;
    std::memset(&route, 0, sizeof(route));
    route.connectionKey = key;
    ASSERT_EQ(logic_.GetDataCenter()->SetDmsRoute("cam", route), 0);
    size_t answered = 0;
    for (const int32_t useProxy : {0, 1}) {
        GetLiveViewSettings().useProxy.store(useProxy);
        logic_.PostRequest(PtzCommand(LOT_Ptz_PresetGoto, "cam$1", 0, 3));
        ASSERT_TRUE(received_.WaitFor(++answered));
        EXPECT_EQ(received_.Message(answered - 1).result, LR_OK);
        const std::vector<LOGIC_MESSAGE> sent = dms->Requests();
        ASSERT_EQ(sent.size(), answered);
        EXPECT_EQ(sent.back().dst.key, key);
        EXPECT_STREQ(sent.back().text2, "cam");
        EXPECT_EQ(GetParam64(sent.back(), 6), useProxy != 0 ? 5 : 1);
    }
    EXPECT_TRUE(proxy_->Requests().empty());
}

}  // namespace
