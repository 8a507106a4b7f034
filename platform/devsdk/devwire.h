// The private protocol between the device-SDK stand-ins and the simulated devices (layout in
// platform/README.md). Every message is a 16-byte little-endian head (magic "QDV1", type, id,
// body length) and a body of at most kMaxBody bytes. Requests carry a request id that the answer
// repeats; stream messages carry the stream id that the client chose when it started the stream.
//
// Plain data and functions; any thread may call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace devwire {

constexpr uint32_t kHeadSize = 16;
constexpr uint32_t kMaxBody = 16u * 1024u * 1024u;

// Requests carry their request id as the message id; requests about a stream name it (the id
// the client chose) as their first body field, and the device's stream messages carry it as the
// message id.
enum class MsgType : uint16_t {
    Login = 1,         // dialect, user str, password str -> status, channels, start channel, serial str
    Logout = 2,        // -> status
    Query = 3,         // channel, kind, start, end, card str, max -> status, count, records
    LiveStart = 4,     // stream, channel, stream type -> status
    LiveStop = 5,      // stream -> status
    PlayFile = 6,      // stream, name str, channel, drive, cluster -> status, total bytes
    PlayTime = 7,      // stream, channel, start, end -> status, total bytes
    PlayControl = 8,   // stream, command, value -> status, value
    PlayStop = 9,      // stream -> status
    Answer = 0x80,     // status, then what the request asks for
    Data = 0x100,      // data type, bytes
    Position = 0x101,  // total bytes, position in bytes (-1: finished)
};

// Which SDK speaks: the device answers in that SDK's manner (the second vendor's streams start
// with their 40-byte head).
enum Dialect : uint32_t {
    kDialectMaker = 1,
    kDialectVendor = 2,
};

// Status values of answers.
enum Status : uint32_t {
    kOk = 0,
    kBadUser = 1,
    kBadPassword = 2,
    kUserLocked = 3,
    kTooManyUsers = 4,
    kNoRight = 5,
    kVersion = 6,
    kDeviceBusy = 7,  // try again
    kChannelBusy = 8,
    kNoSuchChannel = 9,
    kNoSuchFile = 10,
    kNotLoggedIn = 11,
    kBadRequest = 12,
    kTimeout = 13,
};

// Record kinds a device keeps.
enum RecordKind : uint32_t {
    kRecordRegular = 0,
    kRecordAlarm = 1,
    kRecordMotion = 2,
    kRecordCard = 3,
    kRecordManual = 4,
};
// Kinds asked for in a query: a record kind, or every kind.
constexpr uint32_t kQueryAll = 0xFF;

// Stream data types.
enum DataType : uint32_t {
    kDataHead = 1,
    kDataStream = 2,
};

// Play control commands.
enum PlayCommand : uint32_t {
    kPlayStart = 1,
    kPlayPause = 2,
    kPlayResume = 3,
    kPlaySeekSeconds = 4,  // value: seconds from the start of the playback
    kPlaySeekKb = 5,       // value: KB from the start
    kPlaySeekPercent = 6,  // value: 0..100
    kPlayGetPercent = 7,   // answer value: 0..100
    kPlayFaster = 8,       // twice the speed, up to 16 times
    kPlaySlower = 9,       // half the speed, down to 1/16
    kPlayNormal = 10,
};

struct RecordItem {
    uint32_t channel = 0;  // zero-based
    uint32_t kind = kRecordRegular;
    int64_t start = 0;  // seconds since 1970
    int64_t end = 0;
    uint64_t size = 0;  // bytes
    uint32_t drive = 0;
    uint32_t cluster = 0;
    std::string name;  // file name on the device, at most 99 characters
    std::string card;  // card number of a card record
};

struct Message {
    MsgType type = MsgType::Answer;
    uint32_t id = 0;
    std::vector<uint8_t> body;
};

// Writer of a body.
class Writer {
public:
    Writer& U32(uint32_t v);
    Writer& I64(int64_t v);
    Writer& Str(const std::string& text);  // u16 length and bytes (cut at 65535)
    Writer& Bytes(const uint8_t* data, size_t length);
    std::vector<uint8_t> Take() { return std::move(out_); }

private:
    std::vector<uint8_t> out_;
};

// Bounded reader of a body: a read past the end fails and marks the reader bad for good.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    explicit Reader(const std::vector<uint8_t>& body) : data_(body.data()), size_(body.size()) {}
    bool U32(uint32_t* v);
    bool I64(int64_t* v);
    bool Str(std::string* text, size_t maxLength);
    const uint8_t* Rest(size_t* length);
    bool ok() const { return ok_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
    bool ok_ = true;
};

std::vector<uint8_t> Encode(MsgType type, uint32_t id, const std::vector<uint8_t>& body);
std::vector<uint8_t> Encode(MsgType type, uint32_t id, const uint8_t* body, size_t length);

// Cuts messages from bytes as they arrive. Fails for good on a bad head (magic, oversized body).
class MessageParser {
public:
    bool Feed(const uint8_t* data, size_t length);
    // True with a whole message; false while more bytes are needed or after a failure.
    bool Next(Message* out);
    bool Failed() const { return failed_; }

private:
    std::vector<uint8_t> buffer_;
    size_t start_ = 0;
    bool failed_ = false;
};

void WriteRecord(Writer& w, const RecordItem& item);
bool ReadRecord(Reader& r, RecordItem* item);

}  // namespace devwire
