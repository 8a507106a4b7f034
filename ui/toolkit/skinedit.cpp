#include "ui/toolkit/skinedit.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>

#include "platform/ui/cdc.h"
#include "ui/toolkit/skinpaint.h"

bool IsPasteKey(UINT key)
{
    Qt::KeyboardModifiers modifiers = QApplication::keyboardModifiers();
    return (key == 'V' && (modifiers & Qt::ControlModifier)) || (key == 0x2D && (modifiers & Qt::ShiftModifier));
}

void RefuseContextMenu(QWidget* widget)
{
    if (widget)
        widget->setContextMenuPolicy(Qt::NoContextMenu);
}

bool IsRefusedNameChar(UINT ch)
{
    switch (ch) {
        case '"':
        case '&':
        case '\'':
        case '/':
        case '<':
        case '>':
        case '\\':
            return true;
        default:
            return false;
    }
}

// --- CEditEx ---------------------------------------------------------------------------------------

CEditEx::CEditEx()
{
    font_.CreatePointFont(80, "MS Shell Dlg");
}

void CEditEx::SetBkBitmap(HBITMAP bitmap)
{
    background_.DeleteObject();
    if (auto image = CBitmap::ImageOf(bitmap); image && !image->isNull())
        background_.CreateFromImage(image->copy());
    ApplyColors();
    if (GetWidget())
        Invalidate();
}

void CEditEx::SetTextFont(const CFont* font)
{
    LOGFONT description;
    if (font == nullptr || !font->GetLogFont(&description))
        return;
    font_.DeleteObject();
    font_.CreateFontIndirect(&description);
    if (GetWidget()) {
        GetWidget()->setFont(font_.Font());
        Invalidate();
    }
}

void CEditEx::SetTextColor(COLORREF color)
{
    textColor_ = color;
    ApplyColors();
}

void CEditEx::ApplyColors()
{
    if (auto* box = qobject_cast<QPlainTextEdit*>(GetWidget())) {
        // A multi-line edit: the same colours over the frame image, its text area clear.
        QPalette palette = box->palette();
        palette.setColor(QPalette::Text, qel::ui::ToQColor(textColor_));
        palette.setColor(QPalette::Base, Qt::transparent);
        box->setPalette(palette);
        box->viewport()->setAutoFillBackground(false);
        if (background_.m_hObject != 0)
            box->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: %1; }")
                                   .arg(qel::ui::ToQColor(textColor_).name()));
        return;
    }
    auto* line = qobject_cast<QLineEdit*>(GetWidget());
    if (line == nullptr)
        return;
    QPalette palette = line->palette();
    palette.setColor(QPalette::Text, qel::ui::ToQColor(textColor_));
    palette.setColor(QPalette::Base, Qt::transparent);
    line->setPalette(palette);
    const bool password = (style_ & ES_PASSWORD) != 0;
    if (password)
        line->setEchoMode(QLineEdit::Password);  // one "*" per character, as the painted text has it
    // The parent's control colours fill an edit's background when it paints; over the frame image
    // the sheet keeps the field clear, so that the image stays seen.
    if (password || background_.m_hObject != 0)
        line->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1;%2 }")
                                .arg(qel::ui::ToQColor(textColor_).name(),
                                     password ? QStringLiteral(" lineedit-password-character: 42;") : QString()));
}

void CEditEx::OnWidgetAttached()
{
    CEdit::OnWidgetAttached();
    if (auto* line = qobject_cast<QLineEdit*>(GetWidget()))
        line->setFrame(false);
    if (auto* box = qobject_cast<QPlainTextEdit*>(GetWidget()))
        box->setFrameShape(QFrame::NoFrame);
    ApplyColors();
}

std::string CEditEx::PaintedText() const
{
    std::string text = GetWindowText();
    if (style_ & ES_PASSWORD)
        return std::string(QString::fromStdString(text).size(), '*');
    // Soft line breaks: CR CR LF reads as CR LF.
    for (size_t at = text.find("\r\r\n"); at != std::string::npos; at = text.find("\r\r\n", at))
        text.erase(at, 1);
    return text;
}

void CEditEx::OnPaint()
{
    auto image = background_.Image();
    if (!image || image->isNull()) {
        Default();  // no frame image: the edit's own look
        return;
    }
    {
        CPaintDC dc(this);
        // The widget has no border of its own, so the image's frame is drawn at the client
        // rectangle's edges: drawn around it, it would be cut away and the field not seen.
        RECT f;
        GetClientRect(&f);
        int w = image->width(), h = image->height();
        HBITMAP b = background_.m_hObject;
        int band = std::min(4, h / 2);
        int middle = std::max(0, h - 2 * band);
        qel::toolkit::PaintBitmapPart(&dc, b, RECT{f.left + 1, f.top + band, f.right - 1, f.bottom - band},
                                      RECT{1, band, w - 1, band + std::max(middle, 1)});
        qel::toolkit::PaintBitmapPart(&dc, b, RECT{f.left + 1, f.top, f.right - 1, f.top + band},
                                      RECT{1, 0, w - 1, band});
        qel::toolkit::PaintBitmapPart(&dc, b, RECT{f.left + 1, f.bottom - band, f.right - 1, f.bottom},
                                      RECT{1, h - band, w - 1, h});
        qel::toolkit::PaintBitmapPart(&dc, b, RECT{f.left, f.top, f.left + 1, f.bottom}, RECT{0, 0, 1, h});
        qel::toolkit::PaintBitmapPart(&dc, b, RECT{f.right - 1, f.top, f.right, f.bottom}, RECT{w - 1, 0, w, h});
    }
    // The text and caret are the line edit's own, in the control's font and colour, on top.
    Default();
}
