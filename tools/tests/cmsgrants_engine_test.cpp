// The device grant passes of the CMS session against the simulated CMS, on a site of a thousand
// devices: a pass never has more than a bounded number of grant requests unanswered, and asks for
// the next device as each answer comes.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <string>

#include "base/test/wait_until.h"
#include "logic/cms/cmsgrants.h"
#include "logic/core/logiccodes.h"
#include "tools/tests/cmsenginefixture.h"

namespace {

class CmsGrantPassTest : public CmsEngineTest {
protected:
    // Two groups of 2 x 250 devices with one channel each.
    CmsGrantPassTest()
    {
        shape_.departments = 2;
        shape_.devicesPerDepartment = 250;
        shape_.channelsPerDevice = 1;
    }

    size_t Devices()
    {
        size_t n = 0;
        store_->ForEachDevice([&n](const DEVICE_INFO& device) { n += device.deviceId[0] != '\0' ? 1 : 0; });
        return n;
    }

    // The devices a grant can be asked for: those with an organisation node to read rights from.
    std::set<std::string> GrantableDevices()
    {
        std::set<std::string> ids;
        store_->ForEachDevice([&ids](const DEVICE_INFO& device) {
            if (device.deviceId[0] != '\0')
                ids.insert(device.deviceId);
        });
        for (auto it = ids.begin(); it != ids.end();) {
            RUD_RIGHTS rights;
            it = store_->GetDeviceRights(it->c_str(), &rights) == 0 ? std::next(it) : ids.erase(it);
        }
        return ids;
    }

    // The devices the server was asked to grant so far.
    std::set<std::string> AskedDevices() const
    {
        std::set<std::string> asked;
        for (const auto& request : sim_->ReceivedOf("cuDeviceGrant")) {
            const size_t begin = request.body.find("id=") == 0 ? 3 : 0;
            asked.insert(request.body.substr(begin, request.body.find('&') - begin));
        }
        return asked;
    }

    void StartGrants()
    {
        LOGIC_COMMAND start = Command(LOT_Cms_StartGrants);
        start.kind = LK_NOTIFY;
        logic_.PostRequest(start);
    }

    size_t GrantRequests() const { return sim_->ReceivedOf("cuDeviceGrant").size(); }

    // The session writes its requests in order on its one connection: once the server has answered
    // a request posted after the pass, it has read every grant request the pass sent before it.
    void SyncWithTheServer() { ASSERT_NE(Ask(Command(LOT_Cms_GetMapDocument)).result, -1); }
};

TEST_F(CmsGrantPassTest, APassKeepsABoundedNumberOfRequestsUnanswered)
{
    LogIn();
    const size_t devices = Devices();
    ASSERT_GT(devices, 4 * CCmsGrants::kInFlight);
    Control("silent cuDeviceGrant");
    StartGrants();
    ASSERT_TRUE(WaitUntil([&] { return GrantRequests() >= CCmsGrants::kInFlight; }, kWaitMs));
    SyncWithTheServer();
    // Nothing answers: each pass (one every 10 s) sends its bound's worth and waits; a pass that
    // sent one request per device would have sent them all.
    const size_t sent = GrantRequests();
    EXPECT_LT(sent, devices);
    EXPECT_EQ(sent % CCmsGrants::kInFlight, 0u) << sent;
}

TEST_F(CmsGrantPassTest, EachAnswerLetsThePassAskForTheNextDevice)
{
    LogIn();
    const std::set<std::string> grantable = GrantableDevices();
    ASSERT_GT(grantable.size(), 4 * CCmsGrants::kInFlight);
    // The simulated CMS refuses every grant here (no DMS is configured): the refusals keep the pass
    // going as surely as grants would, so every device is asked for in the first pass rather than a
    // bound's worth per 10 s.
    StartGrants();
    EXPECT_TRUE(WaitUntil([&] { return AskedDevices() == grantable; }, 6 * kWaitMs))
        << AskedDevices().size() << " of " << grantable.size() << ", first " << *AskedDevices().begin() << " / "
        << *grantable.begin();
}

}  // namespace
