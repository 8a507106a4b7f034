/*
 * Decodes the bodies of the IVS messages that the named-field codec does not read, and registers
 * how each of these messages travels. The parsers take a body with its length and bring numeric
 * text into terminated local storage before converting it. The alarm parser cuts its own copy of
 * the body into pairs and passes the data text to the Base64 decoder. The sequence number it
 * stores is what a later alarm picture is compared with, so the alarm has to be parsed before its
 * picture can be matched.
 */
#include "protocol/clientops/ivsops.h"

#include <cstring>
#include <new>

#include "base/ov_api/ov_number.h"
#include "base/ov_api/ov_string.h"
#include "base/text/textscan.h"
#include "protocol/rud/rudcatalogue.h"
#include "protocol/rud/rudcodec.h"
#include "protocol/rud/rudoperationid.h"

namespace {

// The picture answer ends in the picture length as 8 decimal characters.
constexpr int kPictureLengthChars = 8;

// Value of a character of the data alphabet, -1 outside it.
int Base64Value(char c)
{
    // The three ranges follow on from each other: letters give 0 to 25 and 26 to 51, digits 52 to
    // 61. A "/" matches nothing here and so counts as outside the alphabet.
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '-')
        return 63;
    // Padding has to pass as a valid character so that a padded group decodes like the others;
    // Base64Decode takes the surplus bytes off afterwards.
    if (c == '=')
        return 0;
    return -1;
}

// A buffer of exactly size bytes (none for 0) holding a copy of from.
std::unique_ptr<uint8_t[]> CopyBytes(const char* from, size_t size)
{
    if (size == 0)
        return nullptr;
    std::unique_ptr<uint8_t[]> out(new uint8_t[size]);
    std::memcpy(out.get(), from, size);
    return out;
}

}  // namespace

bool Base64DecodeQuad(const char* quad, uint8_t out[3])
{
    // All four values are looked up before the first write, which is what keeps out unchanged on
    // failure.
    int v[4];
    for (int i = 0; i < 4; ++i) {
        v[i] = Base64Value(quad[i]);
        if (v[i] < 0)
            return false;
    }
    // Four 6-bit values become three bytes, and the casts drop the bits that the byte before
    // already took. "TWFu" gives 19, 22, 5, 46 and from these 77, 97, 110, which is "Man".
    out[0] = static_cast<uint8_t>(v[0] << 2 | v[1] >> 4);
    out[1] = static_cast<uint8_t>(v[1] << 4 | v[2] >> 2);
    out[2] = static_cast<uint8_t>(v[2] << 6 | v[3]);
    return true;
}

int Base64Decode(const char* text, uint8_t* out, size_t outSize)
{
    if (text == nullptr || out == nullptr)
        return 0;
    const size_t length = std::strlen(text);
    // The room is checked for whole groups, before padding is taken off: "TQ==" needs 3 bytes of
    // space although only 1 is reported.
    if (length == 0 || length % 4 != 0 || length / 4 * 3 > outSize)
        return 0;
    // A character outside the alphabet makes the whole text worthless: no data at all.
    for (size_t i = 0; i < length; ++i)
        if (Base64Value(text[i]) < 0)
            return 0;
    size_t written = 0;
    for (size_t i = 0; i < length; i += 4, written += 3)
        Base64DecodeQuad(text + i, out + written);
    // "TQ==" is written as 77, 0, 0 and counted as 3; each "=" in the last two places takes one
    // off, leaving 1. The length is at least 4 here, so both indexes are valid.
    if (text[length - 1] == '=')
        --written;
    if (text[length - 2] == '=')
        --written;
    return static_cast<int>(written);
}

namespace {

// The two requests the client writes: form bodies read through a 128-byte pair buffer.
FxDesc Form(int32_t operation)
{
    return FxDesc{operation, kMethodPost, FxForm::Pairs, 0, nullptr, 128};
}

// The rest travel as the HTTP text alone; their bodies are read by the parsers below.
FxDesc Plain(int32_t operation, int32_t method)
{
    return FxDesc{operation, method, FxForm::Bare, 0, nullptr};
}

// The answers of the server's own alarms: read strictly, never written.
FxDesc Unanswered(int32_t operation)
{
    return FxDesc{operation, kMethodGet, FxForm::Bare, kFxNoText | kFxStrict, nullptr};
}

}  // namespace

FX_DEFINE(CFLCUGetIVSRuleRequest, Form(RUDOP_cuGetIVSRule))
FX_DEFINE(CFLCUGetIVSRuleResponse, Plain(RUDOP_cuGetIVSRule, kMethodGet))
FX_DEFINE(RUDGetIvsAlarmPicRequest, Form(RUDOP_cuGetIVSAlarmPic))
FX_DEFINE(RUDGetIvsAlarmPicResponse, Plain(RUDOP_cuGetIVSAlarmPic, kMethodGet))
FX_DEFINE(RUDIvsAlarmRequest, Plain(RUDOP_cuIVSAlarm, kMethodPost))
FX_DEFINE(RUDIvsAlarmResponse, Unanswered(RUDOP_cuIVSAlarm))
FX_DEFINE(RUDIvsAlarmPicRequest, Plain(RUDOP_cuIVSAlarmPic, kMethodPost))
FX_DEFINE(RUDIvsAlarmPicResponse, Unanswered(RUDOP_cuIVSAlarmPic))

// --- cuGetIVSRule ---

int CFLCUGetIVSRuleResponse::RuleCount(const char* body, int length)
{
    if (body == nullptr || length < 1)
        return 0;
    // Whether a plain char is signed depends on the platform; the cast makes a byte of 200 read as
    // -56 everywhere, and so as no rules.
    const int count = static_cast<int8_t>(body[0]);
    return count > 0 ? count : 0;
}

// --- cuGetIVSAlarmPic ---

int RUDGetIvsAlarmPicResponse::ParseBody(int length, const char* body)
{
    if (body == nullptr || length < 1)
        return -1;
    if (length < kPictureLengthChars)
        return -2;
    char digits[kPictureLengthChars + 1];
    // The digits end the body without a terminator, so they are copied out and terminated before
    // conversion.
    std::memcpy(digits, body + length - kPictureLengthChars, kPictureLengthChars);
    digits[kPictureLengthChars] = '\0';
    const int64_t pictureLength = OV_StrToUL(digits, nullptr, 10);
    // With 28 bytes ending in "00000012" the room is 20: the first 12 bytes are the picture and
    // the next 8 the IVS data.
    const int64_t room = static_cast<int64_t>(length) - kPictureLengthChars;
    // A length beyond the body would read past what arrived.
    if (pictureLength < 1 || pictureLength > room)
        return -2;
    const size_t p = static_cast<size_t>(pictureLength);
    const size_t m = static_cast<size_t>(room - pictureLength);
    // The fields change only from here on, so a body refused above leaves the results of an
    // earlier call in place. The picture has at least one byte; the IVS data may have none, and
    // its pointer is then null.
    picture = CopyBytes(body, p);
    pictureSize = static_cast<int32_t>(p);
    ivsData = CopyBytes(body + p, m);
    ivsDataSize = static_cast<int32_t>(m);
    return 0;
}

// --- cuIVSAlarm ---

int RUDIvsAlarmRequest::ParseBody(int length, const char* body)
{
    if (body == nullptr || length < 1)
        return -1;
    data.reset();
    bodyCopy.reset();
    const size_t size = static_cast<size_t>(length);
    // The pairs are cut by writing terminators into the text, which the caller's const body does
    // not allow. The extra byte ends the last pair and is counted in bodyCopySize.
    bodyCopy.reset(new char[size + 1]);
    std::memcpy(bodyCopy.get(), body, size);
    bodyCopy[size] = '\0';
    bodyCopySize = length + 1;
    // The body length is always enough room, since the data text is part of the body and four
    // characters give three bytes. The buffer exists even when nothing is decoded, so dataSize is
    // what tells whether there is data.
    data.reset(new uint8_t[size]());
    dataSize = 0;

    // Held back until every pair is read, because count may come after data. dataText points into
    // bodyCopy.
    uint32_t count = 0;
    const char* dataText = "";
    auto readPair = [&](char* pair) {
        // Only the first "=" separates, so "data=TQ==" keeps its padding in the value.
        char* eq = std::strchr(pair, '=');
        if (eq == nullptr)
            return;
        *eq = '\0';
        const char* name = TrimWhitespace(pair);
        const char* value = eq + 1;  // values are taken as they stand
        if (std::strcmp(name, "url") == 0)
            OV_CopyString(url, value);
        else if (std::strcmp(name, "id") == 0)
            OV_CopyString(id, value);
        else if (std::strcmp(name, "data") == 0)
            dataText = value;
        else if (std::strcmp(name, "type") == 0)
            type = OV_StrToUL(value, nullptr, 10);
        else if (std::strcmp(name, "status") == 0)
            status = OV_StrToUL(value, nullptr, 10);
        else if (std::strcmp(name, "channelno") == 0)
            channelno = OV_StrToUL(value, nullptr, 10);
        else if (std::strcmp(name, "alarmLevel") == 0)
            alarmLevel = OV_StrToUL(value, nullptr, 10);
        else if (std::strcmp(name, "devtype") == 0)
            devtype = OV_StrToUL(value, nullptr, 10);
        else if (std::strcmp(name, "alarmTime") == 0)
            alarmTime = OV_StrToUL(value, nullptr, 10);
        else if (std::strcmp(name, "alarmSeq") == 0)
            alarmSeq = OV_StrToUL(value, nullptr, 10);
        else if (std::strcmp(name, "count") == 0)
            count = OV_StrToUL(value, nullptr, 10);
    };

    char* pair = bodyCopy.get();
    // Cuts off ten pairs. An unknown name still counts as a pair, while an empty pair ends the
    // parse with -1 before any data is decoded. Any further "&" stays in the eleventh value.
    for (int i = 0; i < kPairCount - 1; ++i) {
        char* amp = std::strchr(pair, '&');
        if (amp == nullptr || amp == pair)
            return -1;
        *amp = '\0';
        readPair(pair);
        pair = amp + 1;
    }
    readPair(pair);  // the eleventh pair is the rest of the body

    // Data that cannot be decoded leaves dataSize at 0 and the alarm is still accepted.
    if (count != 0 && dataText[0] != '\0')
        dataSize = Base64Decode(dataText, data.get(), size);
    return 0;
}

// --- cuIVSAlarmPic ---

int RUDIvsAlarmPicRequest::CheckPicture(const char* body, int length, uint32_t alarmSeq, const char** picture,
                                        int* pictureLength)
{
    // A body shorter than its header holds no picture at all.
    if (body == nullptr || length < kHeaderSize || std::strncmp(body, "IVSPIC", 6) != 0)
        return -1;
    // The terminated copy keeps the searches for ":" from running on into the picture bytes.
    char header[kHeaderSize + 1];
    std::memcpy(header, body, kHeaderSize);
    header[kHeaderSize] = '\0';
    const char* second = std::strchr(header, ':');
    second = second == nullptr ? nullptr : std::strchr(second + 1, ':');
    if (second == nullptr)
        return 1;
    const char* start = second + 1;
    const char* third = std::strchr(start, ':');
    char number[64];
    // Without a third ":" the number runs to the end of the header text; in a header starting
    // "IVSPIC:1:42:" it is "42".
    OV_CopyStringN(number, sizeof(number), start,
                   third == nullptr ? std::strlen(start) : static_cast<size_t>(third - start));
    if (OV_StrToUL(number, nullptr, 10) != alarmSeq)
        return 1;
    // Points into body and copies nothing, so the body must outlive the use of the picture. Both
    // outputs may be null, and they are set only on a match; a body of exactly 128 bytes gives a
    // length of 0.
    if (picture != nullptr)
        *picture = body + kHeaderSize;
    if (pictureLength != nullptr)
        *pictureLength = length - kHeaderSize;
    return 0;
}
