// A domain of the organisation, keyed in its parent by its id text.
#pragma once

#include "model/organization/nodetext.h"
#include "model/organization/rudxmlnode.h"

class RUDDomain : public RUDXmlNode {
public:
    explicit RUDDomain(RUDXmlNode* parent) : RUDXmlNode(RUD_NODE_DOMAIN, parent) {}
    RUDDomain* Clone() const;

    NodeText<32> id;
    NodeText<256> title;
    NodeText<256> desc;
};
