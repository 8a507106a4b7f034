/*
 * Builds skin file paths from the client context and reads rectangles and points out of those
 * files by section and key. It also registers empty child window templates and translates menus in
 * place.
 */
#include "client/skin/barskin.h"

#include "platform/ui/cdialog.h"
#include "platform/ui/cmenu.h"
#include "platform/ui/dialogtemplates.h"
#include "ui/toolkit/skincommon.h"

namespace qel::bars {

std::string SkinFilePath(const ClientContext& context, const std::string& fileName)
{
    return context.RootPath() + context.InterfacePath() + "\\" + fileName;
}

RECT ReadSkinRect(const std::string& file, const char* section, const char* key)
{
    return ParseRectText(qel::toolkit::ReadSkinValue(file, section, key));
}

POINT ReadSkinPoint(const std::string& file, const char* section, const char* key)
{
    return ParsePointText(qel::toolkit::ReadSkinValue(file, section, key));
}

void RegisterChildTemplate(UINT id, int cx, int cy)
{
    RegisterDialogTemplate(id, cx, cy, WS_CHILD | DS_SETFONT, {});
}

// Items are addressed by position, and skipped ones still count towards maxItems. Those with id 0
// or without text stay as they are.
void TranslateMenuItems(CMenu& menu, const Translator& translate, int maxItems)
{
    for (int i = 0; i < menu.GetMenuItemCount() && i < maxItems; ++i) {
        std::string text;
        const UINT id = menu.GetMenuItemID(i);
        if (id == 0 || menu.GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION) <= 0)
            continue;
        // ModifyMenu sets the id along with the text, so the old id is passed back in.
        menu.ModifyMenu(static_cast<UINT>(i), MF_BYPOSITION | MF_STRING, id, translate(text).c_str());
    }
}

}  // namespace qel::bars
