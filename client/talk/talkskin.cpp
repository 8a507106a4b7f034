#include "client/talk/talkskin.h"

#include "client/skin/barskin.h"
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
    const std::string config = qel::bars::SkinFilePath("public_config.ini");
    CBitmap states[4];
    const char* keys[4] = {"ComboImage_Up", "ComboImage_Down", "ComboImage_Over", "ComboImage_Disable"};
    for (int i = 0; i < 4; ++i) {
        const std::string name = qel::toolkit::ReadSkinValue(config, "MainSettings", keys[i]);
        if (!name.empty())
            LoadBitmapFile(qel::bars::SkinFilePath(name), &states[i]);
    }
    // The combo copies the pictures.
    combo.SetBitmaps(states[0].m_hObject, states[1].m_hObject, states[2].m_hObject, states[3].m_hObject);
    combo.SetTextColor(qel::toolkit::GetSharedSkin().fontColor);
    if (font != nullptr)
        combo.SetTextFont(font);
    combo.SetScrollbarImage(SharedScrollbar());
}

}  // namespace qel::talk
