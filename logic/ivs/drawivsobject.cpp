/*
 * Hands one size and one colour to an object's four parts and draws them, the two paths only when
 * tracks is set.
 */
#include "logic/ivs/drawivsobject.h"

void CDrawIvsObject::Draw(IDrawContext& dc, int flag)
{
    if (life <= 0 || !visible || flag == 0)
        return;
    // Alarm counts 4, 3, 2, 1, 0 give red, green, red, green, green.
    colour_ = alarm > 0 && alarm % 2 == 0 ? kIvsAlarmColour : kIvsObjectColour;
    for (CDrawBase* part : {static_cast<CDrawBase*>(&box), static_cast<CDrawBase*>(&track),
                            static_cast<CDrawBase*>(&alarmBox), static_cast<CDrawBase*>(&alarmTrack)}) {
        if (!tracks && (part == &track || part == &alarmTrack))
            continue;
        part->SetColour(colour_);
        part->Draw(dc, flag);
    }
}

void CDrawIvsObject::SetSize(int32_t width, int32_t height)
{
    CDrawBase::SetSize(width, height);
    box.SetSize(width, height);
    track.SetSize(width, height);
    alarmBox.SetSize(width, height);
    alarmTrack.SetSize(width, height);
}
