// The rule answer of "cuGetIVSRule" as it arrives: a RUD answer whose body is the rule blob.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "protocol/clientops/ivsops.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<char> blob(data, data + size);
    const int count = CFLCUGetIVSRuleResponse::RuleCount(blob.data(), static_cast<int>(size));
    if (count < 0 || count > 127)
        __builtin_trap();

    const std::string wire(reinterpret_cast<const char*>(data), size);  // zero-terminated
    int used = 0;
    std::unique_ptr<RUDMessage> m(RUDMessage::CreateFromPacket(wire.c_str(), static_cast<int>(size), &used));
    if (auto* rules = dynamic_cast<CFLCUGetIVSRuleResponse*>(m.get()))
        CFLCUGetIVSRuleResponse::RuleCount(rules->body, rules->bodyLength);
    return 0;
}
