// The map control's view controls: the zoom by the slider and its two step buttons, the panel's
// layout when the control is resized, the overview and device-tree toggles, the button tooltips
// and the node tooltip.
#include "mapctrl/korvaneview.h"

#include <QColor>
#include <QImage>
#include <algorithm>
#include <array>

#include "base/log/clogger.h"
#include "mapctrl/bitmapslidermodel.h"
#include "mapctrl/korvanemouse.h"
#include "mapctrl/korvanepanel.h"
#include "mapctrl/mapresources.h"

namespace {

// The tooltip of each panel control: its key in the texts file.
struct PanelTip {
    UINT id;
    const char* key;
};
constexpr PanelTip kPanelTips[] = {
    {208, "The former map"}, {209, "The after map"}, {210, "The first map"}, {201, "Pan up"},   {202, "Pan down"},
    {203, "Pan left"},       {204, "Pan right"},     {206, "Pan center"},    {215, "Zoom Out"}, {216, "Zoom In"},
    {271, "Thumbnail"},      {273, "Device tree"},   {205, "Drag to zoom"},
};

// A button face as it looks held down (and while its toggle is on): a shade darker.
void MakePressedFace(int id, CBitmap* pressed)
{
    QImage dark = LoadMapResourceImage(MapResourceKind::Bitmap, id);
    if (dark.isNull())
        return;
    dark = dark.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < dark.height(); ++y)
        for (int x = 0; x < dark.width(); ++x)
            dark.setPixel(x, y, QColor(dark.pixel(x, y)).darker(140).rgb());
    pressed->CreateFromImage(dark);
}

}  // namespace

// --- zoom -----------------------------------------------------------------------------------------

void CKorvaneView::ZoomToSlider()
{
    // Position 10 is the fitted scale, 0 the largest; the centre keeps its zoomed-pixel value.
    const int position = owner_.m_ZoomSlider.GetPos();
    double z = (10 - position) * ((owner_.m_dMaxScale - owner_.m_dFitScale) / 10.0) + owner_.m_dFitScale;
    if (z <= owner_.m_dFitScale)
        z = owner_.m_dFitScale;
    owner_.m_dScaleX = owner_.m_dScaleY = z;
    owner_.RepaintView();
}

int CKorvaneView::OnZoomSliderChanged(WPARAM, LPARAM)
{
    // The slider's own position counts, not the message's.
    ZoomToSlider();
    return 1;
}

void CKorvaneView::OnSliderStepUp()
{
    if (owner_.m_nMapState != 1)
        return;
    const int position = owner_.m_ZoomSlider.GetPos();
    if (position > owner_.m_ZoomSlider.GetRangeMin())
        owner_.m_ZoomSlider.SetPos(position - 1);
    owner_.m_ZoomSlider.Invalidate(TRUE);
    ZoomToSlider();
}

void CKorvaneView::OnSliderStepDown()
{
    if (owner_.m_nMapState != 1)
        return;
    const int position = owner_.m_ZoomSlider.GetPos();
    if (position < owner_.m_ZoomSlider.GetRangeMax())
        owner_.m_ZoomSlider.SetPos(position + 1);
    owner_.m_ZoomSlider.Invalidate(TRUE);
    ZoomToSlider();
}

// --- layout ---------------------------------------------------------------------------------------

static_assert(std::size(korvanepanel::kButtons) == 12, "one face for every place");

std::array<CKorvaneCtrl::PanelFace, 12> CKorvaneView::PanelFaces()
{
    return {{{&owner_.m_btnDeviceTree, &owner_.m_bmpDeviceTreeBtn},
             {&owner_.m_btnFormerMap, &owner_.m_bmpFormerMap},
             {&owner_.m_btnAfterMap, &owner_.m_bmpAfterMap},
             {&owner_.m_btnFirstMap, &owner_.m_bmpFirstMap},
             {&owner_.m_btnPanUp, &owner_.m_bmpPanUp},
             {&owner_.m_btnPanDown, &owner_.m_bmpPanDown},
             {&owner_.m_btnPanLeft, &owner_.m_bmpPanLeft},
             {&owner_.m_btnPanRight, &owner_.m_bmpPanRight},
             {&owner_.m_btnPanCenter, &owner_.m_bmpPanCenter},
             {&owner_.m_btnZoomOut, &owner_.m_bmpZoomOut},
             {&owner_.m_btnZoomIn, &owner_.m_bmpZoomIn},
             {&owner_.m_btnThumbnail, &owner_.m_bmpThumbnailBtn}}};
}

void CKorvaneView::SetPanelPictures()
{
    const auto faces = PanelFaces();
    for (size_t k = 0; k < faces.size(); ++k) {
        const CKorvaneCtrl::PanelFace& f = faces[k];
        const int id = korvanepanel::kButtons[k].bitmap;
        // A face that can't be loaded leaves its button without one.
        if (!LoadMapBitmap(f.bitmap, id)) {
            QEL_LOG(LOG_WARNING, "map control: no face %d for button %d", id, f.button->GetDlgCtrlID());
            continue;
        }
        CBitmap pressed;
        MakePressedFace(id, &pressed);
        f.button->SetSkin(*f.bitmap, pressed, *f.bitmap, 0, 0, CxSkinButton::kStretch, 0, 0);
    }
    owner_.m_ZoomSlider.SetBitmapChannel(IDB_MAP_SLIDER_CHANNEL);
    owner_.m_ZoomSlider.SetBitmapThumb(IDB_MAP_SLIDER_THUMB);
}

void CKorvaneView::OnSize(UINT type, int cx, int cy)
{
    owner_.CWnd::OnSize(type, cx, cy);
    RECT rc{0, 0, 0, 0};
    owner_.GetClientRect(&rc);
    owner_.m_rcView = rc;
    auto place = [&](const korvanepanel::Place& p) {
        if (CWnd* control = owner_.GetDlgItem(static_cast<int>(p.id))) {
            const RECT to = p.In(rc);
            control->MoveWindow(to.left, to.top, to.right - to.left, to.bottom - to.top);
        }
    };
    for (const korvanepanel::Place& p : korvanepanel::kButtons)
        place(p);
    place(korvanepanel::kSlider);
    owner_.m_rcThumbnailBtn = korvanepanel::ThumbnailButtonHome(rc);
    owner_.PlaceBreview(rc);
    // Before any picture there is nothing to fit: the factor stays as it is.
    if (owner_.m_nPicWidth > 0 && owner_.m_nPicHeight > 0) {
        const double byHeight = static_cast<double>(rc.bottom - rc.top) / owner_.m_nPicHeight;
        const double byWidth = static_cast<double>(rc.right - rc.left) / owner_.m_nPicWidth;
        owner_.m_dFitScale = std::min(1.0, std::min(byHeight, byWidth));
    }
}

// --- the panel's toggles --------------------------------------------------------------------------

void CKorvaneView::ShowToggleChecked(CxSkinButton* button, bool checked)
{
    button->SetFixedState(checked ? 1 : 0);
    if (button->GetSafeHwnd() != 0)
        button->Invalidate();
}

void CKorvaneView::ToggleBreview(bool show)
{
    owner_.breviewShown_ = show;
    ShowToggleChecked(&owner_.m_btnThumbnail, show);
    owner_.ShowBreview(show);
}

void CKorvaneView::ToggleNodeList(bool show)
{
    owner_.nodeListShown_ = show;
    ShowToggleChecked(&owner_.m_btnDeviceTree, show);
    owner_.ShowNodeList(show);
}

void CKorvaneView::OnThumbnailButton()
{
    if (owner_.m_pCurMap == nullptr)
        return;
    ToggleBreview(!owner_.breviewShown_);
}

void CKorvaneView::OnDeviceTreeButton()
{
    ToggleNodeList(!owner_.nodeListShown_);
}

POINT CKorvaneView::NodeListPopupPlace(const RECT& controlOnScreen, int clientWidth, int screenWidth, SIZE popup,
                                       int stepDownTop)
{
    const int x = controlOnScreen.left;
    const int y = controlOnScreen.top;
    if (screenWidth - (x + clientWidth) >= popup.cx)
        return POINT{x + clientWidth + 2, y - 10};  // right of the control
    if (x >= popup.cx)
        return POINT{x - popup.cx - 2, y - 10};  // left of it
    return POINT{clientWidth - popup.cx, stepDownTop + 20};
}

bool CKorvaneView::OnViewCommand(UINT id)
{
    switch (id) {
        case 215:
            OnSliderStepUp();
            return true;
        case 216:
            OnSliderStepDown();
            return true;
        case 271:
            OnThumbnailButton();
            return true;
        case 273:
            OnDeviceTreeButton();
            return true;
        case 300:
            owner_.OnEmptyCommand();
            return true;
        default:
            return owner_.mouse_->OnPanCommand(id);
    }
}

LRESULT CKorvaneView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kSliderMsgFinal && static_cast<UINT>(wParam) == korvanepanel::kSliderId)
        return OnZoomSliderChanged(wParam, lParam);
    if (message == WM_MBUTTONDOWN) {
        owner_.OnMButtonDown(static_cast<UINT>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    }
    // The buttons' other messages are the control's too (see the left button).
    if (message == WM_RBUTTONUP || message == WM_RBUTTONDBLCLK || message == WM_MBUTTONUP ||
        message == WM_MBUTTONDBLCLK)
        return 0;
    return owner_.CWnd::WindowProc(message, wParam, lParam);
}

// --- tooltips -------------------------------------------------------------------------------------

void CKorvaneView::CreateButtonTips()
{
    if (owner_.m_hWnd == 0)
        return;
    if (owner_.buttonTipsMade_)
        for (const PanelTip& t : kPanelTips)
            owner_.m_ttButtons.DelTool(owner_.GetDlgItem(static_cast<int>(t.id)));
    owner_.m_ttButtons.Create(&owner_);
    owner_.m_ttButtons.Activate(TRUE);
    owner_.buttonTipsMade_ = true;
    for (const PanelTip& t : kPanelTips)
        if (CWnd* control = owner_.GetDlgItem(static_cast<int>(t.id)))
            owner_.m_ttButtons.AddTool(control, owner_.GetUIText(t.key));
}

void CKorvaneView::EnsureHoverTip()
{
    if (owner_.hoverTipMade_ || owner_.m_hWnd == 0)
        return;
    owner_.m_ttHover.Create(&owner_);
    owner_.m_ttHover.Activate(FALSE);
    owner_.hoverTipMade_ = true;
}

void CKorvaneView::ShowHoverTip(const std::string& text)
{
    EnsureHoverTip();
    if (!owner_.hoverTipMade_)
        return;
    // One tool over the whole client area; its text follows the node under the mouse.
    owner_.m_ttHover.Activate(TRUE);
    owner_.m_ttHover.UpdateTipText(text, &owner_);
}

BOOL CKorvaneView::PreTranslateMessage(MSG* msg)
{
    // The tip window shows itself from the mouse it sees; it only has to exist.
    EnsureHoverTip();
    return owner_.CWnd::PreTranslateMessage(msg);
}
