#include "base/xml/xmlsafeparse.h"

#include <tinyxml.h>

#include <cstring>
#include <string>

bool XmlNestingWithin(const char* text, int maxDepth)
{
    if (text == nullptr)
        return true;
    // Walks the tags the way TinyXML does: comments, CDATA, declarations and quoted attribute
    // values do not nest.
    int depth = 0;
    const char* p = text;
    while ((p = std::strchr(p, '<')) != nullptr) {
        ++p;
        const char* close = ">";
        if (std::strncmp(p, "!--", 3) == 0)
            close = "-->";
        else if (std::strncmp(p, "![CDATA[", 8) == 0)
            close = "]]>";
        if (*p == '!' || *p == '?') {
            p = std::strstr(p, close);
            if (p == nullptr)
                return true;
            continue;
        }
        if (*p == '/') {
            --depth;
            continue;
        }
        // A start tag: skip its attributes, values included, to its end.
        char quote = 0;
        for (; *p != '\0'; ++p) {
            if (quote != 0) {
                if (*p == quote)
                    quote = 0;
            } else if (*p == '"' || *p == '\'') {
                quote = *p;
            } else if (*p == '>') {
                break;
            }
        }
        if (*p == '\0')
            return true;
        if (p[-1] != '/' && ++depth > maxDepth)
            return false;
    }
    return true;
}

bool XmlParseText(TiXmlDocument& doc, const char* text, size_t length, int maxDepth)
{
    std::string copy(text != nullptr ? text : "", text != nullptr ? strnlen(text, length) : 0);
    doc.Clear();
    if (!XmlNestingWithin(copy.c_str(), maxDepth))
        return false;
    copy.append(8, '\0');
    doc.Parse(copy.c_str());
    return !doc.Error();
}

bool XmlParseText(TiXmlDocument& doc, const char* text, int maxDepth)
{
    return XmlParseText(doc, text, text != nullptr ? std::strlen(text) : 0, maxDepth);
}
