// The analytics overlay of live view: the process-wide analytics registry the live streams feed,
// the player's analytics data callback and the draw hook that paints a channel into a window.
#pragma once

#include <cstdint>
#include <string>

#include "logic/ivs/drawcontext.h"
#include "logic/ivs/ivslogic.h"
#include "platform/playsdk/cdrawcontext.h"
#include "player/ovelaplayer.h"

// Live streams feed and draw from the process's one analytics registry (GetIvsLogic), the one the
// DMS sessions' analytics alarms reach.

// One window whose overlay drawing a stream registered: the draw hook's user value.
struct LIVE_IVS_WINDOW {
    int32_t window = 0;
    std::string cameraId;
};

// The player's analytics data callback: the data reaches the registry unchanged.
void LiveOnIvsData(char* data, long kind, long elementSize, long length, long fifth, long user);
// The player's draw hook (user: a LIVE_IVS_WINDOW*): draws the window's channel as live video.
void LiveOnDrawPlayer(OvelaHdc dc, long user);

// The analytics drawing on the player's device context. Rotated texts are drawn level.
class CPlayerDrawContext final : public IDrawContext {
public:
    explicit CPlayerDrawContext(CDrawContext& dc);
    ~CPlayerDrawContext() override;

    void SetPen(PenStyle style, int32_t width, DrawColour colour) override;
    void Polyline(const std::vector<DrawPoint>& points) override;
    void Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void SetFont(int32_t height, int32_t escapement) override;
    void SetTextColour(DrawColour colour) override;
    DrawSize MeasureText(const std::string& text) override;
    void TextOut(int32_t x, int32_t y, const std::string& text) override;

private:
    void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

    CDrawContext& dc_;
    const CDrawFont* previousFont_ = nullptr;
    bool fontSelected_ = false;
    CDrawFont font_;
    int32_t penWidth_ = 1;
    DrawColour penColour_ = 0;
};
