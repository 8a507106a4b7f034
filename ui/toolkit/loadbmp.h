// CLoadBmp: the skin loader every skinned window mixes in. It reads the window's skin file of the
// interface set, loads the four state backgrounds (and the optional main background and button
// strip), sizes the window to its design size, lets the window create its skinned controls at the
// positions the file gives (their state images cut out of the backgrounds or the strip), and
// paints the background with its stretch point. UI thread only.
#pragma once

#include <string>

#include "platform/ui/cwnd.h"
#include "platform/ui/gdi.h"

class CDC;
class CEdit;
class CStaticEx;
class CSkinCbx;
class CSkinSlider;
class CxSkinButton;

class CLoadBmp {
public:
    CLoadBmp() = default;
    virtual ~CLoadBmp() = default;
    CLoadBmp(const CLoadBmp&) = delete;
    CLoadBmp& operator=(const CLoadBmp&) = delete;

    // skinFile and imageFolder are relative to rootFolder ("Interface\Default\Msg_config.ini",
    // "Interface\Default"); loads the backgrounds, sizes the owner, then LoadControls, whatever
    // the loading gave.
    void Init(CWnd* owner, const std::string& skinFile, const std::string& imageFolder, const std::string& rootFolder,
              int layoutMode);
    bool LoadBackgrounds();
    void LoadWindowSettings();
    void GetWindowSize(int* width, int* height) const;
    void SetStretchCorner(int x, int y);
    void DrawBackground(CDC* dc);

    // Control creators; skinFilePath is the full path of the skin file.
    void CreateSkinButton(const std::string& name, const char* section, const std::string& skinFilePath,
                          CxSkinButton* button, UINT id);
    void CreateSkinImageButton(const std::string& name, const char* section, const std::string& skinFilePath,
                               CxSkinButton* button, UINT id);
    void CreateSkinComboBox(const std::string& name, const char* section, const std::string& skinFilePath,
                            CSkinCbx* combo, UINT id, bool dropDownList);
    void CreateSkinSlider(const std::string& name, const char* section, const std::string& skinFilePath,
                          CSkinSlider* slider, UINT id);
    void CreateSkinStatic(const std::string& name, const char* section, const std::string& skinFilePath,
                          CStaticEx* label);
    void CreateSkinEdit(const std::string& name, const char* section, const std::string& skinFilePath, CEdit* edit,
                        DWORD style, UINT id);

    // A control's rectangle: (0, 0, 0, 0) when "%s_IsVisible" is 0 or missing, else "%s_Position".
    static RECT ReadControlRect(const std::string& name, const char* section, const std::string& skinFilePath);

    const std::string& SkinFilePath() const { return skinPath_; }
    std::string ImagePath(const std::string& value) const;
    POINT StretchPoint() const { return stretch_; }

    CWnd* owner_ = nullptr;
    std::string root_, skinFile_, imageFolder_;
    CBitmap backNormal_, backOver_, backDown_, backDisable_;
    CBitmap background_;   // optional: painted instead of the normal background
    CBitmap buttonImage_;  // optional: the strip of the buttons' state images
    int layoutMode_ = 0;

protected:
    // The derived window creates its controls here (with the creators above).
    virtual void LoadControls() = 0;

private:
    // The pieces of the normal, hover, pressed and disabled backgrounds at rect.
    void CutStatePieces(const RECT& rect, CBitmap pieces[4]) const;
    // The skin error box ("Load background image: PATH failed!"); style 0 or 0x30.
    void ShowLoadError(const std::string& path, UINT style) const;

    std::string skinPath_;
    SIZE design_{};
    POINT stretch_{};
};
