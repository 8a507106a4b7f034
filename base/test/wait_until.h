// Test helper: waits, in 1 ms steps and at most timeoutMs, until pred holds (pred may poll what
// the test drives). Returns pred's last answer. Keeps tests bounded without long sleeps; the
// default bound is sized for a loaded two-core machine under the sanitizers, since a wait that
// succeeds returns as soon as pred holds.
#pragma once

#include <cstdint>
#include <functional>

#include "base/ov_api/ov_os.h"

inline bool WaitUntil(const std::function<bool()>& pred, int64_t timeoutMs = 30000)
{
    const int64_t until = OV_GetMilliseconds() + timeoutMs;
    while (!pred()) {
        if (OV_GetMilliseconds() >= until) {
            return pred();
        }
        OV_Sleep(1);
    }
    return true;
}
