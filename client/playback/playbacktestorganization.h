// The data store's organisation as the playback tests and review pictures build it: devices with
// the playback right on each of their channels, put online in the store as group 1's.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "model/datastore/datacenter.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"

namespace playbacktesting {

// A device with the playback right on each of its channels, numbered from 0 with these titles,
// their ids the device's id, "-c" and the number.
inline RUDDevice* NewPlaybackDevice(const std::string& id, const char* type, const std::string& title,
                                    std::initializer_list<const char*> channels)
{
    auto* device = new RUDDevice(nullptr);
    device->id.Set(id.c_str());
    device->type.Set(type);
    device->title.Set(title.c_str());
    device->channel = static_cast<int32_t>(channels.size());
    RUD_RIGHTS* rights = device->rights.Mutable();
    rights->hasRights = 1;
    rights->right9002 = 1;
    int number = 0;
    for (const char* name : channels) {
        rights->list9002[number] = 1;
        auto* channel = new RUDChannel(device);
        channel->number = number;
        channel->id.Set((id + "-c" + std::to_string(number)).c_str());
        channel->title.Set(name);
        device->AddChannel(number++, channel);
    }
    return device;
}

// The organisation (the store takes it) as group 1's, indexed, every device online and, with
// cmsOnline, the CMS too; false when it could not be indexed.
inline bool PutOrganizationOnline(CDataCenter& store, RUDOrganization* organization, bool cmsOnline)
{
    const int32_t groups[] = {1};
    store.SetUserGroups(groups, 1);
    store.SetOrganization(1, organization);
    if (store.RebuildOrganizationIndex() != 0)
        return false;
    if (cmsOnline)
        store.SetCmsOnline(1);
    store.ForEachDevice([&store](const DEVICE_INFO& d) { store.SetDeviceStatus(d.deviceId, 1); });
    return true;
}

// The site of the search pages' review pictures: the gate recorder with three cameras and the
// lobby camera, and the stairs camera with withStairs.
inline RUDOrganization* NewGateSite(bool withStairs)
{
    auto* org = new RUDOrganization();
    org->AddDevice("nvs-1", NewPlaybackDevice("nvs-1", "NVS", "Gate recorder", {"Gate", "Yard", "Car park"}));
    org->AddDevice("ipc-1", NewPlaybackDevice("ipc-1", "IPC", "Lobby camera", {"Lobby"}));
    if (withStairs)
        org->AddDevice("ipc-2", NewPlaybackDevice("ipc-2", "IPC", "Stairs camera", {"Stairs"}));
    return org;
}

}  // namespace playbacktesting
