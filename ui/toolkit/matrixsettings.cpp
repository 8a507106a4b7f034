/*
 * Reads the settings of named display widgets from one ini file and draws their bitmaps. The
 * folder and file paths are shared by all objects and worked out once, by SetProgramFolder or else
 * by the first constructor. SetName then stores a widget's name and calls LoadSettings, which uses
 * the name to build its keys. With no settings file, the loaders return and leave the members as
 * they were.
 */
#include "ui/toolkit/matrixsettings.h"

#include <cstdlib>
#include <filesystem>

#include "platform/win/profile.h"
#include "ui/toolkit/skincommon.h"
#include "ui/toolkit/skinpaint.h"

namespace {

struct Paths {
    // Kept apart from the paths, because an empty path can also be the result of a finished
    // lookup.
    bool computed = false;
    std::string folder, file;
};

Paths& ThePaths()
{
    static Paths paths;
    return paths;
}

void Compute(const std::string& programFolder)
{
    Paths& p = ThePaths();
    p.computed = true;
    if (programFolder.empty())
        return;  // no program folder: nothing is read, and no later widget tries again
    // The folder is joined directly, so programFolder must end with a separator.
    p.folder = programFolder + "Interface\\Default\\MatrixBmp\\Chinese\\";
    p.file = p.folder + "matrix_config.ini";
}

std::string ReadValue(const char* section, const std::string& key, uint32_t size)
{
    // The size includes the terminating null: 64 allows 63 characters. Returning c_str() drops the
    // unused nulls, which would otherwise remain part of the string.
    std::string buffer(size, '\0');
    GetPrivateProfileString(section, key.c_str(), "", buffer.data(), size, CConfigBase::SettingsFile().c_str());
    return buffer.c_str();
}

std::string Trim(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    // A text of blanks only has no first character to keep and gives an empty string.
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

COLORREF Hex(const std::string& s)
{
    // A COLORREF holds red in its lowest byte, so "0000FF" is red and not blue. Text without hex
    // digits gives 0.
    return static_cast<COLORREF>(std::strtoul(Trim(s).c_str(), nullptr, 16));
}

}  // namespace

void CConfigBase::SetProgramFolder(const std::string& folder)
{
    // Replaces the paths even if they were already worked out, but widgets loaded earlier keep
    // their values until their next SetName.
    Compute(folder);
}

CConfigBase::CConfigBase()
{
    if (!ThePaths().computed) {
        std::error_code error;
        std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
        // parent_path() has no trailing slash, so one is added for Compute. If the link can't be
        // read, the empty folder turns the settings off.
        Compute(error ? std::string() : exe.parent_path().string() + "/");
    }
}

const std::string& CConfigBase::SettingsFile()
{
    return ThePaths().file;
}

const std::string& CConfigBase::MatrixFolder()
{
    return ThePaths().folder;
}

bool CConfigBase::SetName(const char* name)
{
    // A null name keeps the former name and settings.
    if (name == nullptr)
        return false;
    name_ = std::string(name).substr(0, 259);
    LoadSettings();
    return true;
}

void CBmpBase::LoadSettings()
{
    if (SettingsFile().empty())
        return;
    m_visible = GetPrivateProfileInt("Bitmaps", (name_ + "_IsVisible").c_str(), 0, SettingsFile().c_str()) != 0;
    m_path.clear();
    // A hidden bitmap gets no path, so its old image is released below and no file is opened.
    if (m_visible)
        m_path = (MatrixFolder() + ReadValue("Bitmaps", name_ + "_BmpPath", 64)).substr(0, 260);
    m_bitmap.DeleteObject();
    if (!m_path.empty())
        LoadBitmapFile(m_path, &m_bitmap);
}

bool CBmpBase::Draw(CDC* dc, int x, int y, const RECT* clip)
{
    auto image = m_bitmap.Image();
    if (!m_visible || !image || image->isNull())
        return false;
    RECT r{x, y, x + image->width(), y + image->height()};
    if (clip == nullptr) {
        qel::toolkit::PaintBitmapPart(dc, m_bitmap, r, RECT{0, 0, image->width(), image->height()});
        return true;
    }
    RECT i{std::max(r.left, clip->left), std::max(r.top, clip->top), std::min(r.right, clip->right),
           std::min(r.bottom, clip->bottom)};
    // The clip rectangle uses the same coordinates as x and y, and the source part is shifted to
    // match: drawn at x = 10 with a clip starting at 14, the copy begins at source column 4.
    if (i.right > i.left && i.bottom > i.top)
        qel::toolkit::PaintBitmapPart(dc, m_bitmap, i, RECT{i.left - x, i.top - y, i.right - x, i.bottom - y});
    // True even when the clip leaves nothing to paint. False means hidden or without an image.
    return true;
}

void CPosBase::LoadSettings()
{
    if (!SettingsFile().empty())
        m_rect = ParseRectText(ReadValue("Position", name_ + "_Pos", 64));
}

void CPosBase::OffsetPos(int dx, int dy)
{
    // Moves the rectangle in memory only, and the next LoadSettings replaces it.
    m_rect.left += dx;
    m_rect.right += dx;
    m_rect.top += dy;
    m_rect.bottom += dy;
}

void CPosBase::DrawBitmap(CDC* dc, CBmpBase* bitmap, const RECT* clip)
{
    // Only the top left corner counts, since the size comes from the bitmap.
    if (bitmap)
        bitmap->Draw(dc, m_rect.left, m_rect.top, clip);
}

void CDrawRectArray::LoadSettings()
{
    if (SettingsFile().empty())
        return;
    std::string value = Trim(ReadValue("UseRate", name_, 256));
    if (value.empty())
        return;
    size_t start = 0;
    // Five decimal numbers, then two hex colours. A shorter list leaves the remaining members
    // unchanged, but an empty part between commas is stored as 0.
    for (int i = 0; i < 7; ++i) {
        size_t comma = value.find(',', start);
        std::string part = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (i < 5)
            m_values[i] = std::atoi(part.c_str());
        else
            m_colors[i - 5] = Hex(part);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // Runs after the parsing, so the brushes always match the current colours, even when the list
    // ended early.
    for (int i = 0; i < 2; ++i) {
        m_brushes[i].DeleteObject();
        m_brushes[i].CreateSolidBrush(m_colors[i]);
    }
}

void CDrawText::LoadSettings()
{
    if (SettingsFile().empty())
        return;
    std::string value = ReadValue("TextSet", name_, 256);
    if (value.empty())
        return;
    std::string parts[4];
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        // The fourth part takes the rest of the text, commas included: "12,FF,0,A,B" gives the
        // face "A,B".
        size_t comma = i < 3 ? value.find(',', start) : std::string::npos;
        parts[i] = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // Blank parts keep the present value, so a setting can change the colour alone, as in ",FF".
    if (!Trim(parts[0]).empty())
        m_height = std::atoi(parts[0].c_str());
    if (!Trim(parts[1]).empty())
        m_color = Hex(parts[1]);
    if (!Trim(parts[2]).empty())
        m_format = static_cast<UINT>(std::atoi(parts[2].c_str()));
    // A Windows face name holds 31 characters and a null.
    if (!Trim(parts[3]).empty())
        m_face = Trim(parts[3]).substr(0, 31);
    // The font is rebuilt last because it needs the final height and face.
    m_font.DeleteObject();
    m_font.CreateFont(m_height, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0x20, m_face.c_str());
}
