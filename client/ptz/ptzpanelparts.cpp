/*
 * Integer arithmetic turns a drawn box into a centre offset and zoom; the other helpers advance a
 * caller-owned counter and parse list text.
 */
#include "client/ptz/ptzpanelparts.h"

#include <cstdlib>

bool ComputeBoxPosition(const RECT& r, int x1, int y1, int x2, int y2, int flag, PtzBoxPosition* out)
{
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    // A window of no width or height has no centre to measure from.
    if (w == 0 || h == 0 || out == nullptr)
        return false;
    const int cx = (x1 + x2) / 2;
    const int cy = (y1 + y2) / 2;
    // A centre on the right edge of a 640-wide window gives 320 * 16384 / 640 = 8192.
    out->x = static_cast<int32_t>((static_cast<int64_t>(cx - (r.left + r.right) / 2) * 16384) / w);
    out->y = static_cast<int32_t>((static_cast<int64_t>(cy - (r.top + r.bottom) / 2) * 16384) / h);
    // A click without a drag has no area to divide by, so it only recentres.
    if (x1 == x2 || y1 == y2) {
        out->zoom = 0;
    } else {
        const int64_t box = static_cast<int64_t>(y2 - y1) * (x2 - x1);
        out->zoom = static_cast<int32_t>((static_cast<int64_t>(h) * w) / box);
    }
    if (flag != 0)
        out->zoom = -out->zoom;
    return true;
}

int NextCruiseTimerIdOf(int* counter)
{
    if (*counter > kLastCruiseTimerId - 1)
        *counter = 0;
    return ++*counter;
}

int EntryNumber(const std::string& entry)
{
    // Numbers must fit three digits; "6  Gates" gives 6, and text without a leading number gives
    // 0.
    return std::atoi(entry.substr(0, 3).c_str());
}
