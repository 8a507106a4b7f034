// Parsing texts that come from outside (peers, files) with TinyXML safely:
// - TinyXML parses nested elements recursively, so a document nested deep enough overruns the
//   stack, and its time grows with the square of the depth: the nesting is checked first;
// - TinyXML steps over a UTF-8 sequence cut by the end of the text by up to three bytes past its
//   terminator: it is handed a zero-padded copy.
#pragma once

#include <cstddef>

class TiXmlDocument;

// Default limit: message and configuration documents are a handful of levels deep.
constexpr int kXmlMaxNesting = 512;

// True when TinyXML would nest no element of the text deeper than maxDepth, and no element has
// more attributes than it can check in reasonable time (see xmlnesting.h).
bool XmlNestingWithin(const char* text, int maxDepth = kXmlMaxNesting);

// Parses the first length bytes of text (up to a NUL) into doc. False, with doc holding no
// content, when the text nests too deep; otherwise the result of the parse (false when TinyXML
// reports an error, which doc then carries).
bool XmlParseText(TiXmlDocument& doc, const char* text, size_t length, int maxDepth = kXmlMaxNesting);
bool XmlParseText(TiXmlDocument& doc, const char* text, int maxDepth = kXmlMaxNesting);
