// The information centre's records: a released record is handed out again (oldest first, with its
// id) before a new id is made. UI thread only.
#pragma once

#include <deque>
#include <map>
#include <memory>

#include "client/shell/clientconfigrecords.h"

class CInfoRecords {
public:
    // A released record (its content reset) or a new one with the next id; registered under its id.
    INFO_RECORD* New();
    // Moves the record to the end of the free list; -1 when not registered.
    int Release(int id);
    INFO_RECORD* Find(int id);

private:
    std::map<int, std::unique_ptr<INFO_RECORD>> records_;
    std::deque<std::unique_ptr<INFO_RECORD>> free_;
    int lastId_ = 0;
};
