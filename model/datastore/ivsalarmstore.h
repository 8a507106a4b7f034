// The analytics alarms the DMS sessions received, kept for the UI: by alarm sequence number the
// alarm's type and the locator of its picture on the DMS, and the path of the last alarm picture
// fetched on request. Part of CDataCenter.
//
// Threads: any; each call takes the store's lock for its own length.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

class CIvsAlarmStore {
public:
    struct Entry {
        int32_t type = 0;
        std::string url;
    };

    // Sets the entry of the sequence number (a later alarm with the same number replaces it).
    void Add(int32_t alarmSeq, int32_t type, const char* url);
    // 0 with a copy, -1 for an unknown number.
    int Get(int32_t alarmSeq, Entry* out);
    void Clear();
    size_t Count();

    void SetCurrentText(const std::string& text);
    std::string CurrentText();

private:
    std::mutex lock_;
    std::map<int32_t, Entry> alarms_;  // guarded by lock_
    std::string current_;              // guarded by lock_
};
