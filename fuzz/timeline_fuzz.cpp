// The time line's painting of record entries as they come from a record query answer: any
// times, types and lengths (an end before the start, types outside 1..8, records spanning days)
// paint inside the day table, and the bars' runs cover their width in order.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "client/playback/timelinetable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // 8 bytes of query start, 1 of filter, 2 of bar width, then the 160-byte entries.
    if (size < 11)
        return 0;
    int64_t queryStart = 0;
    std::memcpy(&queryStart, data, sizeof(queryStart));
    const int filter = data[8] % 7;
    const int width = (data[9] | (data[10] << 8)) % 4000;
    data += 11;
    size -= 11;
    std::vector<RECORD_FILE_ENTRY> entries(size / sizeof(RECORD_FILE_ENTRY));
    if (!entries.empty())
        std::memcpy(entries.data(), data, entries.size() * sizeof(RECORD_FILE_ENTRY));
    static timeline::DayTable table;
    size_t shown = 0;
    table.Paint(entries.data(), entries.size(), queryStart, filter, [&shown](const timeline::Segment&) { ++shown; });
    if (shown > entries.size())
        __builtin_trap();
    for (int hour = 0; hour < 24; hour += 23) {
        const auto runs = timeline::RunsOf(table.Hour(hour), timeline::kSecondsPerHour, width);
        int next = 0;
        for (const timeline::Run& run : runs) {
            if (run.first != next || run.last < run.first || run.right < run.left - 1 || run.right > width)
                __builtin_trap();
            next = run.last + 1;
        }
        if (next != timeline::kSecondsPerHour)
            __builtin_trap();
    }
    return 0;
}
