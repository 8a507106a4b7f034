/*
 * Paints points, lines, rectangles, bitmaps and text into a 32-bit picture, or records the same
 * requests for later. One context class does both: with a list set, each drawing call stores a
 * step through record(), otherwise it writes pixels. CDrawList::draw closes the circle by building
 * a painting context and sending the recorded steps back through those same calls in order. Text
 * goes through a process-wide glyph cache under one mutex, which turns a string into a run of
 * glyphs that measuring and painting both walk.
 */
#include "platform/playsdk/cdrawcontext.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "base/log/clogger.h"
#include "platform/surface/videosurface.h"

namespace {

const CDrawFont& defaultFont()
{
    // Built on first use and kept for the rest of the program, so the reference stays valid. Its
    // face name is not one of the serif names in fontFile(), so text drawn with no font selected
    // uses the regular sans file.
    static const CDrawFont font(FontDescription{"Sans", 16, 400});
    return font;
}

// Font files of the faces the overlays name; faces without a file of their own use the sans face.
const char* fontFile(const std::string& face, bool bold)
{
    static const char* const kDir = "/usr/share/fonts/truetype/dejavu/";
    // The strings are static because the returned pointers also serve as map keys in FontCache,
    // which compares them by address. The same file must therefore yield the same pointer on every
    // call.
    static const std::string paths[4] = {
        std::string(kDir) + "DejaVuSans.ttf",
        std::string(kDir) + "DejaVuSans-Bold.ttf",
        std::string(kDir) + "DejaVuSerif.ttf",
        std::string(kDir) + "DejaVuSerif-Bold.ttf",
    };
    bool serif = face == "Serif" || face == "Times New Roman";
    // The serif choice picks the pair and the weight picks within it: a bold "Serif" gives 2 + 1 =
    // 3, while "Arial" in regular weight gives 0.
    return paths[(serif ? 2 : 0) + (bold ? 1 : 0)].c_str();
}

// Next code point of UTF-8 text; malformed bytes count as themselves.
uint32_t nextCodePoint(const std::string& text, size_t* at)
{
    // Requires *at to be below the text's size. At least one byte is consumed per call, which is
    // what lets the loop in layout() end.
    unsigned char c = static_cast<unsigned char>(text[(*at)++]);
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    // The mask drops the length bits of the lead byte. For the bytes C3 A9, extra is 1, C3 & 1F
    // leaves 3, and the loop below gives (3 << 6) | 29 hex = E9.
    uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int i = 0; i < extra && *at < text.size(); ++i) {
        unsigned char n = static_cast<unsigned char>(text[*at]);
        // A byte that does not continue the sequence is not consumed, so the next call starts on
        // it and a cut-off sequence does not swallow the character after it.
        if ((n & 0xC0) != 0x80) {
            break;
        }
        cp = (cp << 6) | (n & 0x3F);
        ++*at;
    }
    return cp;
}

// One FreeType library and its faces, shared by all contexts under one lock.
class FontCache {
public:
    static FontCache& instance()
    {
        static FontCache cache;
        return cache;
    }
    std::mutex& lock() { return lock_; }
    // The face sized to a cell height; null when no font file can be loaded. Requires lock().
    FT_Face face(const FontDescription& font)
    {
        if (library_ == nullptr) {
            return nullptr;
        }
        const char* file = fontFile(font.face, font.weight >= 600);
        // The lookup inserts a null entry for a new path. After a failed load the entry stays
        // null, so the next call for that file tries again and logs again.
        FT_Face& face = faces_[file];
        if (face == nullptr && FT_New_Face(library_, file, 0, &face) != 0) {
            QEL_LOG(LOG_WARNING, "player: cannot load font file %s", file);
            face = nullptr;
            return nullptr;
        }
        // One face object serves every height of its file, so the size is requested on each call,
        // not just at loading. FreeType takes it in 64ths of a pixel: a height of 16 becomes 1024.
        // Heights below 1 are raised to 1.
        FT_Size_RequestRec request{};
        request.type = FT_SIZE_REQUEST_TYPE_CELL;
        request.height = static_cast<FT_Long>(std::max(font.height, 1)) << 6;
        if (FT_Request_Size(face, &request) != 0) {
            return nullptr;
        }
        return face;
    }

    struct Glyph {
        int width = 0;
        int rows = 0;
        int left = 0;
        int top = 0;
        int advance = 0;
        std::vector<uint8_t> coverage;
    };
    struct Run {
        int ascent = 0;
        std::vector<const Glyph*> glyphs;
    };
    // The rendered glyphs of a text in a font, from the cache, into run (whose room is kept for
    // the next text); glyphs never change once made, so the caller may draw them without the lock.
    // A glyph drawn before takes no heap.
    void layout(const FontDescription& font, const std::string& text, Run* run)
    {
        // Held for the whole layout, because the face's current size and its glyph slot are
        // shared: another thread asking for a different height midway would change what is
        // rendered here.
        std::lock_guard<std::mutex> guard(lock_);
        run->ascent = 0;
        run->glyphs.clear();
        FT_Face f = face(font);
        if (f == nullptr) {
            // Without a face the run stays empty, so the text measures 0 and paints nothing, not
            // even its opaque ground.
            return;
        }
        run->ascent = static_cast<int>(f->size->metrics.ascender >> 6);
        const char* file = fontFile(font.face, font.weight >= 600);  // one of a few fixed paths
        for (size_t at = 0; at < text.size();) {
            uint32_t cp = nextCodePoint(text, &at);
            // Each glyph is a separate heap object owned by the map and is not removed again, so
            // the plain pointers handed out in runs stay valid while later insertions grow the
            // map.
            auto& slot = glyphs_[std::make_tuple(file, font.height, cp)];
            if (!slot) {
                slot = std::make_unique<Glyph>();
                // If loading fails, the empty glyph stays in the cache: it has no rows and no
                // advance, and the load is not tried again for this key.
                if (FT_Load_Char(f, cp, FT_LOAD_RENDER) == 0) {
                    const FT_GlyphSlot g = f->glyph;
                    slot->width = static_cast<int>(g->bitmap.width);
                    slot->rows = static_cast<int>(g->bitmap.rows);
                    slot->left = g->bitmap_left;
                    slot->top = g->bitmap_top;
                    slot->advance = static_cast<int>(g->advance.x >> 6);
                    slot->coverage.resize(static_cast<size_t>(slot->width) * slot->rows);
                    // The next load overwrites FreeType's glyph slot, so the coverage is copied
                    // out. Rows are copied one by one because the source row step (pitch) can
                    // differ from the width, while the stored rows are packed.
                    for (int r = 0; r < slot->rows; ++r) {
                        const uint8_t* src = g->bitmap.buffer + static_cast<ptrdiff_t>(r) * g->bitmap.pitch;
                        std::copy(src, src + slot->width,
                                  slot->coverage.begin() + static_cast<ptrdiff_t>(r) * slot->width);
                    }
                }
            }
            run->glyphs.push_back(slot.get());
        }
    }

private:
    FontCache()
    {
        if (FT_Init_FreeType(&library_) != 0) {
            library_ = nullptr;
        }
    }
    std::mutex lock_;
    FT_Library library_ = nullptr;
    std::map<const char*, FT_Face> faces_;  // by fontFile()'s path; guarded by lock_
    // By font file (fontFile()'s paths, which never move), cell height and code point.
    std::map<std::tuple<const char*, int, uint32_t>, std::unique_ptr<Glyph>> glyphs_;  // guarded by lock_
};

}  // namespace

CDrawContext::CDrawContext(uint32_t* pixels, int width, int height, int stride)
    : pixels_(pixels), width_(width), height_(height), stride_(stride)
{
}

CDrawContext::CDrawContext(CDrawList* list, int width, int height)
    : pixels_(nullptr), list_(list), width_(width), height_(height), stride_(width)
{
}

// Appends a step carrying the context's current colours and background mode; the caller fills in
// the fields its kind uses. The reference is good only until the next record() on the list, since
// growing the vector may move the steps.
CDrawList::Step& CDrawContext::record(CDrawList::Step::Kind kind)
{
    std::vector<CDrawList::Step>& steps = list_->steps_;
    if (list_->used_ == steps.size()) {
        steps.emplace_back();
    }
    // A step kept from an earlier recording is set whole again; its text keeps its room.
    CDrawList::Step& step = steps[list_->used_++];
    step.kind = kind;
    step.a = step.b = step.c = step.d = 0;
    step.colour = 0;
    step.font = FontDescription();
    step.text.clear();
    step.bitmap.reset();
    step.textColor = textColor_;
    step.bkColor = bkColor_;
    step.bkMode = bkMode_;
    return step;
}

void CDrawList::draw(uint32_t* pixels, int width, int height, int stride) const
{
    if (pixels == nullptr || width <= 0 || height <= 0) {
        return;
    }
    // This context has no list, so the calls below paint instead of recording.
    CDrawContext dc(pixels, width, height, stride);
    for (size_t i = 0; i < used_; ++i) {
        const Step& step = steps_[i];
        // Every step restores its own colours and mode, so the result does not depend on what
        // earlier steps left behind.
        dc.setTextColor(step.textColor);
        dc.setBkColor(step.bkColor);
        dc.setBkMode(step.bkMode);
        switch (step.kind) {
            case Step::kPixel:
                dc.setPixel(step.a, step.b, step.colour);
                break;
            case Step::kText: {
                const CDrawFont font(step.font);
                dc.selectFont(&font);
                dc.textOut(step.a, step.b, step.text);
                // The context holds only a pointer to the font, which is about to go out of scope.
                dc.selectFont(nullptr);
                break;
            }
            case Step::kFill:
                dc.fillRect(step.a, step.b, step.c, step.d, step.colour);
                break;
            case Step::kLine:
                dc.drawLine(step.a, step.b, step.c, step.d, step.colour);
                break;
            case Step::kBitmap:
                if (step.bitmap) {
                    dc.transparentBlt(step.a, step.b, step.c, step.d, *step.bitmap, step.colour);
                }
                break;
        }
    }
}

uint32_t CDrawContext::toRgb(uint32_t colorref)
{
    // Swaps the red and blue bytes and sets the top byte to opaque: 0x0000FF, red as a COLORREF,
    // becomes 0xFFFF0000.
    return 0xFF000000u | ((colorref & 0xFF) << 16) | (colorref & 0xFF00) | ((colorref >> 16) & 0xFF);
}

uint32_t CDrawContext::pixel(int x, int y) const
{
    if (pixels_ == nullptr || x < 0 || y < 0 || x >= width_ || y >= height_) {
        return 0;
    }
    return pixels_[static_cast<size_t>(y) * stride_ + x];
}

void CDrawContext::setPixel(int x, int y, uint32_t rgb)
{
    if (list_ != nullptr) {
        // Points outside the picture are dropped here and take up no step; the other kinds are
        // stored unclipped and clipped when drawn.
        if (x >= 0 && y >= 0 && x < width_ && y < height_) {
            CDrawList::Step& step = record(CDrawList::Step::kPixel);
            step.a = x;
            step.b = y;
            step.colour = rgb;
        }
        return;
    }
    if (x >= 0 && y >= 0 && x < width_ && y < height_) {
        pixels_[static_cast<size_t>(y) * stride_ + x] = rgb;
    }
}

const CDrawFont* CDrawContext::selectFont(const CDrawFont* font)
{
    const CDrawFont* before = font_;
    font_ = font;
    return before;
}

FontDescription CDrawContext::currentFont() const
{
    return (font_ != nullptr ? *font_ : defaultFont()).description();
}

int CDrawContext::textWidth(const std::string& text)
{
    // Kept per thread so its vector's room is reused from call to call. Measuring needs no pixels,
    // so it also works on a recording context.
    thread_local FontCache::Run run;
    FontCache::instance().layout(currentFont(), text, &run);
    int advance = 0;
    for (const auto* glyph : run.glyphs) {
        advance += glyph->advance;
    }
    return advance;
}

void CDrawContext::textOut(int x, int y, const std::string& text)
{
    FontDescription font = currentFont();
    if (list_ != nullptr) {
        if (!text.empty()) {
            CDrawList::Step& step = record(CDrawList::Step::kText);
            step.a = x;
            step.b = y;
            // The step keeps the description, not the font pointer, so the caller's font may be
            // gone by the time the list is drawn.
            step.font = std::move(font);
            step.text = text;
        }
        return;
    }
    thread_local FontCache::Run run;
    FontCache::instance().layout(font, text, &run);
    if (run.glyphs.empty()) {
        return;
    }
    int cell = font.height;
    if (bkMode_ == kOpaque) {
        // The same sum as textWidth(), so the ground is exactly as wide as the measured text. It
        // is filled before the glyphs because they blend with what lies beneath.
        int advance = 0;
        for (const auto* glyph : run.glyphs) {
            advance += glyph->advance;
        }
        fillRect(x, y, x + advance, y + cell, bkColor_);
    }
    uint32_t rgb = toRgb(textColor_);
    int penX = x;
    for (const auto* g : run.glyphs) {
        for (int row = 0; row < g->rows; ++row) {
            // The baseline is at y + ascent and top counts upwards from it: with y 10, ascent 15
            // and top 12, the first row lands on 13.
            int py = y + run.ascent - g->top + row;
            if (py < y || py >= y + cell || py < 0 || py >= height_) {
                continue;  // the cell clips the glyph, as a text cell does
            }
            for (int col = 0; col < g->width; ++col) {
                int px = penX + g->left + col;
                unsigned coverage = g->coverage[static_cast<size_t>(row) * g->width + col];
                if (coverage == 0 || px < 0 || px >= width_) {
                    continue;
                }
                uint32_t& dst = pixels_[static_cast<size_t>(py) * stride_ + px];
                // Weighs one channel by coverage out of 255: 200 over 100 at coverage 51 gives
                // (200 * 51 + 100 * 204) / 255 = 120.
                auto mix = [coverage](uint32_t a, uint32_t b, int shift) {
                    uint32_t ca = (a >> shift) & 0xFF;
                    uint32_t cb = (b >> shift) & 0xFF;
                    return ((ca * coverage + cb * (255 - coverage)) / 255) << shift;
                };
                dst = 0xFF000000u | mix(rgb, dst, 16) | mix(rgb, dst, 8) | mix(rgb, dst, 0);
            }
        }
        penX += g->advance;
    }
}

void CDrawContext::fillRect(int left, int top, int right, int bottom, uint32_t colorref)
{
    if (list_ != nullptr) {
        CDrawList::Step& step = record(CDrawList::Step::kFill);
        step.a = left;
        step.b = top;
        step.c = right;
        step.d = bottom;
        step.colour = colorref;
        return;
    }
    uint32_t rgb = toRgb(colorref);
    // The right and bottom edges are exclusive: a fill from (-5, 2) to (10, 4) covers columns 0 to
    // 9 of rows 2 and 3.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width_);
    bottom = std::min(bottom, height_);
    for (int y = top; y < bottom; ++y) {
        std::fill(pixels_ + static_cast<size_t>(y) * stride_ + left, pixels_ + static_cast<size_t>(y) * stride_ + right,
                  rgb);
    }
}

void CDrawContext::drawLine(int x0, int y0, int x1, int y1, uint32_t colorref)
{
    if (list_ != nullptr) {
        CDrawList::Step& step = record(CDrawList::Step::kLine);
        step.a = x0;
        step.b = y0;
        step.c = x1;
        step.d = y1;
        step.colour = colorref;
        return;
    }
    uint32_t rgb = toRgb(colorref);
    int dx = std::abs(x1 - x0);
    int dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1;
    int sy = y0 < y1 ? 1 : -1;
    // Bresenham's line with dy kept negative, so a single error term serves all directions. From
    // (0, 0) to (2, 1) it paints (0, 0), (1, 1) and (2, 1); both ends are included.
    int err = dx + dy;
    // The cap bounds the work for far-off end points, since points outside the picture are walked
    // too; a longer line stops after 100000 points.
    for (int steps = 0; steps < 100000; ++steps) {
        setPixel(x0, y0, rgb);
        if (x0 == x1 && y0 == y1) {
            break;
        }
        // Taken before either update, so both tests judge the same error and a diagonal step can
        // move x and y together.
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void CDrawContext::transparentBlt(int x, int y, int w, int h, const PlainBitmap& bitmap, uint32_t transparent)
{
    // Tested before recording, so empty copies take no step, and the divisions by w and h below
    // never meet zero.
    if (w <= 0 || h <= 0 || bitmap.width <= 0 || bitmap.height <= 0) {
        return;
    }
    if (list_ != nullptr) {
        CDrawList::Step& step = record(CDrawList::Step::kBitmap);
        step.a = x;
        step.b = y;
        step.c = w;
        step.d = h;
        step.colour = transparent;
        // The step owns a copy of the bitmap, so the caller may change or free its own before the
        // list is drawn.
        step.bitmap = std::make_shared<const PlainBitmap>(bitmap);
        return;
    }
    // The top byte is masked off here and in src, so a pixel's alpha plays no part in the match.
    uint32_t key = toRgb(transparent) & 0x00FFFFFF;
    for (int row = 0; row < h; ++row) {
        // Since row is below h, the result stays below the bitmap's height: 2 source rows over 8
        // give row 0 four times, then row 1 four times. The product is taken in 64 bits so that
        // large sizes do not overflow.
        int sy = static_cast<int>(static_cast<int64_t>(row) * bitmap.height / h);
        for (int col = 0; col < w; ++col) {
            int sx = static_cast<int>(static_cast<int64_t>(col) * bitmap.width / w);
            uint32_t src = bitmap.pixels[static_cast<size_t>(sy) * bitmap.width + sx] & 0x00FFFFFF;
            if (src != key) {
                setPixel(x + col, y + row, 0xFF000000u | src);
            }
        }
    }
}
