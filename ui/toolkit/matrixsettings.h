// Settings of the matrix status panel's widgets, from the fixed file
// <program folder>/Interface/Default/MatrixBmp/Chinese/matrix_config.ini: a bitmap, a position,
// a use-rate bar's numbers and colours, a text style, each read for a named widget; and the
// drawable base of the widgets. UI thread only.
#pragma once

#include <string>

#include "platform/ui/cdc.h"
#include "platform/ui/gdi.h"

class CConfigBase {
public:
    CConfigBase();
    virtual ~CConfigBase() = default;
    // False for an absent name; else keeps it and loads the settings at once.
    bool SetName(const char* name);
    const std::string& Name() const { return name_; }
    static const std::string& SettingsFile();
    static const std::string& MatrixFolder();
    // The program folder the paths start from (tests; before the first widget is made).
    static void SetProgramFolder(const std::string& folder);

protected:
    virtual void LoadSettings() = 0;
    std::string name_;
};

class CBmpBase : public CConfigBase {
public:
    bool Draw(CDC* dc, int x, int y, const RECT* clip = nullptr);
    CBitmap m_bitmap;
    bool m_visible = false;
    std::string m_path;

protected:
    void LoadSettings() override;
};

class CPosBase : public CConfigBase {
public:
    void OffsetPos(int dx, int dy);
    void DrawBitmap(CDC* dc, CBmpBase* bitmap, const RECT* clip = nullptr);
    RECT m_rect{};

protected:
    void LoadSettings() override;
};

class CDrawRectArray : public CConfigBase {
public:
    int m_values[5] = {10, 10, 6, 6, 2};
    COLORREF m_colors[2] = {0xFFB333, 0x7D5D31};
    CBrush m_brushes[2];

protected:
    void LoadSettings() override;
};

class CDrawText : public CConfigBase {
public:
    CFont m_font;
    int m_height = 23;
    COLORREF m_color = 0xF5E7B6;
    UINT m_format = 0;
    std::string m_face = "Arial";

protected:
    void LoadSettings() override;
};

class CDrawObjctBase {
public:
    virtual ~CDrawObjctBase() = default;
    virtual void Draw(CDC* dc, const RECT* clip) = 0;
    virtual void Offset(int, int) {}
};
