/*
 * Holds the tags in one vector and works on it by linear passes. Save() turns a request into a tag
 * entry and appends, replaces or erases by the request's type. QueryBody() runs Matches() over the
 * tags and joins the raw entries into an answer body, and Fill() makes up tags in bulk. New ids
 * come from one counter shared by Save() and Fill(), which does not go back after a removal.
 */
#include "tools/simplatform/simtags.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string_view>

#include "protocol/clientops2/entrylist.h"
#include "protocol/clientops2/tagops.h"

namespace {

// Copies text into a fixed field, always leaving a terminating zero.
template <size_t N>
void SetText(char (&field)[N], std::string_view text)
{
    // At most N - 1 bytes are copied over a zeroed field, so a longer text is cut and the last
    // byte stays zero.
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// Fills a field to its last byte: text, then 'w' up to the end, no terminating zero.
template <size_t N>
void SetWide(char (&field)[N], std::string_view text)
{
    std::memset(field, 'w', N);
    std::memcpy(field, text.data(), std::min(text.size(), N));
}

bool InRange(uint64_t value, uint64_t from, uint64_t to)
{
    // A bound of 0 is open: from 0 to 100 takes 100 and refuses 101, from 50 to 0 takes 50 and
    // anything later.
    return (from == 0 || value >= from) && (to == 0 || value <= to);
}

template <size_t N>
bool SameOrAny(const std::string& key, const char (&field)[N])
{
    return key.empty() || EntryText(field) == key;
}

VIDEO_TAG_ENTRY EntryOf(const CFLCUSaveVideoTagRequest& in)
{
    VIDEO_TAG_ENTRY tag{};
    tag.type = in.type;
    tag.id = in.id;
    SetText(tag.department, EntryText(in.department));
    SetText(tag.devid, EntryText(in.devid));
    SetText(tag.cameraid, EntryText(in.cameraid));
    tag.source = in.source;
    tag.recordType = in.recordType;
    tag.videoTime = in.videoTime;
    tag.createTime = in.createTime;
    tag.userId = in.userId;
    tag.modifyTime = in.modifyTime;
    tag.modifyUser = in.modifyUser;
    SetText(tag.subject, EntryText(in.subject));
    SetText(tag.content, EntryText(in.content));
    SetText(tag.comment1, EntryText(in.comment1));
    SetText(tag.comment2, EntryText(in.comment2));
    SetText(tag.comment3, EntryText(in.comment3));
    tag.tagTypeId = in.tagTypeId;
    return tag;
}

}  // namespace

CSimTagStore::Outcome CSimTagStore::Save(const CFLCUSaveVideoTagRequest& request)
{
    Outcome outcome;
    outcome.id = request.id;
    if (request.type == kAdd) {
        VIDEO_TAG_ENTRY tag = EntryOf(request);
        // The request's type is the operation, such as 202, and does not belong in the kept tag.
        tag.type = 0;
        tag.id = NewId();
        if (tag.createTime == 0) {
            tag.createTime = static_cast<uint64_t>(std::time(nullptr));
        }
        tags_.push_back(tag);
        outcome.id = tag.id;
        return outcome;
    }
    if (request.type != kUpdate && request.type != kRemove) {
        outcome.result = kUnknownType;
        return outcome;
    }
    auto kept = std::find_if(tags_.begin(), tags_.end(), [&](const VIDEO_TAG_ENTRY& t) { return t.id == request.id; });
    if (kept == tags_.end()) {
        outcome.result = kNoSuchTag;
        return outcome;
    }
    if (request.type == kRemove) {
        tags_.erase(kept);
        return outcome;
    }
    // Written over the old tag in place, so its position in the vector holds; the id stays the
    // same, as it was the search key.
    VIDEO_TAG_ENTRY tag = EntryOf(request);
    tag.type = 0;
    *kept = tag;
    return outcome;
}

bool CSimTagStore::Matches(const VIDEO_TAG_ENTRY& tag, const SimTagQuery& query)
{
    if (!SameOrAny(query.department, tag.department) || !SameOrAny(query.devid, tag.devid) ||
        !SameOrAny(query.cameraid, tag.cameraid) || !InRange(tag.videoTime, query.videoFrom, query.videoTo) ||
        !InRange(tag.createTime, query.createdFrom, query.createdTo)) {
        return false;
    }
    const std::string_view subject = EntryText(tag.subject);
    const std::string_view content = EntryText(tag.content);
    std::istringstream words(query.keywords);
    std::string word;
    // Each word may be found in either text: "door open" matches subject "door 3" with content
    // "left open". Without keywords the loop never runs, hence a match.
    while (words >> word) {
        if (subject.find(word) == std::string_view::npos && content.find(word) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

std::string CSimTagStore::QueryBody(const SimTagQuery& query) const
{
    std::string body;
    for (const VIDEO_TAG_ENTRY& tag : tags_) {
        if (Matches(tag, query)) {
            // The struct's memory is the wire form, so a change to its layout changes the answer;
            // three matches of 1304 bytes give 3912.
            body.append(reinterpret_cast<const char*>(&tag), sizeof(tag));
        }
    }
    return body;
}

void CSimTagStore::Fill(int32_t count, const std::string& camera, int64_t last, bool wide, bool negative)
{
    const std::string device = camera.substr(0, camera.find('$'));
    const uint64_t now = static_cast<uint64_t>(std::time(nullptr));
    for (int32_t n = 1; n <= count; ++n) {
        VIDEO_TAG_ENTRY tag{};
        tag.id = NewId();
        if (negative) {
            // Id 5 becomes 4294967291, which reads as -5 in a signed 32-bit field.
            tag.id = static_cast<uint32_t>(-static_cast<int64_t>(tag.id));
        }
        SetText(tag.devid, device);
        SetText(tag.cameraid, camera);
        tag.source = 2;
        tag.recordType = 1;
        // The times end at last: for count 3 and last 100 they are 98, 99 and 100.
        tag.videoTime = static_cast<uint64_t>(last - count + n);
        tag.createTime = now;
        const std::string subject = "filled " + std::to_string(n);
        if (wide) {
            SetWide(tag.subject, subject);
            SetWide(tag.content, "content of " + subject);
            SetWide(tag.comment1, "");
            SetWide(tag.comment2, "");
            SetWide(tag.comment3, "");
        } else {
            SetText(tag.subject, subject);
            SetText(tag.content, "content of " + subject);
        }
        tags_.push_back(tag);
    }
}
