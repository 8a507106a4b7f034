/*
 * Keeps a tree's own colours in two places on its widget: a dynamic property remembers the value
 * that was set, and the palette makes Qt paint with it. The setters go through Set, which writes
 * both; the getters read the property alone through Stored, so a colour put into the palette by
 * other means is not reported.
 */
#include "platform/ui/treecolors.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QVariant>
#include <QWidget>

namespace {

// The colour set on the tree is kept on its widget (absent: the default).
const char* const kTextProperty = "qelTreeTextColor";
const char* const kBkProperty = "qelTreeBkColor";

COLORREF Stored(const CTreeCtrl& tree, const char* property)
{
    QWidget* widget = tree.GetWidget();
    const QVariant value = widget != nullptr ? widget->property(property) : QVariant();
    // Validity, not the value, marks a colour as set: black is stored as 0 and still comes back as
    // 0.
    return value.isValid() ? static_cast<COLORREF>(value.toUInt()) : CLR_INVALID;
}

COLORREF Set(CTreeCtrl& tree, const char* property, QPalette::ColorRole role, COLORREF color)
{
    QWidget* widget = tree.GetWidget();
    if (widget == nullptr)
        return CLR_INVALID;
    // Read before the property is overwritten, or the caller would get the new colour back.
    const COLORREF before = Stored(tree, property);
    // Setting an invalid QVariant removes a dynamic property, which is how the tree returns to
    // having no colour set.
    widget->setProperty(property, color == CLR_INVALID ? QVariant() : QVariant(static_cast<uint>(color)));
    QPalette palette = widget->palette();
    palette.setColor(role, color == CLR_INVALID ? QApplication::palette(widget).color(role)
                                                : QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
    // An unchanged palette is not set again, which spares the widget a needless palette change.
    if (palette != widget->palette())
        widget->setPalette(palette);
    return before;
}

}  // namespace

COLORREF SetTreeTextColor(CTreeCtrl& tree, COLORREF color)
{
    return Set(tree, kTextProperty, QPalette::Text, color);
}

COLORREF SetTreeBkColor(CTreeCtrl& tree, COLORREF color)
{
    return Set(tree, kBkProperty, QPalette::Base, color);
}

COLORREF GetTreeTextColor(const CTreeCtrl& tree)
{
    return Stored(tree, kTextProperty);
}

COLORREF GetTreeBkColor(const CTreeCtrl& tree)
{
    return Stored(tree, kBkProperty);
}
