/*
 * Packs hand-filled records into a CommandCopy, writes each back over a junk-filled record and
 * compares the raw bytes, so a lost field or trailing zero fails the test.
 */
#include "logic/core/records/commandcopy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(CommandCopy, WritesTheRecordBackByteForByte)
{
    // Texts empty, short, with bytes after their end (a password behind a name), full to the last
    // byte; every number field set.
    struct Case {
        std::string text1;
        std::string text2;
    };
    // In the third case text2 uses 5 + 123 + 6 = 134 bytes; a copy that stopped at the first zero
    // would keep only 5.
    const Case cases[] = {
        {"", ""},
        {"dev1_4711", ""},
        {"", std::string("admin") + std::string(123, '\0') + "secret"},
        {std::string(256, 'a'), std::string(256, '\x7f')},
        {std::string(255, 'b'), "x"},
    };
    for (const Case& c : cases) {
        LOGIC_COMMAND record{};
        record.id = 1609;
        record.kind = 2;
        record.seq = 31;
        record.result = -7;
        for (int i = 0; i < 10; ++i)
            record.param[i] = i * 1000 - 3;
        record.origId = 42;
        // Copied by size, since a text may hold zeros inside or fill all 256 bytes with no end
        // zero.
        std::memcpy(record.text1, c.text1.data(), c.text1.size());
        std::memcpy(record.text2, c.text2.data(), c.text2.size());
        const records::CommandCopy copy(record);
        LOGIC_COMMAND out;
        // Non-zero filler, so a byte CopyTo leaves unwritten differs from the record's zeros.
        std::memset(&out, 0x5a, sizeof(out));
        copy.CopyTo(out);
        EXPECT_EQ(std::memcmp(&out, &record, sizeof(record)), 0) << c.text1.size() << " " << c.text2.size();
    }
}

}  // namespace
