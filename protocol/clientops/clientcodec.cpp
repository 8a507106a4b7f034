/*
 * Builds and parses message bodies that several operations share, using the RUD XML and form
 * helpers. The XML encoders print a body into the message and then have EncodePlain encode it,
 * while the form writers stop once the body is filled. Decoders return the bytes used or a
 * negative result and store straight into the caller's variables. In the PTZ and matrix close
 * decoders, an absent optional value leaves what the caller had there.
 */
#include "protocol/clientops/clientcodec.h"

#include <cstring>

#include "base/ov_api/ov_number.h"
#include "protocol/rud/rudcodec.h"

int EncodeSession(RUDMessage& message, uint32_t session)
{
    RUDXmlWriter xml;
    xml.Num("session", session);
    // The body has to be in the message before EncodePlain encodes it, so a failed print ends
    // here.
    if (xml.PrintInto(message) != 0)
        return -1;
    return EncodePlain(message);
}

int DecodeSession(RUDMessage& message, const char* data, int length, uint32_t& session)
{
    return DecodeXmlAnswer(message, data, length, true, {FieldU32("session", session)});
}

int EncodePtzAnswer(RUDMessage& message, const char* clientname, uint32_t level)
{
    RUDXmlWriter xml;
    xml.Text("clientname", clientname);
    xml.Num("level", level);
    xml.Text("useless", message.useless);
    if (xml.PrintInto(message) != 0)
        return -1;
    return EncodePlain(message);
}

namespace {

// Common part of both DecodePtzAnswer overloads, which differ only in the width of the level field
// they pass in.
int DecodePtzAnswerFields(RUDMessage& message, const char* data, int length, const RUDField& clientname,
                          const RUDField& level)
{
    RUDXmlReader xml;
    const int used = DecodeXmlBody(message, data, length, true, xml);
    if (used < 0)
        return used;
    // The results of these two reads are dropped on purpose: either element may be absent. They
    // also run before the check of "useless", so a -1 from that check can leave clientname and
    // level already overwritten.
    xml.Read(clientname);
    xml.Read(level);
    if (!xml.Read(FieldText("useless", message.useless)))
        return -1;
    return used;
}

}  // namespace

int DecodePtzAnswer(RUDMessage& message, const char* data, int length, char (&clientname)[kPtzClientNameSize],
                    uint8_t& level)
{
    // FieldU8 keeps the low 8 bits, so a level of 300 arrives as 300 - 256 = 44.
    return DecodePtzAnswerFields(message, data, length, FieldText("clientname", clientname), FieldU8("level", level));
}

int DecodePtzAnswer(RUDMessage& message, const char* data, int length, char (&clientname)[kPtzClientNameSize],
                    uint32_t& level)
{
    return DecodePtzAnswerFields(message, data, length, FieldText("clientname", clientname), FieldU32("level", level));
}

int DecodeStatusAnswer(RUDMessage& message, const char* data, int length, uint32_t& status)
{
    return DecodeXmlAnswer(message, data, length, true, {FieldU32("status", status)});
}

int DecodeDeviceStatusForm(RUDMessage& message, const char* data, int length, uint8_t& status, char (&id)[32])
{
    return DecodeFormStrict(message, data, length, 128, {FieldU8("status", status), FieldText("id", id)});
}

int WriteSessionForm(RUDMessage& message, uint32_t session)
{
    RUDFormBody form(message);
    form.Num("session", session);
    form.Finish();
    return 0;
}

int DecodeSessionForm(RUDMessage& message, const char* data, int length, uint32_t& session)
{
    return DecodeFormStrict(message, data, length, 128, {FieldU32("session", session)});
}

uint32_t MatrixOutputMask(const uint8_t (&flags)[32])
{
    uint32_t mask = 0;
    // The shift uses 1u because bit 31 does not fit a signed int. Flags 0 and 31 set give 1 +
    // 2147483648 = 2147483649.
    for (int i = 0; i < 32; ++i)
        if ((flags[i] & 1u) != 0)
            mask |= 1u << i;
    return mask;
}

void SetMatrixOutputFlags(uint8_t (&flags)[32], uint32_t mask)
{
    // Writes 0 as well as 1, so flags left from an earlier mask are cleared.
    for (int i = 0; i < 32; ++i)
        flags[i] = static_cast<uint8_t>((mask >> i) & 1u);
}

int WriteMatrixCloseForm(RUDMessage& message, uint32_t clientid, const uint8_t (&output)[32], const char* matrixId)
{
    RUDFormBody form(message);
    form.Num("clientid", clientid).Num("output", MatrixOutputMask(output)).Text("matrixId", matrixId);
    form.Finish();
    return 0;
}

int DecodeMatrixCloseForm(RUDMessage& message, const char* data, int length, uint32_t& clientid, uint8_t (&output)[32],
                          char (&matrixId)[32])
{
    const int used = DecodeHttpPart(message, data, length, true);
    if (used < 0)
        return used;
    // Pairs are matched by hand because "output" is one number spread over 32 flags. Unknown names
    // are ignored, and a missing pair leaves its argument unchanged.
    ScanPairs(message.Http().body, 256, [&](const char* name, const char* value) {
        if (std::strcmp(name, "clientid") == 0)
            StoreField(FieldU32("clientid", clientid), value);
        else if (std::strcmp(name, "output") == 0)
            SetMatrixOutputFlags(output, OV_StrToUL(value, nullptr, 10));
        else if (std::strcmp(name, "matrixId") == 0)
            StoreField(FieldText("matrixId", matrixId), value);
    });
    return used;
}
