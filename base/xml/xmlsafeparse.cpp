#include "base/xml/xmlsafeparse.h"

#include <tinyxml.h>

#include <cstring>
#include <string>

bool XmlNestingWithin(const char* text, int maxDepth)
{
    if (text == nullptr)
        return true;
    int depth = 0;
    const char* p = text;
    while (*p != '\0') {
        if (*p != '<') {
            ++p;
            continue;
        }
        const char kind = p[1];
        if (kind == '/')
            --depth;
        else if (kind != '!' && kind != '?' && ++depth > maxDepth)
            return false;
        // Walk to the end of the tag, skipping quoted values.
        char quote = '\0';
        char last = '\0';
        for (++p; *p != '\0'; ++p) {
            if (quote != '\0') {
                if (*p == quote)
                    quote = '\0';
            } else if ((*p == '"' || *p == '\'') && kind != '!' && kind != '?') {
                quote = *p;
            } else if (*p == '>') {
                break;
            }
            last = *p;
        }
        if (*p == '>' && last == '/' && kind != '/' && kind != '!' && kind != '?')
            --depth;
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
