/*
 * Draws rules before objects, so objects lie on top, after giving both the channel's size; an
 * enabled rule of a track-drawing type turns tracks on for the objects of that same pass.
 */
#include "logic/ivs/drawivschnl.h"

namespace {

bool DrawsTracks(int32_t type)
{
    return type == IVS_RULE_CROSS_LINE || type == IVS_RULE_CROSS_REGION || type == IVS_RULE_RETROGRADE ||
           type == IVS_RULE_CROSS_FENCE;
}

}  // namespace

void CDrawIvsChnl::Draw(IDrawContext& dc, int flag)
{
    if (rulesShown) {
        for (auto& [name, rule] : rules) {
            if (!rule)
                continue;
            rule->SetSize(width_, height_);
            rule->Draw(dc, flag);
            // Nothing here clears it, so later passes keep tracks even with rules hidden.
            if (rule->Enabled() && DrawsTracks(rule->Type()))
                tracks = true;
        }
    }
    if (objectsShown) {
        for (auto& [id, object] : objects) {
            object.tracks = tracks;
            object.SetSize(width_, height_);
            object.Draw(dc, flag);
        }
    }
}
