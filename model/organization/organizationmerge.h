// Merging the organisation tree of one user group into the resident tree: a union of devices
// and rights over the departments the resident tree already has.
//
// A node on both sides keeps the resident's fields and children and gains the incoming rights;
// a device, matrix, decoder or controller only the incoming side has is added as a clone.
// Departments only the incoming side has are skipped with everything below them, and domains
// are never merged. The incoming tree is only read, but its cursors are used for the walks.
// No lock: the data store runs the merge under its own.
#pragma once

class RUDOrganization;
class RUDDepartment;
class RUDRegion;
class RUDRegionDevice;

// Each returns -1 (nothing changed) when either argument is none, else 0.
int MergeOrganization(RUDOrganization* resident, RUDOrganization* incoming);
int MergeDepartment(RUDDepartment* resident, RUDDepartment* incoming);
int MergeRegion(RUDRegion* resident, RUDRegion* incoming);
int MergeRegionDevice(RUDRegionDevice* resident, RUDRegionDevice* incoming);
