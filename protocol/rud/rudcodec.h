// The encoders and decoders that many RUD operations share, and the building blocks of the
// operations' own codecs: pair scanning, form and query writing, and XML "body" documents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "protocol/rud/rudmessage.h"

class TiXmlDocument;
class TiXmlElement;

// --- Shared codecs (bind them as an operation's Encode or Decode) ---------------------------

// Writes the text from the fields as they are (the caller filled uri and body); returns 0.
int EncodePlain(RUDMessage& message);
// The HTTP part's decode, patient; reads no body.
int DecodePlain(RUDMessage& message, const char* data, int length);
// The HTTP part's decode, strict; reads no body.
int DecodePlainStrict(RUDMessage& message, const char* data, int length);
// XML body <body><useless>useless</useless></body>, content type 1; -1 when printing fails.
int EncodeResult(RUDMessage& message);
// Strict; requires body/useless and copies its first child node's text (at most 3 characters).
int DecodeResult(RUDMessage& message, const char* data, int length);
// As DecodeResult, but patient.
int DecodeResultPatient(RUDMessage& message, const char* data, int length);

// The HTTP part's decode with the 8192-byte rule: -1 for a bad header block; strict: -1 when
// fewer body bytes arrived than the Content-Length; patient: -2 when that happens with a
// Content-Length below 8192. Otherwise the bytes used.
int DecodeHttpPart(RUDMessage& message, const char* data, int length, bool strict);

// --- Pairs ---------------------------------------------------------------------------------

// Cuts text into name=value pairs at "&" (a pair is at most pairSize - 1 characters; an empty
// pair ends the scan), trims name and value and calls visit for each pair that has a "=".
void ScanPairs(const char* text, int pairSize, const std::function<void(const char* name, const char* value)>& visit);

// Where a pair's value goes. Numbers are converted as a 32-bit unsigned decimal ("-1" and
// overflow give 4294967295) and narrow fields keep the low bits; texts are cut to the field.
struct RUDField {
    enum class Type { U32, I32, U16, I16, U8, I8, Text };
    const char* name;
    Type type;
    void* field;
    size_t size;  // texts: the field's size in bytes
};
inline RUDField FieldU32(const char* n, uint32_t& f)
{
    return {n, RUDField::Type::U32, &f, 0};
}
inline RUDField FieldI32(const char* n, int32_t& f)
{
    return {n, RUDField::Type::I32, &f, 0};
}
inline RUDField FieldI16(const char* n, int16_t& f)
{
    return {n, RUDField::Type::I16, &f, 0};
}
inline RUDField FieldU8(const char* n, uint8_t& f)
{
    return {n, RUDField::Type::U8, &f, 0};
}
template <size_t N>
RUDField FieldText(const char* n, char (&f)[N])
{
    return {n, RUDField::Type::Text, f, N};
}
inline RUDField FieldText(const char* n, char* f, size_t size)
{
    return {n, RUDField::Type::Text, f, size};
}

// Stores a value text into a field as described above.
void StoreField(const RUDField& field, const char* value);
// ScanPairs into the named fields (exact, case-sensitive names; unknown names are ignored).
void ReadPairs(const char* text, int pairSize, std::initializer_list<RUDField> fields);

// Strict form decoding: DecodeHttpPart (strict), then the body's pairs; the bytes used or -1.
int DecodeFormStrict(RUDMessage& message, const char* data, int length, int pairSize,
                     std::initializer_list<RUDField> fields);
// Strict query decoding: the pairs after the first "?" of uri (no "?" gives -1).
int DecodeQueryStrict(RUDMessage& message, const char* data, int length, int pairSize,
                      std::initializer_list<RUDField> fields);

// Appends name=value pairs to a zero-terminated text (a body or a uri), "&" between the pairs
// it writes. Values are written as they stand, without escaping. Bounded by the buffer size.
class RUDFormWriter {
public:
    RUDFormWriter(char* dest, size_t size) : dest_(dest), size_(size) {}
    RUDFormWriter& Num(const char* name, uint32_t value);      // "%s=%u"
    RUDFormWriter& Text(const char* name, const char* value);  // "%s=%s"
    // A pair whose value the caller has formatted.
    RUDFormWriter& Pair(const char* name, const char* value) { return Text(name, value); }

private:
    void Separator();
    char* dest_;
    size_t size_;
    bool first_ = true;
};

// Form body of a request: the pairs go into the HTTP part's body. Finish() sets content type 5 and
// the Content-Length to the body's length.
class RUDFormBody : public RUDFormWriter {
public:
    explicit RUDFormBody(RUDMessage& message);
    void Finish();

private:
    HTTPCommon& http_;
};
// Content type 5 and Content-Length = the body's string length (0 for an empty body).
void FinishFormBody(RUDMessage& message);

// --- XML bodies ----------------------------------------------------------------------------

// Builds <?xml version="1.0" encoding="UTF-8" ?><body>...</body> and prints it into the body.
class RUDXmlWriter {
public:
    RUDXmlWriter();
    ~RUDXmlWriter();
    RUDXmlWriter(const RUDXmlWriter&) = delete;
    RUDXmlWriter& operator=(const RUDXmlWriter&) = delete;

    // Children of "body" (or of parent): numbers "%u" / "%d", texts as they are.
    TiXmlElement* Num(const char* name, uint32_t value, TiXmlElement* parent = nullptr);
    TiXmlElement* Int(const char* name, int32_t value, TiXmlElement* parent = nullptr);
    TiXmlElement* Text(const char* name, const char* value, TiXmlElement* parent = nullptr);
    // An element without text, for nested lists.
    TiXmlElement* Element(const char* name, TiXmlElement* parent = nullptr);
    TiXmlElement* Body() { return body_; }

    // Prints into the HTTP part's body with content type 1 and Content-Length the printed
    // length; -1 (nothing changed) when the document does not fit the body.
    int PrintInto(RUDMessage& message);

private:
    std::unique_ptr<TiXmlDocument> doc_;
    TiXmlElement* body_;
};

// Reads an XML "body" document from the body bytes of a decoded message.
class RUDXmlReader {
public:
    RUDXmlReader();
    ~RUDXmlReader();
    RUDXmlReader(const RUDXmlReader&) = delete;
    RUDXmlReader& operator=(const RUDXmlReader&) = delete;

    // Parses the body; on a parse error logs "Error in %s: %s" (warning) and gives -1. Then requires the root element
    // "body" (-1 without it). 0 on success.
    int Parse(const RUDMessage& message);
    const TiXmlElement* Body() const { return body_; }

    // Looks the element up among the children of "body" (or parent): false when missing. The text
    // of its first child node is stored into the field; an element without a child node leaves
    // the field unchanged.
    bool Read(const RUDField& field, const TiXmlElement* parent = nullptr) const;
    // Reads the fields in order and stops at the first missing one (false).
    bool ReadAll(std::initializer_list<RUDField> fields, const TiXmlElement* parent = nullptr) const;

private:
    std::unique_ptr<TiXmlDocument> doc_;
    const TiXmlElement* body_ = nullptr;
};

// DecodeHttpPart (strict or patient), then xml.Parse of the body. The bytes used, DecodeHttpPart's
// negative code, or -1 for a document that does not parse.
int DecodeXmlBody(RUDMessage& message, const char* data, int length, bool strict, RUDXmlReader& xml);

// XML answer decoding: DecodeHttpPart (strict or patient), then the "body" document's elements
// read in order. The bytes used, DecodeHttpPart's negative code, or -1 for a document that does
// not parse or lacks one of the elements (the fields before it are read).
int DecodeXmlAnswer(RUDMessage& message, const char* data, int length, bool strict,
                    std::initializer_list<RUDField> fields);
