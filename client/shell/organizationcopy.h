// The client's copy of the data store's resident organisation tree, taken after a login and after
// the CMS reports changed groups, emptied when the CMS connection goes. UI thread.
#pragma once

#include <memory>

class CDataCenter;
class RUDOrganization;

class COrganizationCopy {
public:
    COrganizationCopy();
    ~COrganizationCopy();
    COrganizationCopy(const COrganizationCopy&) = delete;
    COrganizationCopy& operator=(const COrganizationCopy&) = delete;

    // Fills the copy from the store's resident tree (emptied when the copy fails); none leaves it
    // as it is. 0.
    int Copy(CDataCenter* store);
    // Empties the copy; 0.
    int Clear();
    RUDOrganization& Tree() { return *copy_; }

private:
    std::unique_ptr<RUDOrganization> copy_;
};
