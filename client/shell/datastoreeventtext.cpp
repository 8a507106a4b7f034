/*
 * Answers the event formatter's questions about names from the data store and the selected
 * language. Each name look-up runs as a callback inside the store's tree walk and copies the title
 * out before the walk ends, so no node pointer leaves it.
 */
#include "client/shell/datastoreeventtext.h"

#include <cstring>

#include "client/shell/initlanguage.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"
#include "model/organization/rudserver.h"

// The nodes are read inside the store's walk: the tree cannot be rebuilt meanwhile.

namespace {

template <size_t N>
std::string Title(const NodeText<N>& title)
{
    // Copies the text, because the view refers to the node's own storage.
    return std::string(title.view());
}

}  // namespace

std::string CDataStoreEventTextContext::Translate(const std::string& text) const
{
    return language_ ? language_->Translate(text) : text;
}

std::optional<IEventTextContext::Device> CDataStoreEventTextContext::FindDevice(const std::string& deviceId) const
{
    std::optional<Device> found;
    store_.WithResidentTree([&](RUDOrganization&) {
        DEVICE_INFO info{};
        if (store_.GetDeviceInfo(deviceId.c_str(), &info) != 0)
            return;
        // A device without a node is still found, with an empty name and its type; nullopt is kept
        // for an id the store does not know.
        found = Device{info.node ? Title(info.node->title) : std::string(), info.deviceType};
    });
    return found;
}

std::optional<std::string> CDataStoreEventTextContext::FindDecoderName(const std::string& decoderId) const
{
    std::optional<std::string> found;
    store_.WithResidentTree([&](RUDOrganization&) {
        DECODER_INFO info{};
        if (store_.GetDecoderInfo(decoderId.c_str(), &info) != 0)
            return;
        found = info.node ? Title(info.node->title) : std::string();
    });
    return found;
}

std::string CDataStoreEventTextContext::ChannelName(const std::string& deviceId, int32_t number, bool alarmInput) const
{
    std::string name;
    store_.WithResidentTree([&](RUDOrganization&) {
        DEVICE_INFO info{};
        // An unknown device, a missing node and a missing channel all end in the same empty name.
        if (store_.GetDeviceInfo(deviceId.c_str(), &info) != 0 || info.node == nullptr)
            return;
        // Alarm inputs and video channels are numbered separately, so the same number can name two
        // different things.
        if (alarmInput) {
            if (const RUDAlarm* alarm = info.node->GetAlarm(number))
                name = Title(alarm->title);
        } else if (const RUDChannel* channel = info.node->GetChannel(number)) {
            name = Title(channel->title);
        }
    });
    return name;
}
