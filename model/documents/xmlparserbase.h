// Base of the documents that read and write through two virtual operations (alarm scheme, alarm
// matrix, audio groups). The four input/output operations build a temporary TinyXML document and
// hand it to ReadXml or WriteXml; they return 0 or a negative status (see xmldocio.h).
#pragma once

class TiXmlDocument;

class XMLParserBase {
public:
    XMLParserBase() = default;
    virtual ~XMLParserBase();
    XMLParserBase(const XMLParserBase&) = delete;
    XMLParserBase& operator=(const XMLParserBase&) = delete;

    // Given the parsed document node (not the root element): empties the collections, finds its
    // root element among the document's children, reads, and returns 0 or its code.
    virtual int ReadXml(TiXmlDocument* doc) = 0;
    // Given an empty document: appends the declaration and the root element with all content;
    // returns 0 or a negative code.
    virtual int WriteXml(TiXmlDocument* doc) = 0;

    // -101 for a null path; -102 when the file cannot be loaded (model unchanged); else ReadXml's.
    int LoadFile(const char* path);
    // -101 for a null path; WriteXml's negative code (nothing written); -102 when the file cannot
    // be written; else 0.
    int SaveFile(const char* path);
    // -101 for text TinyXML cannot parse, also none or empty (model unchanged); else ReadXml's.
    int ParseString(const char* text);
    // Prints into `buffer` of `size` bytes and stores the length: -101 for a null buffer,
    // WriteXml's negative code, -102 when the text does not fit (it fits when its length is at
    // most size - 2), else 0.
    int ToString(char* buffer, int size, int* length);
};
