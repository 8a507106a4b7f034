/*
 * Measures the text at stretches from 95 down to 70 in steps of 5 and stops at the first that
 * fits.
 */
#include "platform/ui/textfit.h"

#include <QFontMetrics>

namespace qel::ui {

QFont FitFont(const QFont& font, const QString& text, int room)
{
    // With no positive room the font comes back unchanged.
    if (room <= 0 || QFontMetrics(font).horizontalAdvance(text) <= room)
        return font;
    QFont narrower = font;
    for (int stretch = 95; stretch >= 70; stretch -= 5) {
        narrower.setStretch(stretch);
        if (QFontMetrics(narrower).horizontalAdvance(text) <= room)
            break;
    }
    return narrower;
}

}  // namespace qel::ui
