// The analytics overlay drawn into video windows: the draw context over a surface's device context,
// and the draw hooks the live players and the decode channels register.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "logic/ivs/drawcontext.h"
#include "platform/playsdk/cdrawcontext.h"

// A draw hook's user record: the window and the channel key text, kept alive by whoever registered
// the hook while it stays registered.
struct IVS_DRAW_RECORD {
    int32_t window;
    const char* channelKey;
};

// Draws the analytics channel of key into dc, transparent, at the context's size: flag 1 for live
// video (rules, objects, blinking), 0 for recordings (rules only). False for no context, an unknown
// channel or an empty surface.
bool IvsDrawChannelOnSurface(CDrawContext* dc, const std::string& key, int flag);

// The decoder's draw hook (user: an IVS_DRAW_RECORD*): the record's channel, as a recording.
void IvsOnDrawDecoder(long port, CDrawContext* dc, long user);

// The analytics drawing on a video surface's device context (the plain-RGB context of the player
// SDK, which the UI's windows draw into as well). Rotated texts are drawn level.
class CSurfaceDrawContext final : public IDrawContext {
public:
    explicit CSurfaceDrawContext(CDrawContext& dc);
    ~CSurfaceDrawContext() override;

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
