#include "ui/toolkit/gallery.h"

#include <QApplication>
#include <QTimer>

#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/skincommon.h"
#include "ui/toolkit/toolkitskin.h"

namespace {
constexpr const char* kSet = "Interface\\Default";
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
}  // namespace

CToolkitGallery::CToolkitGallery(const std::string& root)
    : CPopDlgFrame("Toolkit gallery", kTemplateId, nullptr, kFrameCloseButton | kFrameMaximizeButton, true), root_(root)
{
}

void CToolkitGallery::RegisterTemplate()
{
    DialogTemplate t;
    t.id = kTemplateId;
    t.cx = 480;
    t.cy = 260;
    t.style = WS_POPUP;
    RegisterDialogTemplate(t);
}

HBITMAP CToolkitGallery::Picture(const std::string& file)
{
    auto bitmap = std::make_unique<CBitmap>();
    LoadBitmapFile(root_ + kSet + "\\" + file, bitmap.get());
    HBITMAP handle = bitmap->m_hObject;
    pictures_.push_back(std::move(bitmap));
    return handle;
}

BOOL CToolkitGallery::OnInitDialog()
{
    CPopDlgFrame::OnInitDialog();
    MoveWindow(0, 0, 720, 420);
    const qel::toolkit::SharedSkin& skin = qel::toolkit::GetSharedSkin();
    const char* rowNames[] = {"Skinned buttons", "Message box buttons", "Slider", "Labels", "Combo boxes", "Edits"};
    for (int i = 0; i < 6; ++i) {
        captions_[i].Create("", kChild, RECT{20, 48 + i * 58, 200, 64 + i * 58}, this, 0xFFFF);
        captions_[i].SetTextColor(skin.fontColor);
        captions_[i].SetText(rowNames[i]);
    }
    // Skinned buttons: normal, hover (forced), pressed (forced), disabled.
    HBITMAP up = Picture("button_up.bmp"), over = Picture("button_over.bmp"), down = Picture("button_down.bmp"),
            disabled = Picture("button_disable.bmp");
    const char* texts[] = {"Normal", "Hover", "Pressed", "Disabled"};
    for (int i = 0; i < 4; ++i) {
        CxSkinButton& b = skinButtons_[i];
        b.Create("", 0x5000000B, RECT{200 + i * 120, 42, 300 + i * 120, 70}, this, 2000 + i);
        b.SetSkin(up, down, over, disabled, 0, 1, 0, 156);
        b.SetText(texts[i]);
        b.SetTextColor(skin.fontColor);
    }
    skinButtons_[1].SetFixedState(2);
    skinButtons_[2].SetFixedState(1);
    skinButtons_[3].EnableWindow(FALSE);
    const char* xTexts[] = {"OK", "No", "Cancel"};
    for (int i = 0; i < 3; ++i)
        xButtons_[i].Create(xTexts[i], kChild | BS_PUSHBUTTON, RECT{200 + i * 95, 100, 275 + i * 95, 123}, this,
                            2100 + i);
    xButtons_[2].EnableWindow(FALSE);
    // Sliders: enabled at 30, disabled at 70.
    HBITMAP track = Picture("slider_track.bmp");
    HBITMAP t0 = Picture("slider_thumb.bmp"), t1 = Picture("slider_thumb_down.bmp"),
            t2 = Picture("slider_thumb_over.bmp"), t3 = Picture("slider_thumb_disable.bmp");
    for (int i = 0; i < 2; ++i) {
        sliders_[i].SetBitmaps(t0, t1, t2, t3, track);
        sliders_[i].Create("QelSkinSlider", "", 0x54000000, RECT{200 + i * 230, 160, 400 + i * 230, 178}, this,
                           2200 + i);
        sliders_[i].SetRange(0, 100);
        sliders_[i].SetPos(i == 0 ? 30 : 70);
    }
    sliders_[1].EnableWindow(FALSE);
    sliders_[1].SendMessage(WM_ENABLE, FALSE, 0);
    labels_[0].Create("", kChild, RECT{200, 214, 400, 230}, this, 0xFFFF);
    labels_[0].SetText("Camera 01 online");
    labels_[0].SetTextColor(RGB(120, 220, 140));
    labels_[1].Create("", kChild, RECT{430, 214, 630, 230}, this, 0xFFFF);
    labels_[1].SetText("Alarm: north gate");
    labels_[1].SetTextColor(RGB(255, 255, 255));
    labels_[1].SetBkColor(RGB(192, 57, 43));
    labels_[1].SetBkColorValid(true);
    // Combo boxes: a drop-down list, a disabled one and an editable search box.
    HBITMAP c0 = Picture("combo_up.bmp"), c1 = Picture("combo_down.bmp"), c2 = Picture("combo_over.bmp"),
            c3 = Picture("combo_disable.bmp");
    const char* items[] = {"Camera 12", "Front gate", "Gate 2"};
    CSkinCbx* combos[] = {&combos_[0], &combos_[1], &autoCombo_};
    for (int i = 0; i < 3; ++i) {
        CSkinCbx& c = *combos[i];
        c.SetBitmaps(c0, c1, c2, c3);
        c.Create(WS_CHILD | WS_VISIBLE | (i == 2 ? CBS_DROPDOWN : CBS_DROPDOWNLIST),
                 RECT{200 + i * 160, 268, 350 + i * 160, 292}, this, 2300 + i);
        c.SetTextColor(skin.fontColor);
        for (const char* item : items)
            c.AddString(item);
        c.SetCurSel(i);
    }
    combos_[1].EnableWindow(FALSE);
    combos_[1].SendMessage(WM_ENABLE, FALSE, 0);
    HBITMAP editLook = Picture("edit.bmp");
    CEditEx* edits[] = {&edit_, &password_, &limited_};
    const char* editTexts[] = {"Lobby camera", "secret", "no <tags>"};
    for (int i = 0; i < 3; ++i) {
        CEditEx& e = *edits[i];
        e.Create(WS_CHILD | WS_VISIBLE | (i == 1 ? ES_PASSWORD : 0), RECT{202 + i * 160, 328, 348 + i * 160, 348}, this,
                 2400 + i);
        e.SetBkBitmap(editLook);
        e.SetTextColor(skin.fontColor);
        e.SetWindowText(editTexts[i]);
    }
    return TRUE;
}

bool SaveToolkitGallery(const std::string& root, const std::string& file)
{
    qel::toolkit::LoadToolkitSkin(root, kSet);
    CToolkitGallery::RegisterTemplate();
    CToolkitGallery gallery(root);
    if (!gallery.Create(CToolkitGallery::kTemplateId))
        return false;
    gallery.ShowWindow(SW_SHOW);
    qel::ui::ProcessPendingMessages(50);
    bool ok = qel::ui::SaveWindowImage(&gallery, file);
    gallery.DestroyWindow();
    return ok;
}

bool SaveToolkitMessageBox(const std::string& root, const std::string& file)
{
    qel::toolkit::LoadToolkitSkin(root, kSet);
    bool ok = false;
    QTimer::singleShot(100, [&ok, &file] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = dynamic_cast<CMessageDlg*>(CWnd::FromWidget(w)); box && w->isVisible()) {
                ok = qel::ui::SaveWindowImage(box, file);
                box->EndDialog(IDCANCEL);
            }
    });
    ShowMessageBox("The recorder at the north gate does not answer. Save the layout before closing?", "System Prompt",
                   MB_YESNOCANCEL | MB_ICONQUESTION);
    return ok;
}
