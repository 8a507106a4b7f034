#include "client/talk/talkskin.h"

#include "client/skin/comboskin.h"
#include "client/skin/xpbutton.h"
#include "ui/toolkit/skincombo.h"
#include "ui/toolkit/skincommon.h"
#include "ui/toolkit/skinscrollwnd.h"

namespace qel::talk {

void SkinButton(CWinXPButtonST& button)
{
    button.SetRounded(true);
    button.SetSkinColors();
}

void SkinCombo(CSkinCbx& combo, const CFont* font)
{
    qel::bars::SkinComboPictures(combo);
    if (font != nullptr)
        combo.SetTextFont(font);
    // The toolkit's scroll bar picture of the interface set: the combos keep its handle, and it
    // lives with the process.
    combo.SetScrollbarImage(qel::toolkit::SharedScrollbarImage());
}

}  // namespace qel::talk
