#include "protocol/clientops2/tagops.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "base/ov_api/ov_number.h"
#include "base/ov_api/ov_string.h"
#include "protocol/rud/rudcatalogue.h"
#include "protocol/rud/rudcodec.h"
#include "protocol/rud/rudoperationid.h"

namespace {

// A pair whose value is an unsigned 64-bit decimal.
struct WideField {
    const char* name;
    uint64_t& field;
};

RUDFormWriter& Wide(RUDFormWriter& form, const char* name, uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof(text), "%" PRIu64, value);
    return form.Pair(name, text);
}

// Strict form decoding with 64-bit pairs beside the ordinary fields.
int DecodeFormWithWide(RUDMessage& m, const char* data, int length, int pairSize,
                       std::initializer_list<RUDField> fields, std::initializer_list<WideField> wide)
{
    const int used = DecodeHttpPart(m, data, length, true);
    if (used < 0)
        return used;
    ScanPairs(m.Http().body, pairSize, [&](const char* name, const char* value) {
        for (const RUDField& f : fields)
            if (std::strcmp(f.name, name) == 0)
                StoreField(f, value);
        for (const WideField& f : wide)
            if (std::strcmp(f.name, name) == 0)
                f.field = OV_StrToUI64(value, nullptr, 10);
    });
    return used;
}

template <size_t N>
void CopyEntryText(char (&dest)[N], const char (&src)[N])
{
    const std::string_view text = EntryText(src);
    OV_CopyStringN(dest, N, text.data(), text.size());
}

}  // namespace

RUD_DEFINE_CREATOR(CFLCUSaveVideoTagRequest)
RUD_DEFINE_CREATOR(CFLCUSaveVideoTagResponse)
RUD_DEFINE_CREATOR(CFLCUQueryVideoTagRequest)
RUD_DEFINE_CREATOR(CFLCUQueryVideoTagResponse)
RUD_DEFINE_CREATOR(CFLCUQueryVideoTagTypeRequest)
RUD_DEFINE_CREATOR(CFLCUQueryVideoTagTypeResponse)

// --- cuSaveVideoTag ---

CFLCUSaveVideoTagRequest::CFLCUSaveVideoTagRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuSaveVideoTag;
}

void CFLCUSaveVideoTagRequest::SetTag(const VIDEO_TAG_ENTRY& tag)
{
    type = tag.type;
    id = tag.id;
    CopyEntryText(department, tag.department);
    CopyEntryText(devid, tag.devid);
    CopyEntryText(cameraid, tag.cameraid);
    source = tag.source;
    recordType = tag.recordType;
    videoTime = tag.videoTime;
    createTime = tag.createTime;
    userId = tag.userId;
    modifyTime = tag.modifyTime;
    modifyUser = tag.modifyUser;
    CopyEntryText(subject, tag.subject);
    CopyEntryText(content, tag.content);
    CopyEntryText(comment1, tag.comment1);
    CopyEntryText(comment2, tag.comment2);
    CopyEntryText(comment3, tag.comment3);
    tagTypeId = tag.tagTypeId;
}

int CFLCUSaveVideoTagRequest::Encode()
{
    SetRequestUri(false);
    RUDFormBody form(*this);
    form.Num("type", type).Num("id", id).Text("department", department).Text("devid", devid);
    form.Text("cameraid", cameraid).Num("tagTypeId", tagTypeId).Num("source", source).Num("recordType", recordType);
    Wide(form, "videoTime", videoTime);
    Wide(form, "createTime", createTime);
    form.Num("userId", userId);
    Wide(form, "modifyTime", modifyTime);
    form.Num("modifyUser", modifyUser).Text("subject", subject).Text("content", content);
    form.Text("comment1", comment1).Text("comment2", comment2).Text("comment3", comment3);
    form.Finish();
    return EncodePlain(*this);
}

int CFLCUSaveVideoTagRequest::Decode(const char* data, int length)
{
    return DecodeFormWithWide(
        *this, data, length, 512,
        {FieldU32("type", type), FieldU32("id", id), FieldText("department", department), FieldText("devid", devid),
         FieldText("cameraid", cameraid), FieldU32("source", source), FieldU32("recordType", recordType),
         FieldU32("userId", userId), FieldU32("modifyUser", modifyUser), FieldText("subject", subject),
         FieldText("content", content), FieldText("comment1", comment1), FieldText("comment2", comment2),
         FieldText("comment3", comment3), FieldU32("tagTypeId", tagTypeId)},
        {{"videoTime", videoTime}, {"createTime", createTime}, {"modifyTime", modifyTime}});
}

CFLCUSaveVideoTagResponse::CFLCUSaveVideoTagResponse()
{
    header.operation = RUDOP_cuSaveVideoTag;
}

int CFLCUSaveVideoTagResponse::Encode()
{
    RUDXmlWriter xml;
    xml.Num("result", result);
    xml.Num("id", id);
    xml.Num("type", type);
    if (xml.PrintInto(*this) != 0)
        return -1;
    return EncodePlain(*this);
}

int CFLCUSaveVideoTagResponse::Decode(const char* data, int length)
{
    return DecodeXmlAnswer(*this, data, length, true,
                           {FieldU32("result", result), FieldU32("id", id), FieldU32("type", type)});
}

// --- cuQueryVideoTag ---

CFLCUQueryVideoTagRequest::CFLCUQueryVideoTagRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuQueryVideoTag;
}

int CFLCUQueryVideoTagRequest::Encode()
{
    SetRequestUri(false);
    RUDFormBody form(*this);
    form.Num("type", type).Text("department", department).Text("devid", devid).Text("cameraid", cameraid);
    form.Num("tagTypeId", tagTypeId).Num("source", source).Num("recordType", recordType);
    Wide(form, "begintime", begintime);
    Wide(form, "endtime", endtime);
    Wide(form, "begintime2", begintime2);
    Wide(form, "endtime2", endtime2);
    form.Num("userId", userId).Text("keywords", keywords);
    form.Finish();
    return EncodePlain(*this);
}

int CFLCUQueryVideoTagRequest::Decode(const char* data, int length)
{
    return DecodeFormWithWide(
        *this, data, length, 256,
        {FieldText("department", department), FieldText("devid", devid), FieldText("cameraid", cameraid),
         FieldU32("tagTypeId", tagTypeId), FieldU32("type", type), FieldU32("source", source),
         FieldU32("recordType", recordType), FieldU32("userId", userId), FieldText("keywords", keywords)},
        {{"begintime", begintime}, {"endtime", endtime}, {"begintime2", begintime2}, {"endtime2", endtime2}});
}

CFLCUQueryVideoTagResponse::CFLCUQueryVideoTagResponse()
{
    header.operation = RUDOP_cuQueryVideoTag;
}
int CFLCUQueryVideoTagResponse::Encode()
{
    return EncodePlain(*this);
}
int CFLCUQueryVideoTagResponse::Decode(const char* data, int length)
{
    return DecodePlain(*this, data, length);
}

// --- cuQueryVideoTagType ---

CFLCUQueryVideoTagTypeRequest::CFLCUQueryVideoTagTypeRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuQueryVideoTagType;
}

int CFLCUQueryVideoTagTypeRequest::Encode()
{
    return EncodePlain(*this);
}
int CFLCUQueryVideoTagTypeRequest::Decode(const char* data, int length)
{
    return DecodePlain(*this, data, length);
}

CFLCUQueryVideoTagTypeResponse::CFLCUQueryVideoTagTypeResponse()
{
    header.operation = RUDOP_cuQueryVideoTagType;
}
int CFLCUQueryVideoTagTypeResponse::Encode()
{
    return EncodePlain(*this);
}
int CFLCUQueryVideoTagTypeResponse::Decode(const char* data, int length)
{
    return DecodePlain(*this, data, length);
}
