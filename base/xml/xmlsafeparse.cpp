#include "base/xml/xmlsafeparse.h"

#include <tinyxml.h>

#include <cstring>
#include <string>

#include "base/xml/xmlnesting.h"

bool XmlNestingWithin(const char* text, int maxDepth)
{
    std::string padded(text != nullptr ? text : "");
    padded.append(8, '\0');
    return TinyXmlNestingDepth(padded.c_str(), maxDepth) <= maxDepth;
}

bool XmlParseText(TiXmlDocument& doc, const char* text, size_t length, int maxDepth)
{
    std::string copy(text != nullptr ? text : "", text != nullptr ? strnlen(text, length) : 0);
    doc.Clear();
    copy.append(8, '\0');
    if (TinyXmlNestingDepth(copy.c_str(), maxDepth) > maxDepth)
        return false;
    doc.Parse(copy.c_str());
    return !doc.Error();
}

bool XmlParseText(TiXmlDocument& doc, const char* text, int maxDepth)
{
    return XmlParseText(doc, text, text != nullptr ? std::strlen(text) : 0, maxDepth);
}
