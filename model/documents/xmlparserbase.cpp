/*
 * Forwards the input/output calls to docxml helpers, wrapping ReadXml or WriteXml in a lambda. The
 * helper decides whether the lambda runs, so a file that cannot be loaded does not reach the
 * derived document.
 */
#include "model/documents/xmlparserbase.h"

#include "model/documents/xmldocio.h"

XMLParserBase::~XMLParserBase() = default;

int XMLParserBase::LoadFile(const char* path)
{
    return docxml::PlainLoadFile(path, [this](TiXmlDocument* doc) { return ReadXml(doc); });
}

int XMLParserBase::SaveFile(const char* path)
{
    return docxml::WriteFile(path, [this](TiXmlDocument* doc) { return WriteXml(doc); });
}

int XMLParserBase::ParseString(const char* text)
{
    return docxml::PlainParseString(text, [this](TiXmlDocument* doc) { return ReadXml(doc); });
}

int XMLParserBase::ToString(char* buffer, int size, int* length)
{
    return docxml::WriteString(buffer, size, length, [this](TiXmlDocument* doc) { return WriteXml(doc); });
}
