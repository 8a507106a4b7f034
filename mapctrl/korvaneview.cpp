// The map control's view: the picture at its zoom, the view geometry worked out at each paint (the
// origin the mouse and the blinking hit-test and repaint by), the zoom by the slider, its step
// buttons and the wheel, panning by a drag and by the five pan buttons, the panel's layout when the
// control is resized, and the tooltips.
#include "mapctrl/korvaneview.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <array>

#include "base/log/clogger.h"
#include "mapctrl/bitmapslidermodel.h"
#include "mapctrl/korvanepanel.h"
#include "mapctrl/mapresources.h"

namespace {

constexpr DWORD kSliderStyle = 0x5000030E;   // visible child: notify, centred image, bitmap
constexpr DWORD kExStyleTransparent = 0x20;  // what lies behind shows through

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
    // A face that can't be loaded leaves the pressed bitmap untouched, so the caller's stays
    // empty.
    QImage dark = LoadMapResourceImage(MapResourceKind::Bitmap, id);
    if (dark.isNull())
        return;
    // With 32 bits a pixel, setPixel takes a colour; in a palette image it would take an index.
    dark = dark.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < dark.height(); ++y)
        for (int x = 0; x < dark.width(); ++x)
            dark.setPixel(x, y, QColor(dark.pixel(x, y)).darker(140).rgb());
    pressed->CreateFromImage(dark);
}

// The placeholder shown for a map whose picture is missing or unreadable.
QImage PlaceholderImage()
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(QColor(0xE0, 0xE0, 0xE0));
    QPainter painter(&image);
    // The pen is 6 wide and centred on its line, so the frame starts at 3 to keep its outer half
    // inside the image.
    painter.setPen(QPen(QColor(0x99, 0x99, 0x99), 6));
    painter.drawRect(3, 3, 313, 233);
    painter.drawLine(40, 40, 280, 200);
    painter.drawLine(280, 40, 40, 200);
    return image;
}

}  // namespace

// The slider gets its range and position before it has a window, because GetIconSize and the zoom
// code read them from the model at any time.
CKorvaneView::CKorvaneView(CWnd& window) : window_(window)
{
    m_ZoomSlider.SetVertical();
    m_ZoomSlider.SetRange(0, 10);
    m_ZoomSlider.SetPos(10);
}

// --- the panel ------------------------------------------------------------------------------------

static_assert(std::size(korvanepanel::kButtons) == 12, "one face for every place");

// The order must match korvanepanel::kButtons, as CreatePanel and SetPanelPictures pair the two by
// index. The assertion above checks only the count; a swapped entry would give a button another
// one's place, id and picture.
std::array<CKorvaneView::PanelFace, 12> CKorvaneView::PanelFaces()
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

// Needs the control's window to exist, as it is the parent of the buttons and the slider. The
// faces are loaded after creation, and the slider's range and position are then set again.
void CKorvaneView::CreatePanel(const RECT& rc)
{
    const auto faces = PanelFaces();
    for (size_t k = 0; k < faces.size(); ++k) {
        const korvanepanel::Place& b = korvanepanel::kButtons[k];
        // A button whose face can't be loaded stays without one; creation goes on.
        faces[k].button->Create(b.text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, b.In(rc), &window_, b.id);
    }
    m_rcThumbnailBtn = korvanepanel::ThumbnailButtonHome(rc);
    // The zoom slider: a transparent static child, vertical, 0..10 at 10.
    m_ZoomSlider.Create("", kSliderStyle, korvanepanel::kSlider.In(rc), &window_, korvanepanel::kSliderId);
    m_ZoomSlider.ModifyStyleEx(0, kExStyleTransparent);
    SetPanelPictures();
    m_ZoomSlider.SetVertical();
    m_ZoomSlider.SetRange(0, 10);
    m_ZoomSlider.SetPos(10);
}

void CKorvaneView::SetPanelPictures()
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

// Moves the panel with the new client rectangle and works out the fitted factor again. The current
// scale isn't touched; FitToClient applies the new factor.
void CKorvaneView::Layout(const RECT& rc)
{
    m_rcView = rc;
    auto place = [&](const korvanepanel::Place& p) {
        // A control that hasn't been created yet is skipped, so a resize may come before
        // CreatePanel.
        if (CWnd* control = window_.GetDlgItem(static_cast<int>(p.id))) {
            const RECT to = p.In(rc);
            control->MoveWindow(to.left, to.top, to.right - to.left, to.bottom - to.top);
        }
    };
    for (const korvanepanel::Place& p : korvanepanel::kButtons)
        place(p);
    place(korvanepanel::kSlider);
    m_rcThumbnailBtn = korvanepanel::ThumbnailButtonHome(rc);
    // Before any picture there is nothing to fit: the factor stays as it is.
    if (m_nPicWidth > 0 && m_nPicHeight > 0) {
        const double byHeight = static_cast<double>(rc.bottom - rc.top) / m_nPicHeight;
        const double byWidth = static_cast<double>(rc.right - rc.left) / m_nPicWidth;
        // A 1000 x 800 picture in a 500 x 200 view gives min(0.25, 0.5) = 0.25. The limit of 1.0
        // keeps a small picture at its own size.
        m_dFitScale = std::min(1.0, std::min(byHeight, byWidth));
    }
}

// The result says whether the id belongs to the view, not whether something moved: a pan command
// is still true when its button is missing or the map state isn't 1. The two zoom steps check the
// state themselves.
bool CKorvaneView::OnPanelCommand(UINT id)
{
    switch (id) {
        case 215:
            OnSliderStepUp();
            return true;
        case 216:
            OnSliderStepDown();
            return true;
        case 201:
        case 202:
        case 203:
        case 204:
        case 206:
            break;
        default:
            return false;
    }
    if (window_.GetDlgItem(static_cast<int>(id)) == nullptr || m_nMapState != 1)
        return true;
    switch (id) {
        case 201:
            OnPanUp();
            break;
        case 202:
            OnPanDown();
            break;
        case 203:
            OnPanLeft();
            break;
        case 204:
            OnPanRight();
            break;
        default:
            OnPanCenter();
            break;
    }
    return true;
}

// Any id other than 271 means the device-tree button. The state is kept even before the button has
// a window; only the repaint needs one.
void CKorvaneView::ShowToggleChecked(UINT id, bool checked)
{
    CxSkinButton* button = id == 271 ? &m_btnThumbnail : &m_btnDeviceTree;
    button->SetFixedState(checked ? 1 : 0);
    if (button->GetSafeHwnd() != 0)
        button->Invalidate();
}

void CKorvaneView::CreateButtonTips(const std::function<std::string(const std::string&)>& text)
{
    if (window_.m_hWnd == 0)
        return;
    // On a repeated call the earlier tools are removed first, so that a control isn't registered
    // twice and its tip takes the newly looked-up text.
    if (buttonTipsMade_)
        for (const PanelTip& t : kPanelTips)
            m_ttButtons.DelTool(window_.GetDlgItem(static_cast<int>(t.id)));
    m_ttButtons.Create(&window_);
    m_ttButtons.Activate(TRUE);
    buttonTipsMade_ = true;
    for (const PanelTip& t : kPanelTips)
        if (CWnd* control = window_.GetDlgItem(static_cast<int>(t.id)))
            m_ttButtons.AddTool(control, text(t.key));
}

// The tip is made on the first show or hide after the control has a window, and starts inactive.
// Until then both callers return without doing anything.
void CKorvaneView::EnsureHoverTip()
{
    if (hoverTipMade_ || window_.m_hWnd == 0)
        return;
    m_ttHover.Create(&window_);
    m_ttHover.Activate(FALSE);
    hoverTipMade_ = true;
}

void CKorvaneView::ShowHoverTip(const std::string& text)
{
    EnsureHoverTip();
    if (!hoverTipMade_)
        return;
    // One tool over the whole client area; its text follows the node under the mouse.
    m_ttHover.Activate(TRUE);
    m_ttHover.UpdateTipText(text, &window_);
}

void CKorvaneView::HideHoverTip()
{
    EnsureHoverTip();
    if (!hoverTipMade_)
        return;
    // Inactive, the tip's tool shows no text until a node is hovered again.
    m_ttHover.Activate(FALSE);
    m_ttHover.UpdateTipText(std::string(), &window_);
}

// --- the picture and the map state ----------------------------------------------------------------

bool CKorvaneView::ShowPicture(CBitmap& picture, int width, int height)
{
    // The handle moves from the caller's bitmap to the view, so picture is empty afterwards, also
    // when false is returned. In that case the old picture is already gone, while size, scale and
    // map state keep their former values.
    m_bmpMap.DeleteObject();
    m_bmpMap.Attach(picture.Detach());
    if (m_bmpMap.GetSafeHandle() == 0 || width <= 0 || height <= 0)
        return false;
    m_nPicHeight = height;
    m_nPicWidth = width;
    const double viewW = m_rcView.right - m_rcView.left;
    const double viewH = m_rcView.bottom - m_rcView.top;
    m_dFitScale = std::min(1.0, std::min(viewH / m_nPicHeight, viewW / m_nPicWidth));
    // A new picture starts fitted, and slider position 10 stands for exactly that scale.
    m_dScaleX = m_dScaleY = m_dFitScale;
    m_ZoomSlider.SetPos(10);
    SetMapState(1);
    return true;
}

int CKorvaneView::ShowPlaceholder()
{
    // Only a bitmap that can't be created gives -101; the size and scales are then left as they
    // were.
    m_bmpMap.DeleteObject();
    const QImage placeholder = PlaceholderImage();
    if (!m_bmpMap.CreateFromImage(placeholder))
        return -101;
    m_nPicWidth = placeholder.width();
    m_nPicHeight = placeholder.height();
    const double viewW = m_rcView.right - m_rcView.left;
    const double viewH = m_rcView.bottom - m_rcView.top;
    // The placeholder is stretched over the whole view, so the two scales may differ and may
    // exceed 1. In a 640 x 240 view they are 2.0 across and 1.0 down, and the fitted factor
    // becomes 1.0.
    m_dScaleY = viewH / m_nPicHeight;
    m_dScaleX = viewW / m_nPicWidth;
    m_dFitScale = std::min(m_dScaleX, m_dScaleY);
    return 0;
}

void CKorvaneView::ResetForDocument()
{
    if (window_.m_hWnd != 0)
        window_.GetClientRect(&m_rcView);
    // With the centre in the middle of the view, ComputeViewOrigin starts from an origin of (0,
    // 0).
    m_ptCenter = POINT{(m_rcView.right - m_rcView.left) / 2, (m_rcView.bottom - m_rcView.top) / 2};
}

void CKorvaneView::Clear()
{
    // A zero size also tells Layout that there is nothing to fit.
    m_nPicHeight = 0;
    m_nPicWidth = 0;
    m_nMapState = 1;
    m_ZoomSlider.SetPos(10);
}

void CKorvaneView::SetMapState(int state)
{
    // Disabling ends a running drag and lets the mouse go; the slider repaints.
    m_ZoomSlider.Enable(state == 1 ? TRUE : FALSE);
    m_nMapState = state;
}

void CKorvaneView::RepaintView()
{
    if (window_.m_hWnd != 0)
        window_.Invalidate(FALSE);
    if (m_ZoomSlider.GetSafeHwnd() != 0)
        m_ZoomSlider.Invalidate(FALSE);
}

// --- the geometry ---------------------------------------------------------------------------------

void CKorvaneView::ComputeViewOrigin(const RECT& bounds)
{
    // The centre is the point of the zoomed picture, in zoomed pixels, that lies in the middle of
    // the view. With a view 500 wide, a picture 1000 wide and centre 100, the origin would be 250
    // - 100 = 150; it is held between -500 and 0, so it becomes 0.
    const int w = bounds.right - bounds.left;
    const int h = bounds.bottom - bounds.top;
    const int pw = static_cast<int>(m_nPicWidth * m_dScaleX);
    const int ph = static_cast<int>(m_nPicHeight * m_dScaleY);
    POINT origin{w / 2 - m_ptCenter.x, h / 2 - m_ptCenter.y};
    // A picture narrower than the view is centred; a wider one never leaves a gap at either side.
    if (w - pw > 0)
        origin.x = (w - pw) / 2;
    else
        origin.x = std::clamp(origin.x, w - pw, 0);
    if (h - ph > 0)
        origin.y = (h - ph) / 2;
    else
        origin.y = std::clamp(origin.y, h - ph, 0);
    m_ptOrigin = origin;
    // The centre is worked back from the held origin, 250 in that example, so pans past an edge
    // don't add up and the next one starts from what is on screen.
    m_ptCenter = POINT{w / 2 - origin.x, h / 2 - origin.y};
}

POINT CKorvaneView::NodeCorner(int x, int y) const
{
    // Picture coordinates become client coordinates with the origin stored by the last
    // ComputeViewOrigin, so after a zoom or pan the result is current only once that has run
    // again.
    return POINT{static_cast<int>(x * m_dScaleX + m_ptOrigin.x), static_cast<int>(y * m_dScaleY + m_ptOrigin.y)};
}

RECT CKorvaneView::NodeRect(int x, int y) const
{
    // Only the corner follows the picture's scale. The side length comes from GetIconSize, so
    // icons grow with the slider or not at all.
    int size = 0;
    int mark = 0;
    GetIconSize(&size, &mark);
    const double left = x * m_dScaleX + m_ptOrigin.x;
    const double top = y * m_dScaleY + m_ptOrigin.y;
    return RECT{static_cast<int>(left), static_cast<int>(top), static_cast<int>(left + size),
                static_cast<int>(top + size)};
}

void CKorvaneView::GetIconSize(int* iconSize, int* markSize) const
{
    int s = kIconSize;
    int h = kMarkSize;
    const int pos = m_ZoomSlider.Pos();
    // At position 5 the icon is 1.5 times kIconSize and the mark half of that. At position 10, or
    // with m_bIconZoom at 0, both keep their base sizes.
    if (m_bIconZoom != 0 && pos < 10) {
        s = static_cast<int>((1 + 0.1 * (10 - pos)) * kIconSize);
        h = s / 2;
    }
    *iconSize = s;
    *markSize = h;
}

int CKorvaneView::GetViewGeometry(SIZE* zoomed, POINT* origin, SIZE* client) const
{
    // Each output is optional and skipped when null. Without a window the client size is 0 x 0.
    if (zoomed != nullptr)
        *zoomed = SIZE{static_cast<int32_t>(m_nPicWidth * m_dScaleX), static_cast<int32_t>(m_nPicHeight * m_dScaleY)};
    if (origin != nullptr)
        *origin = m_ptOrigin;
    if (client != nullptr) {
        RECT rc{};
        if (window_.m_hWnd != 0)
            window_.GetClientRect(&rc);
        *client = SIZE{rc.right - rc.left, rc.bottom - rc.top};
    }
    return 1;
}

// --- zoom -----------------------------------------------------------------------------------------

void CKorvaneView::ZoomToSlider()
{
    // Position 10 is the fitted scale, 0 the largest; the centre keeps its zoomed-pixel value.
    const int position = m_ZoomSlider.GetPos();
    // With a fitted factor of 0.5 and a maximum of 2.0, position 4 gives 6 * 0.15 + 0.5 = 1.4.
    double z = (10 - position) * ((m_dMaxScale - m_dFitScale) / 10.0) + m_dFitScale;
    // When the fitted factor is above the maximum, as a stretched placeholder can make it, the
    // step is negative; the fitted factor then stays the lower bound.
    if (z <= m_dFitScale)
        z = m_dFitScale;
    m_dScaleX = m_dScaleY = z;
    RepaintView();
}

int CKorvaneView::OnZoomSliderChanged()
{
    // The slider's own position counts, not the message's.
    ZoomToSlider();
    return 1;
}

void CKorvaneView::OnSliderStepUp()
{
    if (m_nMapState != 1)
        return;
    // Zooming in lowers the position, as the slider's minimum is the largest scale. At the end of
    // the range ZoomToSlider still runs, which brings a scale set by the wheel back to the
    // slider's own value.
    const int position = m_ZoomSlider.GetPos();
    if (position > m_ZoomSlider.GetRangeMin())
        m_ZoomSlider.SetPos(position - 1);
    m_ZoomSlider.Invalidate(TRUE);
    ZoomToSlider();
}

void CKorvaneView::OnSliderStepDown()
{
    if (m_nMapState != 1)
        return;
    // The mirror of OnSliderStepUp: a higher position is a smaller scale, down to the fitted one.
    const int position = m_ZoomSlider.GetPos();
    if (position < m_ZoomSlider.GetRangeMax())
        m_ZoomSlider.SetPos(position + 1);
    m_ZoomSlider.Invalidate(TRUE);
    ZoomToSlider();
}

void CKorvaneView::FitToClient()
{
    m_ZoomSlider.SetPos(10);  // repaints the slider
    // No repaint of the view is asked for here, so the caller has to see to it.
    m_dScaleX = m_dScaleY = m_dFitScale;
}

void CKorvaneView::SliderTo(int position)
{
    m_ZoomSlider.SetPos(std::clamp(position, m_ZoomSlider.GetRangeMin(), m_ZoomSlider.GetRangeMax()));
    if (m_ZoomSlider.GetSafeHwnd() != 0)
        m_ZoomSlider.Invalidate(TRUE);
}

CKorvaneView::Wheel CKorvaneView::OnWheel(int notches)
{
    // Comparing doubles for equality works here because FitToClient and the limits below store the
    // limit value itself.
    if (m_dScaleX == m_dFitScale && notches < 0) {
        SliderTo(10);
        return Wheel::kSliderOnly;
    }
    if (m_dScaleX == m_dMaxScale && notches > 0) {
        SliderTo(0);
        return Wheel::kSliderOnly;
    }
    // Each notch adds or takes 0.2, whatever the current scale. Both axes start from the
    // horizontal scale, so a picture stretched unevenly becomes uniform.
    double z = m_dScaleX + notches / 5.0;
    if (notches < 0)
        z = std::max(z, m_dFitScale);
    if (notches > 0)
        z = std::min(z, m_dMaxScale);
    m_dScaleX = m_dScaleY = z;
    // One slider step is a tenth of the way from the fitted factor to 2.0.
    const double step = (2.0 - m_dFitScale) / 10.0;
    // With a fitted factor of 0.5 a step is 0.15, so a scale of 0.7 lies one whole step up and the
    // slider goes to 9 - 1 = 8. The cap of 100 keeps the conversion to int in range when the step
    // is tiny, and SliderTo clamps a negative result to the slider's minimum.
    SliderTo(step > 0 ? 9 - static_cast<int>(std::min((z - m_dFitScale) / step, 100.0)) : 0);
    RepaintView();
    return Wheel::kZoomed;
}

// Takes the values as given, without limits or a repaint. The centre must be in zoomed pixels of
// the given scale.
void CKorvaneView::SetZoomState(double scale, int sliderPos, POINT centre)
{
    m_dScaleX = scale;
    m_dScaleY = scale;
    m_ZoomSlider.SetPos(sliderPos);
    m_ptCenter = centre;
}

// --- panning --------------------------------------------------------------------------------------

void CKorvaneView::DragBy(int dx, int dy)
{
    // The drag is refused when the picture has nothing more to show that way. With a view 400 high
    // and a picture 800 high, an origin of -400 already shows the bottom edge, so an upward drag
    // alone does nothing.
    const int pw = static_cast<int>(m_nPicWidth * m_dScaleX);
    const int ph = static_cast<int>(m_nPicHeight * m_dScaleY);
    const int vw = m_rcView.right - m_rcView.left;
    const int vh = m_rcView.bottom - m_rcView.top;
    // The vertical part decides first; without it the horizontal part does. Either applies the
    // whole drag, and the next paint holds the picture inside the view.
    bool apply = (dy > 0 && m_ptOrigin.y < 0) || (dy < 0 && m_ptOrigin.y > vh - ph);
    if (!apply)
        apply = (dx > 0 && m_ptOrigin.x < 0) || (dx < 0 && m_ptOrigin.x > vw - pw);
    if (apply) {
        // The centre moves against the mouse, so the picture follows it.
        m_ptCenter.x -= dx;
        m_ptCenter.y -= dy;
        RepaintView();
    }
}

void CKorvaneView::OnPanUp()
{
    // At the fitted scale there is nothing to pan, and an origin of 0 or more means the top edge
    // is already in view.
    if (m_dScaleX == m_dFitScale || m_ptOrigin.y >= 0)
        return;
    // The step may overshoot the edge; ComputeViewOrigin pulls the centre back.
    m_ptCenter.y -= m_nPanStep;
    RepaintView();
}

void CKorvaneView::OnPanDown()
{
    const int ph = static_cast<int>(m_nPicHeight * m_dScaleY);
    // The bound is the origin at which the bottom edges meet: 400 - 800 = -400 for a view 400 and
    // a picture 800 high.
    if (m_dScaleX == m_dFitScale || m_ptOrigin.y <= (m_rcView.bottom - m_rcView.top) - ph)
        return;
    m_ptCenter.y += m_nPanStep;
    RepaintView();
}

void CKorvaneView::OnPanLeft()
{
    // The same test as in OnPanUp, for the left edge.
    if (m_dScaleX == m_dFitScale || m_ptOrigin.x >= 0)
        return;
    m_ptCenter.x -= m_nPanStep;
    RepaintView();
}

void CKorvaneView::OnPanRight()
{
    const int pw = static_cast<int>(m_nPicWidth * m_dScaleX);
    // The same bound as in OnPanDown, taken across the width.
    if (m_dScaleX == m_dFitScale || m_ptOrigin.x <= (m_rcView.right - m_rcView.left) - pw)
        return;
    m_ptCenter.x += m_nPanStep;
    RepaintView();
}

void CKorvaneView::OnPanCenter()
{
    if (!(m_dFitScale < m_dScaleX))
        return;
    // Half the zoomed size is the picture's middle in the centre's own units, so no limit is
    // needed here.
    m_ptCenter = POINT{static_cast<int>(m_nPicWidth * m_dScaleX) / 2, static_cast<int>(m_nPicHeight * m_dScaleY) / 2};
    RepaintView();
}

void CKorvaneView::CenterViewOn(int x, int y)
{
    // Without a window the rectangle stays empty, and the centre becomes (x, y) itself.
    RECT rc{};
    if (window_.m_hWnd != 0)
        window_.GetClientRect(&rc);
    const int cw = rc.right - rc.left;
    const int ch = rc.bottom - rc.top;
    m_ptCenter = POINT{static_cast<int32_t>(cw / 2 * m_dScaleX + x), static_cast<int32_t>(ch / 2 * m_dScaleY + y)};
    RepaintView();
}
