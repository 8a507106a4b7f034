// The further operations whose bodies leave the common shapes: the message notification's raw
// data tail, the DDNS notification's binary record and the record-file notification's 64-bit
// database id.
#include <cstring>
#include <string>

#include "base/ov_api/ov_number.h"
#include "base/ov_api/ov_string.h"
#include "base/text/textscan.h"
#include "protocol/further/furthermediaops.h"
#include "protocol/rud/rudcodec.h"

int RUDMessageNotifyRequest::Encode()
{
    SetRequestUri(false);
    // Never more than the data field holds, and the size pair says what follows.
    const uint32_t count = size < kDataSize ? size : kDataSize;
    char head[96];
    OV_FormatString(head, sizeof(head), "%s=%u&%s=%u&data=", "msgtype", msgtype, "size", count);
    char* out = bodyRoom();
    OV_AppendString(out, head, HTTPCommon::kBodySize);
    const size_t text = strnlen(out, HTTPCommon::kBodySize - 1);
    const size_t room = HTTPCommon::kBodySize - 1 - text;
    const size_t n = count < room ? count : room;
    std::memcpy(out + text, data, n);
    out[text + n] = '\0';
    bodyLength = static_cast<int32_t>(text + n);
    contentType = kContentOctetStream;
    contentLength = bodyLength;
    return EncodePlain(*this);
}

int RUDMessageNotifyRequest::Decode(const char* bytes, int length)
{
    const int used = DecodeHttpPart(*this, bytes, length, true);
    if (used < 0)
        return used;
    FxFields fields = Fields();
    const char* p = body;
    for (;;) {
        const int amp = FindCharIndex(p, '&');
        if (amp < 1)
            break;
        FxDecodePairs(fields, std::string(p, static_cast<size_t>(amp)).c_str());
        p += amp + 1;
    }
    // The last piece carries the data when it starts with "data"; the bytes after "data=" are
    // taken raw, as many as size says, but never more than arrived or than the field holds.
    uint32_t copied = 0;
    if (std::strncmp(p, "data", 4) == 0) {
        const int64_t start = (p - body) + 5;
        const int64_t arrived = bodyLength - start;
        if (arrived > 0) {
            copied = size < kDataSize ? size : kDataSize;
            if (copied > arrived)
                copied = static_cast<uint32_t>(arrived);
            std::memcpy(data, body + start, copied);
        }
    }
    size = copied;
    return used;
}

int RUDDdnsConfigNotifyRequest::Encode()
{
    SetRequestUri(false);
    const size_t before = strnlen(body, HTTPCommon::kBodySize);
    uint8_t* out = reinterpret_cast<uint8_t*>(bodyRoom());
    for (int i = 0; i < kWords; ++i)
        for (int b = 0; b < 4; ++b)
            out[i * 4 + b] = static_cast<uint8_t>(record[i] >> (8 * b));
    const size_t total = before + sizeof(record);
    contentType = kContentOctetStream;
    contentLength = static_cast<int32_t>(total < HTTPCommon::kBodySize ? total : HTTPCommon::kBodySize);
    bodyLength = contentLength;
    return EncodePlain(*this);
}

int RUDDdnsConfigNotifyRequest::Decode(const char* bytes, int length)
{
    const int used = DecodeHttpPart(*this, bytes, length, true);
    if (used < 0)
        return used;
    // A body shorter than the record is no DDNS notification.
    if (bodyLength < static_cast<int32_t>(sizeof(record)))
        return -1;
    const uint8_t* in = reinterpret_cast<const uint8_t*>(body.data());
    for (int i = 0; i < kWords; ++i)
        record[i] = uint32_t{in[i * 4]} | uint32_t{in[i * 4 + 1]} << 8 | uint32_t{in[i * 4 + 2]} << 16 |
                    uint32_t{in[i * 4 + 3]} << 24;
    return used;
}

int RUDFunRecordFileNotifyRequest::Decode(const char* data, int length)
{
    // A body without the id leaves 0, whatever the field held.
    const int64_t before = recordDBID;
    recordDBID = 0;
    const int used = FxRequest::Decode(data, length);
    if (used < 0)
        recordDBID = before;
    return used;
}

int RUDFunRecordFileNotifyResponse::Decode(const char* data, int length)
{
    char idText[64] = {};
    FxFields fields;
    fields("isPreSSRecord", isPreSSRecord)("recordDBID", idText)("useless", useless);
    const int used = FxDecodeElements(*this, fields, nullptr, data, length, false);
    if (used > 0)
        recordDBID = static_cast<int64_t>(OV_StrToUI64(idText, nullptr, 10));
    return used;
}
