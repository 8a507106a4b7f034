// A tracked object of the analytics overlay: its box and path from the decoder's data, and the box and
// path of its last alarm, drawn green (red while the alarm blinks).
#pragma once

#include <cstdint>

#include "logic/ivs/drawbase.h"

class CDrawIvsObject : public CDrawBase {
public:
    static constexpr int32_t kLifeTicks = 20;   // ticks of 100 ms an object stays shown when refreshed
    static constexpr int32_t kAlarmTicks = 20;  // ticks an alarm blinks

    void Draw(IDrawContext& dc, int flag) override;
    void SetSize(int32_t width, int32_t height) override;

    CDrawRect box;
    CDrawLocus track;
    CDrawRect alarmBox;
    CDrawLocus alarmTrack;
    bool tracks = false;
    int32_t life = 0;
    int32_t id = 0;
    int32_t alarm = 0;
    bool visible = true;
    bool sticky = false;
};
