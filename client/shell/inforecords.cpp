/*
 * Moves each record by unique_ptr between the map of registered records and the free queue, so its
 * address stays the same through release and reuse.
 */
#include "client/shell/inforecords.h"

INFO_RECORD* CInfoRecords::New()
{
    std::unique_ptr<INFO_RECORD> record;
    if (!free_.empty()) {
        record = std::move(free_.front());
        free_.pop_front();
        // The reset below clears the id too, so it is saved here first.
        const int id = record->id;
        *record = INFO_RECORD{};
        record->id = id;
    } else {
        record = std::make_unique<INFO_RECORD>();
        record->id = ++lastId_;
    }
    INFO_RECORD* out = record.get();
    records_[out->id] = std::move(record);
    return out;
}

int CInfoRecords::Release(int id)
{
    auto it = records_.find(id);
    if (it == records_.end())
        return -1;
    free_.push_back(std::move(it->second));
    records_.erase(it);
    return 0;
}

INFO_RECORD* CInfoRecords::Find(int id)
{
    auto it = records_.find(id);
    return it == records_.end() ? nullptr : it->second.get();
}
