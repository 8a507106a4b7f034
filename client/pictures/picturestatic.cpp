/*
 * Holds either a scaled bitmap or a text, since showing one drops the other, and paints it over
 * the background colour. Changes only invalidate; OnPaint does the drawing.
 */
#include "client/pictures/picturestatic.h"

#include "client/shell/uihelpers.h"
#include "platform/ui/cdc.h"

bool CPictureStatic::ShowPicture(HBITMAP picture)
{
    text_.clear();
    RECT client{};
    GetClientRect(&client);
    // Scaled here because OnPaint copies pixels one to one.
    const bool shown = ScaleBitmap(&scaled_, picture, SIZE{client.right - client.left, client.bottom - client.top});
    // Resets the handle, so HasPicture turns false and no earlier picture remains.
    if (!shown)
        scaled_.DeleteObject();
    Invalidate();
    return shown;
}

void CPictureStatic::ShowText(const std::string& text)
{
    scaled_.DeleteObject();
    text_ = text;
    Invalidate();
}

void CPictureStatic::SetColors(COLORREF background, COLORREF text)
{
    background_ = background;
    textColor_ = text;
    Invalidate();
}

void CPictureStatic::OnPaint()
{
    CPaintDC dc(this);
    RECT client{};
    GetClientRect(&client);
    dc.FillSolidRect(&client, background_);
    if (scaled_.m_hObject != 0) {
        CDC memory;
        memory.CreateCompatibleDC(&dc);
        CBitmap* old = memory.SelectObject(&scaled_);
        dc.BitBlt(0, 0, client.right - client.left, client.bottom - client.top, &memory, 0, 0, SRCCOPY);
        // Takes scaled_ out of the memory DC before that DC ends.
        memory.SelectObject(old);
        return;
    }
    if (!text_.empty()) {
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(textColor_);
        dc.DrawText(text_, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}
