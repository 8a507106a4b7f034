// What the simulated platform keeps of each camera's PTZ set-up: the presets the DMS stores and
// deletes (cuPrePoint) and the CMS lists (cuQueryPoint), and the cruise document the CMS saves
// (cuSaveCruise) and serves back (cuLoadCruise). A camera is "DEVICE$CHANNEL".
//
// Threads: any; one lock.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/clientops/presetpoint.h"

class CSimPtzStore {
public:
    static std::string Camera(const std::string& device, uint32_t channel);

    // A preset stored under its number (replacing one); the name cut to 31 bytes.
    void StorePreset(const std::string& camera, uint8_t number, const std::string& name);
    void DeletePreset(const std::string& camera, uint8_t number);
    // In number order.
    std::vector<PRESET_POINT> Presets(const std::string& camera) const;

    void SaveCruise(const std::string& camera, const std::string& xml);
    // The document saved for the camera; found false when none was.
    std::string LoadCruise(const std::string& camera, bool* found) const;

private:
    mutable std::mutex lock_;
    std::map<std::string, std::map<uint8_t, std::string>> presets_;
    std::map<std::string, std::string> cruises_;
};
