#include "client/talk/talkskin.h"

#include "client/skin/barskin.h"
#include "client/skin/comboskin.h"
#include "client/skin/xpbutton.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/skincombo.h"
#include "ui/toolkit/skincommon.h"

namespace qel::talk {

namespace {

// The shared scroll bar picture: the combos keep its handle, so it lives with the process.
HBITMAP SharedScrollbar()
{
    static CBitmap image;
    if (image.m_hObject == 0) {
        const std::string name =
            qel::toolkit::ReadSkinValue(qel::bars::SkinFilePath("public_config.ini"), "MainSettings", "ScrollbarImage");
        if (!name.empty())
            LoadBitmapFile(qel::bars::SkinFilePath(name), &image);
    }
    return image.m_hObject;
}

}  // namespace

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
    combo.SetScrollbarImage(SharedScrollbar());
}

}  // namespace qel::talk
