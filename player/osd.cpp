/*
 * Keeps a list of texts and pictures laid over the video and paints them on a draw context. Adding
 * an item stores its place, look and blink period under a new id; each later draw turns the
 * percentages into pixels for the current window size and leaves out items in the dark half of
 * their blink. Pictures are held as BitmapRegistry handles that the list gives back on removal or
 * destruction. The key colour and the tick source are process-wide atomics, but a list has no lock
 * here, and drawing also changes it by caching fonts, so callers must keep its uses apart.
 */
#include "player/osd.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>

#include "platform/surface/videosurface.h"

namespace {

// Starts as the same magenta that makeResource paints behind its symbols; setting another colour
// does not repaint them.
std::atomic<uint32_t> transparentColour{0x00FF00FF};

uint64_t steadyTicks()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// Never null, since the setter puts steadyTicks back for a null source, so DrawOsdList calls it
// unchecked.
std::atomic<OsdTickSource> tickSource{steadyTicks};

// In ticks of the source, which are milliseconds with steadyTicks.
constexpr int kBlinkPeriod = 2000;
constexpr int kRowStep = 16;

// Faces by font code; the two CJK faces are drawn with the sans face when no CJK font is there.
const char* faceOf(int code)
{
    switch (code) {
        case 1:
            return "Arial";
        case 2:
            return "Serif";
        case 3:
            return "Sans";
        case 101:
            return "\xE5\xAE\x8B\xE4\xBD\x93";
        case 102:
            return "\xE9\xBB\x91\xE4\xBD\x93";
        // Null makes DrawOsdList keep the face of the context's current font.
        default:
            return nullptr;
    }
}

// The phase comes from the tick alone, so items with the same period blink together whenever they
// were added. With 2000, remainders 0 to 1000 show and 1001 to 1999 hide; a period below 1 always
// shows.
bool visible(int period, uint64_t tick)
{
    return period < 1 || tick % static_cast<uint64_t>(period) <= static_cast<uint64_t>(period / 2);
}

void deleteBitmap(OvelaHbitmap bitmap)
{
    if (bitmap != 0) {
        BitmapRegistry::instance().remove(bitmap);
    }
}

// The five pictures: 24 x 24 symbols on magenta.
std::shared_ptr<PlainBitmap> makeResource(int kind)
{
    auto bm = std::make_shared<PlainBitmap>();
    bm->width = 24;
    bm->height = 24;
    bm->pixels.assign(24 * 24, 0x00FF00FF);
    // Right and bottom are exclusive and nothing is clipped, so coordinates must stay within 0 to
    // 24.
    auto fill = [&bm](int l, int t, int r, int b, uint32_t rgb) {
        for (int y = t; y < b; ++y) {
            for (int x = l; x < r; ++x) {
                bm->pixels[static_cast<size_t>(y) * 24 + x] = rgb;
            }
        }
    };
    switch (kind) {
        case 2:  // blue video camera: body and lens
            fill(3, 8, 16, 17, 0x000050E0);
            fill(16, 10, 21, 15, 0x000050E0);
            fill(5, 5, 9, 8, 0x000050E0);
            break;
        case 3:  // green film strip with holes
            fill(5, 2, 19, 22, 0x0020A040);
            for (int y = 4; y < 21; y += 4) {
                // Holes are painted in the background colour, so they vanish with it when that is
                // the key colour.
                fill(6, y, 8, y + 2, 0x00FF00FF);
                fill(16, y, 18, y + 2, 0x00FF00FF);
            }
            break;
        case 4:  // red alarm beacon: dome and base
            fill(8, 5, 16, 17, 0x00E02020);
            fill(6, 17, 18, 20, 0x00802020);
            fill(11, 2, 13, 5, 0x00E02020);
            break;
        case 5:  // dark-blue loudspeaker
            fill(4, 9, 9, 15, 0x00102080);
            // The cone grows by a row at both ends per column: rows 9 to 14 at x = 9, rows 3 to 20
            // at x = 15.
            for (int x = 9; x < 16; ++x) {
                fill(x, 9 - (x - 9), x + 1, 15 + (x - 9), 0x00102080);
            }
            break;
        case 6:  // dark-blue microphone: head, stem, foot
            fill(9, 3, 15, 13, 0x00102080);
            fill(11, 13, 13, 19, 0x00102080);
            fill(7, 19, 17, 21, 0x00102080);
            break;
        default:
            return nullptr;
    }
    return bm;
}

}  // namespace

void SetOsdTransparentColour(uint32_t colorref)
{
    transparentColour.store(colorref);
}

uint32_t OsdTransparentColour()
{
    return transparentColour.load();
}

void SetOsdTickSource(OsdTickSource source)
{
    tickSource.store(source != nullptr ? source : steadyTicks);
}

// The caller owns the returned handle; 0 means the kind has no built-in picture.
OvelaHbitmap LoadOsdResource(int kind)
{
    auto bitmap = makeResource(kind);
    return bitmap ? BitmapRegistry::instance().add(std::move(bitmap)) : 0;
}

OSD_LIST::~OSD_LIST()
{
    for (const OSD_IMG_ITEM& image : images) {
        deleteBitmap(image.bitmap);
    }
}

// Tries 4, 20, 36 and so on, looking only at texts in the left half (x up to 50). Touching counts
// as blocked: a text at 4 also blocks 20, because 4 + 16 = 20, so the next one lands on 36. The
// first candidate at or past windowHeight - 16 is returned even if taken, which ends the search.
int OsdAutoRow(const std::vector<OSD_TXT_ITEM>& texts, int windowHeight)
{
    int candidate = 4;
    for (;;) {
        if (candidate >= windowHeight - kRowStep) {
            return candidate;
        }
        bool blocked = false;
        for (const OSD_TXT_ITEM& t : texts) {
            if (t.x <= 50 && ((t.y >= candidate && t.y <= candidate + kRowStep) ||
                              (t.y + kRowStep >= candidate && t.y + kRowStep <= candidate + kRowStep - 1))) {
                blocked = true;
                break;
            }
        }
        if (!blocked) {
            return candidate;
        }
        candidate += kRowStep;
    }
}

int OSD_LIST::addText(const OSD_INFO_TXT& info, int blink, int windowHeight)
{
    OSD_TXT_ITEM item;
    item.id = nextId++;
    // A -1 in either coordinate discards both and places the text automatically.
    if (info.x != -1 && info.y != -1) {
        item.x = info.x;
        item.y = info.y;
    } else {
        item.x = 10;
        item.y = OsdAutoRow(texts, windowHeight);
    }
    item.colour = info.colour;
    memcpy(item.text, info.text, sizeof item.text - 1);
    item.text[sizeof item.text - 1] = '\0';
    item.font = info.font;
    item.size = info.size;
    item.bold = info.bold;
    item.transparent = info.transparent;
    item.backColour = info.backColour;
    item.blinkPeriod = blink != 0 ? kBlinkPeriod : 0;
    texts.push_back(std::move(item));
    // Read from the stored element, as item has been moved from.
    return texts.back().id;
}

int OSD_LIST::addImage(const OSD_INFO_IMG& info, int blink)
{
    OSD_IMG_ITEM item;
    item.id = nextId++;
    item.x = info.x;
    item.y = info.y;
    item.kind = info.kind;
    if (info.kind == 1) {
        // The list takes over the caller's handle: removeImage and the destructor remove it from
        // the registry.
        item.bitmap = info.bitmap;
    } else {
        item.bitmap = LoadOsdResource(info.kind);
    }
    item.blinkPeriod = blink != 0 ? kBlinkPeriod : 0;
    images.push_back(item);
    return item.id;
}

void OSD_LIST::removeText(int id)
{
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        if (it->id == id) {
            texts.erase(it);
            return;
        }
    }
}

void OSD_LIST::removeImage(int id)
{
    for (auto it = images.begin(); it != images.end(); ++it) {
        if (it->id == id) {
            // Must come before the erase, which destroys the item holding the handle.
            deleteBitmap(it->bitmap);
            images.erase(it);
            return;
        }
    }
}

void DrawOsdList(CDrawContext& dc, int w, int h, OSD_LIST& list)
{
    if (list.empty()) {
        return;
    }
    // Read once per draw, so all items are judged at the same moment.
    uint64_t tick = tickSource.load()();
    if (!list.texts.empty()) {
        // Selecting null is only a way to learn the current font, which is put straight back.
        const CDrawFont* remembered = dc.selectFont(nullptr);
        dc.selectFont(remembered);
        for (OSD_TXT_ITEM& t : list.texts) {
            if (!visible(t.blinkPeriod, tick)) {
                continue;
            }
            dc.setTextColor(t.colour);
            if (t.transparent != 0) {
                dc.setBkMode(CDrawContext::kTransparent);
            } else {
                dc.setBkColor(t.backColour);
            }
            int left = w * t.x / 100;
            int top = h * t.y / 100;
            // Cut to the space below top: with h = 720, y = 95 and size = 10, top is 684 and the
            // height 36 instead of 72.
            int fontHeight = std::min(h * t.size / 100, h - top);
            // The font is kept between draws and rebuilt only when its pixel height changes, as
            // after a resize.
            if (t.fontHandle && t.fontHeight != fontHeight) {
                t.fontHandle.reset();
            }
            if (!t.fontHandle && fontHeight > 0) {
                FontDescription description = dc.currentFont();
                if (const char* face = faceOf(t.font)) {
                    description.face = face;
                }
                description.height = fontHeight;
                if (t.bold != 0) {
                    description.weight = 700;
                }
                t.fontHandle = std::make_unique<CDrawFont>(description);
                t.fontHeight = fontHeight;
            }
            if (t.fontHandle) {
                dc.selectFont(t.fontHandle.get());
            }
            dc.textOut(left, top, t.text);
        }
        // Without this the context would keep pointing at a font owned by a list item, which may
        // be removed later.
        dc.selectFont(remembered);
    }
    for (const OSD_IMG_ITEM& image : list.images) {
        if (image.bitmap == 0 || !visible(image.blinkPeriod, tick)) {
            continue;
        }
        auto bitmap = BitmapRegistry::instance().find(image.bitmap);
        if (!bitmap) {
            continue;
        }
        // Both sides scale with the window width, which keeps the proportions: a 24 x 24 picture
        // is 48 x 48 at w = 1300.
        dc.transparentBlt(w * image.x / 100, h * image.y / 100, w * bitmap->width / 650, w * bitmap->height / 650,
                          *bitmap, OsdTransparentColour());
    }
}
