/*
 * Decides whether video may be opened from the map and which listed cameras qualify, as pure
 * functions without shared state. SplitList turns a framed list into ids, and FramedTargets
 * filters the records for such ids, using IsOffline for the device's state.
 */
#include "client/emap/emaprules.h"

namespace emaprules {

namespace {

constexpr int kReportedOffline = 0;
constexpr int kNoState = 2;

}  // namespace

bool IsOffline(int state)
{
    return state == kReportedOffline || state == kNoState;
}

OpenCheck CheckOpen(OpenFrom from, int selectedWindow, bool projectRunning)
{
    const OpenCheck noWindow{"Please select a window!", false};
    const OpenCheck running{"Monitor project is running", true};
    // The order shows when both checks fail: with window -1 and a running project, a double click
    // reports the missing window, a framed list the running project.
    if (from == OpenFrom::DoubleClick) {
        if (selectedWindow == -1)
            return noWindow;
        if (projectRunning)
            return running;
    } else {
        if (projectRunning)
            return running;
        if (selectedWindow == -1)
            return noWindow;
    }
    return {};
}

std::vector<std::string> SplitList(const std::string& list)
{
    std::vector<std::string> ids;
    size_t start = 0;
    for (size_t hash = list.find('#'); hash != std::string::npos; hash = list.find('#', start)) {
        // Empty entries are skipped: "C9##D1" gives just C9, as D1 has no closing "#".
        if (hash > start)
            ids.push_back(list.substr(start, hash - start));
        start = hash + 1;
    }
    return ids;
}

std::vector<OpenTarget> FramedTargets(const std::vector<ListedCamera>& cameras)
{
    std::vector<OpenTarget> targets;
    for (const ListedCamera& camera : cameras) {
        if (!camera.ipc && !camera.known)
            continue;
        if (IsOffline(camera.deviceState))
            continue;
        targets.push_back({camera.id, camera.ipc});
    }
    return targets;
}

}  // namespace emaprules
