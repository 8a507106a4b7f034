// What the device tree panel and its roles share: the rows of the trees' image table, the talk
// colour and the live state of a channel whose session is open.
#pragma once

#include "platform/ui/wintypes.h"

namespace devictree {

constexpr COLORREF kTalkColour = 255;  // red
constexpr int kLiveSessionOpen = 3;

// Rows and columns of the tree's image table.
constexpr int kRowDevice = 1, kRowIpc = 2, kRowChannel = 3, kRowDecoder = 6, kRowServer = 18;
// TV walls share the decoders' row.
constexpr int kRowTvWall = 6;

}  // namespace devictree
