/*
 * Keeps node information by key in two places: a compact deque sorted by key, and an ordered map
 * for keys that arrive below the deque's last one. A key lies in at most one of them, so lookups
 * try the deque first and then the map, and the size is their sum. Set replaces, appends or parks
 * an entry, and folds the map into the deque once it has grown enough. The public methods take the
 * lock; the private helpers expect it to be held and do not take it again.
 */
#include "mapctrl/nodeinfotable.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "base/utils/sortedindex.h"

namespace {

// Waiting keys are folded in once they are this many, or an eighth of those in order.
constexpr size_t kFoldAtLeast = 1024;

// An entry's key, by which the entries in order are sorted.
constexpr auto kKeyOf = [](const auto& entry) { return entry.Key(); };

}  // namespace

// The three lengths are kept because the joined text has no terminators or separators; they are
// what cuts it apart again.
NodeInfoTable::Entry::Entry(std::string_view key, const NodeInfo& info)
    : text_(MakeText(key, info)),
      keyLength_(static_cast<uint32_t>(key.size())),
      nameLength_(static_cast<uint32_t>(info.strName.size())),
      extraLength_(static_cast<uint32_t>(info.strExtra.size())),
      type_(info.lType),
      state_(info.lState)
{
}

// Joins the texts in one block: key "cam", name "Gate" and extra "x" become "camGatex" with
// lengths 3, 4 and 1. The block is not zeroed first, since the three copies fill all of it.
std::unique_ptr<char[]> NodeInfoTable::Entry::MakeText(std::string_view key, const NodeInfo& info)
{
    auto text = std::make_unique_for_overwrite<char[]>(key.size() + info.strName.size() + info.strExtra.size());
    std::memcpy(text.get(), key.data(), key.size());
    std::memcpy(text.get() + key.size(), info.strName.data(), info.strName.size());
    std::memcpy(text.get() + key.size() + info.strName.size(), info.strExtra.data(), info.strExtra.size());
    return text;
}

NodeInfo NodeInfoTable::Entry::Info() const
{
    NodeInfo info;
    info.strName.assign(text_.get() + keyLength_, nameLength_);
    info.lType = type_;
    info.lState = state_;
    info.strExtra.assign(text_.get() + keyLength_ + nameLength_, extraLength_);
    return info;
}

void NodeInfoTable::Entry::SetInfo(const NodeInfo& info)
{
    // Key() points into the old block, which stays alive until the new one is complete and
    // assigned. The key and its length do not change, so the entry keeps its place in the order.
    text_ = MakeText(Key(), info);
    nameLength_ = static_cast<uint32_t>(info.strName.size());
    extraLength_ = static_cast<uint32_t>(info.strExtra.size());
    type_ = info.lType;
    state_ = info.lState;
}

NodeInfoTable::Entry* NodeInfoTable::FindInOrder(std::string_view key)
{
    return FindEntry(inOrder_, key, kKeyOf);
}

int NodeInfoTable::Replace(std::string_view key, const NodeInfo& info)
{
    if (Entry* entry = FindInOrder(key)) {
        entry->SetInfo(info);
        return 0;
    }
    // The map's std::less<> lets it search by string_view without building a string.
    auto it = waiting_.find(key);
    if (it == waiting_.end())
        return -1;
    it->second = info;
    return 0;
}

void NodeInfoTable::Fold()
{
    // The waiting keys (in order, none of them among the others) go after the others and the two
    // runs are merged where they lie, through a buffer of the waiting ones' size: the table is not
    // copied.
    const size_t before = inOrder_.size();
    for (const auto& [key, info] : waiting_)
        inOrder_.emplace_back(key, info);
    // The new entries hold their own copies of the texts by now, so the map's strings can go.
    waiting_.clear();
    SortNewEntries(inOrder_, before, kKeyOf);
}

bool NodeInfoTable::Has(const std::string& key)
{
    OV_Guard<OV_Mutex> guard(lock_);
    return !key.empty() && (FindInOrder(key) != nullptr || waiting_.count(key) != 0);
}

int NodeInfoTable::Set(const std::string& key, const NodeInfo& info)
{
    if (key.empty())
        return -1;
    OV_Guard<OV_Mutex> guard(lock_);
    // Replacing comes first so that a known key is never added a second time, in the deque or in
    // the map.
    if (Replace(key, info) == 0)
        return 0;
    // A key above the last one can be appended without breaking the order, even while others wait:
    // those are all below the last.
    if (inOrder_.empty() || inOrder_.back().Key() < key) {
        inOrder_.emplace_back(key, info);
        return 0;
    }
    waiting_.emplace(key, info);
    // Up to 8192 entries in order the floor of 1024 decides; with 80,000 in order, 10,000 keys
    // wait before a fold. Growing the limit with the table keeps the merges rare.
    if (waiting_.size() >= std::max(kFoldAtLeast, inOrder_.size() / 8))
        Fold();
    return 0;
}

int NodeInfoTable::Get(const std::string& key, NodeInfo* info)
{
    OV_Guard<OV_Mutex> guard(lock_);
    if (key.empty())
        return -1;
    // The caller gets a copy, so nothing it holds points into the table once the lock is released.
    if (const Entry* entry = FindInOrder(key)) {
        *info = entry->Info();
        return 0;
    }
    auto it = waiting_.find(key);
    if (it == waiting_.end())
        return -1;
    *info = it->second;
    return 0;
}

int NodeInfoTable::Update(const std::string& key, const NodeInfo& info)
{
    OV_Guard<OV_Mutex> guard(lock_);
    return key.empty() ? -1 : Replace(key, info);
}

void NodeInfoTable::Clear()
{
    OV_Guard<OV_Mutex> guard(lock_);
    inOrder_.clear();
    inOrder_.shrink_to_fit();
    waiting_.clear();
}

size_t NodeInfoTable::Size()
{
    OV_Guard<OV_Mutex> guard(lock_);
    return inOrder_.size() + waiting_.size();
}
