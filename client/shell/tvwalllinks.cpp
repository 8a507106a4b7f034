/*
 * Tracks which decoder windows alarms occupy and holds the current alarm-link mission, both under
 * one lock. Enter records or renews a window, TakeExpired hands back those whose time is over, and
 * both getters return copies, so callers work on them without the lock.
 */
#include "client/shell/tvwalllinks.h"

#include <cinttypes>
#include <cstdio>
#include <utility>

std::string CTvWallLinks::Key(const std::string& decoderId, int32_t tvIdx, int32_t subTvIdx)
{
    // Two separators, two numbers of up to 11 characters and the terminator need 25 bytes.
    char numbers[32];
    std::snprintf(numbers, sizeof(numbers), "&%" PRId32 "&%" PRId32, tvIdx, subTvIdx);
    return decoderId + numbers;
}

void CTvWallLinks::Enter(const std::string& decoderId, int32_t tvIdx, int32_t subTvIdx, int64_t now, int64_t alarmTime,
                         int32_t stay)
{
    const std::string key = Key(decoderId, tvIdx, subTvIdx);
    std::lock_guard lock(lock_);
    auto [it, added] = uses_.try_emplace(key);
    DECODER_WINDOW_USE& use = it->second;
    if (added) {
        use.decoderId = decoderId;
        use.tvIdx = tvIdx;
        use.subTvIdx = subTvIdx;
        use.start = now;
    } else {
        use.start = alarmTime;
    }
    use.stay = stay;
}

std::vector<DECODER_WINDOW_USE> CTvWallLinks::TakeExpired(int64_t now)
{
    std::vector<DECODER_WINDOW_USE> expired;
    std::lock_guard lock(lock_);
    for (auto it = uses_.begin(); it != uses_.end();) {
        const DECODER_WINDOW_USE& use = it->second;
        // With start 100 and stay 30, the entry remains at 129 and is taken at 130; it is also
        // taken at 99, before its start.
        if (now - use.start >= use.stay || now < use.start) {
            expired.push_back(std::move(it->second));
            it = uses_.erase(it);
        } else {
            ++it;
        }
    }
    return expired;
}

std::map<std::string, DECODER_WINDOW_USE> CTvWallLinks::All()
{
    std::lock_guard lock(lock_);
    return uses_;
}

void CTvWallLinks::Clear()
{
    std::lock_guard lock(lock_);
    // The mission is not touched.
    uses_.clear();
}

void CTvWallLinks::PublishMission(int32_t id, std::string document)
{
    auto text = std::make_shared<const std::string>(std::move(document));
    std::lock_guard lock(lock_);
    mission_.id = id;
    ++mission_.version;
    // A reader still holding the former text keeps it alive through its shared pointer.
    mission_.document = std::move(text);
}

CTvWallLinks::Mission CTvWallLinks::CurrentMission()
{
    std::lock_guard lock(lock_);
    return mission_;
}
