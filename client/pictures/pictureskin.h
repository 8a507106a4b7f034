// The look of the picture windows: the client's shared skin (colours, font and the edit, combo
// box and list header pictures of the selected interface set) put on their controls. UI thread.
#pragma once

#include "client/shell/clientcontext.h"
#include "client/skin/xpbutton.h"
#include "platform/ui/datetimectrl.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/listctrlex.h"
#include "ui/toolkit/skincombo.h"
#include "ui/toolkit/skinedit.h"
#include "ui/toolkit/skinheader.h"

class CPictureSkin {
public:
    // Reads the pictures and fonts of the context's skin (none: the shared colours alone).
    void Load(const ClientContext* context);

    void Apply(CEditEx& edit);
    void Apply(CWinXPButtonST& button);
    void Apply(CSkinCbx& combo);
    // A group box's caption in "MS Shell Dlg" 8 pt.
    void ApplyGroup(CButton& group);
    void Apply(CListCtrlEx& list, CSkinHeaderCtrl& header);
    // A date or time picker: the edit field's colours, the selection in DateTimeCtrl_SelBkColor.
    void Apply(CDateTimeCtrl& picker);

    COLORREF FontColor() const { return fontColor_; }
    COLORREF DialogColor() const { return dialogColor_; }

private:
    CBitmap edit_;
    CBitmap combo_[4];
    CBitmap head_[3];
    CFont font_;
    CFont groupFont_;
    COLORREF fontColor_ = RGB(0xE6, 0xEA, 0xF0);
    COLORREF dialogColor_ = RGB(0x1E, 0x23, 0x2B);
    COLORREF editColor_ = RGB(0x12, 0x16, 0x1C);
    COLORREF borderColor_ = RGB(0x3A, 0x44, 0x52);
    COLORREF headerTextColor_ = RGB(0xE6, 0xEA, 0xF0);
    COLORREF selectionColor_ = RGB(0x2D, 0x7F, 0xD2);
};
