// The shared combo pictures of the interface set ("public_config.ini", [MainSettings]
// ComboImage_*) and the shared text colour on a combo box.
#pragma once

#include <string>

#include "client/skin/barskin.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/skincombo.h"
#include "ui/toolkit/skincommon.h"

namespace qel::bars {

inline void SkinComboPictures(CSkinCbx& combo)
{
    const std::string config = SkinFilePath("public_config.ini");
    CBitmap states[4];
    const char* keys[4] = {"ComboImage_Up", "ComboImage_Down", "ComboImage_Over", "ComboImage_Disable"};
    for (int i = 0; i < 4; ++i) {
        const std::string name = qel::toolkit::ReadSkinValue(config, "MainSettings", keys[i]);
        if (!name.empty())
            LoadBitmapFile(SkinFilePath(name), &states[i]);
    }
    // The combo copies the pictures.
    combo.SetBitmaps(states[0].m_hObject, states[1].m_hObject, states[2].m_hObject, states[3].m_hObject);
    combo.SetTextColor(qel::toolkit::GetSharedSkin().fontColor);
}

}  // namespace qel::bars
