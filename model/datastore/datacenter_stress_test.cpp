// Look-ups from four threads while the organisation is rebuilt underneath them. Run under
// ThreadSanitizer by scripts/tsan-stress.sh; the default build runs it too, briefly.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "model/datastore/datacenter.h"
#include "model/organization/ruddevice.h"
#include "model/organization/test/organizationgenerator.h"

namespace {

// The number of rebuild rounds comes from QEL_STRESS_ROUNDS. An unset variable, text that atoi
// reads as 0, such as "abc", and a zero or negative number all give 20.
int Rounds()
{
    const char* text = std::getenv("QEL_STRESS_ROUNDS");
    const int rounds = text != nullptr ? std::atoi(text) : 0;
    return rounds > 0 ? rounds : 20;
}

// A failed parse is recorded by the EXPECT but the tree is still returned. The callers pass each
// tree straight to SetOrganization and never delete it themselves.
RUDOrganization* MakeTree(int devices, int group)
{
    OrganizationShape shape;
    shape.devices = devices;
    shape.channelsPerDevice = 4;
    shape.fanout = 3;
    shape.depth = 2;
    shape.group = group;
    const std::string text = MakeOrganizationDocument(shape);
    auto* org = new RUDOrganization();
    EXPECT_EQ(org->Parse(text.data(), text.size()), 0);
    return org;
}

// Adding to 100000 keeps the suffix six digits wide, so DeviceId(7) is "34020000001320100007", 20
// characters.
std::string DeviceId(int n)
{
    return "34020000001320" + std::to_string(100000 + n);
}

}  // namespace

TEST(DataCenterStress, LookupsFromFourThreadsDuringRebuilds)
{
    CDataCenter store;
    constexpr int kDevices = 120;
    store.SetOrganization(1, MakeTree(kDevices, 1));
    // The first index is built before any reader exists, so a failing ASSERT can return here
    // without leaving running threads behind.
    ASSERT_EQ(store.RebuildOrganizationIndex(), 0);

    std::atomic<bool> stop{false};
    std::atomic<int> inconsistent{0};
    std::atomic<long> found{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        // Everything but t is captured by reference, so the readers must be joined before these
        // locals go out of scope. t is copied because the loop goes on changing it.
        readers.emplace_back([&, t] {
            int n = t;
            while (!stop.load()) {
                // 7 and 130 share no factor, so each thread walks through all 130 numbers before
                // repeating: 119, 126, then 133 % 130 = 3.
                n = (n + 7) % (kDevices + 10);  // a few ids that never exist
                const std::string device = DeviceId(n);
                const std::string channel = device + "$" + std::to_string(n % 4);
                DEVICE_INFO info;
                if (store.GetDeviceInfo(device.c_str(), &info) == 0) {
                    found.fetch_add(1);
                    // A copy is never half built: every channel slot belongs to this device.
                    if (std::strcmp(info.deviceId, device.c_str()) != 0 ||
                        std::strcmp(info.channelIds[3], (device + "$3").c_str()) != 0)
                        inconsistent.fetch_add(1);
                }
                // The node is read under the index lock, so no rebuild frees it meanwhile.
                store.WithDevice(device.c_str(), [&](const DEVICE_INFO& d) {
                    if (d.node == nullptr || d.node->id.view() != device || d.node->title.empty())
                        inconsistent.fetch_add(1);
                });
                CHANNEL_INFO ci;
                // A channel that is not found is no error, since a rebuild may just have dropped
                // it. Only a hit that names another device counts.
                if (store.GetChannelInfo(channel.c_str(), &ci) == 0 && std::strcmp(ci.deviceId, device.c_str()) != 0)
                    inconsistent.fetch_add(1);
                const int right = store.CheckMonitorRight(channel.c_str(), false, t % 2 == 0);
                if (right < 0 || right > 4)
                    inconsistent.fetch_add(1);
                store.CheckPlaybackRight(device.c_str(), true, false);
                store.GetAlarmInputGrade(device.c_str(), 0);
                // info.deviceId is just a spare output buffer here; the checks on its contents are
                // already done.
                store.GetTitle(channel.c_str(), false, info.deviceId, sizeof(info.deviceId));
                // Even threads write 2 and odd ones 3, so writers also meet each other on the same
                // channels.
                store.SetChannelLiveState(channel.c_str(), 2 + t % 2);
                store.SetDmsRoute(device.c_str(), DMS_ROUTE{});
                RECORD_QUERY_RESULT result;
                // The writer sets total to the number of entries, so a mismatch means fields from
                // two different results were mixed.
                if (store.GetRecordQueryResult(t, &result) == 0 && result.entries &&
                    static_cast<int>(result.entries->size()) != result.total)
                    inconsistent.fetch_add(1);
                if (n % 16 == 0) {
                    CDataCenter::DeviceDmsMap ids;
                    store.CollectDeviceIds(&ids);
                }
            }
        });
    }

    for (int round = 0; round < Rounds(); ++round) {
        // Alternate between one and two groups, and between smaller and larger trees.
        store.SetOrganization(1, MakeTree(round % 2 == 0 ? kDevices / 2 : kDevices, 1));
        // Group 2 exists after rounds 0, 3, 6 and so on, and is removed in the others.
        if (round % 3 == 0)
            store.SetOrganization(2, MakeTree(kDevices, 2));
        else
            store.RemoveOrganization(2);
        EXPECT_EQ(store.RebuildOrganizationIndex(), 0);
        store.SetDeviceStatus(DeviceId(round % kDevices).c_str(), round % 2);
        RECORD_QUERY_RESULT result;
        result.entries = std::make_shared<std::vector<RECORD_FILE_ENTRY>>(static_cast<size_t>(round));
        result.total = round;
        // The keys 0 to 3 are the ones the four readers poll with their own t.
        store.SetRecordQueryResult(round % 4, result);
        // The index stays empty until the next round rebuilds it, so readers also meet a store in
        // which look-ups miss.
        if (round % 5 == 0) {
            store.ClearOrganizationIndex();
            store.ClearStatus();
            CDataCenter::RouteMap routes;
            store.TakeDmsRoutesOf(0, &routes);
        }
    }
    // The readers loop until they see this flag, so it has to be set before the joins.
    stop.store(true);
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(inconsistent.load(), 0);
    // Without a single hit the consistency checks on device copies would have passed without
    // testing anything.
    EXPECT_GT(found.load(), 0);
}
