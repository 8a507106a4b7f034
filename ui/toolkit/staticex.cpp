/*
 * Keeps a label's text, colours and font and paints them as a single line. The setters store first
 * and ask for a repaint only once a window exists, so a label can be set up before it is created.
 * Painting reads those fields and settles the font on first use if none was given.
 */
#include "ui/toolkit/staticex.h"

#include <QWidget>

#include "platform/ui/cdc.h"

void CStaticEx::SetText(const std::string& text)
{
    text_ = text;
    if (GetWidget())
        Invalidate(FALSE);
}

void CStaticEx::SetTextColor(COLORREF color)
{
    textColor_ = color;
    if (GetWidget())
        Invalidate(FALSE);
}

void CStaticEx::SetBkColor(COLORREF color)
{
    bkColor_ = color;
    if (GetWidget())
        Invalidate(FALSE);
}

void CStaticEx::SetBkColorValid(bool valid)
{
    bkValid_ = valid;
    if (GetWidget())
        Invalidate(FALSE);
}

// A null or unreadable font leaves the current one in place. Setting hasFont_ stops the first
// paint from replacing the copy with its own choice.
void CStaticEx::SetFont(const CFont* font)
{
    LOGFONT description;
    if (font == nullptr || !font->GetLogFont(&description))
        return;
    font_.DeleteObject();
    font_.CreateFontIndirect(&description);
    hasFont_ = true;
}

void CStaticEx::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    if (!hasFont_) {
        // The parent's font at the label's height, made once.
        QFont font = GetParent() && GetParent()->GetWidget() ? GetParent()->GetWidget()->font() : DefaultDialogFont();
        // Qt needs a pixel size above zero, so a label without height gets 1.
        font.setPixelSize(client.bottom > 0 ? client.bottom : 1);
        font_.SetFont(font);
        hasFont_ = true;
    }
    CFont* old = dc.SelectObject(&font_);
    dc.SetTextColor(textColor_);
    if (bkValid_) {
        dc.SetBkMode(OPAQUE);
        dc.SetBkColor(bkColor_);
    } else {
        dc.SetBkMode(TRANSPARENT);
    }
    dc.IntersectClipRect(client.left, client.top, client.right, client.bottom);
    // On an opaque background the trailing blanks carry the colour on past the text; the clip
    // stops them at the label's edge.
    dc.TextOut(0, 0, text_ + std::string(26, ' '));
    dc.SelectObject(old);
}
