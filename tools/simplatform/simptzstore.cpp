/*
 * Keeps each camera's presets and its cruise document in two in-memory maps under the key built by
 * Camera(), with each access made under the one lock and answered with copies, so that no caller
 * holds a reference into the maps.
 */
#include "tools/simplatform/simptzstore.h"

#include <cstring>

std::string CSimPtzStore::Camera(const std::string& device, uint32_t channel)
{
    return device + "$" + std::to_string(channel);
}

void CSimPtzStore::StorePreset(const std::string& camera, uint8_t number, const std::string& name)
{
    std::lock_guard<std::mutex> guard(lock_);
    presets_[camera][number] = name.substr(0, 31);
}

void CSimPtzStore::DeletePreset(const std::string& camera, uint8_t number)
{
    std::lock_guard<std::mutex> guard(lock_);
    auto it = presets_.find(camera);
    if (it != presets_.end())
        it->second.erase(number);
}

std::vector<PRESET_POINT> CSimPtzStore::Presets(const std::string& camera) const
{
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<PRESET_POINT> out;
    auto it = presets_.find(camera);
    if (it == presets_.end())
        return out;
    for (const auto& entry : it->second) {
        PRESET_POINT point{};
        point.point = entry.first;
        // StorePreset kept at most 31 bytes and the entry starts zeroed, so the rest of the name
        // field stays zero.
        std::memcpy(point.name, entry.second.data(), entry.second.size());
        out.push_back(point);
    }
    return out;
}

void CSimPtzStore::SaveCruise(const std::string& camera, const std::string& xml)
{
    std::lock_guard<std::mutex> guard(lock_);
    cruises_[camera] = xml;
}

std::string CSimPtzStore::LoadCruise(const std::string& camera, bool* found) const
{
    std::lock_guard<std::mutex> guard(lock_);
    auto it = cruises_.find(camera);
    *found = it != cruises_.end();
    // An empty document that was saved also comes back as empty text; only *found tells it apart.
    return *found ? it->second : std::string();
}
