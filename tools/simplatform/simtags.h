// The video tags the simulated CMS keeps: added, updated and removed by cuSaveVideoTag, found by
// cuQueryVideoTag as a list of 1304-byte tag entries.
//
// A query key left empty (a text) or 0 (a time) matches any tag. The keywords are words separated
// by blanks, each of which must stand in the tag's subject or content, taken as written (no
// character is a wildcard). Times are seconds since 1970; a range holds both its ends.
//
// Threads: the CMS's (one).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/clientops2/tagentry.h"

class CFLCUSaveVideoTagRequest;

struct SimTagQuery {
    std::string keywords;
    std::string department;
    std::string devid;
    std::string cameraid;
    uint64_t videoFrom = 0;
    uint64_t videoTo = 0;
    uint64_t createdFrom = 0;
    uint64_t createdTo = 0;
};

class CSimTagStore {
public:
    // The save request's "type".
    static constexpr uint32_t kAdd = 202;
    static constexpr uint32_t kUpdate = 203;
    static constexpr uint32_t kRemove = 204;
    // The answer's "result".
    static constexpr uint32_t kDone = 0;
    static constexpr uint32_t kNoSuchTag = 1;    // update or removal of an id not kept
    static constexpr uint32_t kUnknownType = 2;  // a type other than the three above

    struct Outcome {
        uint32_t result = kDone;
        uint32_t id = 0;  // the tag's id (a new one for an add)
    };

    // An add keeps the tag under a new id (the request's id is not used); an update replaces every
    // field of the kept tag of that id but the id; a removal forgets it.
    Outcome Save(const CFLCUSaveVideoTagRequest& request);
    // The matching tags in id order, as the answer's body.
    std::string QueryBody(const SimTagQuery& query) const;
    // Adds count tags of camera ("DEVICE$CHANNEL"), subject "filled N" and video times one second
    // apart ending at `last`; with wide, subject, content and the three notes fill their fields to
    // the last byte without a terminating zero; with negative, their ids are negative as signed
    // 32-bit numbers (entries a client does not list).
    void Fill(int32_t count, const std::string& camera, int64_t last, bool wide, bool negative);
    size_t Size() const { return tags_.size(); }

    static bool Matches(const VIDEO_TAG_ENTRY& tag, const SimTagQuery& query);

private:
    uint32_t NewId() { return nextId_++; }

    std::vector<VIDEO_TAG_ENTRY> tags_;  // in id order
    uint32_t nextId_ = 1;
};
