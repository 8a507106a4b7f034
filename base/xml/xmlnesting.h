// How deep TinyXML 2.6 would nest the elements of a text, found without building anything.
// TinyXML recurses once per level and walks up to the document for every element it reads, so
// a hostile text of a few hundred kilobytes nested a hundred thousand levels deep would exhaust
// the stack or take minutes. Callers refuse such texts before TinyXML sees them.
#pragma once

// TinyXML checks every new attribute against all earlier ones of its element, so thousands of
// attributes on one element take minutes. No document element has more than a dozen.
constexpr int kXmlMaxAttributes = 1024;

// Follows TinyXML's own reading (its encoding choice, entity, UTF-8 and attribute rules) and
// returns the deepest element nesting it reaches, or a number above `limit` as soon as that is
// passed; an element with more than kXmlMaxAttributes attributes also counts as above the limit.
// Where the text is malformed, every element start that follows counts as one more level,
// so the result never falls short of TinyXML's depth. `text` is terminated and followed by at
// least four zero bytes.
int TinyXmlNestingDepth(const char* text, int limit);
