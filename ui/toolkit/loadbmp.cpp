/*
 * Loads a window's skin and paints it. Init joins the paths, loads the background bitmaps, sizes
 * the owner and then calls LoadControls, in which the derived window calls the creators. The
 * creators read the control's keys from a section of the skin file and, for skinned buttons, combo
 * boxes and the slider's backing, cut pieces out of the loaded bitmaps, so the bitmaps must be
 * there first. DrawBackground later works from the design size and stretch point that
 * LoadWindowSettings stored.
 */
#include "ui/toolkit/loadbmp.h"

#include <cstdio>

#include "platform/ui/cdc.h"
#include "platform/win/profile.h"
#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/skinbutton.h"
#include "ui/toolkit/skincombo.h"
#include "ui/toolkit/skincommon.h"
#include "ui/toolkit/skinpaint.h"
#include "ui/toolkit/skinslider.h"
#include "ui/toolkit/staticex.h"

using qel::toolkit::ReadSkinValue;
using qel::toolkit::Translate;

namespace {

constexpr DWORD kSkinButtonStyle = 0x5000000B;  // visible owner-drawn child
constexpr DWORD kStaticStyle = 0x50000000;
// CreateSkinComboBox takes this style when dropDownList is true and kDropDownStyle otherwise.
constexpr DWORD kDropDownListStyle = 0x54310243;
constexpr DWORD kDropDownStyle = 0x54210242;
constexpr DWORD kSliderStyle = 0x54000000;
// Added to a combo box's bottom edge for the Create call only.
constexpr int kOpenListHeight = 150;

}  // namespace

void CLoadBmp::Init(CWnd* owner, const std::string& skinFile, const std::string& imageFolder,
                    const std::string& rootFolder, int layoutMode)
{
    owner_ = owner;
    skinFile_ = skinFile;
    imageFolder_ = imageFolder;
    root_ = rootFolder;
    layoutMode_ = layoutMode;
    // Joined without a separator, so rootFolder has to end with one. This must precede the three
    // loading steps, which read the skin file through skinPath_ or, in LoadControls, through
    // SkinFilePath().
    skinPath_ = root_ + skinFile_;
    LoadBackgrounds();
    LoadWindowSettings();
    LoadControls();
}

std::string CLoadBmp::ImagePath(const std::string& value) const
{
    return root_ + imageFolder_ + "\\" + value;
}

void CLoadBmp::ShowLoadError(const std::string& path, UINT style) const
{
    char text[1024];
    // A text longer than 1023 characters is cut by snprintf. The words are translated one by one,
    // and the path stays as it is.
    std::snprintf(text, sizeof text, "%s: %s %s!", Translate("Load background image").c_str(), path.c_str(),
                  Translate("failed").c_str());
    ShowMessageBoxEx(owner_, text, Translate("System Prompt"), style);
}

bool CLoadBmp::LoadBackgrounds()
{
    std::string value = ReadSkinValue(skinPath_, "MainSettings", "BackImage_Up");
    // A skin without this key counts as having no backgrounds: the method stops without a message
    // box and does not look at the other keys either.
    if (value.empty())
        return false;
    if (!LoadBitmapFile(ImagePath(value), &backNormal_)) {
        ShowLoadError(ImagePath(value), MB_OK);
        return false;
    }
    struct Required {
        const char* key;
        CBitmap* bitmap;
    } required[] = {
        {"BackImage_Over", &backOver_}, {"BackImage_Down", &backDown_}, {"BackImage_Disable", &backDisable_}};
    // Unlike the first image, these have no check for an empty value: a missing key sends the bare
    // folder path to LoadBitmapFile. The first failure ends the method, so one box is shown at
    // most and the bitmaps after it stay unloaded.
    for (const Required& r : required) {
        value = ReadSkinValue(skinPath_, "MainSettings", r.key);
        if (!LoadBitmapFile(ImagePath(value), r.bitmap)) {
            ShowLoadError(ImagePath(value), MB_ICONEXCLAMATION);
            return false;
        }
    }
    struct Optional {
        const char* key;
        CBitmap* bitmap;
    } optional[] = {{"Background", &background_}, {"ButtonImage", &buttonImage_}};
    for (const Optional& o : optional) {
        value = ReadSkinValue(skinPath_, "MainSettings", o.key);
        // An absent key is fine here, but a key that names an unloadable file is still an error.
        if (!value.empty() && !LoadBitmapFile(ImagePath(value), o.bitmap)) {
            ShowLoadError(ImagePath(value), MB_ICONEXCLAMATION);
            return false;
        }
    }
    return true;
}

void CLoadBmp::GetWindowSize(int* width, int* height) const
{
    POINT size = ParsePointText(ReadSkinValue(skinPath_, "MainSettings", "MainWindow_Size"));
    // Either pointer may be null when the caller wants just one of the two values.
    if (width)
        *width = size.x;
    if (height)
        *height = size.y;
}

void CLoadBmp::LoadWindowSettings()
{
    int w = 0, h = 0;
    GetWindowSize(&w, &h);
    if (owner_ && owner_->GetSafeHwnd())
        owner_->MoveWindow(0, 0, w, h, TRUE);
    // DrawBackground takes this as the source size and does not ask the bitmap, so MainWindow_Size
    // should match the background image.
    design_ = SIZE{w, h};
    // The default stretch point is the middle of the design: "120,80" gives (60, 40). A
    // SetStretchCorner call made before this is overwritten, so windows call it from LoadControls
    // or later.
    stretch_ = POINT{w / 2, h / 2};
}

void CLoadBmp::SetStretchCorner(int x, int y)
{
    stretch_ = POINT{x, y};
}

void CLoadBmp::DrawBackground(CDC* dc)
{
    if (owner_ == nullptr || dc == nullptr)
        return;
    // The optional main background wins. State pieces are still cut from the four state
    // backgrounds, whichever image is painted here.
    HBITMAP image = background_.m_hObject ? background_.m_hObject : backNormal_.m_hObject;
    if (image == 0)
        return;
    RECT client;
    owner_->GetClientRect(&client);
    const int W = client.right, H = client.bottom, RW = design_.cx, RH = design_.cy, SX = stretch_.x, SY = stretch_.y;
    // Takes a target position and size, then a source position and size. Empty parts are skipped,
    // as happens when the stretch point lies on an edge or the client area is smaller than a part.
    auto copy = [&](int x, int y, int w, int h, int sx, int sy, int sw, int sh) {
        if (w > 0 && h > 0 && sw > 0 && sh > 0)
            qel::toolkit::PaintBitmapPart(dc, image, RECT{x, y, x + w, y + h}, RECT{sx, sy, sx + sw, sy + sh});
    };
    // The extra width and height that the stretched column and row have to fill.
    const int DX = W - RW, DY = H - RH;
    if (W > RW && H > RH) {
        // Nine parts: four corners at 1:1, four edges and the centre. With a 10 x 6 design,
        // stretch point (5, 3) and a 16 x 9 client, DX is 6 and DY is 3, so the right corners
        // start at x = 11, and x = 5 to 10 repeats source column 5.
        copy(0, 0, SX, SY, 0, 0, SX, SY);
        copy(SX + DX, 0, RW - SX, SY, SX, 0, RW - SX, SY);
        copy(0, SY + DY, SX, RH - SY, 0, SY, SX, RH - SY);
        copy(SX + DX, SY + DY, RW - SX, RH - SY, SX, SY, RW - SX, RH - SY);
        copy(SX, 0, DX, SY, SX, 0, 1, SY);
        copy(SX, SY + DY, DX, RH - SY, SX, SY, 1, RH - SY);
        copy(0, SY, SX, DY, 0, SY, SX, 1);
        copy(SX + DX, SY, RW - SX, DY, SX, SY, RW - SX, 1);
        copy(SX, SY, DX, DY, SX, SY, 1, 1);
    } else if (W > RW) {
        // Left and right parts keep their scale (clipped to H); the middle column is squeezed
        // from the full design height.
        copy(0, 0, SX, H, 0, 0, SX, H);
        copy(SX + DX, 0, RW - SX, H, SX, 0, RW - SX, H);
        copy(SX, 0, DX, H, SX, 0, 1, RH);
    } else if (H > RH) {
        // Taller but not wider: the rows above and below the stretch point are clipped to W, and
        // the single row at SY fills the DY rows between them.
        copy(0, 0, W, SY, 0, 0, W, SY);
        copy(0, SY + DY, W, RH - SY, 0, SY, W, RH - SY);
        copy(0, SY, W, DY, 0, SY, RW, 1);
    } else {
        // Not larger in either direction: the top left part is copied at 1:1 and the rest is cut
        // off.
        copy(0, 0, W, H, 0, 0, W, H);
    }
}

void CLoadBmp::CutStatePieces(const RECT& rect, CBitmap pieces[4]) const
{
    // The order normal, over, down, disabled is the one the creators rely on when they index the
    // pieces.
    CutBitmap(backNormal_.m_hObject, rect, &pieces[0]);
    CutBitmap(backOver_.m_hObject, rect, &pieces[1]);
    CutBitmap(backDown_.m_hObject, rect, &pieces[2]);
    CutBitmap(backDisable_.m_hObject, rect, &pieces[3]);
}

RECT CLoadBmp::ReadControlRect(const std::string& name, const char* section, const std::string& path)
{
    // The creators that use this still create a hidden control, with an empty rectangle, so its
    // window exists for later calls.
    if (GetPrivateProfileInt(section, (name + "_IsVisible").c_str(), 0, path.c_str()) == 0)
        return RECT{};
    return ParseRectText(ReadSkinValue(path, section, name + "_Position"));
}

void CLoadBmp::CreateSkinButton(const std::string& name, const char* section, const std::string& path,
                                CxSkinButton* button, UINT id)
{
    GetPrivateProfileInt(section, (name + "_IsVisible").c_str(), 0, path.c_str());  // no effect on buttons
    CBitmap pieces[4];                                                              // up, over, down, disable
    RECT rect;
    // With a strip, each state has its own source rectangle, such as "Ok_UpPosition", and
    // "Ok_Position" just places the button. Without one, "Ok_Position" is both the place and the
    // area cut from the four backgrounds, so the button blends into the window.
    if (buttonImage_.m_hObject) {
        const char* words[] = {"Up", "Over", "Down", "Disable"};
        for (int i = 0; i < 4; ++i)
            CutBitmap(buttonImage_.m_hObject,
                      ParseRectText(ReadSkinValue(path, section, name + "_" + words[i] + "Position")), &pieces[i]);
        rect = ParseRectText(ReadSkinValue(path, section, name + "_Position"));
    } else {
        rect = ParseRectText(ReadSkinValue(path, section, name + "_Position"));
        CutStatePieces(rect, pieces);
    }
    button->Create("", kSkinButtonStyle, rect, owner_, id);
    // SetSkin takes the pressed image before the hover image, hence the indexes 0, 2, 1, 3.
    button->SetSkin(pieces[0], pieces[2], pieces[1], pieces[3], 0, 1, 0, 156);
    std::string text = ReadSkinValue(path, section, name + "_Text");
    if (!text.empty())
        button->SetText(Translate(text));
    std::string color = ReadSkinValue(path, section, name + "_TextColor");
    if (!color.empty())
        button->SetTextColor(qel::toolkit::ParseSkinColor(color));
    std::string tip = ReadSkinValue(path, section, name + "_TipText");
    if (!tip.empty())
        button->SetToolTipText(Translate(tip));
}

void CLoadBmp::CreateSkinImageButton(const std::string& name, const char* section, const std::string& path,
                                     CxSkinButton* button, UINT id)
{
    RECT rect = ReadControlRect(name, section, path);
    CBitmap pieces[4];
    // The pieces always come from the backgrounds here, even when a button strip is loaded, and a
    // hidden button gets an empty rectangle.
    CutStatePieces(rect, pieces);
    button->Create("", kSkinButtonStyle, rect, owner_, id);
    button->SetSkin(pieces[0], pieces[2], pieces[1], pieces[3], 0, 1, 0, 0);
    std::string tip = ReadSkinValue(path, section, name + "_TipText");
    if (!tip.empty())
        button->SetToolTipText(Translate(tip));
}

void CLoadBmp::CreateSkinComboBox(const std::string& name, const char* section, const std::string& path,
                                  CSkinCbx* combo, UINT id, bool dropDownList)
{
    RECT rect = ReadControlRect(name, section, path);
    CBitmap pieces[4];
    CutStatePieces(rect, pieces);
    combo->SetBitmaps(pieces[0], pieces[2], pieces[1], pieces[3]);
    RECT created = rect;
    // Create is given the height of the closed box plus the list: a position of "10,10,110,30" is
    // created with its bottom at 180 and then moved back to a height of 20.
    created.bottom += kOpenListHeight;
    combo->Create(dropDownList ? kDropDownListStyle : kDropDownStyle, created, owner_, id);
    // The open list's height is not part of the closed control.
    combo->MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, FALSE);
}

void CLoadBmp::CreateSkinSlider(const std::string& name, const char* section, const std::string& path,
                                CSkinSlider* slider, UINT id)
{
    RECT rect = ReadControlRect(name, section, path);
    CBitmap back;
    CutBitmap(backNormal_.m_hObject, rect, &back);
    // These keys carry no control name, so sliders that share a section share their thumb images.
    const char* keys[] = {"BackImage_Normal", "BackImage_Over", "BackImage_Down", "BackImage_Disable"};
    CBitmap thumbs[4];
    for (int i = 0; i < 4; ++i) {
        std::string file = ImagePath(ReadSkinValue(path, section, keys[i]));
        // One missing thumb gives up the whole slider: it is never created, and callers must
        // expect it to have no window handle.
        if (!LoadBitmapFile(file, &thumbs[i])) {
            ShowLoadError(file, MB_ICONEXCLAMATION);
            return;
        }
    }
    slider->SetBitmaps(thumbs[0], thumbs[2], thumbs[1], thumbs[3], back);
    slider->ModifyStyleEx(0, 0x80);
    slider->Create("QelSkinSlider", "", kSliderStyle, rect, owner_, id);
}

void CLoadBmp::CreateSkinStatic(const std::string& name, const char* section, const std::string& path, CStaticEx* label)
{
    RECT rect = ReadControlRect(name, section, path);
    label->Create("", kStaticStyle, rect, owner_, 0xFFFF);
    label->SetBkColor(qel::toolkit::ParseSkinColor(ReadSkinValue(path, section, name + "_BackColor")));
    label->SetTextColor(qel::toolkit::ParseSkinColor(ReadSkinValue(path, section, name + "_TextColor")));
    // The background colour is always set, but it is marked valid only when "_BackValide" is
    // present and not 0.
    label->SetBkColorValid(GetPrivateProfileInt(section, (name + "_BackValide").c_str(), 0, path.c_str()) != 0);
}

void CLoadBmp::CreateSkinEdit(const std::string& name, const char* section, const std::string& path, CEdit* edit,
                              DWORD style, UINT id)
{
    // The style comes whole from the caller, and a hidden edit is still created with an empty
    // rectangle.
    edit->Create(style, ReadControlRect(name, section, path), owner_, id);
}
