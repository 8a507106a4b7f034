#include "model/datastore/channelindex.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kIdField = sizeof(CHANNEL_INFO::channelId);

bool Fits(std::string_view id)
{
    return id.size() < kIdField;
}

int Compare(const CHANNEL_INFO& record, std::string_view id)
{
    const size_t length = ::strnlen(record.channelId, kIdField);
    return std::string_view(record.channelId, length).compare(id);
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
    const auto byId = [](const CHANNEL_INFO& a, const CHANNEL_INFO& b) {
        return std::strncmp(a.channelId, b.channelId, kIdField) < 0;
    };
    std::stable_sort(records_.begin(), records_.end(), byId);
    size_t kept = 0;
    for (size_t i = 0; i < records_.size(); ++i) {
        if (i + 1 < records_.size() && std::strncmp(records_[i + 1].channelId, records_[i].channelId, kIdField) == 0)
            continue;
        if (kept != i)
            records_[kept] = records_[i];
        ++kept;
    }
    records_.resize(kept);
    records_.shrink_to_fit();
}

const CHANNEL_INFO* ChannelIndex::Find(std::string_view id) const
{
    if (!Fits(id)) {
        auto it = longIds_.find(id);
        return it == longIds_.end() ? nullptr : &it->second;
    }
    auto it =
        std::lower_bound(records_.begin(), records_.end(), id,
                         [](const CHANNEL_INFO& record, std::string_view key) { return Compare(record, key) < 0; });
    return it != records_.end() && Compare(*it, id) == 0 ? &*it : nullptr;
}

void ChannelIndex::swap(ChannelIndex& other) noexcept
{
    records_.swap(other.records_);
    longIds_.swap(other.longIds_);
}
