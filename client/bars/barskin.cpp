/*
 * Builds skin file paths from the language singleton's root and interface folders, reads
 * rectangles and points from a skin section by key, and translates captions.
 */
#include "client/bars/barskin.h"

#include "client/shell/initlanguage.h"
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
    // Only the file name gets a backslash; root and interface folder are joined as they come.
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

}  // namespace qel::bars
