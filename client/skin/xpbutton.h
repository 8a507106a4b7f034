// CWinXPButtonST: the push button of the client's small dialogs, rounded and coloured by state
// slots (background and text with the mouse over it, outside it, and while it has the focus).
// SetSkinColors gives it the shared skin's dialog colours, as every such button gets them.
// UI thread only.
#pragma once

#include <array>

#include "platform/ui/controls.h"

class CWinXPButtonST : public CButton {
public:
    QEL_DECLARE_RUNTIME_CLASS(CWinXPButtonST)

    enum ColorSlot {
        BTNST_COLOR_BK_IN,
        BTNST_COLOR_FG_IN,
        BTNST_COLOR_BK_OUT,
        BTNST_COLOR_FG_OUT,
        BTNST_COLOR_BK_FOCUS,
        BTNST_COLOR_FG_FOCUS,
        BTNST_MAX_COLORS
    };

    void SetRounded(bool rounded);
    void SetDefaultColors();
    void SetColor(int slot, COLORREF color);
    // Background out and focus: Dialog_CtrlBkColor; background in: Dialog_CtrlOverBkColor; the
    // three text slots: Font_Color.
    void SetSkinColors();

protected:
    void OnWidgetAttached() override;

private:
    void ApplyLook();
    bool rounded_ = false;
    std::array<COLORREF, BTNST_MAX_COLORS> colors_{};
};
