/*
 * Stores a device's channels, alarm inputs and alarm outputs by number and copies them. Clone
 * works in two steps: CopyDeviceValues takes over the fields and clones the numbered children,
 * then CopyTree handles the inherited part. The Add methods set the parent and pass ownership to
 * the device, whose destructor deletes the children.
 */
#include "model/organization/ruddevice.h"

#include <new>

#include "model/organization/rudchannel.h"
#include "model/organization/rudcopy.h"

RUDDevice::~RUDDevice()
{
    channels_.DeleteAll();
    alarms_.DeleteAll();
    alarmouts_.DeleteAll();
}

RUDDevice* RUDDevice::Clone() const
{
    auto* clone = new (std::nothrow) RUDDevice(nullptr);
    if (clone == nullptr)
        return nullptr;
    clone->CopyDeviceValues(this);
    clone->CopyTree(this);
    return clone;
}

void RUDDevice::CopyDeviceValues(const RUDDevice* source)
{
    // Copying a device onto itself would add to the collections while walking them, so it is left
    // out along with null.
    if (source == nullptr || source == this)
        return;
    alert = source->alert;
    channel = source->channel;
    RUDCopyText(coding, source->coding);
    RUDCopyText(desc, source->desc);
    RUDCopyText(id, source->id);
    RUDCopyText(ip, source->ip);
    RUDCopyText(manufacturer, source->manufacturer);
    RUDCopyText(model, source->model);
    RUDCopyText(password, source->password);
    port = source->port;
    rights = source->rights;
    RUDCopyText(title, source->title);
    RUDCopyText(type, source->type);
    typeId = source->typeId;
    RUDCopyText(user, source->user);
    alertout = source->alertout;
    assiststream = source->assiststream;
    multipreview = source->multipreview;

    // Counts the children already here as well, because Reserve takes totals: with 4 channels
    // present and 16 in source it asks for 20. Numbers found in both make the real total smaller.
    ReserveChildren(channels_.Size() + source->channels_.Size(), alarms_.Size() + source->alarms_.Size(),
                    alarmouts_.Size() + source->alarmouts_.Size());
    for (const auto& item : source->channels_.Items()) {
        RUDChannel* clone = item.second->Clone();
        // If this device already has the number, its own channel stays and the clone is deleted;
        // the alarm inputs and outputs below follow the same rule.
        if (clone != nullptr && AddChannel(item.second->number, clone) != 0)
            delete clone;
    }
    for (const auto& item : source->alarms_.Items()) {
        RUDAlarm* clone = item.second->Clone();
        if (clone != nullptr && AddAlarm(item.second->number, clone) != 0)
            delete clone;
    }
    for (const auto& item : source->alarmouts_.Items()) {
        RUDAlarmout* clone = item.second->Clone();
        if (clone != nullptr && AddAlarmout(item.second->number, clone) != 0)
            delete clone;
    }
}

int RUDDevice::AddChannel(int32_t number, RUDChannel* channel)
{
    return channels_.Add(number, channel, this);
}

RUDChannel* RUDDevice::GetChannel(int32_t number) const
{
    return channels_.Find(number);
}

RUDChannel* RUDDevice::GetFirstChannel()
{
    return channels_.First();
}

RUDChannel* RUDDevice::GetNextChannel()
{
    return channels_.Next();
}

RUDChannel* RUDDevice::GetChannelAt(int32_t position) const
{
    // The sign is tested before the cast, since -1 would turn into a huge size_t and miss the
    // first channel: -1 and 0 both give position 0, 3 gives 3.
    return channels_.At(position > 0 ? static_cast<size_t>(position) : 0);
}

void RUDDevice::ReserveChildren(size_t channels, size_t alarms, size_t alarmouts)
{
    channels_.Reserve(channels);
    alarms_.Reserve(alarms);
    alarmouts_.Reserve(alarmouts);
}

int RUDDevice::AddAlarm(int32_t number, RUDAlarm* alarm)
{
    return alarms_.Add(number, alarm, this);
}

RUDAlarm* RUDDevice::GetAlarm(int32_t number) const
{
    return alarms_.Find(number);
}

RUDAlarm* RUDDevice::GetFirstAlarm()
{
    return alarms_.First();
}

RUDAlarm* RUDDevice::GetNextAlarm()
{
    return alarms_.Next();
}

int RUDDevice::AddAlarmout(int32_t number, RUDAlarmout* alarmout)
{
    return alarmouts_.Add(number, alarmout, this);
}

RUDAlarmout* RUDDevice::GetAlarmout(int32_t number) const
{
    return alarmouts_.Find(number);
}

RUDAlarmout* RUDDevice::GetFirstAlarmout()
{
    return alarmouts_.First();
}

RUDAlarmout* RUDDevice::GetNextAlarmout()
{
    return alarmouts_.Next();
}
