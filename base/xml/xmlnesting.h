// TinyXML parses nested elements recursively, so a peer's document nested deep enough overruns
// the stack. Parsers of outside documents check the nesting first.
#pragma once

// Default limit: message and configuration documents are a handful of levels deep.
constexpr int kXmlMaxNesting = 512;

// True when no element of the text is nested deeper than maxDepth. Counts start and end tags
// (quoted attribute values skipped); may overestimate for odd texts, never underestimates.
bool XmlNestingWithin(const char* text, int maxDepth = kXmlMaxNesting);
