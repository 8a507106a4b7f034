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

// The contrast ratio a selected row's text has on its field at least.
inline constexpr double kReadableContrast = 4.5;

// How a selected row is drawn: its field and its text colour.
struct SelectedRowColours {
    QColor field;
    QColor text;
};

// A selected row of a list whose rows have colours of their own (an alarm's red, a grade's
// colour): the row keeps its colour on the highlight when it reads there; else its text takes the
// highlighted-text colour. The field is the highlight, darkened (for a light text) or lightened
// (for a dark one) only as far as that text needs to read with kReadableContrast.
SelectedRowColours SelectedRow(const QColor& highlight, const QColor& rowText, const QColor& highlightedText);

}  // namespace qel::toolkit
