/*
 * Reads the interface set's colours, font and picture paths from its public_config.ini into the
 * skin's members, after loading the toolkit's own skin from the same folders. Pictures and colours
 * are table-driven: a key list fills the picture map, and a table of member pointers fills the
 * colour fields. Missing values fall back to defaults, and only the colours decide the result.
 */
#include "client/shell/clientskin.h"

#include <cstdlib>
#include <vector>

#include "client/shell/uihelpers.h"
#include "ui/toolkit/skincommon.h"
#include "ui/toolkit/toolkitskin.h"

namespace {

// The picture keys, each naming a file of the interface folder.
const char* const kSkinImageKeys[] = {
    "BackImage_Up",    "ComboImage_Up",  "ComboImage_Down", "ComboImage_Over", "ComboImage_Disable", "EditImage_Normal",
    "HeadImage_Start", "HeadImage_Span", "HeadImage_End",   "TimeImage_Up",    "TimeImage_Down",     "ScrollbarImage",
};

// A missing key gives 0, which is black as a COLORREF, so the caller cannot tell it from a
// configured black.
COLORREF SkinColour(const std::string& file, const char* key)
{
    std::string text = qel::toolkit::ReadSkinValue(file, "MainSettings", key);
    if (text.empty())
        return 0;
    // ParseColorText is handed a writable, null-terminated copy rather than the string's own
    // storage.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    return ParseColorText(buffer.data());
}

}  // namespace

bool CClientSkin::Load(const std::string& programFolder, const std::string& interfaceFolder)
{
    const std::string file = programFolder + interfaceFolder + "\\public_config.ini";
    qel::toolkit::LoadToolkitSkin(programFolder, interfaceFolder);

    // A second Load must not keep pictures of the set loaded before.
    m_SkinImages.clear();
    for (const char* key : kSkinImageKeys) {
        const std::string name = qel::toolkit::ReadSkinValue(file, "MainSettings", key);
        // A key without a value gets no entry at all, not an empty path.
        if (!name.empty())
            m_SkinImages[key] = programFolder + interfaceFolder + "\\" + name;
    }
    const std::string fontSize = qel::toolkit::ReadSkinValue(file, "MainSettings", "Font_Size");
    // The default covers only a missing value; text without leading digits becomes 0 through atoi.
    m_nSkinFontSize = fontSize.empty() ? 80 : std::atoi(fontSize.c_str());
    const std::string fontType = qel::toolkit::ReadSkinValue(file, "MainSettings", "Font_Type");
    m_strSkinFontType = fontType.empty() ? "Ms Shell Dlg" : fontType;

    struct ColourKey {
        const char* key;
        COLORREF CClientSkin::*member;
    };
    static const ColourKey kColours[] = {
        {"Font_Color", &CClientSkin::m_FontColor},
        {"Dialog_BkColor", &CClientSkin::m_DialogBkColor},
        {"Dialog_CtrlBkColor", &CClientSkin::m_DialogCtrlBkColor},
        {"Dialog_CtrlOverBkColor", &CClientSkin::m_DialogCtrlOverBkColor},
        {"TabCtrl_Border_BkColor", &CClientSkin::m_TabCtrlBorderBkColor},
        {"TabCtrl_Header_BkColor", &CClientSkin::m_TabCtrlHeaderBkColor},
        {"TabCtrl_SelBkColor", &CClientSkin::m_TabCtrlSelBkColor},
        {"TabCtrl_UnSelBkColor", &CClientSkin::m_TabCtrlUnSelBkColor},
        {"DateTimeCtrl_SelBkColor", &CClientSkin::m_DateTimeCtrlSelBkColor},
        {"Edit_BkColor", &CClientSkin::m_EditBkColor},
        {"MyTime_Text_Color", &CClientSkin::m_MyTimeTextColor},
        {"MyTime_Sel_Color", &CClientSkin::m_MyTimeSelColor},
        {"MyTime_Ctrl_Color", &CClientSkin::m_MyTimeCtrlColor},
        {"Drelmar_BK_Color", &CClientSkin::m_DrelmarBkColor},
        {"Drelmar_Play_Color", &CClientSkin::m_DrelmarPlayColor},
    };
    bool found = false;
    for (const ColourKey& colour : kColours) {
        // Looks at the raw text, so a colour configured as black still counts as found. Once one
        // is found, the check is skipped for the rest.
        found = found || !qel::toolkit::ReadSkinValue(file, "MainSettings", colour.key).empty();
        // Assigned even when the key is missing, which resets a colour left from an earlier Load
        // to 0.
        this->*colour.member = SkinColour(file, colour.key);
    }
    return found;
}
