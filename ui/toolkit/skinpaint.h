// Bitmap painting shared by the skinned controls: source-copy blits, stretched or tiled, with an
// optional key colour that is left out. UI thread only.
#pragma once

#include "platform/ui/cdc.h"

namespace qel::toolkit {

// Paints the whole image into dst: mode 0 copies 1:1 (clipped), 1 stretches, 2 tiles from the
// top-left. Pixels of key (CLR_INVALID: none) are not painted.
void PaintBitmap(CDC* dc, HBITMAP image, const RECT& dst, int mode, COLORREF key = CLR_INVALID);
// Copies src of image into dst, stretched when the sizes differ (source copy, no smoothing).
void PaintBitmapPart(CDC* dc, HBITMAP image, const RECT& dst, const RECT& src);

}  // namespace qel::toolkit
