// Where the bars find their skins: the interface set of the client context's language and
// interface selection, and the small readers the bars share.
#pragma once

#include <string>

#include "client/shell/clientcontext.h"
#include "platform/ui/wintypes.h"

class CMenu;

namespace qel::bars {

// The context's program folder + its interface folder ("Interface\<set>") + "\" + file name.
std::string SkinFilePath(const ClientContext& context, const std::string& fileName);
// A key of four comma-separated integers (left, top, right, bottom).
RECT ReadSkinRect(const std::string& file, const char* section, const char* key);
// A key of two comma-separated integers (x, y).
POINT ReadSkinPoint(const std::string& file, const char* section, const char* key);
// Registers the template of a child window without controls (a bar or a box sized by its skin).
void RegisterChildTemplate(UINT id, int cx, int cy);
// Translates the texts of the first maxItems items of a menu that have a command id.
void TranslateMenuItems(CMenu& menu, const Translator& translate, int maxItems = 1 << 30);

}  // namespace qel::bars
