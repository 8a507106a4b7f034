// Test helper: a text picture of an organisation tree (walked with the nodes' cursors), so that
// tests can compare whole trees.
#pragma once

#include <string>

#include "model/organization/rudchannel.h"
#include "model/organization/ruddepartment.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudmatrix.h"
#include "model/organization/rudrights.h"
#include "model/organization/rudserver.h"

// Lists the offsets of the non-zero bytes, not their values: with bytes 3 and 8 set the text is
// "{3,8,}". Rights that differ only in which non-zero value a byte holds therefore look the same.
inline std::string DumpRights(const RUD_RIGHTS& rights)
{
    std::string text = "{";
    const auto* bytes = reinterpret_cast<const unsigned char*>(&rights);
    for (size_t i = 0; i < sizeof(rights); ++i)
        if (bytes[i] != 0)
            text += std::to_string(i) + ",";
    return text + "}";
}

// Each department is followed by its whole subtree, two blanks deeper; devices, matrices and
// decoders of the node come after. Other kinds of children are not written, so trees differing
// only in those compare equal. The recursion does not disturb the running walk, since each level
// uses the cursors of another node.
inline void DumpNode(RUDXmlNode& node, const std::string& indent, std::string& out)
{
    for (RUDDepartment* d = node.GetFirstDepartment(); d != nullptr; d = node.GetNextDepartment()) {
        out += indent + "department " + std::to_string(d->id) + " " + d->name.c_str() + "\n";
        DumpNode(*d, indent + "  ", out);
    }
    for (RUDDevice* d = node.GetFirstDevice(); d != nullptr; d = node.GetNextDevice()) {
        out += indent + "device " + d->id.c_str() + " " + d->title.c_str() + " " + DumpRights(d->rights) + "\n";
        for (RUDChannel* c = d->GetFirstChannel(); c != nullptr; c = d->GetNextChannel())
            out += indent + "  channel " + std::to_string(c->number) + " " + c->title.c_str() + "\n";
    }
    for (RUDMatrix* m = node.GetFirstMatrix(); m != nullptr; m = node.GetNextMatrix()) {
        out += indent + "matrix " + m->id.c_str() + " " + DumpRights(m->rights) + "\n";
        if (m->decoder != nullptr)
            out += indent + "  decoder part " + DumpRights(m->decoder->rights) + "\n";
    }
    for (RUDServer* s = node.GetFirstDecoder(); s != nullptr; s = node.GetNextDecoder())
        out += indent + "decoder " + s->id.c_str() + " " + DumpRights(s->rights) + "\n";
}

// Moves the cursors of the nodes it visits, so it must not be called during a walk of the same
// tree.
inline std::string DumpTree(RUDXmlNode& root)
{
    std::string out;
    DumpNode(root, "", out);
    return out;
}
