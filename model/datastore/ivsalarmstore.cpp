/*
 * Keeps alarm entries by sequence number beside one independent text, all under one mutex. Single
 * entries are not dropped, so the map grows with each new number until Clear.
 */
#include "model/datastore/ivsalarmstore.h"

void CIvsAlarmStore::Add(int32_t alarmSeq, int32_t type, const char* url)
{
    std::lock_guard guard(lock_);
    Entry& entry = alarms_[alarmSeq];
    entry.type = type;
    // Constructing a std::string from null is undefined, so null becomes empty text.
    entry.url = url != nullptr ? url : "";
}

int CIvsAlarmStore::Get(int32_t alarmSeq, Entry* out)
{
    std::lock_guard guard(lock_);
    const auto it = alarms_.find(alarmSeq);
    if (it == alarms_.end())
        return -1;
    // A null out turns the call into a plain existence check.
    if (out != nullptr)
        *out = it->second;
    return 0;
}

void CIvsAlarmStore::Clear()
{
    std::lock_guard guard(lock_);
    alarms_.clear();
}

size_t CIvsAlarmStore::Count()
{
    std::lock_guard guard(lock_);
    return alarms_.size();
}

void CIvsAlarmStore::SetCurrentText(const std::string& text)
{
    std::lock_guard guard(lock_);
    current_ = text;
}

std::string CIvsAlarmStore::CurrentText()
{
    std::lock_guard guard(lock_);
    return current_;
}
