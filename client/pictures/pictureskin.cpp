/*
 * Gathers the picture windows' look once and then hands it to controls. Load copies the shared
 * colours, reads the bitmaps named in the context's skin and builds two fonts; the Apply methods
 * only pass these on. Load therefore has to run first: before it the colours are the header's
 * defaults and the bitmaps and fonts are unset.
 */
#include "client/pictures/pictureskin.h"

#include <QPalette>
#include <QWidget>
#include <string>

#include "client/shell/clientconfig.h"
#include "ui/toolkit/skincommon.h"

namespace {

void LoadSkinImage(const CClientSkin& skin, const char* key, CBitmap* bitmap)
{
    // A key the skin lacks leaves the bitmap alone, so after a first Load its handle is still 0
    // and Apply can test for that.
    auto it = skin.m_SkinImages.find(key);
    if (it != skin.m_SkinImages.end())
        LoadBitmapFile(it->second, bitmap);
}

}  // namespace

void CPictureSkin::Load(const ClientContext* context)
{
    // Must outlive skin, which refers to it when there is no context.
    const CClientSkin none{};
    const CClientSkin& skin = context != nullptr ? context->Config().Skin() : none;
    const qel::toolkit::SharedSkin& shared = qel::toolkit::GetSharedSkin();
    fontColor_ = shared.fontColor;
    dialogColor_ = shared.dialogBkColor;
    editColor_ = shared.editBkColor;
    borderColor_ = shared.tabBorderColor;
    headerTextColor_ = shared.listHeaderTextColor;
    // 0 counts as unset, so a skin asking for black (COLORREF 0) gets the shared tab colour.
    selectionColor_ = skin.m_DateTimeCtrlSelBkColor != 0 ? skin.m_DateTimeCtrlSelBkColor : shared.tabSelColor;
    LoadSkinImage(skin, "EditImage_Normal", &edit_);
    // The order is that of SetBitmaps' arguments in Apply.
    const char* combos[] = {"ComboImage_Up", "ComboImage_Down", "ComboImage_Over", "ComboImage_Disable"};
    for (int i = 0; i < 4; ++i)
        LoadSkinImage(skin, combos[i], &combo_[i]);
    const char* heads[] = {"HeadImage_Start", "HeadImage_Span", "HeadImage_End"};
    for (int i = 0; i < 3; ++i)
        LoadSkinImage(skin, heads[i], &head_[i]);
    // Sizes are in tenths of a point: 80 is 8 pt, also used for a size of 0 or less.
    font_.CreatePointFont(skin.m_nSkinFontSize > 0 ? skin.m_nSkinFontSize : 80, skin.m_strSkinFontType.c_str());
    groupFont_.CreatePointFont(80, "MS Shell Dlg");
}

void CPictureSkin::Apply(CEditEx& edit)
{
    if (edit_.m_hObject != 0)
        edit.SetBkBitmap(edit_.m_hObject);
    edit.SetTextFont(&font_);
    edit.SetTextColor(fontColor_);
}

void CPictureSkin::Apply(CWinXPButtonST& button)
{
    button.SetRounded(true);
    button.SetSkinColors();
}

void CPictureSkin::Apply(CSkinCbx& combo)
{
    if (combo_[0].m_hObject != 0)
        combo.SetBitmaps(combo_[0].m_hObject, combo_[1].m_hObject, combo_[2].m_hObject, combo_[3].m_hObject);
    combo.SetTextFont(&font_);
    combo.SetTextColor(fontColor_);
}

void CPictureSkin::Apply(CDateTimeCtrl& picker)
{
    QWidget* widget = picker.GetWidget();
    // Nothing is remembered for later, so the picker needs its widget before this call.
    if (widget == nullptr)
        return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, qel::ui::ToQColor(editColor_));
    palette.setColor(QPalette::Text, qel::ui::ToQColor(fontColor_));
    palette.setColor(QPalette::Button, qel::ui::ToQColor(dialogColor_));
    palette.setColor(QPalette::ButtonText, qel::ui::ToQColor(fontColor_));
    palette.setColor(QPalette::Highlight, qel::ui::ToQColor(selectionColor_));
    palette.setColor(QPalette::HighlightedText, qel::ui::ToQColor(fontColor_));
    widget->setPalette(palette);
    widget->setFont(font_.Font());
}

void CPictureSkin::ApplyGroup(CButton& group)
{
    if (QWidget* widget = group.GetWidget())
        widget->setFont(groupFont_.Font());
}

void CPictureSkin::Apply(CListCtrlEx& list, CSkinHeaderCtrl& header)
{
    list.EnableOwnerDraw();
    list.m_rowBkColor = editColor_;
    list.m_gridColor = borderColor_;
    list.m_textColor = fontColor_;
    // The Start picture decides for the whole header; without it the header is not subclassed.
    if (head_[0].m_hObject != 0) {
        header.SetImages(head_[0].m_hObject, head_[1].m_hObject, head_[2].m_hObject);
        CSkinHeaderCtrl::SetTextColor(headerTextColor_);
        header.SubclassHeaderOf(&list);
    }
}
