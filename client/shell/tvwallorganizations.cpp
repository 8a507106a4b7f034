/*
 * Holds one organisation per key and a merged one built from them on request. Set does not touch
 * the merged one, so a change shows only after Rebuild.
 */
#include "client/shell/tvwallorganizations.h"

#include "model/organization/tvwallorganization.h"

CTvWallOrganizations::CTvWallOrganizations() = default;
// Defined here because destroying the unique_ptr members needs the complete TVWallOrganization.
CTvWallOrganizations::~CTvWallOrganizations() = default;

int CTvWallOrganizations::Set(int key, std::unique_ptr<TVWallOrganization> organization)
{
    std::lock_guard lock(lock_);
    organizations_[key] = std::move(organization);
    return 0;
}

int CTvWallOrganizations::Rebuild()
{
    std::lock_guard lock(lock_);
    if (organizations_.empty())
        return 1;
    auto merged = std::make_unique<TVWallOrganization>();
    bool first = true;
    for (const auto& [key, organization] : organizations_) {
        // Null entries are skipped; if all are null, the result is an empty organisation and still
        // 0.
        if (organization == nullptr)
            continue;
        if (first)
            merged->CopyFrom(organization.get());
        else
            merged->Merge(organization.get());
        first = false;
    }
    merged_ = std::move(merged);
    return 0;
}

void CTvWallOrganizations::WithMerged(const std::function<void(const TVWallOrganization& merged)>& visit)
{
    std::lock_guard lock(lock_);
    // visit runs with the lock held, so it must not call back into this object.
    if (merged_ != nullptr && visit)
        visit(*merged_);
}
