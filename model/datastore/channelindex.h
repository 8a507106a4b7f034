// ChannelIndex: the data store's channel records by channel id. A site holds hundreds of
// thousands of channels, so a record whose id fits its `channelId` field (all ids the platform
// gives) sits in one vector in id order, with no tree node and no second copy of its id; a longer
// id keeps a map entry of its own. An index is filled (Add) on the rebuild's thread and sealed
// before it is swapped in; from then on it is only read, under the store's index lock.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "model/datastore/datastorerecords.h"

class ChannelIndex {
public:
    // The record stored under the id (a fresh one, or the one the id already has where it keeps
    // a map entry); the caller fills it, `channelId` with the id, before the next Add.
    CHANNEL_INFO& Add(std::string_view id);
    // Puts the records added in id order, the last one of each id kept, as an assignment to a
    // map would keep it.
    void Seal();
    // Null when the id has no record (or the index is not sealed since its last Add).
    const CHANNEL_INFO* Find(std::string_view id) const;
    size_t Size() const { return records_.size() + longIds_.size(); }
    void swap(ChannelIndex& other) noexcept;

private:
    std::vector<CHANNEL_INFO> records_;  // by channelId once sealed
    std::map<std::string, CHANNEL_INFO, std::less<>> longIds_;
};
