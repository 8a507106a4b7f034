// The rights of an organisation node. The record is 2.6 KB and most nodes of a document carry the
// same rights text, so nodes share one read-only record (the reader hands every node of one text
// the same record, clones share their source's) and a node copies it only before it changes it.
// Readers see a whole RUD_RIGHTS record as before: rights->right9001, or a copy of *rights.
//
// Like the tree, a node's rights take no lock: only copies of a record are shared between nodes,
// and Mutable() copies a record that another node still holds.
#pragma once

#include <memory>

#include "model/organization/rudrights.h"

class NodeRights {
public:
    NodeRights() = default;
    // Shares the record of other.
    NodeRights(const NodeRights& other) = default;
    NodeRights& operator=(const NodeRights& other) = default;
    // Takes a copy of record.
    NodeRights& operator=(const RUD_RIGHTS& record)
    {
        record_ = std::make_shared<RUD_RIGHTS>(record);
        return *this;
    }

    // All 0 until something is granted.
    const RUD_RIGHTS& operator*() const { return record_ != nullptr ? *record_ : kNone; }
    const RUD_RIGHTS* operator->() const { return &**this; }
    operator const RUD_RIGHTS&() const { return **this; }  // NOLINT: reads as the record it holds

    // The node's own record, copied first when another node shares it.
    RUD_RIGHTS* Mutable()
    {
        if (record_ == nullptr || record_.use_count() > 1)
            record_ = std::make_shared<RUD_RIGHTS>(**this);
        return record_.get();
    }
    // Shares record, which nobody changes from now on (null: nothing granted).
    void Share(std::shared_ptr<RUD_RIGHTS> record) { record_ = std::move(record); }
    // Grants everything source grants (MergeRights); a record shared with source stays as it is.
    void Merge(const NodeRights& source)
    {
        if (source.record_ == nullptr || source.record_ == record_)
            return;
        if (record_ == nullptr)
            record_ = source.record_;  // nothing granted here yet: the merge is source's record
        else
            MergeRights(Mutable(), source.record_.get());
    }

private:
    static constexpr RUD_RIGHTS kNone{};
    // Never changed while another node holds it (Mutable copies first).
    std::shared_ptr<RUD_RIGHTS> record_;
};
