/*
 * Turns RUD messages into HTTP text and back for the operations that share a body format. Decoding
 * starts in DecodeHttpPart, which settles whether enough body has arrived; the body or query then
 * goes through ScanPairs or RUDXmlReader, and StoreField puts the values into the fields that
 * RUDField entries point to. Encoding runs the other way: a form or XML writer fills the body and
 * its length fields first, and EncodePlain then produces the text. Decoders return the bytes used
 * or a negative code, and a failure may leave some fields already written.
 */
#include "protocol/rud/rudcodec.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/log/clogger.h"
#include "base/ov_api/ov_number.h"
#include "base/ov_api/ov_string.h"
#include "base/text/textscan.h"
#include "base/xml/xmlsafeparse.h"

namespace {
constexpr char kLogXmlError[] = "Error in %s: %s";  // a body document that does not parse
}  // namespace

int EncodePlain(RUDMessage& message)
{
    message.Http().encode();
    return 0;
}

int DecodeHttpPart(RUDMessage& message, const char* data, int length, bool strict)
{
    HTTPCommon& http = message.Http();
    const int result = http.decode(data, length);
    // Any negative result becomes -1, which keeps -2 free for one meaning: the header block is
    // fine but a short body is still incomplete.
    if (result < 0)
        return -1;
    // The stored body is capped at 8192 bytes, so this also holds for a longer body that arrived
    // in full. With 9000 declared and present, strict gives -1 and patient returns the header
    // length plus 8192. With 40 of 100 bytes, strict gives -1 and patient -2.
    if (http.bodyLength < http.contentLength) {
        if (strict)
            return -1;
        if (http.contentLength < RUDMessage::kLargeBodySize)
            return -2;
    }
    return result;
}

int DecodePlain(RUDMessage& message, const char* data, int length)
{
    return DecodeHttpPart(message, data, length, false);
}

int DecodePlainStrict(RUDMessage& message, const char* data, int length)
{
    return DecodeHttpPart(message, data, length, true);
}

int EncodeResult(RUDMessage& message)
{
    RUDXmlWriter xml;
    xml.Text("useless", message.useless);
    if (xml.PrintInto(message) != 0)
        return -1;
    // PrintInto has set the body, type and Content-Length by now; encoding earlier would write the
    // old values into the header block.
    return EncodePlain(message);
}

int DecodeResult(RUDMessage& message, const char* data, int length)
{
    return DecodeXmlAnswer(message, data, length, true, {FieldText("useless", message.useless)});
}

int DecodeResultPatient(RUDMessage& message, const char* data, int length)
{
    return DecodeXmlAnswer(message, data, length, false, {FieldText("useless", message.useless)});
}

void ScanPairs(const char* text, int pairSize, const std::function<void(const char*, const char*)>& visit)
{
    if (text == nullptr || pairSize < 2)
        return;
    // Pair sizes are a few hundred bytes at most in practice: no allocation for those.
    char local[512];
    std::vector<char> large;
    if (static_cast<size_t>(pairSize) > sizeof(local))
        large.resize(static_cast<size_t>(pairSize));
    char* const pair = large.empty() ? local : large.data();
    // The cut depends on pairSize alone, not on which buffer is in use, so short and long settings
    // behave alike.
    const size_t pairCapacity = static_cast<size_t>(pairSize);
    const char* p = text;
    for (;;) {
        const int amp = FindCharIndex(p, '&');
        // Below 1 covers both no further "&" and an "&" right at p. In either case the whole rest
        // becomes the last pair: for "a=1&&b=2" the second round sees "&b=2" and reports the name
        // "&b".
        const bool last = amp < 1;
        const size_t len = last ? std::strlen(p) : static_cast<size_t>(amp);
        OV_CopyStringN(pair, pairCapacity, p, len);
        // The search runs on the cut copy, so a "=" beyond the cut does not count and the pair is
        // skipped. The first "=" splits: "a=b=c" gives a and "b=c".
        const int eq = FindCharIndex(pair, '=');
        if (eq >= 0) {
            // Name and value become two strings inside the same buffer. The next pair overwrites
            // it, so visit must copy what it wants to keep.
            pair[static_cast<size_t>(eq)] = '\0';
            char* name = TrimWhitespace(pair);
            char* value = TrimWhitespace(pair + eq + 1);
            visit(name, value);
        }
        if (last)
            return;
        // Advances by the length in the source, not the cut length, so the tail of an overlong
        // pair is not read as a pair of its own.
        p += amp + 1;
    }
}

void StoreField(const RUDField& f, const char* value)
{
    if (f.type == RUDField::Type::Text) {
        OV_CopyString(static_cast<char*>(f.field), value, f.size);
        return;
    }
    // One unsigned conversion serves the numeric types, and the casts keep the low bits: "258"
    // stored as U8 gives 2, and "-1" stored as I16 gives -1.
    const uint32_t n = OV_StrToUL(value, nullptr, 10);
    switch (f.type) {
        case RUDField::Type::U32:
            *static_cast<uint32_t*>(f.field) = n;
            break;
        case RUDField::Type::I32:
            *static_cast<int32_t*>(f.field) = static_cast<int32_t>(n);
            break;
        case RUDField::Type::U16:
            *static_cast<uint16_t*>(f.field) = static_cast<uint16_t>(n);
            break;
        case RUDField::Type::I16:
            *static_cast<int16_t*>(f.field) = static_cast<int16_t>(n);
            break;
        case RUDField::Type::U8:
            *static_cast<uint8_t*>(f.field) = static_cast<uint8_t>(n);
            break;
        case RUDField::Type::I8:
            *static_cast<int8_t*>(f.field) = static_cast<int8_t>(n);
            break;
        case RUDField::Type::Text:
            break;
    }
}

void ReadPairs(const char* text, int pairSize, std::initializer_list<RUDField> fields)
{
    ScanPairs(text, pairSize, [&fields](const char* name, const char* value) {
        // There is no break, so entries that share a name all receive the value. A name repeated
        // in the text overwrites the earlier value: "last=1&last=2" leaves 2.
        for (const RUDField& f : fields)
            if (std::strcmp(f.name, name) == 0)
                StoreField(f, value);
    });
}

int DecodeFormStrict(RUDMessage& message, const char* data, int length, int pairSize,
                     std::initializer_list<RUDField> fields)
{
    const int used = DecodeHttpPart(message, data, length, true);
    if (used < 0)
        return used;
    ReadPairs(message.Http().body, pairSize, fields);
    return used;
}

int DecodeQueryStrict(RUDMessage& message, const char* data, int length, int pairSize,
                      std::initializer_list<RUDField> fields)
{
    const int used = DecodeHttpPart(message, data, length, true);
    if (used < 0)
        return used;
    // The HTTP part is already decoded here, so a missing "?" returns -1 with the message's header
    // fields filled.
    const int q = FindCharIndex(message.Http().uri, '?');
    if (q < 0)
        return -1;
    ReadPairs(message.Http().uri + q + 1, pairSize, fields);
    return used;
}

// first_ belongs to the writer and ignores what the buffer already holds. A uri ending in "?" thus
// gets its first pair without "&", but a second writer on the same buffer would also start without
// one.
void RUDFormWriter::Separator()
{
    if (!first_)
        OV_AppendString(dest_, "&", size_);
    first_ = false;
}

RUDFormWriter& RUDFormWriter::Num(const char* name, uint32_t value)
{
    // A number needs up to 10 digits plus "=" and the terminator, which leaves 148 characters for
    // the name. Text appends piece by piece because its value has no such limit.
    char pair[160];
    OV_FormatString(pair, sizeof(pair), "%s=%u", name, value);
    Separator();
    OV_AppendString(dest_, pair, size_);
    return *this;
}

RUDFormWriter& RUDFormWriter::Text(const char* name, const char* value)
{
    Separator();
    OV_AppendString(dest_, name, size_);
    OV_AppendString(dest_, "=", size_);
    OV_AppendString(dest_, value, size_);
    return *this;
}

RUDFormBody::RUDFormBody(RUDMessage& message)
    : RUDFormWriter(message.Http().bodyRoom(), HTTPCommon::kBodySize), http_(message.Http())
{
}

// The pairs change only the body text, so this has to run after the last pair and before encoding;
// until then the lengths do not reflect them.
void RUDFormBody::Finish()
{
    http_.bodyLength = static_cast<int32_t>(std::strlen(http_.body));
    http_.contentType = kContentOctetStream;
    http_.contentLength = http_.bodyLength;
}

void FinishFormBody(RUDMessage& message)
{
    HTTPCommon& http = message.Http();
    http.contentType = kContentOctetStream;
    http.contentLength = static_cast<int32_t>(strnlen(http.body, HTTPCommon::kBodySize));
}

// The document owns the nodes linked into it, and body_ merely points at one. The declaration is
// linked first because printing follows the link order.
RUDXmlWriter::RUDXmlWriter() : doc_(std::make_unique<TiXmlDocument>())
{
    doc_->LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    body_ = static_cast<TiXmlElement*>(doc_->LinkEndChild(new TiXmlElement("body")));
}

RUDXmlWriter::~RUDXmlWriter() = default;

// A null value is written as empty text. The returned element belongs to the document and is valid
// only as long as the writer lives.
TiXmlElement* RUDXmlWriter::Text(const char* name, const char* value, TiXmlElement* parent)
{
    auto* e = new TiXmlElement(name);
    e->LinkEndChild(new TiXmlText(value != nullptr ? value : ""));
    (parent != nullptr ? parent : body_)->LinkEndChild(e);
    return e;
}

TiXmlElement* RUDXmlWriter::Element(const char* name, TiXmlElement* parent)
{
    auto* e = new TiXmlElement(name);
    (parent != nullptr ? parent : body_)->LinkEndChild(e);
    return e;
}

TiXmlElement* RUDXmlWriter::Num(const char* name, uint32_t value, TiXmlElement* parent)
{
    char text[16];
    OV_FormatString(text, sizeof(text), "%u", value);
    return Text(name, text, parent);
}

TiXmlElement* RUDXmlWriter::Int(const char* name, int32_t value, TiXmlElement* parent)
{
    // The longest value, -2147483648, takes 11 characters and a terminator.
    char text[16];
    OV_FormatString(text, sizeof(text), "%d", value);
    return Text(name, text, parent);
}

int RUDXmlWriter::PrintInto(RUDMessage& message)
{
    TiXmlPrinter printer;
    if (!doc_->Accept(&printer))
        return -1;
    const size_t size = printer.Size();
    // Checked before the message is touched, so a document that is too large leaves the old body
    // and lengths in place. A size of exactly kBodySize is accepted.
    if (size > static_cast<size_t>(HTTPCommon::kBodySize))
        return -1;
    HTTPCommon& http = message.Http();
    http.body.assign(printer.CStr(), size);
    http.bodyLength = static_cast<int32_t>(size);
    http.contentType = kContentXml;
    http.contentLength = static_cast<int32_t>(size);
    return 0;
}

RUDXmlReader::RUDXmlReader() : doc_(std::make_unique<TiXmlDocument>()) {}

RUDXmlReader::~RUDXmlReader() = default;

int RUDXmlReader::Parse(const RUDMessage& message)
{
    const HTTPCommon& http = message.Http();
    const size_t length = static_cast<size_t>(http.bodyLength > 0 ? http.bodyLength : 0);
    if (!XmlParseText(*doc_, http.body, length)) {
        // The document is parsed from memory and has no file name, so the first part of the log
        // line is empty.
        QEL_LOG(LOG_WARNING, kLogXmlError, doc_->Value(), doc_->ErrorDesc());
        return -1;
    }
    // Only a top-level element counts, so a "body" nested inside another root gives -1. The
    // pointer refers into doc_ and ends with the reader.
    body_ = doc_->FirstChildElement("body");
    return body_ == nullptr ? -1 : 0;
}

bool RUDXmlReader::Read(const RUDField& field, const TiXmlElement* parent) const
{
    const TiXmlElement* from = parent != nullptr ? parent : body_;
    if (from == nullptr)
        return false;
    const TiXmlElement* e = from->FirstChildElement(field.name);
    if (e == nullptr)
        return false;
    // An empty element such as <useless/> has no child: the field keeps its former value and the
    // result is still true. Callers that must notice this have to preset the field.
    const TiXmlNode* child = e->FirstChild();
    if (child != nullptr && child->Value() != nullptr)
        StoreField(field, child->Value());
    return true;
}

bool RUDXmlReader::ReadAll(std::initializer_list<RUDField> fields, const TiXmlElement* parent) const
{
    for (const RUDField& f : fields)
        if (!Read(f, parent))
            return false;
    return true;
}

int DecodeXmlBody(RUDMessage& message, const char* data, int length, bool strict, RUDXmlReader& xml)
{
    const int used = DecodeHttpPart(message, data, length, strict);
    if (used < 0)
        return used;
    // A patient decode lets a partial body through when 8192 bytes or more were declared. A
    // document cut off in that way then fails here with -1, not -2.
    if (xml.Parse(message) != 0)
        return -1;
    return used;
}

int DecodeXmlAnswer(RUDMessage& message, const char* data, int length, bool strict,
                    std::initializer_list<RUDField> fields)
{
    RUDXmlReader xml;
    const int used = DecodeXmlBody(message, data, length, strict, xml);
    if (used < 0)
        return used;
    if (!xml.ReadAll(fields))
        return -1;
    return used;
}
