// A domain of the organisation, keyed in its parent by its id text.
#pragma once

#include "model/organization/rudxmlnode.h"

class RUDDomain : public RUDXmlNode {
public:
    explicit RUDDomain(RUDXmlNode* parent);
    RUDDomain* Clone() const;

    char id[32] = {};
    char title[256] = {};
    char desc[256] = {};
};
