/*
 * Resets, restores and swaps window records in place, so a pointer from CVideoWindowRecords stays
 * bound to its window while the contents change. The table creates all records up front and owns
 * them; callers get raw pointers, or null for an index out of range.
 */
#include "client/video/wndvideoinfo.h"

WND_VIDEO_INFO::WND_VIDEO_INFO(int index) : windowIndex(index)
{
    Reset();
}

void WND_VIDEO_INFO::Reset()
{
    // These four values outlive the wholesale assignment below. It takes a Fresh record, which has
    // only the member defaults, because the public constructor itself calls Reset and would
    // recurse without end. A new field is therefore reset by its default initializer unless it is
    // also saved here.
    const int32_t keepIndex = windowIndex;
    const int32_t keepRun = runNumber;
    const uint8_t keepActive = runActive;
    const int32_t keepSource = recordSource;
    *this = WND_VIDEO_INFO(Fresh{});
    windowIndex = keepIndex;
    runNumber = keepRun;
    runActive = keepActive;
    recordSource = keepSource;
}

void WND_VIDEO_INFO::ClearRestoreCamera()
{
    restoreCameraId.clear();
    restoreIsDeviceId = 0;
    restoreStreamType = 1;
    restoreAudioOn = 0;
}

void WND_VIDEO_INFO::RestoreCamera()
{
    cameraId = restoreCameraId;
    isDeviceId = restoreIsDeviceId;
    streamType = restoreStreamType;
    audioOn = restoreAudioOn;
    brightness = contrast = saturation = hue = 64;
}

bool WND_VIDEO_INFO::FindSubItemByCamera(const std::string& camera) const
{
    for (const auto& [index, item] : subItems) {
        if (item.second == camera) {
            return true;
        }
    }
    return false;
}

int WND_VIDEO_INFO::GetSubItem(int index, int32_t* handle, std::string* camera) const
{
    auto it = subItems.find(index);
    if (it == subItems.end()) {
        return -1;
    }
    if (handle != nullptr) {
        *handle = it->second.first;
    }
    if (camera != nullptr) {
        *camera = it->second.second;
    }
    return 0;
}

int WND_VIDEO_INFO::SetSubItem(int index, int32_t handle, const std::string& camera)
{
    subItems[index] = {handle, camera};
    return 0;
}

CVideoWindowRecords::CVideoWindowRecords()
{
    for (int i = 0; i < kCount; ++i) {
        live_[static_cast<size_t>(i)] = std::make_unique<WND_VIDEO_INFO>(i);
        playback_[static_cast<size_t>(i)] = std::make_unique<WND_VIDEO_INFO>(i);
    }
}

WND_VIDEO_INFO* CVideoWindowRecords::GetWindowInfo(int window)
{
    return window >= 0 && window < kCount ? live_[static_cast<size_t>(window)].get() : nullptr;
}

WND_VIDEO_INFO* CVideoWindowRecords::GetPlaybackWindowInfo(int window)
{
    return window >= 0 && window < kCount ? playback_[static_cast<size_t>(window)].get() : nullptr;
}

void CVideoWindowRecords::SwapWindowInfo(int a, int b)
{
    WND_VIDEO_INFO* ra = GetWindowInfo(a);
    WND_VIDEO_INFO* rb = GetWindowInfo(b);
    if (ra == nullptr || rb == nullptr || a == b) {
        return;
    }
    std::swap(*ra, *rb);
    // The full swap moved the indexes too, so this moves them back: for 2 and 9, ra briefly holds
    // 9 and gets 2 again.
    std::swap(ra->windowIndex, rb->windowIndex);
}
