// What every skinned window shares: the value readers of the skin files, the bitmap helpers
// (load, cut, key-colour region), the colours of the shared skin, and the two hooks the client
// installs (translation of texts, and where message boxes go). UI thread only.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/gdi.h"
#include "platform/ui/wintypes.h"

namespace qel::toolkit {

// Every skin value is read into a buffer of this many characters (so at most 63 are used).
inline constexpr uint32_t kSkinValueSize = 64;
inline constexpr COLORREF kKeyColor = 0x00FF00FF;  // magenta: cut out of window shapes

// A skin value, cut to its first 63 bytes (at a character boundary); empty when missing.
std::string ReadSkinValue(const std::string& file, const char* section, const std::string& key);
// "left,top,right,bottom" of a skin key into out; false (out unchanged) when the file name is
// empty or the key is missing or holds fewer than four numbers.
bool ReadSkinRect(const std::string& file, const char* section, const char* key, RECT* out);
// "r,g,b" with red in the low byte; each component keeps its low 8 bits; empty gives black.
COLORREF ParseSkinColor(const std::string& text);

// Translation of operator texts (the client installs the language set's; none: unchanged).
using Translator = std::function<std::string(const std::string&)>;
void SetTranslator(Translator translator);
std::string Translate(const std::string& text);

// The shared skin of "public_config.ini" [MainSettings] that the toolkit's controls paint with;
// the client's configuration fills it at start-up.
struct SharedSkin {
    COLORREF fontColor = RGB(0xE6, 0xEA, 0xF0);
    COLORREF dialogBkColor = RGB(0x1E, 0x23, 0x2B);
    COLORREF dialogCtrlBkColor = RGB(0x1E, 0x23, 0x2B);
    COLORREF dialogCtrlOverBkColor = RGB(0x2A, 0x31, 0x3C);
    COLORREF editBkColor = RGB(0x12, 0x16, 0x1C);
    COLORREF tabBorderColor = RGB(0x3A, 0x44, 0x52);
    COLORREF tabHeaderColor = RGB(0x16, 0x1A, 0x21);
    COLORREF tabSelColor = RGB(0x2D, 0x7F, 0xD2);
    COLORREF tabUnselColor = RGB(0x26, 0x2D, 0x37);
    COLORREF listHeaderTextColor = RGB(0xE6, 0xEA, 0xF0);
    COLORREF listAlarmColor = RGB(0xE0, 0x4F, 0x4F);
    COLORREF listNormalColor = RGB(0xE6, 0xEA, 0xF0);
};
SharedSkin& GetSharedSkin();
// Reads the colour keys of "public_config.ini" [MainSettings] (missing keys give black).
void LoadSharedSkinColors(const std::string& publicConfigPath);

// Where ShowMessageBox goes: the skinned box unless a handler is installed (tests, or a client
// that routes its questions elsewhere). Null restores the skinned box.
using MessageBoxHandler = std::function<int(const std::string& text, const std::string& caption, UINT style)>;
void SetMessageBoxHandler(MessageBoxHandler handler);
const MessageBoxHandler& GetMessageBoxHandler();

}  // namespace qel::toolkit

// Loads a bitmap file (BMP, also PNG and JPEG) at its own size; true when loaded.
bool LoadBitmapFile(const std::string& path, CBitmap* bitmap);
// One of the program's own pictures by resource id (a menu item's bitmap, ...): "res/bitmap-ID.bmp"
// in the program folder rootFolder, its pixels of the key colour made transparent; true when loaded.
bool LoadBitmapResource(const std::string& rootFolder, int id, CBitmap* bitmap);
// The bitmap's area minus every run of pixels of the key colour, into region; false (region
// unchanged) when the bitmap is empty.
bool CreateBitmapRegion(HBITMAP bitmap, COLORREF key, CRgn* region);
// "x,y" and "left,top,right,bottom": numbers split at commas from the left, blanks ignored, a
// non-number reads 0, missing numbers 0.
POINT ParsePointText(const std::string& text);
RECT ParseRectText(const std::string& text);
// A 1:1 copy of rect of source as a new bitmap in target (the old one released); false when the
// source is empty or the rectangle is empty.
bool CutBitmap(HBITMAP source, const RECT& rect, CBitmap* target);
