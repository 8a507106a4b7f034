// The table-driven fields codec of the RUD operations: the further operations (server-to-server
// and other-client operations that the client recognises and decodes when a peer sends them, but
// never sends or answers itself) and the client's own operations in clientops/ and clientops2/.
//
// Each class describes itself twice, briefly: a descriptor (operation, method, form, form
// modifiers, pair buffer) and a Bind function that names its fields in wire order with their
// keys. The shared Encode and Decode below work from those two; the few classes whose bodies do
// not fit a shape override Encode or Decode themselves.
//
// Bounds: every value is cut at its field's width (texts keep width - 1 characters, or fewer
// where a class says so), pairs are scanned whole unless the descriptor names a pair buffer (then
// a longer pair is cut to it), and what does not fit the 8192-byte body or
// the 256-byte URI is cut at the buffer's end. Bodies may carry device passwords; nothing here
// logs them.
//
// Threads: none. A message is built, encoded or decoded by one thread at a time.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/rud/rudcatalogue.h"
#include "protocol/rud/rudlargemessage.h"

class CXmlMsgDoc;

// Mask: 256 channel flags written as '0'/'1' up to the highest set flag ("0" when none is).
// Bits32: 32 flags travelling as one unsigned number, bit i from bit 0 of flag i.
enum class FxKind : uint8_t { U32, I32, U16, I16, U8, I8, U64, I64, Text, String, TextList, Mask, Bits32 };
constexpr size_t kFxMaskFlags = 256;
constexpr size_t kFxBitFlags = 32;

// Field modifiers.
enum FxFieldFlag : uint32_t {
    kFxOptional = 1u << 0,       // element: may be missing; text pair: written only when not empty
    kFxAmpAlways = 1u << 1,      // optional pair: its '&' is written even when the pair is left out
    kFxNoDecode = 1u << 2,       // Decode ignores the key
    kFxNoEncode = 1u << 3,       // Encode does not write it
    kFxFormatU = 1u << 4,        // a signed 32-bit field written "%u"
    kFxLow32 = 1u << 5,          // a 64-bit time that travels as the decimal of its low 32 bits
    kFxParseUnsigned = 1u << 6,  // a signed 32- or 64-bit field read by the unsigned conversion
    kFxRepeated = 1u << 7,       // one slot of several fields under one key: each pair fills the next
    kFxZeroFirst = 1u << 8,      // pairs: a number set to 0 before the pairs are read (no pair gives 0)
};

// One field of a message: its key (pair name or element name), where it lives and how it
// travels. keep is the number of characters a text keeps on Decode.
struct FxFieldRef {
    const char* key = nullptr;
    FxKind kind = FxKind::U32;
    void* ptr = nullptr;
    size_t width = 0;  // texts: the array size
    size_t keep = 0;
    uint32_t flags = 0;
};

// The fields of one message in wire order, built by its Bind function.
class FxFields {
public:
    // Room for the fields of most messages without growing.
    FxFields() { items_.reserve(16); }
    FxFields& operator()(const char* key, uint32_t& f) { return Add(key, FxKind::U32, &f, 0); }
    FxFields& operator()(const char* key, int32_t& f) { return Add(key, FxKind::I32, &f, 0); }
    FxFields& operator()(const char* key, uint16_t& f) { return Add(key, FxKind::U16, &f, 0); }
    FxFields& operator()(const char* key, int16_t& f) { return Add(key, FxKind::I16, &f, 0); }
    FxFields& operator()(const char* key, uint8_t& f) { return Add(key, FxKind::U8, &f, 0); }
    FxFields& operator()(const char* key, int8_t& f) { return Add(key, FxKind::I8, &f, 0); }
    FxFields& operator()(const char* key, uint64_t& f) { return Add(key, FxKind::U64, &f, 0); }
    FxFields& operator()(const char* key, int64_t& f) { return Add(key, FxKind::I64, &f, 0); }
    FxFields& operator()(const char* key, std::string& f) { return Add(key, FxKind::String, &f, 0); }
    // A list of texts, one pair per item; each item keeps at most itemWidth - 1 characters.
    FxFields& operator()(const char* key, std::vector<std::string>& f, size_t itemWidth)
    {
        return Add(key, FxKind::TextList, &f, itemWidth);
    }
    template <size_t N>
    FxFields& operator()(const char* key, char (&f)[N])
    {
        return Add(key, FxKind::Text, f, N);
    }
    FxFields& operator()(const char* key, uint8_t (&f)[kFxMaskFlags]) { return Add(key, FxKind::Mask, f, 0); }
    FxFields& operator()(const char* key, uint8_t (&f)[kFxBitFlags]) { return Add(key, FxKind::Bits32, f, 0); }

    // Modifiers of the field added last.
    FxFields& Keep(size_t characters);
    FxFields& Flags(uint32_t flags);

    int Count() const { return static_cast<int>(items_.size()); }
    FxFieldRef& operator[](int i) { return items_[i]; }
    const FxFieldRef& operator[](int i) const { return items_[i]; }

private:
    FxFields& Add(const char* key, FxKind kind, void* ptr, size_t width);

    std::vector<FxFieldRef> items_;
};

// Stores a received value text into a field (numbers base 10 with 32-bit saturation, narrow
// fields keep the low bits; texts cut to the field's keep; list items appended).
void FxStore(const FxFieldRef& field, const char* value);
// Formats a field's value as it travels; lists give "".
std::string FxFormat(const FxFieldRef& field);

enum class FxForm : uint8_t {
    Pairs,        // request or response: body pairs ("filler tail": the last field is "useless")
    Query,        // request: pairs after "?" in the URI
    FillerOnly,   // request: the body is "useless=<filler>"
    AddressOnly,  // request: URI only
    Bare,         // request or response: the HTTP text as held, nothing read
    Filler,       // response: <body><useless/></body>
    Elements,     // response: one element per field under "body"
    Custom,       // the class writes its own Encode and Decode
};

// Form modifiers.
enum FxDescFlag : uint32_t {
    kFxUriQuestion = 1u << 0,   // the URI ends with '?'
    kFxClearBody = 1u << 1,     // the body is zero-filled before the pairs
    kFxLastAmp = 1u << 2,       // every pair, the last too, is followed by '&'
    kFxMinus2 = 1u << 3,        // a short body below 8192 bytes gives -2 instead of -1
    kFxZeroBody = 1u << 4,      // address-only: the body is zero-filled first
    kFxLengthAsHeld = 1u << 5,  // address-only: the content length is left as held
    kFxBareDecode = 1u << 6,    // address-only: decodes as the bare form
    kFxScanPairs = 1u << 7,     // address-only: splits the body into pairs and keeps none
    kFxTypeAsHeld = 1u << 8,    // address-only and pair answers: the content type is left as held
    kFxNoText = 1u << 9,        // bare answer: Encode writes no text (answers the client never sends)
    kFxStrict = 1u << 10,       // bare: the HTTP part is read strictly
};

struct FxDesc {
    int32_t operation;
    int32_t method;  // kMethodPost or kMethodGet (requests)
    FxForm form;
    uint32_t flags;
    // Keys in the order Decode looks them up, blank-separated; null: the Bind order.
    const char* decodeOrder;
    // Pairs and query forms: a pair is read through a buffer of this size (at most pairSize - 1
    // characters of it, the rest is cut); 0 reads each pair whole.
    int32_t pairSize = 0;
};

// What every further-operation class shares besides its RUD base: its descriptor, its fields
// and the count of live further messages (for leak checks).
class FxMessage {
public:
    explicit FxMessage(const FxDesc& desc);
    virtual ~FxMessage();
    FxMessage(const FxMessage&) = delete;
    FxMessage& operator=(const FxMessage&) = delete;

    const FxDesc& Desc() const { return desc_; }
    FxFields Fields();
    virtual void Bind(FxFields&) {}

    static int LiveCount();

private:
    const FxDesc desc_;
    static std::atomic<int> live_;
};

class FxRequest : public RUDMessageRequest, public FxMessage {
public:
    explicit FxRequest(const FxDesc& desc);
    int Encode() override;
    int Decode(const char* data, int length) override;
};

class FxResponse : public RUDMessageResponse, public FxMessage {
public:
    explicit FxResponse(const FxDesc& desc);
    int Encode() override;
    int Decode(const char* data, int length) override;
};

// Large classes: Encode and Decode of the large base; the fields travel through WriteBody and
// ReadBody. Those of a class without a list write and read the bound fields as child elements
// of one container element.
class FxLargeRequest : public RUDLargeMessageRequest, public FxMessage {
public:
    FxLargeRequest(const FxDesc& desc, const char* container);
    int WriteBody(CXmlMsgDoc& doc) override;
    int ReadBody(CXmlMsgDoc& doc) override;

private:
    const char* container_;
};

class FxLargeResponse : public RUDLargeMessageResponse, public FxMessage {
public:
    explicit FxLargeResponse(const FxDesc& desc);
};

// The pairs of the fields appended to the zero-terminated text dest of the given size ("&"
// between them; descFlags as in FxDesc: kFxLastAmp).
void FxEncodePairs(FxFields& fields, uint32_t descFlags, char* dest, size_t size);

// The shape decoders, for classes that wrap them. FxDecodePairs stores the pairs of text into
// the matching fields (pairSize as in FxDesc); FxDecodeElements decodes an element response
// (patient: the -2 rule).
int FxDecodePairs(const FxFields& fields, const char* text, int32_t pairSize = 0);
int FxDecodeElements(RUDMessage& message, FxFields& fields, const char* decodeOrder, const char* data, int length,
                     bool patient);
// The fields as child elements of the current node (writing) / read back from it.
void FxWriteElements(CXmlMsgDoc& doc, FxFields& fields);
void FxReadElements(CXmlMsgDoc& doc, FxFields& fields);

// Constructor and creator of a table-driven class whose descriptor is `desc` (copied).
#define FX_DEFINE(Class, desc)     \
    Class::Class() : Base(desc) {} \
    RUD_DEFINE_CREATOR(Class)

// Descriptors of the common shapes, by operation id.
#define FX_PAIRS(op, flags)                            \
    FxDesc                                             \
    {                                                  \
        op, kMethodPost, FxForm::Pairs, flags, nullptr \
    }
#define FX_FILLER(op)                               \
    FxDesc                                          \
    {                                               \
        op, kMethodPost, FxForm::Filler, 0, nullptr \
    }
#define FX_BARE(op)                               \
    FxDesc                                        \
    {                                             \
        op, kMethodPost, FxForm::Bare, 0, nullptr \
    }
#define FX_ELEMENTS(op, flags)                            \
    FxDesc                                                \
    {                                                     \
        op, kMethodPost, FxForm::Elements, flags, nullptr \
    }
