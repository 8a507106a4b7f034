/*
 * Gives the dialogs' controls their images and text colours. The first styling call with a
 * non-empty skin folder loads one static image set, and later calls reuse it whatever folder they
 * bring. The set lives until the program exits, so the raw handles passed to controls outlast the
 * dialogs. Text colours are read from the shared toolkit skin at each call instead.
 */
#include "client/ptz/ptzdialogskin.h"

#include "platform/ui/gdi.h"
#include "ui/toolkit/listctrlex.h"
#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/skinbutton.h"
#include "ui/toolkit/skincombo.h"
#include "ui/toolkit/skincommon.h"
#include "ui/toolkit/skinedit.h"

namespace ptzskin {

namespace {

struct Images {
    bool loaded = false;
    CBitmap button[4];  // up, down, over, disabled
    CBitmap combo[4];
    CBitmap edit;
};

void Load(CBitmap* bitmap, const std::string& folder, const std::string& file, const char* section, const char* key)
{
    const std::string picture = qel::toolkit::ReadSkinValue(file, section, key);
    // An empty name leaves the bitmap without a handle; going on would pass the bare folder path
    // as a picture.
    if (picture.empty())
        return;
    LoadBitmapFile(folder + "\\" + picture, bitmap);
}

Images& Skin(const std::string& folder)
{
    static Images images;
    // An empty folder does not use up the single load, so a later call with a folder still fills
    // the set.
    if (!images.loaded && !folder.empty()) {
        // Set before reading, so a missing picture is not looked for again on each control.
        images.loaded = true;
        const std::string file = folder + "\\PtzDialog_config.ini";
        const char* keys[4] = {"Image_Up", "Image_Down", "Image_Over", "Image_Disable"};
        for (int i = 0; i < 4; ++i) {
            Load(&images.button[i], folder, file, "Buttons", keys[i]);
            Load(&images.combo[i], folder, file, "Combo", keys[i]);
        }
        Load(&images.edit, folder, file, "Edit", "Image");
    }
    return images;
}

}  // namespace

int Box(CWnd* owner, const Translator& translate, const std::string& text, UINT style)
{
    return ShowMessageBoxEx(owner, translate(text), translate("System Prompt"), style);
}

void Button(CxSkinButton& button, const PtzDialogServices& services, const std::string& text)
{
    Images& skin = Skin(services.skinFolder);
    button.SetSkin(skin.button[0].m_hObject, skin.button[1].m_hObject, skin.button[2].m_hObject,
                   skin.button[3].m_hObject, 0, CxSkinButton::kStretch, 0, 0);
    button.SetTextColor(qel::toolkit::GetSharedSkin().fontColor);
    button.SetText(services.translate(text));
}

void List(CListCtrlEx& list)
{
    // OR-ing keeps the extended styles the list already has.
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    list.m_textColor = qel::toolkit::GetSharedSkin().fontColor;
}

void Combo(CSkinCbx& combo, const PtzDialogServices& services)
{
    Images& skin = Skin(services.skinFolder);
    combo.SetBitmaps(skin.combo[0].m_hObject, skin.combo[1].m_hObject, skin.combo[2].m_hObject,
                     skin.combo[3].m_hObject);
    combo.SetTextColor(qel::toolkit::GetSharedSkin().fontColor);
}

void Edit(CEditEx& edit, const PtzDialogServices& services)
{
    Images& skin = Skin(services.skinFolder);
    // Without a loaded picture the edit keeps its current background, whereas buttons and combos
    // are handed their handles even when null.
    if (skin.edit.m_hObject)
        edit.SetBkBitmap(skin.edit.m_hObject);
    edit.SetTextColor(qel::toolkit::GetSharedSkin().fontColor);
}

}  // namespace ptzskin
