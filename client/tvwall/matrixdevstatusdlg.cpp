/*
 * Builds and paints a pop-up panel from a fixed list of widgets whose places and pictures are read
 * by item name. The constructor creates the widgets and keeps plain pointers to the clock, the
 * card group and the group of fans, power supplies and temperatures. OnInitDialog then shifts the
 * widgets inside the frame, sizes the window and starts a one-second timer. Each tick invalidates
 * the window, and OnPaint draws the frame, then the widgets in list order, then a translated note
 * over each of the two groups.
 */
#include "client/tvwall/matrixdevstatusdlg.h"

#include <QImage>
#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/ui/cdc.h"
#include "ui/toolkit/skincommon.h"

namespace {

// Zero width or height counts as empty, and so do reversed edges.
bool Empty(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

// The rectangle around both (an empty one adds nothing).
RECT Joined(const RECT& a, const RECT& b)
{
    // Without these checks the all-zero rectangle that Area and OnPaint start from would stretch
    // the union to the origin: {0,0,0,0} joined with {26,70,614,250} must stay {26,70,614,250}.
    if (Empty(b))
        return a;
    if (Empty(a))
        return b;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// A free function because the title is needed for the base class initialiser, which runs before
// context_ is set.
std::string StatusTitle(const ClientContext* context)
{
    return Translator(context)("MatrixDevStatus");
}

std::string Numbered(const char* format, int n)
{
    // The buffer holds 47 characters and the terminator, and snprintf cuts anything longer. The
    // longest name built here, "CardStatusEx11", takes 14.
    char name[48];
    std::snprintf(name, sizeof name, format, n);
    return name;
}

}  // namespace

// OnPaint hands these texts to the Translator, so a change of wording also changes what is looked
// up. The header's extern declaration gives them external linkage, which a const at namespace
// scope lacks by default.
const char* const kTextNoCardStatus = "The platform reports no card status for this device.";
const char* const kTextNoUnitStatus = "The platform reports no fan, power or temperature status for this device.";

// ---- widgets ----

void CDrawMatrixBase::Move(int dx, int dy)
{
    for (auto& pos : positions_) {
        pos->OffsetPos(dx, dy);
    }
}

RECT CDrawMatrixBase::Area() const
{
    // Starts empty, so a widget without positions yields an empty area and OnPaint writes no note
    // for it.
    RECT area{};
    for (const auto& pos : positions_)
        area = Joined(area, pos->m_rect);
    return area;
}

CPosBase* CDrawMatrixBase::AddPos(const std::string& name)
{
    // Each item has its own allocation, so the returned pointer stays valid when the vector grows.
    // CDrawBackGround relies on this for pos_ and bmp_.
    positions_.push_back(std::make_unique<CPosBase>());
    positions_.back()->SetName((name + "").c_str());
    return positions_.back().get();
}

CBmpBase* CDrawMatrixBase::AddBmp(const std::string& name)
{
    bitmaps_.push_back(std::make_unique<CBmpBase>());
    bitmaps_.back()->SetName(name.c_str());
    return bitmaps_.back().get();
}

CDrawBackGround::CDrawBackGround() : pos_(AddPos("BackGround")), bmp_(AddBmp("BackGround")) {}

void CDrawBackGround::Draw(CDC* dc, const RECT* clip)
{
    pos_->DrawBitmap(dc, bmp_, clip);
}

SIZE CDrawBackGround::BitmapSize() const
{
    // A missing or null picture gives 0 x 0, which OnInitDialog takes as a reason not to size the
    // window by the background.
    auto image = bmp_->m_bitmap.Image();
    return image && !image->isNull() ? SIZE{image->width(), image->height()} : SIZE{0, 0};
}

CDrawCard::CDrawCard()
{
    // Three positions per slot in a row: slot k starts at index 3 * (k - 1), so the status of slot
    // 2 is at index 4. The 33 positions also define the area of the card note.
    for (int k = 1; k <= 11; ++k) {
        AddPos(Numbered("CardType%d", k));
        AddPos(Numbered("CardStatus%d", k));
        AddPos(Numbered("CardStatusEx%d", k));
    }
    // Card kinds 0-5 (1 encoder, 2 decoder, 3 CPU; the others have no picture), then the states.
    for (const char* kind : {"", "CardEncode", "CardDecode", "CardCPU", "", ""}) {
        AddBmp(kind);
    }
    // Added after the six kinds, so the states take indices 6 to 10. The nameless kinds must keep
    // their entries or these indices shift.
    for (const char* state : {"CardConnect", "CardDisConnect", "CardAbnormal", "CardOffline", "CardOnline"}) {
        AddBmp(state);
    }
}

CDrawFan::CDrawFan()
{
    for (const char* pos : {"Fan1", "Fan2", "Fan3"}) {
        AddPos(pos);
    }
    for (const char* bmp : {"FastFan", "NormalFan", "SlowFan", "NullFan"}) {
        AddBmp(bmp);
    }
}

CDrawTemperature::CDrawTemperature()
{
    for (const char* pos : {"Temp1", "Temp2", "Temp3"}) {
        AddPos(pos);
    }
    for (const char* bmp : {"HighTemp", "NormalTemp", "LowTemp", "NullTemp"}) {
        AddBmp(bmp);
    }
}

CDrawPower::CDrawPower()
{
    for (const char* pos : {"Power1", "Power2"}) {
        AddPos(pos);
    }
    for (const char* bmp : {"PowerOff", "PowerOn"}) {
        AddBmp(bmp);
    }
}

CDrawMemUse::CDrawMemUse()
{
    AddPos("MemoryUse");
    AddPos("MemoryText");
    // The text and the bar are held outside positions_, so Area and Move leave them out.
    text_.SetName("MemoryUse");
    bar_.SetName("MemoryUse");
}

CDrawCpuUse::CDrawCpuUse()
{
    for (int k = 0; k < 8; ++k) {
        AddPos("");
    }
}

CDrawNetUse::CDrawNetUse()
{
    for (int k = 0; k < 8; ++k) {
        AddPos("");
    }
}

CDrawTime::CDrawTime()
{
    for (int k = 0; k < 8; ++k) {
        time_[k].SetName(Numbered("Time%d", k + 1).c_str());
    }
    // Positions count from 1 and digit pictures from 0, so "Time1" names both the first place,
    // time_[0], and the picture of the digit one, timeDigits_[1].
    for (int k = 0; k < 10; ++k) {
        date_[k].SetName(Numbered("Date%d", k + 1).c_str());
        timeDigits_[k].SetName(Numbered("Time%d", k).c_str());
        dateDigits_[k].SetName(Numbered("Date%d", k).c_str());
    }
    timeColon_.SetName("TimeColon");
    dateColon_.SetName("DateColon");
}

// Needed because the clock keeps its positions in its own arrays, out of reach of
// CDrawMatrixBase::Move.
void CDrawTime::Offset(int dx, int dy)
{
    for (CPosBase& pos : time_) {
        pos.OffsetPos(dx, dy);
    }
    for (CPosBase& pos : date_) {
        pos.OffsetPos(dx, dy);
    }
}

void CDrawTime::Draw(CDC* dc, const RECT* clip)
{
    const std::time_t now = clock_ ? clock_() : std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    // Each value is split into tens and units, which index the digit pictures directly: 05:43:21
    // gives 0, 5, 4, 3, 2, 1.
    const int clockDigits[6] = {t.tm_hour / 10, t.tm_hour % 10, t.tm_min / 10,
                                t.tm_min % 10,  t.tm_sec / 10,  t.tm_sec % 10};
    CBmpBase* timePictures[8] = {&timeDigits_[clockDigits[0]], &timeDigits_[clockDigits[1]], &timeColon_,
                                 &timeDigits_[clockDigits[2]], &timeDigits_[clockDigits[3]], &timeColon_,
                                 &timeDigits_[clockDigits[4]], &timeDigits_[clockDigits[5]]};
    for (int k = 0; k < 8; ++k) {
        time_[k].DrawBitmap(dc, timePictures[k], clip);
    }
    // The remainder keeps the year at four digits, so year / 1000 stays a valid index. 2026-12-14
    // gives 2, 0, 2, 6, 1, 2, 1, 4.
    const int year = (t.tm_year + 1900) % 10000;
    const int month = t.tm_mon + 1;
    const int dateDigits[8] = {year / 1000, year / 100 % 10, year / 10 % 10, year % 10,
                               month / 10,  month % 10,      t.tm_mday / 10, t.tm_mday % 10};
    CBmpBase* datePictures[10] = {&dateDigits_[dateDigits[0]],
                                  &dateDigits_[dateDigits[1]],
                                  &dateDigits_[dateDigits[2]],
                                  &dateDigits_[dateDigits[3]],
                                  &dateColon_,
                                  &dateDigits_[dateDigits[4]],
                                  &dateDigits_[dateDigits[5]],
                                  &dateColon_,
                                  &dateDigits_[dateDigits[6]],
                                  &dateDigits_[dateDigits[7]]};
    for (int k = 0; k < 10; ++k) {
        date_[k].DrawBitmap(dc, datePictures[k], clip);
    }
}

// ---- the panel ----

CMatrixDevStatusDlg::CMatrixDevStatusDlg(CWnd* parent, const ClientContext* context)
    : CPopDlgFrame(StatusTitle(context), IDD_MATRIX_DEV_STATUS, parent, kFrameCloseButton, false), context_(context)
{
    // The template must be registered before Create uses its id; the check keeps a second panel
    // from registering it again.
    if (FindDialogTemplate(IDD_MATRIX_DEV_STATUS) == nullptr) {
        DialogTemplate t;
        t.id = IDD_MATRIX_DEV_STATUS;
        t.cx = 440;
        t.cy = 280;
        t.style = WS_POPUP | DS_SETFONT;
        RegisterDialogTemplate(t);
    }
    // The list order is the drawing order, so the background goes first or it would cover the
    // clock.
    auto background = std::make_unique<CDrawBackGround>();
    // Read before the move below, which leaves the local pointer null.
    const SIZE size = background->BitmapSize();
    backgroundWidth_ = size.cx;
    backgroundHeight_ = size.cy;
    widgets_.push_back(std::move(background));
    auto fan = std::make_unique<CDrawFan>();
    // widgets_ owns the object. Moving the unique_ptr does not move the widget, so the plain
    // pointers in units_, cards_ and clock_ stay valid as long as widgets_ keeps it.
    units_.push_back(fan.get());
    widgets_.push_back(std::move(fan));
    auto clock = std::make_unique<CDrawTime>();
    clock_ = clock.get();
    widgets_.push_back(std::move(clock));
    auto card = std::make_unique<CDrawCard>();
    cards_.push_back(card.get());
    widgets_.push_back(std::move(card));
    widgets_.push_back(std::make_unique<CDrawNetUse>());
    widgets_.push_back(std::make_unique<CDrawMemUse>());
    auto power = std::make_unique<CDrawPower>();
    units_.push_back(power.get());
    widgets_.push_back(std::move(power));
    widgets_.push_back(std::make_unique<CDrawCpuUse>());
    auto temperature = std::make_unique<CDrawTemperature>();
    units_.push_back(temperature.get());
    widgets_.push_back(std::move(temperature));
}

CMatrixDevStatusDlg::~CMatrixDevStatusDlg() = default;

BOOL CMatrixDevStatusDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_MATRIX_DEV_STATUS, parent);
}

BOOL CMatrixDevStatusDlg::OnInitDialog()
{
    CPopDlgFrame::OnInitDialog();
    if (context_ != nullptr)
        context_->TranslateDialog(this);
    // The widgets sit inside the frame's borders.
    const FrameSkin& skin = Skin();
    offsetX_ = skin.border.left;
    offsetY_ = skin.border.top;
    for (auto& widget : widgets_) {
        widget->Offset(offsetX_, offsetY_);
    }
    // Over the main window when there is one, else as large as the background in its frame.
    if (CWnd* main = GetParent()) {
        RECT r{};
        main->GetWindowRect(&r);
        MoveWindow(r);
    } else if (backgroundWidth_ > 0) {
        // The borders come on top of the picture: a 640 wide background with borders of 4 left and
        // right needs 648. With neither a parent nor a picture the window keeps its size.
        MoveWindow(RECT{0, 0, backgroundWidth_ + skin.border.left + skin.border.right,
                        backgroundHeight_ + skin.border.top + skin.border.bottom});
    }
    // The id must match the one OnTimer tests.
    SetTimer(1, 1000);
    return TRUE;
}

void CMatrixDevStatusDlg::OnTimer(UINT_PTR id)
{
    if (id != 1) {
        CPopDlgFrame::OnTimer(id);
        return;
    }
    // Moves from the initial 1 to 2 at the first tick and stays there.
    refreshMode_ = 2;
    // The whole window is repainted so that the clock advances; FALSE skips erasing, as the
    // background is drawn again anyway.
    InvalidateRect(nullptr, FALSE);
}

void CMatrixDevStatusDlg::CloseFrame()
{
    // Hiding instead of destroying keeps the window and its timer, so the owner can show the panel
    // again.
    ShowWindow(SW_HIDE);
}

void CMatrixDevStatusDlg::OnPaint()
{
    // The frame paints first so that the widgets and notes land on top of it.
    CPopDlgFrame::OnPaint();
    CPaintDC dc(this);
    RECT client{};
    GetClientRect(&client);
    for (auto& widget : widgets_) {
        widget->Draw(&dc, &client);
    }
    // No status reaches the panel: each empty panel says so in a line across its middle.
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(qel::toolkit::GetSharedSkin().fontColor);
    const Translator translate(context_);
    const std::pair<const std::vector<CDrawMatrixBase*>*, const char*> notes[] = {{&cards_, kTextNoCardStatus},
                                                                                  {&units_, kTextNoUnitStatus}};
    for (const auto& [widgets, text] : notes) {
        // Joins the positions of the whole group, already shifted by OnInitDialog, so that one
        // line is centred over all of them.
        RECT area{};
        for (const CDrawMatrixBase* widget : *widgets)
            area = Joined(area, widget->Area());
        if (!Empty(area))
            dc.DrawText(translate(text), &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}
