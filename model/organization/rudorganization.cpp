#include "model/organization/rudorganization.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "model/organization/rudcopy.h"

thread_local constinit const rudcopy::TextSharing* rudcopy::t_sharing = nullptr;

rudcopy::TextSharing::TextSharing(const RUDOrganization& keeper, const RUDOrganization& source) : previous_(t_sharing)
{
    const std::shared_ptr<const NodeArena> memory = source.Memory();
    const std::shared_ptr<const NodeArena> keeperMemory = keeper.Memory();
    if (memory != nullptr && keeperMemory != nullptr && memory != keeperMemory) {
        nodearena::Keep(keeperMemory.get(), memory);
        ranges_ = memory->Ranges();
    }
    t_sharing = this;
}

rudcopy::TextSharing::~TextSharing()
{
    t_sharing = previous_;
}

bool rudcopy::TextSharing::Holds(const char* text) const
{
    // The range that starts last at or before text.
    auto after = std::upper_bound(ranges_.begin(), ranges_.end(), text,
                                  [](const char* at, const std::pair<const char*, const char*>& r) {
                                      return std::less<const char*>()(at, r.first);
                                  });
    return after != ranges_.begin() && std::less<const char*>()(text, std::prev(after)->second);
}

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
    // megabyte instead of one per node; their texts stay where source's are, which this tree keeps.
    Clear();
    grade = source->grade;
    modifiedTime = source->modifiedTime;
    const NodeArenaScope scope = OpenArena();
    const rudcopy::TextSharing sharing(*this, *source);
    return CopyTree(source);
}
