// The client settings the CMS session reads: filled by the application shell (or a driver) once
// at start-up; read on the relogin thread.
#pragma once

#include <atomic>
#include <cstdint>

struct CmsSettings {
    static constexpr int32_t kDefaultLoginProcessTimeoutMs = 20000;

    // [TimeOutSet] login process: how long each relogin step waits for its answer (ms); 0 or less
    // is the default.
    std::atomic<int32_t> loginProcessTimeoutMs{kDefaultLoginProcessTimeoutMs};

    int32_t LoginProcessTimeoutMs() const
    {
        const int32_t ms = loginProcessTimeoutMs.load();
        return ms > 0 ? ms : kDefaultLoginProcessTimeoutMs;
    }
};

// The process's settings.
CmsSettings& GetCmsSettings();
