/*
 * Encodes and decodes the messages of a client's session: login, logout, heartbeat, user groups,
 * password change, function messages and time synchronisation. Each constructor fixes the
 * operation, and for requests the method, which Encode then turns into the URI and header line.
 * Requests carry form pairs, in the body for POST and in the URI for the GET query; responses
 * carry XML fields or a bare result. Encode and Decode of a class must agree on key names and
 * number types, since nothing else ties the two together.
 */
#include "protocol/session/sessionoperations.h"

#include <tinyxml.h>

#include <algorithm>

#include "protocol/rud/rudcatalogue.h"
#include "protocol/rud/rudcodec.h"
#include "protocol/rud/rudoperationid.h"

RUD_DEFINE_CREATOR(CFLCULoginRequest)
RUD_DEFINE_CREATOR(CFLCULoginResponse)
RUD_DEFINE_CREATOR(CFLCULogoutRequest)
RUD_DEFINE_CREATOR(CFLCULogoutResponse)
RUD_DEFINE_CREATOR(CFLCUHeartBeatRequest)
RUD_DEFINE_CREATOR(CFLCUHeartBeatResponse)
RUD_DEFINE_CREATOR(CFLCUGetUsergroupRequest)
RUD_DEFINE_CREATOR(CFLCUGetUsergroupResponse)
RUD_DEFINE_CREATOR(CFLCUChangePasswordRequest)
RUD_DEFINE_CREATOR(CFLCUChangePasswordResponse)
RUD_DEFINE_CREATOR(CFLCUMessageRequest)
RUD_DEFINE_CREATOR(CFLCUMessageResponse)
RUD_DEFINE_CREATOR(RUDSyncTimeRequest)
RUD_DEFINE_CREATOR(RUDSyncTimeResponse)

// --- cuLogin ---

CFLCULoginRequest::CFLCULoginRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuLogin;
}

int CFLCULoginRequest::Encode()
{
    // The order is the same in the POST requests here: URI first, then the pairs, then Finish, and
    // EncodePlain last, because it turns the finished fields into the message text.
    SetRequestUri(false);
    RUDFormBody form(*this);
    form.Num("id", id).Text("username", username).Text("password", password);
    form.Finish();
    return EncodePlain(*this);
}

int CFLCULoginRequest::Decode(const char* data, int length)
{
    // Names a size of 512 where the short requests use 128, as user name and password can be
    // longer than a number.
    return DecodeFormStrict(*this, data, length, 512,
                            {FieldText("username", username), FieldU32("id", id), FieldText("password", password)});
}

CFLCULoginResponse::CFLCULoginResponse()
{
    header.operation = RUDOP_cuLogin;
}

int CFLCULoginResponse::Encode()
{
    RUDXmlWriter xml;
    xml.Text("sessionkey", sessionkey);
    // time is signed in this answer, written with Int and read with FieldI32, while the heartbeat
    // answer's time is unsigned. Change the writer and the reader together.
    xml.Int("time", time);
    xml.Num("id", id);
    xml.Num("expires", expires);
    xml.Text("addr", addr);
    xml.Text("alias", alias);
    // PrintInto must succeed before EncodePlain runs: it places the XML in the body that
    // EncodePlain sends. On failure the method stops here, so no message with a missing body is
    // produced.
    if (xml.PrintInto(*this) != 0)
        return -1;
    return EncodePlain(*this);
}

int CFLCULoginResponse::Decode(const char* data, int length)
{
    return DecodeXmlAnswer(*this, data, length, true,
                           {FieldText("sessionkey", sessionkey), FieldI32("time", time), FieldU32("id", id),
                            FieldU32("expires", expires), FieldText("addr", addr), FieldText("alias", alias)});
}

// Gives two thirds of the expiry time in milliseconds, taking expires as seconds, so that a
// heartbeat is due before the session runs out. For expires 60 the result is 60 * 2000 / 3 =
// 40000.
uint32_t CFLCULoginResponse::HeartbeatPeriodMs(uint32_t expires)
{
    // The product needs 64 bits: from expires 2147484 on it no longer fits in 32. Multiplying
    // before dividing keeps the fraction: 1 gives 666, whereas 1 / 3 would already be 0.
    const uint64_t period = static_cast<uint64_t>(expires) * 2000u / 3u;
    // An expires of 0 gives the minimum period rather than 0, which would leave no pause between
    // heartbeats. The upper bound keeps the cast from wrapping a very large period to a short one.
    return static_cast<uint32_t>(std::clamp<uint64_t>(period, kMinHeartbeatPeriodMs, UINT32_MAX));
}

// --- cuLogout ---

CFLCULogoutRequest::CFLCULogoutRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuLogout;
}

int CFLCULogoutRequest::Encode()
{
    SetRequestUri(false);
    RUDFormBody form(*this);
    form.Num("id", id);
    form.Finish();
    return EncodePlain(*this);
}

int CFLCULogoutRequest::Decode(const char* data, int length)
{
    return DecodeFormStrict(*this, data, length, 128, {FieldU32("id", id)});
}

CFLCULogoutResponse::CFLCULogoutResponse()
{
    header.operation = RUDOP_cuLogout;
}
int CFLCULogoutResponse::Encode()
{
    // This answer has no fields of its own, so the shared result codec handles it, as it does for
    // cuChangePassword and cuFunMessage.
    return EncodeResult(*this);
}
int CFLCULogoutResponse::Decode(const char* data, int length)
{
    return DecodeResult(*this, data, length);
}

// --- cuHeartbeat ---

CFLCUHeartBeatRequest::CFLCUHeartBeatRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuHeartbeat;
}

int CFLCUHeartBeatRequest::Encode()
{
    SetRequestUri(false);
    RUDFormBody form(*this);
    // This id is a body field, apart from header.id; setting one does not set the other.
    form.Num("id", id).Num("expires", expires);
    form.Finish();
    return EncodePlain(*this);
}

int CFLCUHeartBeatRequest::Decode(const char* data, int length)
{
    return DecodeFormStrict(*this, data, length, 128, {FieldU32("id", id), FieldU32("expires", expires)});
}

CFLCUHeartBeatResponse::CFLCUHeartBeatResponse()
{
    header.operation = RUDOP_cuHeartbeat;
}

int CFLCUHeartBeatResponse::Encode()
{
    RUDXmlWriter xml;
    // The body's unit is written as a number, while the header line carries header.unit as a name.
    // They are separate fields.
    xml.Num("unit", unit);
    xml.Num("time", time);
    xml.Num("expires", expires);
    if (xml.PrintInto(*this) != 0)
        return -1;
    return EncodePlain(*this);
}

int CFLCUHeartBeatResponse::Decode(const char* data, int length)
{
    return DecodeXmlAnswer(*this, data, length, true,
                           {FieldU32("unit", unit), FieldU32("time", time), FieldU32("expires", expires)});
}

// --- cuGetUserGroups ---

CFLCUGetUsergroupRequest::CFLCUGetUsergroupRequest()
{
    method = kMethodGet;
    header.operation = RUDOP_cuGetUserGroups;
}

int CFLCUGetUsergroupRequest::Encode()
{
    // This writes uri from its start and leaves "?" at the end, so it must come before the query
    // is added. With id 7 the URI then ends in "cuGetUserGroups?id=7".
    SetRequestUri(true);
    RUDFormWriter(uri, sizeof(uri)).Num("id", id);
    FinishFormBody(*this);
    return EncodePlain(*this);
}

int CFLCUGetUsergroupRequest::Decode(const char* data, int length)
{
    // The id is read from the query in the URI, matching where Encode puts it; the form decoder of
    // the POST requests would look in the body.
    return DecodeQueryStrict(*this, data, length, 128, {FieldU32("id", id)});
}

CFLCUGetUsergroupResponse::CFLCUGetUsergroupResponse()
{
    header.operation = RUDOP_cuGetUserGroups;
}

int CFLCUGetUsergroupResponse::Encode()
{
    RUDXmlWriter xml;
    TiXmlElement* groups = xml.Element("groups");
    // groupCount is a plain field that a caller may set to anything. The clamp turns -1 into 0 and
    // cuts a count above kMaxGroups, so the loop stays inside groupid.
    const int count = std::clamp(groupCount, 0, kMaxGroups);
    for (int i = 0; i < count; ++i)
        xml.Num("groupid", groupid[i], groups);
    if (xml.PrintInto(*this) != 0)
        return -1;
    return EncodePlain(*this);
}

int CFLCUGetUsergroupResponse::Decode(const char* data, int length)
{
    // Cleared before anything can fail, so a malformed answer leaves no groups from an earlier
    // decode.
    groupCount = 0;
    // The reader must live until the loop ends: the element pointers below refer to nodes inside
    // its document.
    RUDXmlReader xml;
    const int used = DecodeXmlBody(*this, data, length, false, xml);
    if (used < 0)
        return used;
    const TiXmlElement* groups = xml.Body()->FirstChildElement("groups");
    // A missing "groups" element is no error: the loop does not run, and the answer counts as
    // decoded with groupCount 0.
    const TiXmlElement* g = groups == nullptr ? nullptr : groups->FirstChildElement("groupid");
    // Entries beyond kMaxGroups are dropped without an error; the return value still covers the
    // whole message.
    for (; g != nullptr && groupCount < kMaxGroups; g = g->NextSiblingElement("groupid")) {
        uint32_t value = 0;
        // An empty groupid element has no child node. It still takes a slot, with value 0, so
        // later entries keep their positions.
        const TiXmlNode* text = g->FirstChild();
        if (text != nullptr && text->Value() != nullptr)
            StoreField(FieldU32("groupid", value), text->Value());
        groupid[groupCount++] = value;
    }
    return used;
}

// --- cuChangePassword ---

CFLCUChangePasswordRequest::CFLCUChangePasswordRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuChangePassword;
}

int CFLCUChangePasswordRequest::Encode()
{
    SetRequestUri(false);
    RUDFormBody form(*this);
    // The new password goes out before the old one, while Decode lists them the other way round.
    // Both are plain text fields, so take care not to swap the variables when editing.
    form.Num("unitId", unitId).Text("newpassword", newpassword).Text("oldpassword", oldpassword);
    form.Finish();
    return EncodePlain(*this);
}

int CFLCUChangePasswordRequest::Decode(const char* data, int length)
{
    return DecodeFormStrict(
        *this, data, length, 1024,
        {FieldU32("unitId", unitId), FieldText("oldpassword", oldpassword), FieldText("newpassword", newpassword)});
}

CFLCUChangePasswordResponse::CFLCUChangePasswordResponse()
{
    header.operation = RUDOP_cuChangePassword;
}
int CFLCUChangePasswordResponse::Encode()
{
    return EncodeResult(*this);
}
int CFLCUChangePasswordResponse::Decode(const char* data, int length)
{
    return DecodeResult(*this, data, length);
}

// --- cuFunMessage ---

CFLCUMessageRequest::CFLCUMessageRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuFunMessage;
}

int CFLCUMessageRequest::Encode()
{
    SetRequestUri(false);
    RUDFormBody form(*this);
    // Num takes an unsigned value, so a negative code is sign-extended first: -2 is written as
    // 4294967294. Decode names the field as a signed 16-bit one.
    form.Num("code", static_cast<uint32_t>(static_cast<int32_t>(code)))
        .Num("fromtype", fromtype)
        .Num("totype", totype)
        .Num("param1", param1)
        .Num("param2", param2)
        .Text("msg2", msg2)
        .Text("msg1", msg1);
    form.Finish();
    return EncodePlain(*this);
}

int CFLCUMessageRequest::Decode(const char* data, int length)
{
    return DecodeFormStrict(
        *this, data, length, 384,
        {FieldI16("code", code), FieldU8("fromtype", fromtype), FieldU8("totype", totype), FieldU32("param1", param1),
         FieldU32("param2", param2), FieldText("msg1", msg1), FieldText("msg2", msg2)});
}

CFLCUMessageResponse::CFLCUMessageResponse()
{
    header.operation = RUDOP_cuFunMessage;
}
int CFLCUMessageResponse::Encode()
{
    return EncodeResult(*this);
}
int CFLCUMessageResponse::Decode(const char* data, int length)
{
    return DecodeResult(*this, data, length);
}

// --- syncTime ---

RUDSyncTimeRequest::RUDSyncTimeRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_syncTime;
}

int RUDSyncTimeRequest::Encode()
{
    // The URI ends in "?" although the fields travel in the body; no query is added after it.
    SetRequestUri(true);
    RUDFormBody form(*this);
    form.Text("ip", ip).Num("level", level).Num("step", step).Num("time", time);
    form.Finish();
    return EncodePlain(*this);
}

int RUDSyncTimeRequest::Decode(const char* data, int length)
{
    return DecodeFormStrict(
        *this, data, length, 384,
        {FieldText("ip", ip), FieldU32("level", level), FieldU32("step", step), FieldU32("time", time)});
}

RUDSyncTimeResponse::RUDSyncTimeResponse()
{
    header.operation = RUDOP_syncTime;
}

int RUDSyncTimeResponse::Encode()
{
    RUDXmlWriter xml;
    // The answer carries step alone; level, time and ip exist in the request but are not sent
    // back.
    xml.Num("step", step);
    if (xml.PrintInto(*this) != 0)
        return -1;
    return EncodePlain(*this);
}

int RUDSyncTimeResponse::Decode(const char* data, int length)
{
    return DecodeXmlAnswer(*this, data, length, true, {FieldU32("step", step)});
}
