// The favourites document's nodes as the page uses them: a node as a folder or a favourite, and
// a name as the document keeps it.
#pragma once

#include <cstring>
#include <string>

#include "model/documents/xmlhistoryparser.h"

namespace favoritenodes {

// The live state of a camera whose live session is open.
inline constexpr int kLiveSessionOpen = 3;
inline constexpr size_t kNameBytes = 83;

// The name as the document keeps it: at most 83 bytes, never cut inside a UTF-8 sequence.
inline std::string DocumentName(const std::string& text)
{
    if (text.size() <= kNameBytes)
        return text;
    size_t end = kNameBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

inline void SetNodeName(XMLHistoryBase* node, const std::string& text)
{
    const std::string name = DocumentName(text);
    std::memset(node->name, 0, sizeof node->name);
    std::memcpy(node->name, name.data(), name.size());
}

inline XMLDirectory* AsFolder(XMLHistoryBase* node)
{
    return node != nullptr && node->xmltype == kHistoryFolder ? dynamic_cast<XMLDirectory*>(node) : nullptr;
}

inline XMLFavorite* AsFavorite(XMLHistoryBase* node)
{
    return node != nullptr && node->xmltype == kHistoryFavorite ? dynamic_cast<XMLFavorite*>(node) : nullptr;
}

}  // namespace favoritenodes
