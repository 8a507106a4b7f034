#include "client/skin/barskin.h"

#include "client/shell/initlanguage.h"
#include "platform/ui/cdialog.h"
#include "platform/ui/cmenu.h"
#include "platform/ui/dialogtemplates.h"
#include "ui/toolkit/skincommon.h"

namespace qel::bars {

std::string Root()
{
    return CInitLanguage::GetInstance()->GetRootPath();
}

std::string InterfaceFolder()
{
    return CInitLanguage::GetInstance()->GetInterfacePath();
}

std::string SkinFilePath(const std::string& fileName)
{
    return Root() + InterfaceFolder() + "\\" + fileName;
}

RECT ReadSkinRect(const std::string& file, const char* section, const char* key)
{
    return ParseRectText(qel::toolkit::ReadSkinValue(file, section, key));
}

POINT ReadSkinPoint(const std::string& file, const char* section, const char* key)
{
    return ParsePointText(qel::toolkit::ReadSkinValue(file, section, key));
}

std::string Tr(const std::string& text)
{
    return CInitLanguage::GetInstance()->Translate(text);
}

void RegisterChildTemplate(UINT id, int cx, int cy)
{
    RegisterDialogTemplate(id, cx, cy, WS_CHILD | DS_SETFONT, {});
}

void TranslateMenuItems(CMenu& menu, int maxItems)
{
    for (int i = 0; i < menu.GetMenuItemCount() && i < maxItems; ++i) {
        std::string text;
        const UINT id = menu.GetMenuItemID(i);
        if (id == 0 || menu.GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION) <= 0)
            continue;
        menu.ModifyMenu(static_cast<UINT>(i), MF_BYPOSITION | MF_STRING, id, Tr(text).c_str());
    }
}

}  // namespace qel::bars
