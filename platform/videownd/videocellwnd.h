// The video of one window of the video-window control: a video surface window that scales the
// newest picture to its own size while converting it (one libswscale pass), so a grid of many
// small windows does not convert full-size pictures on the UI thread.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/playsdk/framepaint.h"
#include "platform/ui/videosurfacewnd.h"

namespace qel::videownd {

class CVideoCellWnd : public CVideoSurfaceWnd {
public:
    // Pictures painted that had not been painted before.
    uint64_t PicturesShown() const { return shown_; }

protected:
    void OnPaint() override;

private:
    FramePainter painter_;
    std::vector<uint32_t> pixels_;
    const VideoFrame* last_ = nullptr;
    uint64_t lastSequence_ = 0;
    uint64_t shown_ = 0;
};

}  // namespace qel::videownd
