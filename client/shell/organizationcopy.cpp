/*
 * Fills and empties a private organisation tree, reading the resident one inside the store's
 * callback.
 */
#include "client/shell/organizationcopy.h"

#include "model/datastore/datacenter.h"
#include "model/organization/rudorganization.h"

COrganizationCopy::COrganizationCopy() : copy_(std::make_unique<RUDOrganization>()) {}

COrganizationCopy::~COrganizationCopy() = default;

int COrganizationCopy::Copy(CDataCenter* store)
{
    if (!store)
        return 0;
    store->WithResidentTree([&](RUDOrganization& resident) {
        // A nonzero result means failure; clearing then leaves no partial or outdated tree.
        if (copy_->CopyFrom(&resident) != 0)
            copy_->Clear();
    });
    return 0;
}

int COrganizationCopy::Clear()
{
    copy_->Clear();
    return 0;
}
