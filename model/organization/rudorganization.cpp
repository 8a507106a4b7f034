#include "model/organization/rudorganization.h"

#include <memory>

RUDOrganization::RUDOrganization() : RUDXmlNode(RUD_NODE_ORGANIZATION, nullptr) {}

RUDOrganization::~RUDOrganization()
{
    // The children go before the memory they live in.
    ReleaseChildren();
}

void RUDOrganization::Clear()
{
    ReleaseChildren();
    arena_.reset();
}

void RUDOrganization::SwapChildren(RUDOrganization& other)
{
    RUDXmlNode::SwapChildren(other);
    arena_.swap(other.arena_);
}

NodeArenaScope RUDOrganization::OpenArena()
{
    if (arena_ == nullptr)
        arena_ = std::make_shared<NodeArena>();
    return NodeArenaScope(arena_.get());
}

int RUDOrganization::CopyFrom(const RUDOrganization* source)
{
    if (source == nullptr)
        return -1;
    if (source == this)
        return 0;
    // The copies live in fresh memory of this tree, as a parsed tree's nodes do: one block per
    // megabyte instead of one per node and text.
    Clear();
    grade = source->grade;
    modifiedTime = source->modifiedTime;
    const NodeArenaScope scope = OpenArena();
    return CopyTree(source);
}
