#include "model/organization/rudorganization.h"

RUDOrganization::RUDOrganization() : RUDXmlNode(RUD_NODE_ORGANIZATION, nullptr) {}

RUDOrganization::~RUDOrganization()
{
    // The children go before the memory they live in.
    RUDXmlNode::Clear();
}

void RUDOrganization::Clear()
{
    RUDXmlNode::Clear();
    arena_.reset();
}

void RUDOrganization::SwapChildren(RUDOrganization& other)
{
    RUDXmlNode::SwapChildren(other);
    arena_.swap(other.arena_);
}

int RUDOrganization::CopyFrom(const RUDOrganization* source)
{
    if (source == nullptr)
        return -1;
    grade = source->grade;
    modifiedTime = source->modifiedTime;
    return CopyTree(source);
}
