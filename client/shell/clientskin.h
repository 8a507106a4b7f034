// The shared skin of the interface set ("public_config.ini" [MainSettings]): colours (COLORREF,
// red in the low byte), the font and the picture files. Read at start-up; UI thread.
#pragma once

#include <map>
#include <string>

#include "platform/ui/wintypes.h"

class CClientSkin {
public:
    // Reads the skin of the selected set below programFolder; false when the file gives no colour.
    bool Load(const std::string& programFolder, const std::string& interfaceFolder);

    COLORREF m_FontColor = 0;
    COLORREF m_DialogBkColor = 0;
    COLORREF m_DialogCtrlBkColor = 0;
    COLORREF m_DialogCtrlOverBkColor = 0;
    COLORREF m_TabCtrlBorderBkColor = 0;
    COLORREF m_TabCtrlHeaderBkColor = 0;
    COLORREF m_TabCtrlSelBkColor = 0;
    COLORREF m_TabCtrlUnSelBkColor = 0;
    COLORREF m_DateTimeCtrlSelBkColor = 0;
    COLORREF m_EditBkColor = 0;
    COLORREF m_MyTimeTextColor = 0;
    COLORREF m_MyTimeSelColor = 0;
    COLORREF m_MyTimeCtrlColor = 0;
    COLORREF m_DrelmarBkColor = 0;
    COLORREF m_DrelmarPlayColor = 0;
    int m_nSkinFontSize = 80;  // tenths of a point
    std::string m_strSkinFontType = "Ms Shell Dlg";
    // The skin's picture files by key (BackImage_Up, ComboImage_Up, ..., ScrollbarImage), full paths.
    std::map<std::string, std::string> m_SkinImages;
};
