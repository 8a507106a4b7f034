// The map control's view controls: the zoom by the slider and its two step buttons, the panel's
// layout when the control is resized, the overview and device-tree toggles, the button tooltips
// and the node tooltip.
#include <QColor>
#include <QImage>
#include <algorithm>
#include <array>

#include "base/log/clogger.h"
#include "mapctrl/bitmapslidermodel.h"
#include "mapctrl/korvanectrl.h"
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

void CKorvaneCtrl::ZoomToSlider()
{
    // Position 10 is the fitted scale, 0 the largest; the centre keeps its zoomed-pixel value.
    const int position = m_ZoomSlider.GetPos();
    double z = (10 - position) * ((m_dMaxScale - m_dFitScale) / 10.0) + m_dFitScale;
    if (z <= m_dFitScale)
        z = m_dFitScale;
    m_dScaleX = m_dScaleY = z;
    RepaintView();
}

int CKorvaneCtrl::OnZoomSliderChanged(WPARAM, LPARAM)
{
    // The slider's own position counts, not the message's.
    ZoomToSlider();
    return 1;
}

void CKorvaneCtrl::OnSliderStepUp()
{
    if (m_nMapState != 1)
        return;
    const int position = m_ZoomSlider.GetPos();
    if (position > m_ZoomSlider.GetRangeMin())
        m_ZoomSlider.SetPos(position - 1);
    m_ZoomSlider.Invalidate(TRUE);
    ZoomToSlider();
}

void CKorvaneCtrl::OnSliderStepDown()
{
    if (m_nMapState != 1)
        return;
    const int position = m_ZoomSlider.GetPos();
    if (position < m_ZoomSlider.GetRangeMax())
        m_ZoomSlider.SetPos(position + 1);
    m_ZoomSlider.Invalidate(TRUE);
    ZoomToSlider();
}

// --- layout ---------------------------------------------------------------------------------------

static_assert(std::size(korvanepanel::kButtons) == 12, "one face for every place");

std::array<CKorvaneCtrl::PanelFace, 12> CKorvaneCtrl::PanelFaces()
{
    return {{{&m_btnDeviceTree, &m_bmpDeviceTreeBtn},
             {&m_btnFormerMap, &m_bmpFormerMap},
             {&m_btnAfterMap, &m_bmpAfterMap},
             {&m_btnFirstMap, &m_bmpFirstMap},
             {&m_btnPanUp, &m_bmpPanUp},
             {&m_btnPanDown, &m_bmpPanDown},
             {&m_btnPanLeft, &m_bmpPanLeft},
             {&m_btnPanRight, &m_bmpPanRight},
             {&m_btnPanCenter, &m_bmpPanCenter},
             {&m_btnZoomOut, &m_bmpZoomOut},
             {&m_btnZoomIn, &m_bmpZoomIn},
             {&m_btnThumbnail, &m_bmpThumbnailBtn}}};
}

void CKorvaneCtrl::SetPanelPictures()
{
    const auto faces = PanelFaces();
    for (size_t k = 0; k < faces.size(); ++k) {
        const PanelFace& f = faces[k];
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
    m_ZoomSlider.SetBitmapChannel(IDB_MAP_SLIDER_CHANNEL);
    m_ZoomSlider.SetBitmapThumb(IDB_MAP_SLIDER_THUMB);
}

void CKorvaneCtrl::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    RECT rc{0, 0, 0, 0};
    GetClientRect(&rc);
    m_rcView = rc;
    auto place = [&](const korvanepanel::Place& p) {
        if (CWnd* control = GetDlgItem(static_cast<int>(p.id))) {
            const RECT to = p.In(rc);
            control->MoveWindow(to.left, to.top, to.right - to.left, to.bottom - to.top);
        }
    };
    for (const korvanepanel::Place& p : korvanepanel::kButtons)
        place(p);
    place(korvanepanel::kSlider);
    m_rcThumbnailBtn = korvanepanel::ThumbnailButtonHome(rc);
    PlaceBreview(rc);
    // Before any picture there is nothing to fit: the factor stays as it is.
    if (m_nPicWidth > 0 && m_nPicHeight > 0) {
        const double byHeight = static_cast<double>(rc.bottom - rc.top) / m_nPicHeight;
        const double byWidth = static_cast<double>(rc.right - rc.left) / m_nPicWidth;
        m_dFitScale = std::min(1.0, std::min(byHeight, byWidth));
    }
}

// --- the panel's toggles --------------------------------------------------------------------------

void CKorvaneCtrl::ShowToggleChecked(CxSkinButton* button, bool checked)
{
    button->SetFixedState(checked ? 1 : 0);
    if (button->GetSafeHwnd() != 0)
        button->Invalidate();
}

void CKorvaneCtrl::ToggleBreview(bool show)
{
    breviewShown_ = show;
    ShowToggleChecked(&m_btnThumbnail, show);
    ShowBreview(show);
}

void CKorvaneCtrl::ToggleNodeList(bool show)
{
    nodeListShown_ = show;
    ShowToggleChecked(&m_btnDeviceTree, show);
    ShowNodeList(show);
}

void CKorvaneCtrl::OnThumbnailButton()
{
    if (m_pCurMap == nullptr)
        return;
    ToggleBreview(!breviewShown_);
}

void CKorvaneCtrl::OnDeviceTreeButton()
{
    ToggleNodeList(!nodeListShown_);
}

POINT CKorvaneCtrl::NodeListPopupPlace(const RECT& controlOnScreen, int clientWidth, int screenWidth, SIZE popup,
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

bool CKorvaneCtrl::OnViewCommand(UINT id)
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
            OnEmptyCommand();
            return true;
        default:
            return OnPanCommand(id);
    }
}

LRESULT CKorvaneCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kSliderMsgFinal && static_cast<UINT>(wParam) == korvanepanel::kSliderId)
        return OnZoomSliderChanged(wParam, lParam);
    if (message == WM_MBUTTONDOWN) {
        OnMButtonDown(static_cast<UINT>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    }
    // The buttons' other messages are the control's too (see the left button).
    if (message == WM_RBUTTONUP || message == WM_RBUTTONDBLCLK || message == WM_MBUTTONUP ||
        message == WM_MBUTTONDBLCLK)
        return 0;
    return CWnd::WindowProc(message, wParam, lParam);
}

// --- tooltips -------------------------------------------------------------------------------------

void CKorvaneCtrl::CreateButtonTips()
{
    if (m_hWnd == 0)
        return;
    if (buttonTipsMade_)
        for (const PanelTip& t : kPanelTips)
            m_ttButtons.DelTool(GetDlgItem(static_cast<int>(t.id)));
    m_ttButtons.Create(this);
    m_ttButtons.Activate(TRUE);
    buttonTipsMade_ = true;
    for (const PanelTip& t : kPanelTips)
        if (CWnd* control = GetDlgItem(static_cast<int>(t.id)))
            m_ttButtons.AddTool(control, GetUIText(t.key));
}

void CKorvaneCtrl::EnsureHoverTip()
{
    if (hoverTipMade_ || m_hWnd == 0)
        return;
    m_ttHover.Create(this);
    m_ttHover.Activate(FALSE);
    hoverTipMade_ = true;
}

void CKorvaneCtrl::ShowHoverTip(const std::string& text)
{
    EnsureHoverTip();
    if (!hoverTipMade_)
        return;
    // One tool over the whole client area; its text follows the node under the mouse.
    m_ttHover.Activate(TRUE);
    m_ttHover.UpdateTipText(text, this);
}

BOOL CKorvaneCtrl::PreTranslateMessage(MSG* msg)
{
    // The tip window shows itself from the mouse it sees; it only has to exist.
    EnsureHoverTip();
    return CWnd::PreTranslateMessage(msg);
}
