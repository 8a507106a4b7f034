#include "model/organization/rudorganization.h"

RUDOrganization::RUDOrganization() : RUDXmlNode(RUD_NODE_ORGANIZATION, nullptr) {}

void RUDOrganization::Clear()
{
    RUDXmlNode::Clear();
}

int RUDOrganization::CopyFrom(const RUDOrganization* source)
{
    if (source == nullptr)
        return -1;
    grade = source->grade;
    modifiedTime = source->modifiedTime;
    return CopyTree(source);
}
