/*
 * Ties the video tag messages to their operation ids, HTTP methods and body forms, and fills a
 * save request from a kept tag entry. The texts go through a copy helper because those in an entry
 * may fill their field without a terminator.
 */
#include "protocol/clientops2/tagops.h"

#include <cstring>

#include "base/ov_api/ov_string.h"
#include "protocol/rud/rudcatalogue.h"
#include "protocol/rud/rudoperationid.h"

namespace {

// Both arrays must have the same size N, or the call does not compile. EntryText stops at the end
// of the source field, and the copy keeps one byte for the terminator, so a full 128-byte subject
// arrives as 127 characters.
template <size_t N>
void CopyEntryText(char (&dest)[N], const char (&src)[N])
{
    const std::string_view text = EntryText(src);
    OV_CopyStringN(dest, N, text.data(), text.size());
}

}  // namespace

FX_DEFINE(CFLCUSaveVideoTagRequest, (FxDesc{RUDOP_cuSaveVideoTag, kMethodPost, FxForm::Pairs, 0, nullptr, 512}))
FX_DEFINE(CFLCUSaveVideoTagResponse, (FxDesc{RUDOP_cuSaveVideoTag, kMethodGet, FxForm::Elements, 0, nullptr}))
FX_DEFINE(CFLCUQueryVideoTagRequest, (FxDesc{RUDOP_cuQueryVideoTag, kMethodPost, FxForm::Pairs, 0, nullptr, 256}))
// The lists travel as the HTTP text alone; AppendEntries reads them.
FX_DEFINE(CFLCUQueryVideoTagResponse, (FxDesc{RUDOP_cuQueryVideoTag, kMethodGet, FxForm::Bare, 0, nullptr}))
FX_DEFINE(CFLCUQueryVideoTagTypeRequest, (FxDesc{RUDOP_cuQueryVideoTagType, kMethodPost, FxForm::Bare, 0, nullptr}))
FX_DEFINE(CFLCUQueryVideoTagTypeResponse, (FxDesc{RUDOP_cuQueryVideoTagType, kMethodGet, FxForm::Bare, 0, nullptr}))

// --- cuSaveVideoTag ---

void CFLCUSaveVideoTagRequest::SetTag(const VIDEO_TAG_ENTRY& tag)
{
    // The entry's reserved bytes are the one part not copied; the request's own stay as they were,
    // zero by default.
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
