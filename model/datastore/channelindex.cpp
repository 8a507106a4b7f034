/*
 * Chooses between the vector and the map by the length of the id, by the same test in Add and
 * Find, so both look in the same place.
 */
#include "model/datastore/channelindex.h"

#include <cstring>

#include "base/utils/sortedindex.h"

namespace {

constexpr size_t kIdField = sizeof(CHANNEL_INFO::channelId);

bool Fits(std::string_view id)
{
    // Strictly less, to leave room for the terminator: a 32-byte field takes ids of up to 31
    // characters.
    return id.size() < kIdField;
}

std::string_view KeyOf(const CHANNEL_INFO& record)
{
    // The bound keeps the read inside the field.
    return std::string_view(record.channelId, ::strnlen(record.channelId, kIdField));
}

}  // namespace

CHANNEL_INFO& ChannelIndex::Add(std::string_view id)
{
    if (!Fits(id))
        return longIds_[std::string(id)];
    return records_.emplace_back();
}

void ChannelIndex::Seal()
{
    SortNewEntries(records_, 0, KeyOf);
    records_.shrink_to_fit();
}

const CHANNEL_INFO* ChannelIndex::Find(std::string_view id) const
{
    if (!Fits(id)) {
        auto it = longIds_.find(id);
        return it == longIds_.end() ? nullptr : &it->second;
    }
    return FindEntry(records_, id, KeyOf);
}

void ChannelIndex::swap(ChannelIndex& other) noexcept
{
    records_.swap(other.records_);
    longIds_.swap(other.longIds_);
}
