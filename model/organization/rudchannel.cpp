/*
 * Deep-copies the leaf nodes a device owns. Each Clone makes a parentless node, assigns its
 * numbers, passes its texts through RUDCopyText, which may share them instead of copying while a
 * TextSharing scope is open, and leaves the inherited part to CopyTree.
 */
#include "model/organization/rudchannel.h"

#include <new>

#include "model/organization/rudcopy.h"

RUDChannel* RUDChannel::Clone() const
{
    auto* clone = new (std::nothrow) RUDChannel(nullptr);
    if (clone == nullptr)
        return nullptr;
    // The owner's collection takes its key as a separate argument, so the number is copied to keep
    // node and key in step.
    clone->number = number;
    clone->maxsplitscreen = maxsplitscreen;
    clone->slotnum = slotnum;
    RUDCopyText(clone->id, id);
    RUDCopyText(clone->title, title);
    RUDCopyText(clone->camera, camera);
    RUDCopyText(clone->desc, desc);
    clone->CopyTree(this);
    return clone;
}

RUDAlarm* RUDAlarm::Clone() const
{
    auto* clone = new (std::nothrow) RUDAlarm(nullptr);
    if (clone == nullptr)
        return nullptr;
    clone->number = number;
    RUDCopyText(clone->title, title);
    clone->alerttype = alerttype;
    clone->alertgrade = alertgrade;
    RUDCopyText(clone->id, id);
    clone->CopyTree(this);
    return clone;
}

RUDAlarmout* RUDAlarmout::Clone() const
{
    auto* clone = new (std::nothrow) RUDAlarmout(nullptr);
    if (clone == nullptr)
        return nullptr;
    clone->number = number;
    clone->alertdev = alertdev;
    clone->alerttype = alerttype;
    RUDCopyText(clone->title, title);
    RUDCopyText(clone->id, id);
    clone->CopyTree(this);
    return clone;
}
