// The TV-wall organisations of the user's groups, one per key, and their merge. Any thread; guarded
// by lock_.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>

class TVWallOrganization;

class CTvWallOrganizations {
public:
    CTvWallOrganizations();
    ~CTvWallOrganizations();

    // The one stored for the key is replaced; 0.
    int Set(int key, std::unique_ptr<TVWallOrganization> organization);
    // Merges the stored organisations into one, in key order; 0, or 1 when none is stored.
    int Rebuild();
    // Runs visit on the merged organisation under the lock; nothing before a rebuild.
    void WithMerged(const std::function<void(const TVWallOrganization& merged)>& visit);

private:
    std::mutex lock_;
    std::map<int, std::unique_ptr<TVWallOrganization>> organizations_;
    std::unique_ptr<TVWallOrganization> merged_;
};
