/*
 * Unpacks variable-length rule records into entries of a type, a data length and the rule's data,
 * and builds such records. CfgParseData walks the input while ParseRecord checks one record at a
 * time and appends its entry to the output. One bad record fails the whole call, though earlier
 * entries may already be in the caller's buffer. CfgRuleRecord writes the same record layout
 * without checking it, and CfgInts makes the bytes for pieces that hold integers.
 */
#include "platform/devsdk/cfgrules.h"

#include <algorithm>
#include <cstring>

namespace {

// Size at 0, type at 2, enabled flag at 4, name from 5, data length at 37 and piece count at 39.
// Numbers of two bytes have the low byte first.
constexpr int32_t kHeadSize = 40;
constexpr int32_t kPieceHead = 4;
constexpr int32_t kEnableOffset = 32;
// Room for the name and the flag behind it, which every rule's data begins with.
constexpr int32_t kLeastDataLength = kEnableOffset + 1;

uint32_t U16(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}

void Put32(uint8_t* p, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    // Low byte first whatever the machine's own order: 258 is written as 02 01 00 00.
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(u >> (8 * i));
}

void Put16(std::string& out, uint32_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

// One record at p (available bytes) written at out (room bytes): the record's size, or 0 when it does
// not check or does not fit; *written the bytes written.
int32_t ParseRecord(const uint8_t* p, int32_t available, uint8_t* out, int32_t room, int32_t* written)
{
    if (available < kHeadSize)
        return 0;
    const auto size = static_cast<int32_t>(U16(p));
    const auto type = static_cast<int32_t>(U16(p + 2));
    const uint8_t enabled = p[4];
    const char* name = reinterpret_cast<const char*>(p + 5);
    const auto dataLength = static_cast<int32_t>(U16(p + 37));
    const int32_t pieces = p[39];
    // A size below the head is refused, so an accepted record always moves the caller forward and
    // 0 is free to mean failure. The name must have its ending zero inside its field.
    if (size < kHeadSize || size > available || type == 0 || enabled > 1 ||
        std::memchr(name, '\0', kCfgRuleNameSize) == nullptr || dataLength < kLeastDataLength ||
        dataLength > kCfgRuleDataSize || room < kCfgRuleHeadSize + dataLength)
        return 0;
    uint8_t* data = out + kCfgRuleHeadSize;
    // Bytes that no piece covers read as zero.
    std::memset(data, 0, static_cast<size_t>(dataLength));
    std::memcpy(data, name, kCfgRuleNameSize);
    data[kEnableOffset] = enabled;
    int32_t at = kHeadSize;
    for (int32_t i = 0; i < pieces; ++i) {
        if (size - at < kPieceHead)
            return 0;
        const auto offset = static_cast<int32_t>(U16(p + at));
        const auto pieceSize = static_cast<int32_t>(U16(p + at + 2));
        at += kPieceHead;
        // A piece must start past the flag, so it can't overwrite the name or the flag. With a
        // data length of 40, a piece at offset 36 may have at most 4 bytes; an offset beyond 40
        // makes the difference negative and is refused even for an empty piece.
        if (offset <= kEnableOffset || pieceSize > dataLength - offset || pieceSize > size - at)
            return 0;
        std::memcpy(data + offset, p + at, static_cast<size_t>(pieceSize));
        at += pieceSize;
    }
    // The pieces must fill the record exactly: one piece of 4 bytes needs a size of 40 + 4 + 4 =
    // 48.
    if (at != size)
        return 0;
    Put32(out, type);
    Put32(out + 4, dataLength);
    *written = kCfgRuleHeadSize + dataLength;
    return size;
}

}  // namespace

int32_t CfgParseData(const char* kind, const char* data, int32_t length, void* out, int32_t outSize, int32_t* outLength)
{
    // Cleared before the checks, so a failed call reports no output.
    if (outLength != nullptr)
        *outLength = 0;
    // A length of 0 passes and succeeds with nothing written.
    if (kind == nullptr || std::strcmp(kind, kCfgVideoAnalyseRule) != 0 || data == nullptr || length < 0 ||
        out == nullptr || outSize < 0)
        return 0;
    const auto* p = reinterpret_cast<const uint8_t*>(data);
    auto* o = static_cast<uint8_t*>(out);
    int32_t at = 0;
    int32_t filled = 0;
    while (at < length) {
        int32_t written = 0;
        const int32_t used = ParseRecord(p + at, length - at, o + filled, outSize - filled, &written);
        if (used == 0)
            return 0;
        at += used;
        filled += written;
    }
    if (outLength != nullptr)
        *outLength = filled;
    return 1;
}

std::vector<uint8_t> CfgInts(const std::vector<int32_t>& values)
{
    std::vector<uint8_t> bytes(values.size() * 4);
    for (size_t i = 0; i < values.size(); ++i)
        Put32(bytes.data() + 4 * i, values[i]);
    return bytes;
}

std::string CfgRuleRecord(int32_t type, bool enabled, const std::string& name, int32_t dataLength,
                          const std::vector<CfgRulePiece>& pieces)
{
    size_t size = kHeadSize;
    for (const CfgRulePiece& piece : pieces)
        size += kPieceHead + piece.bytes.size();
    std::string record;
    Put16(record, static_cast<uint32_t>(size));
    Put16(record, static_cast<uint32_t>(type));
    record += enabled ? '\1' : '\0';
    std::string field(kCfgRuleNameSize, '\0');
    // Cut one short of the field, so that a long name still ends in the zero ParseRecord looks
    // for.
    field.replace(0, std::min<size_t>(name.size(), kCfgRuleNameSize - 1), name.substr(0, kCfgRuleNameSize - 1));
    record += field;
    Put16(record, static_cast<uint32_t>(dataLength));
    record += static_cast<char>(pieces.size());
    for (const CfgRulePiece& piece : pieces) {
        Put16(record, piece.offset);
        Put16(record, static_cast<uint32_t>(piece.bytes.size()));
        record.append(reinterpret_cast<const char*>(piece.bytes.data()), piece.bytes.size());
    }
    return record;
}
