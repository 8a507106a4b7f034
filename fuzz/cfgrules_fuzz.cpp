// A rule answer's body as the DMS session reads it: the count byte and the rule list through the
// configuration library's parse call.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "logic/dms/dmscommmdl.h"
#include "platform/devsdk/cfgrules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<char> body(data, data + size);  // exactly the body: no byte beyond it to read
    std::vector<VIDEO_ANALYSE_RULE> rules;
    const int32_t count = CDMSCommMdl::ParseRuleBlob(body.data(), static_cast<int32_t>(size), &rules);
    if (count > 255 || rules.size() > 255 || (count > 0 && rules.size() > static_cast<size_t>(count))) {
        __builtin_trap();
    }
    for (const VIDEO_ANALYSE_RULE& rule : rules) {
        if (rule.pointCount < 0 || rule.pointCount > VIDEO_ANALYSE_RULE::kMaxPoints ||
            std::memchr(rule.name, '\0', sizeof(rule.name)) == nullptr) {
            __builtin_trap();
        }
    }
    return 0;
}
