/*
 * Turns messages into bytes and back from one list of bound fields, so that a message class states
 * its keys once for both directions. Encode and Decode pick a layout by the form in the message's
 * description: key=value pairs in the body or the URI, XML elements, or a fixed filler. They
 * collect the fields through the virtual Bind and hand them to the pair or element codec, which
 * converts single values with FxFormat and FxStore. The field list holds raw pointers into the
 * message, so it must not outlive it. Large messages take another path: their bodies are written
 * to and read from a CXmlMsgDoc.
 */
#include "protocol/further/furthercodec.h"

#include <tinyxml.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "base/ov_api/ov_number.h"
#include "base/ov_api/ov_string.h"
#include "base/text/textscan.h"
#include "base/xml/cxmlmsgdoc.h"
#include "protocol/rud/rudcodec.h"

namespace {

// Pairs are scanned whole (a pair can be no longer than the body); the field widths cut them.
constexpr int kPairScanSize = HTTPCommon::kBodySize + 1;

// Numbers and flag sets are never empty here, so an optional number with the value 0 is still
// written; only texts, strings and lists can be left out.
bool TextIsEmpty(const FxFieldRef& f)
{
    switch (f.kind) {
        case FxKind::Text:
            return static_cast<const char*>(f.ptr)[0] == '\0';
        case FxKind::String:
            return static_cast<const std::string*>(f.ptr)->empty();
        case FxKind::TextList:
            return static_cast<const std::vector<std::string>*>(f.ptr)->empty();
        default:
            return false;
    }
}

// Calls visit for each field in the decode order: the named keys first, in that order, then
// nothing else (a decode order names every key it reads).
template <typename Visit>
bool ForEachInDecodeOrder(const FxFields& fields, const char* order, Visit visit)
{
    // Without an order of its own, a message is read in the order of its Bind calls.
    if (order == nullptr) {
        for (int i = 0; i < fields.Count(); ++i)
            if (!visit(fields[i]))
                return false;
        return true;
    }
    // The order is a list of keys parted by one or more spaces. A key in it that matches no bound
    // field is passed over without an error, and a bound field that it doesn't name is not
    // visited.
    const char* p = order;
    while (*p != '\0') {
        while (*p == ' ')
            ++p;
        const char* end = p;
        while (*end != '\0' && *end != ' ')
            ++end;
        for (int i = 0; i < fields.Count(); ++i) {
            const char* key = fields[i].key;
            // Length and bytes must both agree, so the name "id" doesn't match a field "idx". The
            // search ends at the first match, so of several fields with one key just the first is
            // visited.
            if (std::strlen(key) == static_cast<size_t>(end - p) && std::memcmp(key, p, end - p) == 0) {
                if (!visit(fields[i]))
                    return false;
                break;
            }
        }
        p = end;
    }
    return true;
}

}  // namespace

// --- Fields --------------------------------------------------------------------------------

FxFields& FxFields::Add(const char* key, FxKind kind, void* ptr, size_t width)
{
    // The width counts the terminator, so a char[32] keeps 31 characters. Width 0 stands for no
    // limit and must not reach the subtraction, which would wrap to a huge value.
    FxFieldRef f;
    f.key = key;
    f.kind = kind;
    f.ptr = ptr;
    f.width = width;
    f.keep = width > 0 ? width - 1 : 0;
    items_.push_back(f);
    return *this;
}

FxFields& FxFields::Keep(size_t characters)
{
    // Applies to the field added last. A limit that is not below the width is ignored, because
    // FxStore copies keep + 1 bytes: with width 20, Keep(15) gives 16 bytes, while Keep(20) would
    // give 21 and is refused, leaving 19. Fields of width 0 have no buffer to overrun and accept
    // any limit.
    if (!items_.empty() && (items_.back().width == 0 || characters < items_.back().width))
        items_.back().keep = characters;
    return *this;
}

FxFields& FxFields::Flags(uint32_t flags)
{
    // Flags are added to those already set on the last field, so several calls combine.
    if (!items_.empty())
        items_.back().flags |= flags;
    return *this;
}

// The reverse of FxFormat. The value must be a terminated text; the function reports no error, so
// a caller can't learn from it that a text was cut or a number didn't fit.
void FxStore(const FxFieldRef& f, const char* value)
{
    switch (f.kind) {
        case FxKind::Text:
            OV_CopyString(static_cast<char*>(f.ptr), value, f.keep + 1);
            return;
        case FxKind::String:
            *static_cast<std::string*>(f.ptr) = value;
            return;
        case FxKind::TextList: {
            // A limit of 0 takes the whole text. The item is added to the list, and nothing here
            // clears the items from an earlier decode.
            const size_t n = f.keep > 0 ? strnlen(value, f.keep) : std::strlen(value);
            static_cast<std::vector<std::string>*>(f.ptr)->emplace_back(value, n);
            return;
        }
        case FxKind::Mask: {
            // Any character but '0' grants; flags beyond the text keep their values.
            uint8_t* flags = static_cast<uint8_t*>(f.ptr);
            for (size_t i = 0; i < kFxMaskFlags && value[i] != '\0'; ++i)
                flags[i] = value[i] != '0' ? 1 : 0;
            return;
        }
        // The decimal number holds one flag per bit, lowest first: "5" sets flags 0 and 2 and
        // clears the others. Unlike Mask, every flag is overwritten.
        case FxKind::Bits32: {
            const uint32_t mask = OV_StrToUL(value, nullptr, 10);
            uint8_t* flags = static_cast<uint8_t*>(f.ptr);
            for (size_t i = 0; i < kFxBitFlags; ++i)
                flags[i] = (mask >> i) & 1u;
            return;
        }
        case FxKind::U64:
            if ((f.flags & kFxLow32) != 0)
                *static_cast<uint64_t*>(f.ptr) = OV_StrToUL(value, nullptr, 10);
            else
                *static_cast<uint64_t*>(f.ptr) = OV_StrToUI64(value, nullptr, 10);
            return;
        // kFxLow32 is tested first and wins if both flags are set. With kFxParseUnsigned, a parsed
        // 18446744073709551615 becomes -1 through the cast.
        case FxKind::I64:
            if ((f.flags & kFxLow32) != 0)
                *static_cast<int64_t*>(f.ptr) = OV_StrToUL(value, nullptr, 10);
            else if ((f.flags & kFxParseUnsigned) != 0)
                *static_cast<int64_t*>(f.ptr) = static_cast<int64_t>(OV_StrToUI64(value, nullptr, 10));
            else
                *static_cast<int64_t*>(f.ptr) = OV_StrToI64(value, nullptr, 10);
            return;
        // With kFxParseUnsigned, "4294967295" is taken as -1. That is the text kFxFormatU produces
        // for -1, but the two flags are separate, and a field that needs both directions must
        // carry both.
        case FxKind::I32:
            if ((f.flags & kFxParseUnsigned) != 0)
                *static_cast<int32_t*>(f.ptr) = static_cast<int32_t>(OV_StrToUL(value, nullptr, 10));
            else
                *static_cast<int32_t*>(f.ptr) = OV_StrToL(value, nullptr, 10);
            return;
        default:
            break;
    }
    // The remaining kinds share one unsigned parse and keep its low bits: 300 stored in a U8
    // becomes 44, and 4294967295 stored in an I16 becomes -1. The latter undoes the sign extension
    // of FxFormat.
    const uint32_t n = OV_StrToUL(value, nullptr, 10);
    switch (f.kind) {
        case FxKind::U32:
            *static_cast<uint32_t*>(f.ptr) = n;
            break;
        case FxKind::U16:
            *static_cast<uint16_t*>(f.ptr) = static_cast<uint16_t>(n);
            break;
        case FxKind::I16:
            *static_cast<int16_t*>(f.ptr) = static_cast<int16_t>(n);
            break;
        case FxKind::U8:
            *static_cast<uint8_t*>(f.ptr) = static_cast<uint8_t>(n);
            break;
        case FxKind::I8:
            *static_cast<int8_t*>(f.ptr) = static_cast<int8_t>(n);
            break;
        default:
            break;
    }
}

std::string FxFormat(const FxFieldRef& f)
{
    // Long enough for every number written below; the longest, such as 18446744073709551615, takes
    // 20 characters and a terminator.
    char text[32];
    switch (f.kind) {
        case FxKind::Text:
            // The length is bounded by the width, so an array filled to its last byte without a
            // terminator is not read past its end.
            return std::string(static_cast<const char*>(f.ptr), strnlen(static_cast<const char*>(f.ptr), f.width));
        case FxKind::String:
            return *static_cast<const std::string*>(f.ptr);
        // A list has no single text. FxEncodePairs handles lists itself, item by item, before it
        // would come here.
        case FxKind::TextList:
            return std::string();
        case FxKind::Mask: {
            const uint8_t* flags = static_cast<const uint8_t*>(f.ptr);
            // Trailing zeros are dropped: flags 1,0,1,0,0 give "101", and all-clear flags give "0"
            // because last stays 0. Since FxStore leaves flags beyond the text alone, a receiver
            // should start from cleared flags to get the same set.
            size_t last = 0;
            for (size_t i = 0; i < kFxMaskFlags; ++i)
                if (flags[i] != 0)
                    last = i;
            std::string mask;
            mask.reserve(last + 1);
            for (size_t i = 0; i <= last; ++i)
                mask += flags[i] != 0 ? '1' : '0';
            return mask;
        }
        case FxKind::Bits32: {
            const uint8_t* flags = static_cast<const uint8_t*>(f.ptr);
            uint32_t mask = 0;
            // Only the lowest bit of each flag byte counts, so a byte of 2 is written as clear,
            // whereas Mask treats any value but 0 as set.
            for (size_t i = 0; i < kFxBitFlags; ++i)
                mask |= uint32_t{flags[i] & 1u} << i;
            std::snprintf(text, sizeof(text), "%u", mask);
            break;
        }
        case FxKind::U32:
            std::snprintf(text, sizeof(text), "%u", *static_cast<const uint32_t*>(f.ptr));
            break;
        // With kFxFormatU, -1 is written as "4294967295", otherwise as "-1".
        case FxKind::I32:
            if ((f.flags & kFxFormatU) != 0)
                std::snprintf(text, sizeof(text), "%u", static_cast<uint32_t>(*static_cast<const int32_t*>(f.ptr)));
            else
                std::snprintf(text, sizeof(text), "%d", *static_cast<const int32_t*>(f.ptr));
            break;
        case FxKind::U16:
            std::snprintf(text, sizeof(text), "%u", static_cast<unsigned>(*static_cast<const uint16_t*>(f.ptr)));
            break;
        case FxKind::U8:
            std::snprintf(text, sizeof(text), "%u", static_cast<unsigned>(*static_cast<const uint8_t*>(f.ptr)));
            break;
        // Signed short fields travel sign-extended and written unsigned: -1 is "4294967295".
        case FxKind::I16:
            std::snprintf(text, sizeof(text), "%u",
                          static_cast<uint32_t>(int32_t{*static_cast<const int16_t*>(f.ptr)}));
            break;
        case FxKind::I8:
            std::snprintf(text, sizeof(text), "%u", static_cast<uint32_t>(int32_t{*static_cast<const int8_t*>(f.ptr)}));
            break;
        // With kFxLow32 the upper half is dropped: 4294967297 is written as "1".
        case FxKind::U64:
            if ((f.flags & kFxLow32) != 0)
                std::snprintf(text, sizeof(text), "%u", static_cast<uint32_t>(*static_cast<const uint64_t*>(f.ptr)));
            else
                std::snprintf(text, sizeof(text), "%" PRIu64, *static_cast<const uint64_t*>(f.ptr));
            break;
        case FxKind::I64:
            if ((f.flags & kFxLow32) != 0)
                std::snprintf(text, sizeof(text), "%u", static_cast<uint32_t>(*static_cast<const int64_t*>(f.ptr)));
            else
                std::snprintf(text, sizeof(text), "%" PRId64, *static_cast<const int64_t*>(f.ptr));
            break;
    }
    return text;
}

// --- Shape codecs --------------------------------------------------------------------------

void FxEncodePairs(FxFields& fields, uint32_t descFlags, char* dest, size_t size)
{
    // Adds to the text that dest already holds, which is how the Query form puts its pairs behind
    // the '?' of the URI. The buffer must therefore hold a terminated text on entry.
    if (dest == nullptr || size == 0)
        return;
    // Appends as OV_AppendString does (bounded, always terminated), remembering where the text
    // ends instead of finding it again for every piece.
    size_t used = strnlen(dest, size - 1);
    // No terminator was found in the first size - 1 bytes, so there is no room left. The text is
    // closed at the last byte and no pair is added.
    if (dest[used] != '\0') {
        dest[size - 1] = '\0';
        return;
    }
    // Stops one byte short of size to keep room for the terminator. Output that doesn't fit is cut
    // wherever the space ends, even inside a pair, and the caller is not told.
    auto append = [&](const char* text) {
        while (used < size - 1 && *text != '\0')
            dest[used++] = *text++;
        dest[used] = '\0';
    };
    // True while the next pair needs no '&' before it. Text that was in dest beforehand doesn't
    // count as a pair, so nothing is put between "?" and the first key.
    bool first = true;
    auto pair = [&](const char* key, const std::string& value) {
        if (!first)
            append("&");
        first = false;
        append(key);
        append("=");
        append(value.c_str());
    };
    for (int i = 0; i < fields.Count(); ++i) {
        const FxFieldRef& f = fields[i];
        if ((f.flags & kFxNoEncode) != 0)
            continue;
        // One pair with the same key per item, so an empty list leaves no trace, whatever its
        // flags.
        if (f.kind == FxKind::TextList) {
            for (const std::string& item : *static_cast<const std::vector<std::string>*>(f.ptr))
                pair(f.key, item);
            continue;
        }
        if ((f.flags & kFxOptional) != 0 && TextIsEmpty(f)) {
            // Left out; with kFxAmpAlways its '&' stands anyway and serves the next pair.
            if ((f.flags & kFxAmpAlways) != 0 && !first) {
                // With a=1, an empty b that has the flag, and c=2, the result is "a=1&c=2": b
                // supplies the '&' and c then omits its own. A second empty field in a row adds no
                // further '&', because first is true again.
                append("&");
                first = true;
            }
            continue;
        }
        pair(f.key, FxFormat(f));
    }
    // The test on first prevents a doubled '&' where a left-out last field has just written one:
    // the text ends in "a=1&", not "a=1&&".
    if ((descFlags & kFxLastAmp) != 0 && !first)
        append("&");
}

int FxDecodePairs(const FxFields& fields, const char* text, int32_t pairSize)
{
    // Fields without a pair in the text otherwise keep what they held before the call.
    // kFxZeroFirst has "0" stored beforehand, so a missing number reads as 0 even in a reused
    // message.
    for (int i = 0; i < fields.Count(); ++i) {
        if ((fields[i].flags & kFxZeroFirst) != 0)
            FxStore(fields[i], "0");
    }
    // Repeated keys: how many pairs of each have been stored, by the key of its first slot.
    std::vector<std::pair<const char*, int>> seen;
    // No pair is longer than the text, so the work buffer need not be either.
    if (pairSize <= 0)
        pairSize = static_cast<int>(strnlen(text, kPairScanSize - 1)) + 1;
    // Runs once for each scanned pair. An empty text gives a computed size of 1, which is raised
    // to 2, the smallest size passed on.
    ScanPairs(text, pairSize < 2 ? 2 : pairSize, [&fields, &seen](const char* name, const char* value) {
        for (int i = 0; i < fields.Count(); ++i) {
            const FxFieldRef& f = fields[i];
            if ((f.flags & kFxNoDecode) != 0 || std::strcmp(f.key, name) != 0)
                continue;
            // A plain field takes each pair with its key, so the last one wins. A list field
            // doesn't end the search, so a later field bound to the same key sees the value too.
            if ((f.flags & kFxRepeated) == 0) {
                FxStore(f, value);
                if (f.kind != FxKind::TextList)
                    return;
                continue;
            }
            // Keys are compared by their text and not by pointer, since equal keys bound
            // separately need not share an address.
            auto it = seen.begin();
            while (it != seen.end() && std::strcmp(it->first, f.key) != 0)
                ++it;
            if (it == seen.end())
                it = seen.insert(seen.end(), {f.key, 0});
            // The slot after the ones already filled; beyond the last slot the pair is dropped.
            int slot = it->second++;
            // With three fields bound to one key, the second pair arrives with slot 1: the first
            // field counts it down to 0 and the second takes the value. A fourth pair finds no
            // field and is ignored.
            for (int j = i; j < fields.Count(); ++j) {
                if (std::strcmp(fields[j].key, f.key) == 0 && slot-- == 0) {
                    FxStore(fields[j], value);
                    break;
                }
            }
            return;
        }
    });
    // Unknown and missing keys are not errors for pairs, so there is no failing result; elements
    // are stricter, as FxDecodeElements shows.
    return 0;
}

// Content type 5 and content and body lengths from the body's text.
static void FxFinishTextBody(RUDMessage& message)
{
    HTTPCommon& http = message.Http();
    http.bodyLength = static_cast<int32_t>(strnlen(http.body, HTTPCommon::kBodySize));
    http.contentType = kContentOctetStream;
    // Both lengths come from the same count, so they must be set after the last change to the body
    // and before EncodePlain.
    http.contentLength = http.bodyLength;
}

static int FxEncodeElements(RUDMessage& message, FxFields& fields)
{
    RUDXmlWriter xml;
    for (int i = 0; i < fields.Count(); ++i) {
        const FxFieldRef& f = fields[i];
        // kFxOptional has no effect on writing elements: an empty optional text still gets its
        // element, while in pairs it would be left out.
        if ((f.flags & kFxNoEncode) == 0)
            xml.Text(f.key, FxFormat(f).c_str());
    }
    if (xml.PrintInto(message) != 0)
        return -1;
    return EncodePlain(message);
}

int FxDecodeElements(RUDMessage& message, FxFields& fields, const char* decodeOrder, const char* data, int length,
                     bool patient)
{
    RUDXmlReader xml;
    // The last flag is the reverse of patient. A negative result is passed on unchanged, so the
    // caller can tell it from the -1 for a missing element below.
    const int used = DecodeXmlBody(message, data, length, !patient, xml);
    if (used < 0)
        return used;
    const bool complete = ForEachInDecodeOrder(fields, decodeOrder, [&xml](const FxFieldRef& f) {
        if ((f.flags & kFxNoDecode) != 0)
            return true;
        // Looks at direct children of the body. A missing element is accepted if the field is
        // optional; otherwise the walk stops and the whole decode gives -1, with the fields stored
        // up to then left changed.
        const TiXmlElement* e = xml.Body()->FirstChildElement(f.key);
        if (e == nullptr)
            return (f.flags & kFxOptional) != 0;
        const TiXmlNode* child = e->FirstChild();
        // An element without content counts as present but stores nothing, so the field keeps its
        // former value.
        if (child != nullptr && child->Value() != nullptr)
            FxStore(f, child->Value());
        return true;
    });
    return complete ? used : -1;
}

void FxWriteElements(CXmlMsgDoc& doc, FxFields& fields)
{
    // The two 32-bit kinds go through the document's number setters and the rest as text. Field
    // flags that steer pairs, such as kFxNoEncode and kFxOptional, are not consulted, so every
    // bound field is written; kFxFormatU has no effect on an I32 here either.
    for (int i = 0; i < fields.Count(); ++i) {
        const FxFieldRef& f = fields[i];
        if (f.kind == FxKind::I32)
            doc.setInt(f.key, *static_cast<const int32_t*>(f.ptr));
        else if (f.kind == FxKind::U32)
            doc.setUInt(f.key, *static_cast<const uint32_t*>(f.ptr));
        else
            doc.setString(f.key, FxFormat(f).c_str());
    }
}

void FxReadElements(CXmlMsgDoc& doc, FxFields& fields)
{
    // Mirrors FxWriteElements kind by kind; a kind given its own branch in one needs it in the
    // other. Texts go straight into their array, keep + 1 bytes including the terminator.
    for (int i = 0; i < fields.Count(); ++i) {
        const FxFieldRef& f = fields[i];
        if (f.kind == FxKind::I32)
            *static_cast<int32_t*>(f.ptr) = doc.getInt(f.key);
        else if (f.kind == FxKind::U32)
            *static_cast<uint32_t*>(f.ptr) = doc.getUInt(f.key);
        else if (f.kind == FxKind::Text)
            doc.getStringToBuffer(f.key, static_cast<char*>(f.ptr), f.keep + 1);
        else
            FxStore(f, doc.getString(f.key).c_str());
    }
}

// --- Message bases -------------------------------------------------------------------------

std::atomic<int> FxMessage::live_{0};

// Each construction adds one to a counter shared by all messages and the destructor takes it off
// again. The counter is atomic because messages may be made and destroyed on different threads.
FxMessage::FxMessage(const FxDesc& desc) : desc_(desc)
{
    live_.fetch_add(1);
}

FxMessage::~FxMessage()
{
    live_.fetch_sub(1);
}

int FxMessage::LiveCount()
{
    // A snapshot: other threads may change the number before the caller uses it.
    return live_.load();
}

FxFields FxMessage::Fields()
{
    // Built anew on each call with pointers to this object's members. Bind is virtual, so calling
    // this from a base constructor would miss the fields of the derived class.
    FxFields fields;
    Bind(fields);
    return fields;
}

FxRequest::FxRequest(const FxDesc& desc) : FxMessage(desc)
{
    // The method and operation come from the description, so a derived request needs no code of
    // its own to identify itself.
    method = desc.method;
    header.operation = desc.operation;
}

int FxRequest::Encode()
{
    const FxDesc& d = Desc();
    FxFields fields = Fields();
    switch (d.form) {
        case FxForm::Pairs:
            SetRequestUri((d.flags & kFxUriQuestion) != 0);
            // FxEncodePairs appends to what its buffer holds, so the clearing has to come first.
            if ((d.flags & kFxClearBody) != 0)
                body.clear();
            FxEncodePairs(fields, d.flags, bodyRoom(), HTTPCommon::kBodySize);
            FxFinishTextBody(*this);
            break;
        // The pairs go into the URI, bounded by its array, and must follow SetRequestUri, which
        // prepares the text they are added to. The body is sent as held, with its lengths set from
        // its text.
        case FxForm::Query:
            SetRequestUri(true);
            FxEncodePairs(fields, d.flags, uri, sizeof(uri));
            FxFinishTextBody(*this);
            break;
        case FxForm::FillerOnly:
            SetRequestUri(false);
            OV_FormatString(bodyRoom(), HTTPCommon::kBodySize, "%s=%s", "useless", useless);
            FxFinishTextBody(*this);
            break;
        case FxForm::AddressOnly:
            SetRequestUri((d.flags & kFxUriQuestion) != 0);
            if ((d.flags & kFxZeroBody) != 0)
                body.clear();
            // The two AsHeld flags leave the content type or the lengths as the caller set them;
            // without them both are derived from the body here.
            if ((d.flags & kFxTypeAsHeld) == 0)
                contentType = kContentOctetStream;
            if ((d.flags & kFxLengthAsHeld) == 0) {
                bodyLength = static_cast<int32_t>(strnlen(body, HTTPCommon::kBodySize));
                contentLength = bodyLength;
            }
            break;
        default:
            break;
    }
    return EncodePlain(*this);
}

int FxRequest::Decode(const char* data, int length)
{
    const FxDesc& d = Desc();
    // A bare message is finished once its HTTP part is decoded: no field is filled and the body is
    // left for the caller. An AddressOnly request is treated so if it has kFxBareDecode.
    const bool bare = d.form == FxForm::Bare || (d.form == FxForm::AddressOnly && (d.flags & kFxBareDecode) != 0);
    const int used = DecodeHttpPart(*this, data, length, !bare);
    if (used < 0 || bare)
        return used;
    switch (d.form) {
        case FxForm::Pairs:
            FxDecodePairs(Fields(), body, d.pairSize);
            break;
        case FxForm::Query: {
            // The fields are expected after the '?', so a URI without one fails the decode even
            // though the HTTP part was accepted.
            const int q = FindCharIndex(uri, '?');
            if (q < 0)
                return -1;
            FxDecodePairs(Fields(), uri + q + 1, d.pairSize);
            break;
        }
        case FxForm::FillerOnly:
            // The text after the first '=' of a body that names the filler, whatever its key.
            if (std::strstr(body, "useless") != nullptr) {
                // Trimming works on this copy, so the received body stays as it was. For "useless=
                // abc" the filler becomes "abc"; without any '=' it keeps its former text.
                char value[64] = {};
                const int eq = FindCharIndex(body, '=');
                if (eq >= 0) {
                    OV_CopyString(value, body + eq + 1);
                    OV_CopyString(useless, TrimWhitespace(value));
                }
            }
            break;
        case FxForm::AddressOnly:
            if ((d.flags & kFxScanPairs) != 0)
                ScanPairs(body, kPairScanSize, [](const char*, const char*) {});
            break;
        default:
            break;
    }
    return used;
}

FxResponse::FxResponse(const FxDesc& desc) : FxMessage(desc)
{
    // Only a POST in the description changes the method; for any other, the response keeps the one
    // its base set.
    header.operation = desc.operation;
    if (desc.method == kMethodPost)
        method = kMethodPost;
}

int FxResponse::Encode()
{
    const FxDesc& d = Desc();
    // Such a response produces no text at all, and 0 is returned without calling EncodePlain.
    if (d.form == FxForm::Bare && (d.flags & kFxNoText) != 0)
        return 0;
    if (d.form == FxForm::Filler)
        return EncodeResult(*this);
    if (d.form == FxForm::Elements) {
        FxFields fields = Fields();
        return FxEncodeElements(*this, fields);
    }
    if (d.form == FxForm::Pairs) {
        FxFields fields = Fields();
        // One byte more than a request allows, so a response can fill the body with kBodySize
        // characters and still have its terminator. This is why the length below is taken with
        // strlen: FxEncodePairs has closed the text.
        FxEncodePairs(fields, d.flags, bodyRoom(), HTTPCommon::kBodySize + 1);
        bodyLength = static_cast<int32_t>(std::strlen(body));
        contentLength = bodyLength;
        if ((d.flags & kFxTypeAsHeld) == 0)
            contentType = kContentOctetStream;
    }
    return EncodePlain(*this);
}

int FxResponse::Decode(const char* data, int length)
{
    const FxDesc& d = Desc();
    // Chooses the patient variant for the Filler and Elements forms. The Pairs form doesn't look
    // at it, and the remaining forms go by kFxStrict instead.
    const bool patient = (d.flags & kFxMinus2) != 0;
    if (d.form == FxForm::Filler)
        return patient ? DecodeResultPatient(*this, data, length) : DecodeResult(*this, data, length);
    if (d.form == FxForm::Elements) {
        FxFields fields = Fields();
        return FxDecodeElements(*this, fields, d.decodeOrder, data, length, patient);
    }
    if (d.form == FxForm::Pairs) {
        // The pairs are read only after the HTTP part has succeeded; on failure the fields stay
        // untouched and the negative result goes back to the caller.
        const int used = DecodeHttpPart(*this, data, length, true);
        if (used >= 0)
            FxDecodePairs(Fields(), body, d.pairSize);
        return used;
    }
    return DecodeHttpPart(*this, data, length, (d.flags & kFxStrict) != 0);
}

FxLargeRequest::FxLargeRequest(const FxDesc& desc, const char* container) : FxMessage(desc), container_(container)
{
    method = desc.method;
    header.operation = desc.operation;
}

int FxLargeRequest::WriteBody(CXmlMsgDoc& doc)
{
    FxFields fields = Fields();
    // addChild and leaveChild must stay paired around the fields: everything set between them
    // lands in the container, and what follows lands beside it.
    doc.addChild(container_);
    FxWriteElements(doc, fields);
    doc.leaveChild();
    return 0;
}

int FxLargeRequest::ReadBody(CXmlMsgDoc& doc)
{
    FxFields fields = Fields();
    // Uses the same container name and the same Bind as WriteBody, which keeps the two in step.
    doc.enterChild(container_);
    FxReadElements(doc, fields);
    doc.leaveChild();
    return 0;
}

FxLargeResponse::FxLargeResponse(const FxDesc& desc) : FxMessage(desc)
{
    // Sets just the operation, not the method as the request does. The body is left to the derived
    // classes, which override WriteBody and ReadBody for their lists.
    header.operation = desc.operation;
}
