// Reading and printing the configuration documents with TinyXML, shared by every document class.
// No document keeps a TinyXML document between calls: each operation builds a temporary one here
// and it is gone before the operation returns.
#pragma once

#include <functional>
#include <string>

class TiXmlDocument;
class TiXmlElement;

namespace docxml {

// Status codes shared by all documents.
constexpr int kOk = 0;
constexpr int kNoEntry = -1;        // CopyFrom of nothing, delete/update without entry
constexpr int kBadArgument = -101;  // path, text or buffer is none (plain documents: also unparsable text)
constexpr int kIoFailed = -102;     // file not loaded or saved, text does not fit
constexpr int kNoRoot = -201;       // root element missing
constexpr int kMissingAttr = -202;  // first code of a missing element or attribute

// Uses a temporary document parsed from the text: `use` gets the document, or null when TinyXML
// reports an error (no text, empty text, not well-formed). Returns what `use` returns. TinyXML
// recurses once per nesting level while parsing and freeing, so a deeply nested text is handled on
// a worker thread whose stack fits it; the caller waits for it.
int UseParsedText(const char* text, const std::function<int(TiXmlDocument*)>& use);

// The same for a file, loaded as TinyXML's LoadFile does (line ends normalised to "\n"); null for
// a missing, unreadable or empty file or one that is not well-formed.
int UseLoadedFile(const char* path, const std::function<int(TiXmlDocument*)>& use);

// The root element `name` among the document's children, or null.
TiXmlElement* FindRoot(TiXmlDocument* doc, const char* name);

// File form: TinyXML's file printing, four spaces per level, each top-level node on its own line.
std::string PrintFileForm(const TiXmlDocument& doc);
// Text form: the same with two spaces per level; every top-level node ends with a line break.
std::string PrintTextForm(const TiXmlDocument& doc);

// Writes the file form to `path`, replacing the file; false when it cannot be written completely.
bool SaveFileForm(const TiXmlDocument& doc, const char* path);

// Prints the text form into `buffer` of `size` bytes. The text fits only when its length is at
// most size - 2 (the print gives up once it reaches size - 1). On success stores the length and
// returns 0; otherwise the buffer holds a cut, terminated text and the result is -102.
// `length` may be null.
int PrintBounded(const TiXmlDocument& doc, char* buffer, int size, int* length);

// The four operations of the plain documents (and of XMLParserBase). `fill` gets the parsed
// document (steps after a successful load: empty collections, find the root, read) and returns the
// result; `build` gets an empty document and returns 0 or a negative code.
int PlainLoadFile(const char* path, const std::function<int(TiXmlDocument*)>& fill);
int PlainParseString(const char* text, const std::function<int(TiXmlDocument*)>& fill);
int WriteFile(const char* path, const std::function<int(TiXmlDocument*)>& build);
int WriteString(char* buffer, int size, int* length, const std::function<int(TiXmlDocument*)>& build);

// The four operations of a plain document class, from two of its own: Derived::FillDocument gets
// the parsed document after a successful load (empty what is rebuilt, find the root, read) and
// Derived::WriteXml builds an empty document. Results as the functions above give them.
template <class Derived>
class PlainDocument {
public:
    int LoadFile(const char* path)
    {
        return PlainLoadFile(path, [this](TiXmlDocument* doc) { return Self()->FillDocument(doc); });
    }
    int ParseString(const char* text)
    {
        return PlainParseString(text, [this](TiXmlDocument* doc) { return Self()->FillDocument(doc); });
    }
    int SaveFile(const char* path)
    {
        return WriteFile(path, [this](TiXmlDocument* doc) { return Self()->WriteXml(doc); });
    }
    int ToString(char* buffer, int size, int* length)
    {
        return WriteString(buffer, size, length, [this](TiXmlDocument* doc) { return Self()->WriteXml(doc); });
    }

private:
    Derived* Self() { return static_cast<Derived*>(this); }
};

}  // namespace docxml
