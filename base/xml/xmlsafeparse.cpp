#include "base/xml/xmlsafeparse.h"

#include <tinyxml.h>

#include <cstring>
#include <string>

#include "base/xml/xmlnesting.h"

namespace {

// Every level of nesting opens with a '<' and every attribute needs its '=': a text with few
// enough of both is within the limits without the full scan (most message bodies).
bool PlainlyWithin(const char* text, size_t length, int maxDepth)
{
    size_t opens = 0, equals = 0;
    for (size_t i = 0; i < length; ++i) {
        opens += text[i] == '<';
        equals += text[i] == '=';
    }
    return maxDepth >= 0 && opens <= static_cast<size_t>(maxDepth) && equals <= static_cast<size_t>(kXmlMaxAttributes);
}

bool NestingWithin(const std::string& padded, size_t length, int maxDepth)
{
    return PlainlyWithin(padded.data(), length, maxDepth) || TinyXmlNestingDepth(padded.c_str(), maxDepth) <= maxDepth;
}

}  // namespace

bool XmlNestingWithin(const char* text, int maxDepth)
{
    std::string padded(text != nullptr ? text : "");
    const size_t length = padded.size();
    padded.append(8, '\0');
    return NestingWithin(padded, length, maxDepth);
}

bool XmlParseText(TiXmlDocument& doc, const char* text, size_t length, int maxDepth)
{
    std::string copy(text != nullptr ? text : "", text != nullptr ? strnlen(text, length) : 0);
    doc.Clear();
    const size_t copied = copy.size();
    copy.append(8, '\0');
    if (!NestingWithin(copy, copied, maxDepth))
        return false;
    doc.Parse(copy.c_str());
    return !doc.Error();
}

bool XmlParseText(TiXmlDocument& doc, const char* text, int maxDepth)
{
    return XmlParseText(doc, text, text != nullptr ? std::strlen(text) : 0, maxDepth);
}
