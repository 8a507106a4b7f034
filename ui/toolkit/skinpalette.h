// The shared skin's colours as the application's palette, so that every widget the window layer
// makes without colours of its own (trees, lists, a combo box's open list, file dialogs, scroll
// areas, tool tips) draws from the skin instead of the desktop's light defaults. UI thread only.
#pragma once

#include <QColor>
#include <QPalette>

#include "ui/toolkit/skincommon.h"

namespace qel::toolkit {

// The palette of a skin: dialog background for windows and buttons, the edit background for
// item views and fields, the skin's font colour for every text, the selected tab's colour for
// selections; disabled texts halfway between text and background.
QPalette SkinPalette(const SharedSkin& skin);

// Makes SkinPalette the application's palette. A skin whose font colour equals its dialog
// background (a set without colours) gives the style's standard palette back instead.
void ApplySkinPalette(const SharedSkin& skin);

// The contrast ratio of two colours (1 to 21), from their relative luminance.
double ContrastRatio(const QColor& a, const QColor& b);

// The background of a selected row drawn in the row's own text colour: the highlight, darkened
// (for a light text) or lightened (for a dark one) until the text reads on it with a ratio of at
// least 3, so an alarm's red stays readable when its row is selected.
QColor ReadableHighlight(const QColor& highlight, const QColor& text);

}  // namespace qel::toolkit
