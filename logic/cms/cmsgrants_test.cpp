// The grant passes against a link the test answers by hand: a walk through the to-grant list that
// the in-flight bound holds back past the next tick goes on where it stopped, so every device is
// asked for once before any refused one is asked again.
#include "logic/cms/cmsgrants.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "logic/test/logicundertest.h"
#include "model/datastore/datacenter.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"
#include "protocol/clientops/grantops.h"

namespace {

constexpr int32_t kRefused = 403;

// Sends nothing: keeps each grant request's device under the sequence number it gives it.
class RecordingLink : public ICmsLink {
public:
    int32_t SendOnly(RUDMessageRequest* request) override
    {
        request->header.sequence = ++sequence_;
        const auto* grant = dynamic_cast<CFLCUDeviceGrantRequest*>(request);
        sent.push_back({request->header.sequence, grant != nullptr ? grant->id : ""});
        return 0;
    }
    int32_t SendAndKeep(RUDMessageRequest*, const LOGIC_MESSAGE&) override { return 0; }
    int32_t SendFormAndKeep(RUDMessageRequest*, const char*, int32_t, const LOGIC_MESSAGE&) override { return 0; }
    int32_t SendAnswer(RUDMessage*) override { return 0; }
    void SendToModule(const LOGIC_MESSAGE&) override {}
    int32_t StartTimer(int32_t, int32_t) override { return 1; }
    void StopTimer(int32_t) override {}
    uint32_t ClientId() const override { return 7; }
    int32_t Reconnect(const char*, int32_t) override { return 0; }

    struct Sent {
        uint32_t sequence;
        std::string deviceId;
    };
    std::vector<Sent> sent;

private:
    uint32_t sequence_ = 0;
};

class CmsGrantsTest : public ::testing::Test {
protected:
    static constexpr int kDevices = 300;

    void SetUp() override
    {
        auto* org = new RUDOrganization();
        for (int i = 1; i <= kDevices; ++i) {
            char id[16];
            std::snprintf(id, sizeof(id), "dev%03d", i);
            auto* device = new RUDDevice(nullptr);
            device->id.Set(id);
            device->type.Set("IPC");
            org->AddDevice(id, device);
        }
        CDataCenter* store = logic_.GetDataCenter();
        store->SetOrganization(1, org);
        ASSERT_EQ(store->RebuildOrganizationIndex(), 0);
    }

    // Refuses the request of link_.sent[index].
    void Refuse(size_t index)
    {
        CFLCUDeviceGrantResponse answer;
        answer.header.sequence = link_.sent.at(index).sequence;
        answer.statusCode = kRefused;
        grants_.OnAnswer(&answer);
    }

    LogicUnderTest logic_{1, false};
    RecordingLink link_;
    CCmsGrants grants_{link_, logic_.Imp(), 3};
};

TEST_F(CmsGrantsTest, AWalkHeldBackPastTheNextTickGoesOnWhereItStopped)
{
    grants_.Start();
    grants_.Pass();
    ASSERT_EQ(link_.sent.size(), CCmsGrants::kInFlight);
    // Slow answers: 100 refusals come before the next tick, each letting the walk ask for one more.
    for (size_t i = 0; i < 100; ++i) {
        Refuse(i);
    }
    ASSERT_EQ(link_.sent.size(), CCmsGrants::kInFlight + 100);
    // Every tick from here on the unanswered requests give their places up and the walk asks on;
    // until all 300 have been asked for once, no device is asked for twice.
    std::set<std::string> asked;
    for (const auto& s : link_.sent) {
        asked.insert(s.deviceId);
    }
    for (int tick = 0; tick < 10 && asked.size() < kDevices; ++tick) {
        const size_t before = link_.sent.size();
        grants_.Pass();
        for (size_t i = before; i < link_.sent.size(); ++i) {
            EXPECT_TRUE(asked.insert(link_.sent[i].deviceId).second)
                << link_.sent[i].deviceId << " asked for again at tick " << tick << " with " << asked.size() << " of "
                << kDevices << " asked";
        }
    }
    EXPECT_EQ(asked.size(), static_cast<size_t>(kDevices));
    // With the walk at its end, the next tick starts a new one: the refused devices are asked again.
    const size_t before = link_.sent.size();
    grants_.Pass();
    ASSERT_GT(link_.sent.size(), before);
    EXPECT_EQ(link_.sent[before].deviceId, "dev001");
}

// A grant given up at the answer time-out lets the walk ask for the next device; one given up
// because its connection went asks for nothing more on the connection that is gone.
TEST_F(CmsGrantsTest, AGrantLostWithItsConnectionAsksForNoMoreWhileATimedOutOneAsksForTheNext)
{
    grants_.Start();
    grants_.Pass();
    ASSERT_EQ(link_.sent.size(), CCmsGrants::kInFlight);
    grants_.OnUnanswered(link_.sent[0].sequence, LR_TIMED_OUT);
    ASSERT_EQ(link_.sent.size(), CCmsGrants::kInFlight + 1);
    EXPECT_EQ(grants_.PendingCount(), CCmsGrants::kInFlight);
    const size_t toGrant = grants_.ToGrantCount();
    for (size_t i = 1; i < 4; ++i)
        grants_.OnUnanswered(link_.sent[i].sequence, LR_CONNECTION_LOST);
    EXPECT_EQ(link_.sent.size(), CCmsGrants::kInFlight + 1);
    // Their devices are to be asked for again, not pending.
    EXPECT_EQ(grants_.PendingCount(), CCmsGrants::kInFlight - 3);
    EXPECT_EQ(grants_.ToGrantCount(), toGrant + 3);
}

}  // namespace
