// Video tags that the CMS keeps: storing one ("cuSaveVideoTag"), finding tags ("cuQueryVideoTag",
// answered with a list of VIDEO_TAG_ENTRY) and the list of tag types the CMS sends
// ("cuQueryVideoTagType", a list of VIDEO_TAG_TYPE_ENTRY; the client does not answer it).
// Fields are public: the CMS session fills them before Encode and reads them after Decode. The
// 64-bit times travel as unsigned 64-bit decimals.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/clientops2/entrylist.h"
#include "protocol/clientops2/tagentry.h"
#include "protocol/further/furthercodec.h"

// 138 "cuSaveVideoTag": the fields of one tag entry, in its layout, as a form body.
class CFLCUSaveVideoTagRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUSaveVideoTagRequest();
    void Bind(FxFields& b) override
    {
        b("type", type)("id", id)("department", department)("devid", devid)("cameraid", cameraid)(
            "tagTypeId", tagTypeId)("source", source)("recordType", recordType)("videoTime", videoTime)(
            "createTime", createTime)("userId", userId)("modifyTime", modifyTime)("modifyUser", modifyUser)(
            "subject", subject)("content", content)("comment1", comment1)("comment2", comment2)("comment3", comment3);
    }

    // Takes the fields of a kept tag entry (texts cut to their fields).
    void SetTag(const VIDEO_TAG_ENTRY& tag);

    // From `type` to `tagTypeId` the fields have exactly the layout of VIDEO_TAG_ENTRY (checked
    // below): `type` starts on an 8-byte boundary so the 64-bit times fall where the entry has them.
    alignas(8) uint32_t type = 0;
    uint32_t id = 0;  // 0 for a new tag
    char department[32] = {};
    char devid[32] = {};
    char cameraid[32] = {};
    uint32_t source = 0;
    uint32_t recordType = 0;
    uint64_t videoTime = 0;
    uint64_t createTime = 0;
    uint32_t userId = 0;
    uint8_t reserved[4] = {};  // aligns modifyTime, as in the entry
    uint64_t modifyTime = 0;
    uint32_t modifyUser = 0;
    char subject[128] = {};
    char content[256] = {};
    char comment1[256] = {};
    char comment2[256] = {};
    char comment3[256] = {};
    uint32_t tagTypeId = 0;
};

// The request is not a standard-layout class (it has a virtual base interface), but gcc and clang
// place its fields as declared; the check compares each field's place with the entry's.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#define QEL_TAG_FIELD_AT(field)                                                              \
    (offsetof(CFLCUSaveVideoTagRequest, field) - offsetof(CFLCUSaveVideoTagRequest, type) == \
     offsetof(VIDEO_TAG_ENTRY, field))
static_assert(QEL_TAG_FIELD_AT(id) && QEL_TAG_FIELD_AT(department) && QEL_TAG_FIELD_AT(devid) &&
                  QEL_TAG_FIELD_AT(cameraid) && QEL_TAG_FIELD_AT(source) && QEL_TAG_FIELD_AT(recordType) &&
                  QEL_TAG_FIELD_AT(videoTime) && QEL_TAG_FIELD_AT(createTime) && QEL_TAG_FIELD_AT(userId) &&
                  QEL_TAG_FIELD_AT(reserved) && QEL_TAG_FIELD_AT(modifyTime) && QEL_TAG_FIELD_AT(modifyUser) &&
                  QEL_TAG_FIELD_AT(subject) && QEL_TAG_FIELD_AT(content) && QEL_TAG_FIELD_AT(comment1) &&
                  QEL_TAG_FIELD_AT(comment2) && QEL_TAG_FIELD_AT(comment3) && QEL_TAG_FIELD_AT(tagTypeId),
              "the save request's tag fields have the layout of VIDEO_TAG_ENTRY");
#undef QEL_TAG_FIELD_AT
#pragma GCC diagnostic pop

// The save answer: XML result, id, type (all required).
class CFLCUSaveVideoTagResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCUSaveVideoTagResponse();
    void Bind(FxFields& b) override { b("result", result)("id", id)("type", type); }

    uint32_t result = 0;
    uint32_t id = 0;
    uint32_t type = 0;
};

// 139 "cuQueryVideoTag": the filters as a form body.
class CFLCUQueryVideoTagRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUQueryVideoTagRequest();
    void Bind(FxFields& b) override
    {
        b("type", type)("department", department)("devid", devid)("cameraid", cameraid)("tagTypeId", tagTypeId)(
            "source", source)("recordType", recordType)("begintime", begintime)("endtime", endtime)(
            "begintime2", begintime2)("endtime2", endtime2)("userId", userId)("keywords", keywords);
    }

    char department[32] = {};
    char devid[32] = {};
    char cameraid[32] = {};
    uint32_t tagTypeId = 0;
    uint32_t type = 0;
    uint32_t source = 0;
    uint32_t recordType = 0;
    uint64_t begintime = 0;
    uint64_t endtime = 0;
    uint64_t begintime2 = 0;
    uint64_t endtime2 = 0;
    uint32_t userId = 0;
    char keywords[128] = {};
};

// The body is a list of VIDEO_TAG_ENTRY; a query may be answered in several parts.
class CFLCUQueryVideoTagResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCUQueryVideoTagResponse();
};

// 140 "cuQueryVideoTagType" from the CMS: the body is a list of VIDEO_TAG_TYPE_ENTRY that replaces
// the kept tag types.
class CFLCUQueryVideoTagTypeRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUQueryVideoTagTypeRequest();
};

class CFLCUQueryVideoTagTypeResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCUQueryVideoTagTypeResponse();
};
