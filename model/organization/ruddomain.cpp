/*
 * Copies a domain's texts and subtree into a new node without a parent; null when that node cannot
 * be allocated.
 */
#include "model/organization/ruddomain.h"

#include <new>

#include "model/organization/rudcopy.h"

RUDDomain* RUDDomain::Clone() const
{
    auto* clone = new (std::nothrow) RUDDomain(nullptr);
    if (clone == nullptr)
        return nullptr;
    RUDCopyText(clone->id, id);
    RUDCopyText(clone->title, title);
    RUDCopyText(clone->desc, desc);
    clone->CopyTree(this);
    return clone;
}
