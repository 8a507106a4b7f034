// The binary lists the CMS answers queries with (records, alarm records, video tags, tag types):
// every length, and every text read back bounded by its field.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "protocol/clientops2/alarmrecordentry.h"
#include "protocol/clientops2/entrylist.h"
#include "protocol/clientops2/recordentry.h"
#include "protocol/clientops2/tagentry.h"
#include "protocol/clientops2/tagops.h"

namespace {

size_t Sum(std::string_view text)
{
    return text.size() + (text.empty() ? 0 : static_cast<unsigned char>(text.back()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so a read past the bytes shows.
    const std::vector<uint8_t> body(data, data + size);
    size_t sum = 0;

    std::vector<RECORD_FILE_ENTRY> records;
    AppendEntries(body.data(), body.size(), records);
    for (const RECORD_FILE_ENTRY& e : records)
        sum += Sum(EntryText(e.fileName)) + Sum(EntryText(e.diskId)) + Sum(EntryText(e.deviceId));

    std::vector<ALARM_RECORD_ENTRY> alarms;
    AppendEntries(body.data(), body.size(), alarms);
    for (const ALARM_RECORD_ENTRY& e : alarms)
        sum += Sum(EntryText(e.deviceId)) + Sum(EntryText(e.description));

    std::vector<VIDEO_TAG_ENTRY> tags;
    AppendEntries(body.data(), body.size(), tags);
    for (const VIDEO_TAG_ENTRY& e : tags) {
        CFLCUSaveVideoTagRequest save;
        save.SetTag(e);
        sum += Sum(EntryText(e.subject)) + Sum(EntryText(e.comment3)) + Sum(save.subject);
    }

    std::vector<VIDEO_TAG_TYPE_ENTRY> types;
    AppendEntries(body.data(), body.size(), types);
    for (const VIDEO_TAG_TYPE_ENTRY& e : types)
        sum += Sum(EntryText(e.name));

    return sum == static_cast<size_t>(-1) ? 1 : 0;
}
