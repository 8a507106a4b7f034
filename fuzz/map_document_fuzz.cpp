// The map document comes from the server: any text must load or fail with a result code, and a
// loaded model must enumerate to its end.
#include <cstddef>
#include <cstdint>

#include "mapctrl/xmlmapparser.h"

namespace {

size_t Walk(XMLMapItem* map)
{
    size_t n = 1;
    for (XMLCamera* c = map->GetFirstCamera(); c != nullptr; c = map->GetNextCamera())
        n += c->owner == map;
    for (XMLDomain* d = map->GetFirstDomain(); d != nullptr; d = map->GetNextDomain())
        n += d->parser != nullptr;
    for (XMLSpotInput* s = map->GetFirstSpotInput(); s != nullptr; s = map->GetNextSpotInput())
        n += s->num != 0;
    for (XMLMapItem* child = map->GetFirstChildMap(); child != nullptr; child = map->GetNextChildMap())
        n += Walk(child);
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    XMLMapParser parser;
    const int result = parser.LoadText(reinterpret_cast<const char*>(data), size);
    if (result != 0 && result != kMapInvalidParam && result != kMapLoadFailed && result != kMapNoRootPath &&
        result != kMapNoAttribute)
        __builtin_trap();
    if (XMLMapItem* root = parser.GetFirstMap())
        Walk(root);
    for (const auto& entry : parser.Images())
        if (entry.second->id != entry.first)
            __builtin_trap();
    return 0;
}
