// A rule answer's body as the DMS session reads it: the count byte and the rule list through the
// configuration library's parse call, then the parsed records through the overlay's rule-set reader.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "logic/dms/dmscommmdl.h"
#include "logic/ivs/ivselements.h"
#include "platform/devsdk/cfgrules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<char> body(data, data + size);  // exactly the body: no byte beyond it to read
    std::vector<uint8_t> rules;
    const int32_t count = CDMSCommMdl::ParseRuleBlob(body.data(), static_cast<int32_t>(size), &rules);
    if (count > 255 || (count <= 0 && !rules.empty()) ||
        rules.size() > static_cast<size_t>(count > 0 ? count : 0) * (kCfgRuleHeadSize + kCfgRuleDataSize)) {
        __builtin_trap();
    }
    // Every parsed record is whole: its head and data lie inside what was written.
    size_t at = 0;
    while (at < rules.size()) {
        int32_t length = 0;
        if (rules.size() - at < kCfgRuleHeadSize) {
            __builtin_trap();
        }
        std::memcpy(&length, rules.data() + at + 4, 4);
        if (length < 0 || static_cast<size_t>(length) > rules.size() - at - kCfgRuleHeadSize) {
            __builtin_trap();
        }
        at += kCfgRuleHeadSize + static_cast<size_t>(length);
    }
    ParseIvsRuleSet(count, rules.data(), rules.size());
    return 0;
}
