// Overlays of one output window: texts and pictures placed in percent of the window, drawn on
// the composed picture once per frame; an overlay can blink with a period of 2000 ms.
//
// Threads: everything here runs under the owning player's lock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/playsdk/cdrawcontext.h"
#include "player/ovelaplayer.h"

struct OSD_TXT_ITEM {
    int id = 0;
    int x = 0;
    int y = 0;
    OvelaColorref colour = 0;
    char text[256] = {};
    int font = 0;
    int size = 0;
    int blinkPeriod = 0;
    std::unique_ptr<CDrawFont> fontHandle;  // made at the first drawing
    int fontHeight = 0;
    int bold = 0;
    int transparent = 0;
    OvelaColorref backColour = 0;
};

struct OSD_IMG_ITEM {
    int id = 0;
    int x = 0;
    int y = 0;
    int kind = 0;
    OvelaHbitmap bitmap = 0;  // owned: deleted with the overlay
    int blinkPeriod = 0;
};

struct OSD_LIST {
    std::vector<OSD_TXT_ITEM> texts;
    std::vector<OSD_IMG_ITEM> images;
    int nextId = 1;

    OSD_LIST() = default;
    OSD_LIST(const OSD_LIST&) = delete;
    OSD_LIST& operator=(const OSD_LIST&) = delete;
    // Deletes every owned bitmap.
    ~OSD_LIST();

    bool empty() const { return texts.empty() && images.empty(); }
    // Adds a text overlay and returns its id; windowHeight is the picture height in pixels
    // that automatic placement stops at.
    int addText(const OSD_INFO_TXT& info, int blink, int windowHeight);
    int addImage(const OSD_INFO_IMG& info, int blink);
    void removeText(int id);
    void removeImage(int id);
};

// Automatic placement of a text: the first free row from 4 down in steps of 16.
int OsdAutoRow(const std::vector<OSD_TXT_ITEM>& texts, int windowHeight);

// Draws the list's overlays on a picture of width x height.
void DrawOsdList(CDrawContext& dc, int width, int height, OSD_LIST& list);

// Process-wide settings of the overlays.
void SetOsdTransparentColour(uint32_t colorref);
uint32_t OsdTransparentColour();
// The millisecond tick count blinking follows; tests install their own.
using OsdTickSource = uint64_t (*)();
void SetOsdTickSource(OsdTickSource source);
// The library's own pictures by overlay kind 2..6; 0 for any other kind. The caller owns it.
OvelaHbitmap LoadOsdResource(int kind);
