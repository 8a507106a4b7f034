/*
 * Turns skin file text into colours, points and rectangles, prepares bitmaps, and keeps the
 * process-wide state that skinned windows share. Colours go from the ini file through
 * ReadSkinValue and ParseNumbers into the one SharedSkin object; the translator and the message
 * box handler sit in function-local statics until replaced. The bitmap functions work on the image
 * behind a handle and return false on failure. None of the shared state is locked.
 */
#include "ui/toolkit/skincommon.h"

#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "platform/win/profile.h"

namespace qel::toolkit {
namespace {

Translator& TranslatorSlot()
{
    static Translator translator;
    return translator;
}

MessageBoxHandler& HandlerSlot()
{
    static MessageBoxHandler handler;
    return handler;
}

// Returns exactly count numbers, so callers index the result without a check. "10,,abc" with count
// 4 gives 10, 0, 0, 0: the empty part and the word both read 0, and the fourth number is never
// reached.
std::vector<int> ParseNumbers(const std::string& text, size_t count)
{
    std::vector<int> numbers(count, 0);
    size_t start = 0;
    for (size_t i = 0; i < count && start <= text.size(); ++i) {
        size_t comma = text.find(',', start);
        std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Leading blanks and a sign; a non-number is 0; a number beyond the int range stops there.
        long long n = std::strtoll(part.c_str(), nullptr, 10);
        numbers[i] = static_cast<int>(std::clamp<long long>(n, INT32_MIN, INT32_MAX));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return numbers;
}

}  // namespace

std::string ReadSkinValue(const std::string& file, const char* section, const std::string& key)
{
    char buffer[kSkinValueSize] = {};
    GetPrivateProfileString(section, key.c_str(), "", buffer, kSkinValueSize, file.c_str());
    return buffer;
}

COLORREF ParseSkinColor(const std::string& text)
{
    // Components wrap rather than saturate: "300,20,10" gives red 300 & 0xFF = 44, and -1 would
    // give 255.
    std::vector<int> n = ParseNumbers(text, 3);
    return RGB(n[0] & 0xFF, n[1] & 0xFF, n[2] & 0xFF);
}

void SetTranslator(Translator translator)
{
    TranslatorSlot() = std::move(translator);
}

std::string Translate(const std::string& text)
{
    // An empty std::function tests false, so without an installed translator the text comes back
    // as it is.
    return TranslatorSlot() ? TranslatorSlot()(text) : text;
}

SharedSkin& GetSharedSkin()
{
    static SharedSkin skin;
    return skin;
}

void LoadSharedSkinColors(const std::string& path)
{
    SharedSkin& skin = GetSharedSkin();
    auto color = [&path](const char* key) { return ParseSkinColor(ReadSkinValue(path, "MainSettings", key)); };
    skin.fontColor = color("Font_Color");
    skin.dialogBkColor = color("Dialog_BkColor");
    skin.dialogCtrlBkColor = color("Dialog_CtrlBkColor");
    skin.dialogCtrlOverBkColor = color("Dialog_CtrlOverBkColor");
    skin.editBkColor = color("Edit_BkColor");
    skin.tabBorderColor = color("TabCtrl_Border_BkColor");
    skin.tabHeaderColor = color("TabCtrl_Header_BkColor");
    skin.tabSelColor = color("TabCtrl_SelBkColor");
    skin.tabUnselColor = color("TabCtrl_UnSelBkColor");
    skin.listHeaderTextColor = color("ListCtrl_Header_Text_Color");
    skin.listAlarmColor = color("MyList_Alarm_Occur_Color");
    skin.listNormalColor = color("MyList_Normal_Color");
}

void SetMessageBoxHandler(MessageBoxHandler handler)
{
    HandlerSlot() = std::move(handler);
}

const MessageBoxHandler& GetMessageBoxHandler()
{
    return HandlerSlot();
}

bool ReadSkinRect(const std::string& file, const char* section, const char* key, RECT* out)
{
    if (file.empty())
        return false;
    const std::string text = ReadSkinValue(file, section, key);
    // Read into locals so that out stays untouched unless four numbers match. Stricter than
    // ParseRectText: "1, 2, 3, 4" passes, but "1 ,2,3,4" stops at the blank before the comma and
    // fails.
    int l = 0, t = 0, r = 0, b = 0;
    if (std::sscanf(text.c_str(), "%d,%d,%d,%d", &l, &t, &r, &b) != 4)
        return false;
    *out = RECT{l, t, r, b};
    return true;
}

}  // namespace qel::toolkit

bool LoadBitmapFile(const std::string& path, CBitmap* bitmap)
{
    if (bitmap == nullptr || path.empty())
        return false;
    // The old picture is released before the load, so it does not survive a file that fails to
    // load; a null bitmap or an empty path returns earlier and changes nothing.
    bitmap->DeleteObject();
    return bitmap->LoadFromFile(path) != FALSE;
}

bool LoadBitmapResource(const std::string& rootFolder, int id, CBitmap* bitmap)
{
    CBitmap file;
    // rootFolder is joined as it stands, so it must end with a separator. Loading into a local
    // keeps the caller's bitmap unchanged when the file cannot be read.
    if (bitmap == nullptr || !LoadBitmapFile(rootFolder + "res/bitmap-" + std::to_string(id) + ".bmp", &file))
        return false;
    std::shared_ptr<QImage> image = CBitmap::ImageOf(file.m_hObject);
    if (!image || image->isNull())
        return false;
    QImage picture = image->convertToFormat(QImage::Format_ARGB32);
    // COLORREF has red in its low byte and QRgb has blue there, so the key is rebuilt by
    // component. The comparison below masks out alpha, and a match becomes 0, fully transparent.
    const QRgb key = qRgb(GetRValue(qel::toolkit::kKeyColor), GetGValue(qel::toolkit::kKeyColor),
                          GetBValue(qel::toolkit::kKeyColor));
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if ((row[x] & 0x00FFFFFFu) == (key & 0x00FFFFFFu))
                row[x] = 0;
    }
    // Kept with its alpha channel (a bitmap made from an image is opaque).
    bitmap->DeleteObject();
    return bitmap->Attach(CBitmap::Register(std::make_shared<QImage>(std::move(picture)))) != FALSE;
}

bool CreateBitmapRegion(HBITMAP bitmap, COLORREF key, CRgn* region)
{
    std::shared_ptr<QImage> image = CBitmap::ImageOf(bitmap);
    if (region == nullptr || !image || image->isNull())
        return false;
    return region->CreateFromKeyColor(*image, key) != FALSE;
}

POINT ParsePointText(const std::string& text)
{
    std::vector<int> n = qel::toolkit::ParseNumbers(text, 2);
    return POINT{n[0], n[1]};
}

RECT ParseRectText(const std::string& text)
{
    std::vector<int> n = qel::toolkit::ParseNumbers(text, 4);
    return RECT{n[0], n[1], n[2], n[3]};
}

bool CutBitmap(HBITMAP source, const RECT& rect, CBitmap* target)
{
    std::shared_ptr<QImage> image = CBitmap::ImageOf(source);
    if (target == nullptr || !image || image->isNull() || rect.right <= rect.left || rect.bottom <= rect.top)
        return false;
    // The part is painted into its own image before target is released, so source may be target's
    // own handle. Where rect reaches beyond the source, the black fill remains.
    QImage piece(rect.right - rect.left, rect.bottom - rect.top, QImage::Format_RGB32);
    piece.fill(Qt::black);
    QPainter painter(&piece);
    painter.drawImage(QPoint(0, 0), *image, qel::ui::ToQRect(rect));
    painter.end();
    target->DeleteObject();
    return target->CreateFromImage(piece) != FALSE;
}
