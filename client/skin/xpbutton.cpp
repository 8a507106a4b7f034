/*
 * Turns six stored state colours, a corner flag and the shared skin's border colour into one Qt
 * style sheet for a push button. The setters store their values and then rebuild the whole sheet,
 * so they work before or after the button has its widget: without one the values wait, and
 * attaching the widget applies them.
 */
#include "client/skin/xpbutton.h"

#include <QString>
#include <QWidget>

#include "platform/ui/sysinfo.h"
#include "ui/toolkit/skincommon.h"

namespace {

// A COLORREF holds red in its lowest byte, so 0x0000FF becomes "rgb(255,0,0)".
QString Css(COLORREF c)
{
    return QString("rgb(%1,%2,%3)").arg(GetRValue(c)).arg(GetGValue(c)).arg(GetBValue(c));
}

}  // namespace

void CWinXPButtonST::SetRounded(bool rounded)
{
    rounded_ = rounded;
    ApplyLook();
}

void CWinXPButtonST::SetDefaultColors()
{
    colors_[BTNST_COLOR_BK_IN] = GetSysColor(COLOR_BTNFACE);
    colors_[BTNST_COLOR_FG_IN] = GetSysColor(COLOR_BTNTEXT);
    colors_[BTNST_COLOR_BK_OUT] = GetSysColor(COLOR_BTNFACE);
    colors_[BTNST_COLOR_FG_OUT] = GetSysColor(COLOR_BTNTEXT);
    colors_[BTNST_COLOR_BK_FOCUS] = GetSysColor(COLOR_BTNFACE);
    colors_[BTNST_COLOR_FG_FOCUS] = GetSysColor(COLOR_BTNTEXT);
    ApplyLook();
}

void CWinXPButtonST::SetColor(int slot, COLORREF color)
{
    // Checked before the cast, which would turn a negative slot into a huge index.
    if (slot < 0 || slot >= BTNST_MAX_COLORS)
        return;
    colors_[static_cast<size_t>(slot)] = color;
    ApplyLook();
}

void CWinXPButtonST::SetSkinColors()
{
    const qel::toolkit::SharedSkin& skin = qel::toolkit::GetSharedSkin();
    SetDefaultColors();
    colors_[BTNST_COLOR_BK_OUT] = skin.dialogCtrlBkColor;
    colors_[BTNST_COLOR_BK_FOCUS] = skin.dialogCtrlBkColor;
    colors_[BTNST_COLOR_BK_IN] = skin.dialogCtrlOverBkColor;
    colors_[BTNST_COLOR_FG_IN] = skin.fontColor;
    colors_[BTNST_COLOR_FG_OUT] = skin.fontColor;
    colors_[BTNST_COLOR_FG_FOCUS] = skin.fontColor;
    ApplyLook();
}

void CWinXPButtonST::OnWidgetAttached()
{
    CButton::OnWidgetAttached();
    ApplyLook();
}

void CWinXPButtonST::ApplyLook()
{
    QWidget* w = GetWidget();
    // Zero in both outside slots counts as no colours set, the state the array starts in, and the
    // button keeps its present look.
    if (w == nullptr || (colors_[BTNST_COLOR_BK_OUT] == 0 && colors_[BTNST_COLOR_FG_OUT] == 0))
        return;
    QString radius = rounded_ ? "4px" : "0px";
    // Hover and focus weigh the same in a style sheet, so the later focus rule wins when both
    // apply.
    w->setStyleSheet(QString("QPushButton{background:%1;color:%2;border:1px solid %3;border-radius:%4;}"
                             "QPushButton:hover{background:%5;color:%6;}"
                             "QPushButton:focus{background:%7;color:%8;}")
                         .arg(Css(colors_[BTNST_COLOR_BK_OUT]), Css(colors_[BTNST_COLOR_FG_OUT]),
                              Css(qel::toolkit::GetSharedSkin().tabBorderColor), radius,
                              Css(colors_[BTNST_COLOR_BK_IN]), Css(colors_[BTNST_COLOR_FG_IN]),
                              Css(colors_[BTNST_COLOR_BK_FOCUS]), Css(colors_[BTNST_COLOR_FG_FOCUS])));
}
