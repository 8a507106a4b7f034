// The shared combo pictures of the interface set ("public_config.ini", [MainSettings]
// ComboImage_*, which the toolkit keeps since the client loaded its skin) and the shared text
// colour on a combo box.
#pragma once

#include <string>

#include "ui/toolkit/editimage.h"
#include "ui/toolkit/skincombo.h"
#include "ui/toolkit/skincommon.h"

namespace qel::bars {

inline void SkinComboPictures(CSkinCbx& combo)
{
    // The combo copies the pictures.
    combo.SetBitmaps(qel::toolkit::SharedComboImage(0), qel::toolkit::SharedComboImage(1),
                     qel::toolkit::SharedComboImage(2), qel::toolkit::SharedComboImage(3));
    combo.SetTextColor(qel::toolkit::GetSharedSkin().fontColor);
}

}  // namespace qel::bars
