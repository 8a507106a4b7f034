/*
 * Builds, searches, walks and deep-copies regions, whose devices sit in a keyed map and whose
 * channels sit in a plain list owned by their device. A copy is made top down: each level copies
 * its own fields, clones its children and adds them with the ordinary Add method, which sets their
 * parent. Both kinds of children are walked with a First call followed by Next calls, and the
 * position is stored in the container, so only one walk per container can run at a time.
 */
#include "model/organization/rudregion.h"

#include <cstring>
#include <new>

#include "model/organization/rudcopy.h"

RUDRegionChannel::RUDRegionChannel(RUDXmlNode* parent) : RUDXmlNode(RUD_NODE_REGION_CHANNEL, parent) {}

RUDRegionChannel* RUDRegionChannel::Clone() const
{
    auto* clone = new (std::nothrow) RUDRegionChannel(nullptr);
    if (clone == nullptr)
        return nullptr;
    RUDCopyText(clone->id, id);
    clone->value = value;
    return clone;
}

RUDRegionDevice::RUDRegionDevice(RUDXmlNode* parent) : RUDXmlNode(RUD_NODE_REGION_DEVICE, parent) {}

RUDRegionDevice::~RUDRegionDevice()
{
    // The list is emptied and the cursor reset before the first delete, so no pointer to a deleted
    // channel can be reached through this device.
    std::vector<RUDRegionChannel*> channels;
    channels.swap(regionChannels_);
    cursor_ = 0;
    for (RUDRegionChannel* channel : channels)
        delete channel;
}

RUDRegionDevice* RUDRegionDevice::Clone() const
{
    auto* clone = new (std::nothrow) RUDRegionDevice(nullptr);
    if (clone == nullptr)
        return nullptr;
    RUDCopyText(clone->id, id);
    clone->value = value;
    for (const RUDRegionChannel* channel : regionChannels_) {
        // A channel that cannot be cloned is left out and the copy goes on, so a non-null result
        // may hold fewer channels.
        RUDRegionChannel* channelClone = channel->Clone();
        if (channelClone != nullptr)
            clone->AddRegionChannel(channelClone);
    }
    return clone;
}

int RUDRegionDevice::AddRegionChannel(RUDRegionChannel* channel)
{
    if (channel == nullptr)
        return -1;
    // A cursor at the end stays at the end.
    const bool atEnd = cursor_ >= regionChannels_.size();
    // With two channels and cursor_ at 2, two appends without the correction below would make the
    // next call step to 3 and return the fourth channel, skipping the third.
    regionChannels_.push_back(channel);
    if (atEnd)
        cursor_ = regionChannels_.size();
    channel->parent = this;
    return 0;
}

RUDRegionChannel* RUDRegionDevice::FindRegionChannel(const char* id) const
{
    if (id == nullptr)
        return nullptr;
    for (RUDRegionChannel* channel : regionChannels_)
        if (std::strcmp(channel->id, id) == 0)
            return channel;
    return nullptr;
}

RUDRegionChannel* RUDRegionDevice::GetFirstRegionChannel()
{
    cursor_ = 0;
    return regionChannels_.empty() ? nullptr : regionChannels_[0];
}

RUDRegionChannel* RUDRegionDevice::GetNextRegionChannel()
{
    // Checked before the increment, so cursor_ stops at size() and further calls keep returning
    // null.
    if (cursor_ >= regionChannels_.size())
        return nullptr;
    ++cursor_;
    return cursor_ >= regionChannels_.size() ? nullptr : regionChannels_[cursor_];
}

RUDRegion::RUDRegion(RUDXmlNode* parent) : RUDXmlNode(RUD_NODE_REGION, parent) {}

RUDRegion::~RUDRegion()
{
    regionDevices_.DeleteAll();
}

RUDRegion* RUDRegion::Clone() const
{
    auto* clone = new (std::nothrow) RUDRegion(nullptr);
    if (clone == nullptr)
        return nullptr;
    RUDCopyText(clone->id, id);
    RUDCopyText(clone->text32, text32);
    RUDCopyText(clone->text256, text256);
    RUDCopyText(clone->text128, text128);
    for (int i = 0; i < 3; ++i)
        clone->value[i] = value[i];
    for (const auto& item : regionDevices_.Items()) {
        // The copy is keyed by the device's id field, whatever key the source map used. A refused
        // clone still belongs to this loop, hence the delete.
        RUDRegionDevice* device = item.second->Clone();
        if (device != nullptr && clone->AddRegionDevice(device->id, device) != 0)
            delete device;
    }
    return clone;
}

int RUDRegion::AddRegionDevice(const char* id, RUDRegionDevice* device)
{
    return regionDevices_.Add(id, device, this);
}

RUDRegionDevice* RUDRegion::FindRegionDevice(const char* id) const
{
    return regionDevices_.Find(id);
}

RUDRegionDevice* RUDRegion::GetFirstRegionDevice()
{
    return regionDevices_.First();
}

RUDRegionDevice* RUDRegion::GetNextRegionDevice()
{
    return regionDevices_.Next();
}
