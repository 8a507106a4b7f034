#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/ov_api/ov_mutex.h"
#include "mapctrl/nodeinfo.h"

// Cameras' or alarm devices' information, by node key; an entry means "enabled". A site enables
// every camera it has, hundreds of thousands of them, so an entry is 32 bytes in a deque kept in
// key order with one allocation of its three texts, instead of a tree node holding three strings
// (about half the memory; a deque grows without copying what it holds); keys set out of order
// wait in an ordered map until there are enough of them to fold in. Any thread: guarded by lock_.
class NodeInfoTable {
public:
    // Whether the key has an entry (an empty key has none).
    bool Has(const std::string& key);
    // The entry of the key made or replaced; -1 for an empty key.
    int Set(const std::string& key, const NodeInfo& info);
    // The key's information copied out; -1 (info untouched) when it has no entry.
    int Get(const std::string& key, NodeInfo* info);
    // The key's entry replaced; -1 when it has none.
    int Update(const std::string& key, const NodeInfo& info);
    void Clear();
    // The entries there are.
    size_t Size();

private:
    class Entry {
    public:
        Entry(std::string_view key, const NodeInfo& info);
        std::string_view Key() const { return {text_.get(), keyLength_}; }
        NodeInfo Info() const;
        void SetInfo(const NodeInfo& info);

    private:
        static std::unique_ptr<char[]> MakeText(std::string_view key, const NodeInfo& info);

        std::unique_ptr<char[]> text_;  // the key, the name, the extra text, one after the other
        uint32_t keyLength_ = 0;
        uint32_t nameLength_ = 0;
        uint32_t extraLength_ = 0;
        int32_t type_ = 0;
        int32_t state_ = 0;
    };
    // The entry of the key among those in order, or null. Under the lock.
    Entry* FindInOrder(std::string_view key);
    // The key's entry replaced; -1 when it has none. Under the lock.
    int Replace(std::string_view key, const NodeInfo& info);
    // The waiting keys go in among the others. Under the lock.
    void Fold();

    OV_Mutex lock_;
    std::deque<Entry> inOrder_;                             // by key
    std::map<std::string, NodeInfo, std::less<>> waiting_;  // keys that came before the last in order
};
