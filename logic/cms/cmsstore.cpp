/*
 * Appends an answer's entries to a copy of the earlier result, which itself stays unchanged.
 */
#include "logic/cms/cmsstore.h"

CmsEntryResult AccumulateEntries(const CmsEntryResult* kept, const char* body, int32_t length, size_t entrySize)
{
    CmsEntryResult result;
    // Whole entries only: 400 bytes of 160-byte records count as 2. An entry size of 0 gives 0
    // instead of dividing by it.
    const size_t count = body != nullptr && length > 0 && entrySize > 0 ? static_cast<size_t>(length) / entrySize : 0;
    if (kept != nullptr) {
        result.entries = kept->entries;
        result.begin = kept->begin;
        result.end = kept->end;
    }
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(body);
    if (count > 0) {
        result.entries.insert(result.entries.end(), bytes, bytes + count * entrySize);
    }
    result.total = static_cast<int32_t>(result.entries.size() / (entrySize > 0 ? entrySize : 1));
    result.added = static_cast<int32_t>(count);
    return result;
}
