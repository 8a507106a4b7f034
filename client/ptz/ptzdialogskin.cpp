#include "client/ptz/ptzdialogskin.h"

#include "client/shell/initlanguage.h"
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

std::string SkinFile(const char* name)
{
    CInitLanguage* language = CInitLanguage::GetInstance();
    return language->GetRootPath() + language->GetInterfacePath() + "\\" + name;
}

void Load(CBitmap* bitmap, const std::string& file, const char* section, const char* key)
{
    const std::string picture = qel::toolkit::ReadSkinValue(file, section, key);
    if (picture.empty())
        return;
    CInitLanguage* language = CInitLanguage::GetInstance();
    LoadBitmapFile(language->GetRootPath() + language->GetInterfacePath() + "\\" + picture, bitmap);
}

Images& Skin()
{
    static Images images;
    if (!images.loaded) {
        images.loaded = true;
        const std::string file = SkinFile("PtzDialog_config.ini");
        const char* keys[4] = {"Image_Up", "Image_Down", "Image_Over", "Image_Disable"};
        for (int i = 0; i < 4; ++i) {
            Load(&images.button[i], file, "Buttons", keys[i]);
            Load(&images.combo[i], file, "Combo", keys[i]);
        }
        Load(&images.edit, file, "Edit", "Image");
    }
    return images;
}

}  // namespace

int Box(CWnd* owner, const Translator& translate, const std::string& text, UINT style)
{
    return ShowMessageBoxEx(owner, translate(text), translate("System Prompt"), style);
}

void Button(CxSkinButton& button, const Translator& translate, const std::string& text)
{
    Images& skin = Skin();
    button.SetSkin(skin.button[0].m_hObject, skin.button[1].m_hObject, skin.button[2].m_hObject,
                   skin.button[3].m_hObject, 0, CxSkinButton::kStretch, 0, 0);
    button.SetTextColor(qel::toolkit::GetSharedSkin().fontColor);
    button.SetText(translate(text));
}

void List(CListCtrlEx& list)
{
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    list.m_textColor = qel::toolkit::GetSharedSkin().fontColor;
}

void Combo(CSkinCbx& combo)
{
    Images& skin = Skin();
    combo.SetBitmaps(skin.combo[0].m_hObject, skin.combo[1].m_hObject, skin.combo[2].m_hObject,
                     skin.combo[3].m_hObject);
    combo.SetTextColor(qel::toolkit::GetSharedSkin().fontColor);
}

void Edit(CEditEx& edit)
{
    Images& skin = Skin();
    if (skin.edit.m_hObject)
        edit.SetBkBitmap(skin.edit.m_hObject);
    edit.SetTextColor(qel::toolkit::GetSharedSkin().fontColor);
}

}  // namespace ptzskin
