/*
 * Turns a skin's colours into a QPalette and picks readable colours for a selected row. The
 * palette is filled group by group, with in-between tones mixed from the skin's own. The row
 * choice measures contrast from relative luminance: it tries the highlight as it is, then a field
 * shifted to suit the highlighted text. The functions share no state; ApplySkinPalette alone
 * changes something outside, the application's palette.
 */
#include "ui/toolkit/skinpalette.h"

#include <QApplication>
#include <QStyle>
#include <cmath>

#include "platform/ui/gdi.h"

namespace qel::toolkit {

namespace {

// t runs from 0 (all a) to 1 (all b).
QColor Mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// Each channel is linearised before the weights, which sum to 1: black gives 0 and white 1.
double Luminance(const QColor& c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The highlight moved away from the text's side of the scale (a light text wants a darker field)
// until the text reads on it, or as far as black or white.
QColor ReadableField(const QColor& highlight, const QColor& text)
{
    // Around 0.18 black and white contrast about equally with the text. Above it black gives over
    // 0.23 / 0.05 = 4.6, up to it white gives at least 1.05 / 0.23 = 4.56, so the target itself
    // exceeds 4.5.
    const QColor target = Luminance(text) > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
    QColor field = highlight;
    // Each step mixes from the highlight, not from the last field, so it moves an even 5%; step 20
    // is the target itself.
    for (int step = 1; step <= 20 && ContrastRatio(field, text) < kReadableContrast; ++step)
        field = Mix(highlight, target, step / 20.0);
    return field;
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a), lb = Luminance(b);
    // The 0.05 keeps black from dividing by zero; white on black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

SelectedRowColours SelectedRow(const QColor& highlight, const QColor& rowText, const QColor& highlightedText)
{
    if (ContrastRatio(highlight, rowText) >= kReadableContrast)
        return {highlight, rowText};
    const QColor field = ReadableField(highlight, highlightedText);
    // A row colour close to the highlighted text's reads on that field too.
    if (ContrastRatio(field, rowText) >= kReadableContrast)
        return {field, rowText};
    return {field, highlightedText};
}

QPalette SkinPalette(const SharedSkin& skin)
{
    const QColor text = qel::ui::ToQColor(skin.fontColor);
    const QColor window = qel::ui::ToQColor(skin.dialogBkColor);
    const QColor button = qel::ui::ToQColor(skin.dialogCtrlBkColor);
    const QColor base = qel::ui::ToQColor(skin.editBkColor);
    const QColor over = qel::ui::ToQColor(skin.dialogCtrlOverBkColor);
    const QColor border = qel::ui::ToQColor(skin.tabBorderColor);
    const QColor highlight = qel::ui::ToQColor(skin.tabSelColor);

    // This constructor derives the full set of roles from two colours; the loop then replaces
    // those it names.
    QPalette palette(button, window);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor shown = disabled ? Mix(text, window, 0.5) : text;
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::AlternateBase, over);
        palette.setColor(group, QPalette::Button, button);
        palette.setColor(group, QPalette::WindowText, shown);
        palette.setColor(group, QPalette::Text, shown);
        palette.setColor(group, QPalette::ButtonText, shown);
        palette.setColor(group, QPalette::BrightText, text);
        palette.setColor(group, QPalette::PlaceholderText, Mix(text, base, 0.45));
        palette.setColor(group, QPalette::ToolTipBase, over);
        palette.setColor(group, QPalette::ToolTipText, text);
        palette.setColor(group, QPalette::Highlight, disabled ? border : highlight);
        palette.setColor(group, QPalette::HighlightedText, text);
        palette.setColor(group, QPalette::Link, Mix(highlight, text, 0.35));
        palette.setColor(group, QPalette::LinkVisited, Mix(highlight, text, 0.2));
        palette.setColor(group, QPalette::Light, Mix(border, text, 0.3));
        palette.setColor(group, QPalette::Midlight, border);
        palette.setColor(group, QPalette::Mid, Mix(border, window, 0.5));
        palette.setColor(group, QPalette::Dark, Mix(window, QColor(Qt::black), 0.4));
        palette.setColor(group, QPalette::Shadow, QColor(Qt::black));
    }
    return palette;
}

void ApplySkinPalette(const SharedSkin& skin)
{
    // Without a QApplication (none yet, or a plain QCoreApplication) there is no widget palette to
    // set.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    if (skin.fontColor == skin.dialogBkColor) {
        QApplication::setPalette(QApplication::style()->standardPalette());
        return;
    }
    QApplication::setPalette(SkinPalette(skin));
}

}  // namespace qel::toolkit
