// The root of one organisation tree, as read from the organisation document of a user group.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "model/organization/rudxmlnode.h"

class RUDOrganization : public RUDXmlNode {
public:
    RUDOrganization();
    ~RUDOrganization() override;

    // Deletes the children and gives back the memory Parse took for them.
    void Clear() override;
    // Exchanges the children (and the memory they live in) with other's.
    void SwapChildren(RUDOrganization& other);

    // Copies grade and modifiedTime and replaces the children by clones of source's.
    // -1 (nothing changed) for no source, else 0.
    int CopyFrom(const RUDOrganization* source);

    // Reads length bytes of an organisation document into this (freshly made) organisation.
    // 0 when the whole document was read; -1 when it is not well-formed XML, has no
    // "Organization" element, lacks a "rights" text, has a channel without a required
    // attribute or repeats a key among siblings; -401 when another required attribute is
    // missing. On failure the top-level elements read before the failing one stay.
    int Parse(const char* text, size_t length);

    // Until the scope closes, the nodes and texts this thread makes live in this tree's memory, as
    // those Parse makes do (for a tree built by copies and merges). They must end up in this
    // tree: its Clear gives them back.
    NodeArenaScope OpenArena();
    // The memory this tree's nodes and texts live in (null before any), shared with a holder that
    // reads texts of the tree: they stay readable, unchanged, for as long as the holder keeps
    // it, after the tree is cleared or replaced.
    std::shared_ptr<const NodeArena> Memory() const { return arena_; }

    int32_t grade = 0;
    uint64_t modifiedTime = 0;

private:
    // The nodes Parse makes live here: one block allocation per megabyte instead of one per
    // node, and the whole tree given back at once.
    std::shared_ptr<NodeArena> arena_;
};
