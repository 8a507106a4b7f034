/*
 * Keeps a department's regions by reference count, while the inherited collections are copied by
 * CopyTree. AddRegion takes one reference for each stored region, and replacing the region or
 * destroying the department gives it back.
 */
#include "model/organization/ruddepartment.h"

#include <new>

#include "model/organization/rudcopy.h"
#include "model/organization/rudregion.h"

RUDDepartment::~RUDDepartment()
{
    ReleaseRegions();
}

void RUDDepartment::ReleaseRegions()
{
    for (auto& item : regions_.TakeAll()) {
        // Someone else's reference may keep the region alive after the department is gone, so its
        // parent pointer is cleared first.
        item.second->parent = nullptr;
        item.second->release();
    }
}

RUDDepartment* RUDDepartment::Clone() const
{
    auto* clone = new (std::nothrow) RUDDepartment(nullptr);
    if (clone == nullptr)
        return nullptr;
    clone->id = id;
    RUDCopyText(clone->name, name);
    RUDCopyText(clone->type, type);
    RUDCopyText(clone->coding, coding);
    RUDCopyText(clone->encode, encode);
    clone->CopyTree(this);
    for (const auto& item : regions_.Items()) {
        RUDRegion* region = item.second->Clone();
        if (region == nullptr)
            continue;
        if (clone->AddRegion(region->id, region) != 0) {
            // Never referenced: this release deletes it.
            region->release();
        }
    }
    return clone;
}

int RUDDepartment::AddRegion(const char* id, RUDRegion* region)
{
    if (id == nullptr || id[0] == '\0' || region == nullptr)
        return -1;
    // The old entry is taken out first because the map refuses an id it already holds.
    if (RUDRegion* old = regions_.Remove(id)) {
        if (old == region) {
            // Storing a region again under its own id keeps the one reference.
            regions_.Add(id, region, this);
            return 0;
        }
        old->parent = nullptr;
        old->release();
    }
    regions_.Add(id, region, this);
    // A fresh region goes from 0 to 1 here, which makes the department its only holder.
    region->addRef();
    return 0;
}

RUDRegion* RUDDepartment::FindRegion(const char* id) const
{
    return regions_.Find(id);
}

RUDRegion* RUDDepartment::GetFirstRegion()
{
    return regions_.First();
}

RUDRegion* RUDDepartment::GetNextRegion()
{
    return regions_.Next();
}
