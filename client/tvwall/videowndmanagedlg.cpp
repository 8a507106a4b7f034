/*
 * Shows a video wall as a grid of screen controls, scaled from the wall's units to the dialog's
 * client area. LoadTvWall gives each screen an index, and that index ties together its control,
 * wrapper, event sink and record. Mouse events come back through the sinks, move the selection and
 * are reported to the parent window by message. A split chosen in the menu is only noted at first
 * and reaches the control with the next paint or a posted message. Because selecting a selected
 * window clears it, the code reads a control's selection before changing it.
 */
#include "client/tvwall/videowndmanagedlg.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/log/clogger.h"
#include "client/shell/clientconfig.h"
#include "client/shell/logicmodules.h"
#include "logic/core/logicmdl.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rightcodes.h"
#include "model/organization/rudchannel.h"
#include "model/organization/rudserver.h"
#include "model/organization/tvwallorganization.h"
#include "platform/ui/cdc.h"
#include "platform/ui/sysinfo.h"
#include "platform/videownd/videowndctrl.h"

using qel::component::Variant;

// Hands the events of one screen control to the grid with the control's index.
class CVideoWndManageSink : public qel::component::IEventSink {
public:
    CVideoWndManageSink(CVideoWndManageDlg& grid, int index) : grid_(grid), index_(index) {}
    void OnEvent(qel::component::DISPID event, const std::vector<Variant>& args) override
    {
        // An argument that is absent or does not convert reads as 0, so a short event cannot index
        // past the list.
        auto arg = [&args](size_t k) {
            int32_t v = 0;
            return k < args.size() && args[k].ToInt32(&v) ? v : 0;
        };
        if (event == qel::videownd::VWE_MOUSE_DOWN) {
            grid_.OnScreenMouseDown(index_, static_cast<short>(arg(0)), static_cast<short>(arg(1)), arg(2), arg(3));
        } else if (event == qel::videownd::VWE_CONTEXT_MENU) {
            grid_.OnScreenContextMenu(index_, arg(0), arg(1), arg(2));
        }
    }

private:
    CVideoWndManageDlg& grid_;
    int index_;
};

namespace {

// Runs in step with the captions below and with the command ids counted from ID_TVWALL_SPLIT_1:
// the id two above the first means 9 windows. All three must be changed together.
constexpr int kSplits[] = {1, 4, 9, 16, 25, 36};
constexpr const char* kSplitTexts[] = {"OneScreen",     "FourScreen",       "NineScreen",
                                       "SixteenScreen", "TwentyFiveScreen", "ThirtySixScreen"};
// The picture a window index raised by this shows (dispid 38).
constexpr int kPictureWindow = 512;
// Rectangles stay inside what a window can hold, whatever the wall's numbers.
constexpr int64_t kCoordinateLimit = 32767;

// trunc(scale * value) held to the coordinate limit.
int Scaled(double scale, uint32_t value)
{
    const double v = std::trunc(scale * static_cast<double>(value));
    // Written as a negated comparison so that a NaN also lands here. The limits are applied before
    // the cast because converting a double outside the int range is undefined.
    if (!(v > -static_cast<double>(kCoordinateLimit))) {
        return static_cast<int>(-kCoordinateLimit);
    }
    if (v > static_cast<double>(kCoordinateLimit)) {
        return static_cast<int>(kCoordinateLimit);
    }
    return static_cast<int>(v);
}

RECT ScaledRect(double xScale, double yScale, int32_t left, int32_t top, int32_t width, int32_t height)
{
    // Both edges are scaled, not the width, so neighbours meet without a gap. At scale 0.5, two
    // screens 5 wide at 0 and 5 become 0 to 2 and 2 to 5. The sums are unsigned because they may
    // wrap, which signed numbers must not.
    const auto l = static_cast<uint32_t>(left);
    const auto t = static_cast<uint32_t>(top);
    return RECT{Scaled(xScale, l), Scaled(yScale, t), Scaled(xScale, l + static_cast<uint32_t>(width)),
                Scaled(yScale, t + static_cast<uint32_t>(height))};
}

// The skin's control colours, the control's own look where the skin gives none.
COLORREF BackColour(const ClientContext* context)
{
    // A colour of 0 counts as not given, so pure black in the skin also yields the fallback.
    const COLORREF colour = context != nullptr ? context->Config().Skin().m_DrelmarBkColor : 0;
    return colour != 0 ? colour : RGB(40, 44, 52);
}

COLORREF PlayColour(const ClientContext* context)
{
    const COLORREF colour = context != nullptr ? context->Config().Skin().m_DrelmarPlayColor : 0;
    return colour != 0 ? colour : RGB(32, 32, 32);
}

bool Contains(const RECT& r, POINT p)
{
    // The right and bottom edges are outside, so a point on a shared edge belongs to one neighbour
    // only and an empty rectangle contains nothing.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

}  // namespace

CVideoWndManageDlg::CVideoWndManageDlg(CWnd* parent, int decoderCommands, const ClientContext* context)
    : CDialog(IDD_VIDEO_WND_MANAGE, parent), parentWnd_(parent), context_(context), m_nDecoderCommands(decoderCommands)
{
    // Registered once per program run at most: a second grid, or a template supplied beforehand,
    // is found and left as it is. Create needs the template under this id.
    if (FindDialogTemplate(IDD_VIDEO_WND_MANAGE) == nullptr) {
        DialogTemplate grid;
        grid.id = IDD_VIDEO_WND_MANAGE;
        grid.style = WS_CHILD;
        grid.cx = 400;
        grid.cy = 250;
        RegisterDialogTemplate(grid);
    }
}

CVideoWndManageDlg::~CVideoWndManageDlg()
{
    for (int k = 0; k < kScreens; ++k) {
        // The wrapper lets go first, then the sink, then the control is freed. The sink refers to
        // this grid, so it must be unhooked before the control goes away, or a late event would
        // reach a half-destroyed dialog.
        controls_[static_cast<size_t>(k)].Attach(nullptr);
        if (ctrls_[static_cast<size_t>(k)]) {
            ctrls_[static_cast<size_t>(k)]->Advise(nullptr);
        }
        ctrls_[static_cast<size_t>(k)].reset();
    }
    menu_.DestroyMenu();
}

BOOL CVideoWndManageDlg::Create(CWnd* parent)
{
    // A null parent keeps the one given to the constructor.
    if (parent != nullptr) {
        parentWnd_ = parent;
    }
    return CDialog::Create(IDD_VIDEO_WND_MANAGE, parentWnd_);
}

BOOL CVideoWndManageDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    return TRUE;
}

CDataCenter* CVideoWndManageDlg::Store() const
{
    // A store set on the grid takes precedence. Otherwise the current logic module is asked on
    // each call, so the result may change between calls and may be null.
    if (store_ != nullptr) {
        return store_;
    }
    CLogicMdl* logic = context_ != nullptr ? context_->LogicModules().GetCurrentLogicMdl() : nullptr;
    return logic != nullptr ? logic->GetDataCenter() : nullptr;
}

qel::videownd::CVideoWndCtrl* CVideoWndManageDlg::ScreenControl(int k) const
{
    return k >= 0 && k < kScreens ? ctrls_[static_cast<size_t>(k)].get() : nullptr;
}

bool CVideoWndManageDlg::HasWindow(int k) const
{
    return k >= 0 && k < kScreens && ctrls_[static_cast<size_t>(k)] != nullptr;
}

TVWallScreenInfo* CVideoWndManageDlg::FindScreen(int screen)
{
    // Uses find because operator[] would add an empty record for an unknown screen. The pointer is
    // good only until the records are cleared by the next LoadTvWall.
    auto it = m_mapScreens.find(screen);
    return it != m_mapScreens.end() ? &it->second : nullptr;
}

int CVideoWndManageDlg::SplitOfCommand(UINT id)
{
    if (id < ID_TVWALL_SPLIT_1 || id > ID_TVWALL_SPLIT_36) {
        return 0;
    }
    return kSplits[id - ID_TVWALL_SPLIT_1];
}

// ---- building the grid ----

int CVideoWndManageDlg::LoadTvWall(const TVWall* wall)
{
    // A wall without a size cannot be scaled: refused like no wall at all.
    if (wall == nullptr || wall->width == 0 || wall->height == 0) {
        return 0;
    }
    InvalidateRect(nullptr, FALSE);
    RECT client{};
    GetClientRect(&client);
    // A client rectangle starts at 0, so right and bottom are its size. A client area 800 wide and
    // a wall of 1600 units give a scale of 0.5.
    const double xScale = static_cast<double>(client.right) / static_cast<double>(static_cast<uint32_t>(wall->width));
    const double yScale = static_cast<double>(client.bottom) / static_cast<double>(static_cast<uint32_t>(wall->height));

    // The old records go, with their splits and usable flags, but the controls stay and are reused
    // by index.
    m_mapScreens.clear();
    m_mapBlankAreas.clear();
    // Single screens are numbered first, then the parts of the big screens, each in the order of
    // its list. This number is the key everywhere else in the grid.
    int k = 0;
    int skipped = 0;
    for (const auto& [id, screen] : wall->screens.Items()) {
        // Goes on through the list instead of leaving it, so that the warning can give the full
        // number left out.
        if (k >= kScreens) {
            ++skipped;
            continue;
        }
        PlaceScreen(k, *screen, ScaledRect(xScale, yScale, screen->left, screen->top, screen->width, screen->height));
        ++k;
    }
    int b = 0;
    for (const auto& [bigId, big] : wall->bigScreens.Items()) {
        for (const auto& [partId, part] : big->screens.Items()) {
            // Part coordinates are relative to the big screen.
            const int32_t left =
                static_cast<int32_t>(static_cast<uint32_t>(big->left) + static_cast<uint32_t>(part->left));
            const int32_t top =
                static_cast<int32_t>(static_cast<uint32_t>(big->top) + static_cast<uint32_t>(part->top));
            const RECT r = ScaledRect(xScale, yScale, left, top, part->width, part->height);
            // A part of type 2 is only painted by OnPaint. It takes no control and no index, and
            // it is tested before the limit so that blank areas are still drawn on a full grid.
            if (part->type == 2) {
                m_mapBlankAreas[b++] = r;
                continue;
            }
            if (k >= kScreens) {
                ++skipped;
                continue;
            }
            PlaceScreen(k, *part, r);
            ++k;
        }
    }
    if (skipped > 0) {
        QEL_LOG(LOG_WARNING, "TV wall %u: %d screens beyond the %dth are not shown", wall->id, skipped, kScreens);
    }
    m_nScreenCount = k;
    // Controls left over from a larger wall are shrunk to nothing, not destroyed. An empty
    // rectangle is never hit by ControlAt, and a later wall can use the control again.
    for (int i = k; i < kScreens; ++i) {
        if (HasWindow(i)) {
            ctrls_[static_cast<size_t>(i)]->MoveWindow(RECT{0, 0, 0, 0});
        }
    }
    for (int i = 1; i < m_nScreenCount; ++i) {
        ClearSelection(i);
    }
    // The test is needed because selecting window 0 while it is selected would clear it.
    if (m_nScreenCount > 0 && controls_[0].GetSelectedWindow() != 0) {
        controls_[0].SelectWindow(0);
    }
    return 1;
}

void CVideoWndManageDlg::PlaceScreen(int k, const TVWallScreen& s, const RECT& r)
{
    TVWallScreenInfo record;
    CDrelmarctrl1& control = controls_[static_cast<size_t>(k)];
    auto& ctrl = ctrls_[static_cast<size_t>(k)];
    // A control is made the first time its index is used. If that fails the pointer is reset, so
    // HasWindow reports false, yet the screen still gets its record below.
    if (!ctrl) {
        ctrl = std::make_unique<qel::videownd::CVideoWndCtrl>();
        if (ctrl->CreateControlWindow(m_hWnd, r, IDC_TVWALL_SCREEN_FIRST + static_cast<UINT>(k)) == 0) {
            ctrl.reset();
        } else {
            ++windowsMade_;
            // The grid owns the sink because the control is handed only a plain pointer; it has to
            // live as long as the control may raise events.
            sinks_[static_cast<size_t>(k)] = std::make_unique<CVideoWndManageSink>(*this, k);
            ctrl->Advise(sinks_[static_cast<size_t>(k)].get());
            control.Attach(ctrl.get());
            control.SetMaxWindows(context_ != nullptr ? context_->Config().MaxWindows() : kWindowsPerScreen);
            control.Initialize("");
            control.SetBackColor(BackColour(context_));
            control.SetPlayColor(PlayColour(context_));
            control.SetWindowCount(1);
            // Selecting the selected window again clears the selection in the grid's controls.
            control.SetSelectToggles(TRUE);
            ctrl->Invalidate(TRUE);
            ctrl->UpdateWindow();
        }
    } else {
        // An earlier wall may have left this control disabled. It is enabled and its text cleared
        // first, and the checks below disable it again if the new screen is unusable too.
        if (!ctrl->IsWindowEnabled()) {
            ctrl->EnableWindow(TRUE);
            control.SetWindowText(0, "");
            InvalidateRect(&r, FALSE);
        }
        ctrl->MoveWindow(r, TRUE);
    }
    auto picture = [&](const char* name) { control.SetWindowText(kPictureWindow, GetStatePicturePath(name)); };
    // May run several times for one screen, and the last picture stays. A known decoder without
    // the right that is also offline gets "-1" and then "-4", so "-4" is what remains.
    auto unusable = [&](const char* name) {
        picture(name);
        if (ctrl) {
            ctrl->EnableWindow(FALSE);
        }
        record.usable = false;
    };

    // The field may be filled to its last byte without a terminator, so the length is bounded by
    // its size. The name below is bounded in the same way through the precision.
    record.decoder.assign(s.decoder, strnlen(s.decoder, sizeof s.decoder));
    if (s.channelnum != 0) {
        record.channel = s.OutputIndex();
    } else {
        unusable("-2");
        record.channel = 0;
    }
    // Whatever is neither 1 nor 2 is kept as 3, so the menu code has only three types to handle.
    record.type = s.decodertype == 1 ? 1 : (s.decodertype == 2 ? 2 : 3);
    if (s.screenname[0] != '\0') {
        std::snprintf(record.name, sizeof record.name, "%.*s", static_cast<int>(sizeof s.screenname), s.screenname);
    }
    CDataCenter* store = Store();
    // The decoder's rights are read under the index lock: a rebuild frees the node they belong to.
    bool known = false;
    bool listed = false;
    if (store != nullptr) {
        store->WithResidentTree([&](RUDOrganization&) {
            DECODER_INFO decoder{};
            // Leaves only the lambda. Both flags stay false, and the screen is then marked "-1"
            // like one without a store.
            if (store->GetDecoderInfo(record.decoder.c_str(), &decoder) != 0 || decoder.node == nullptr)
                return;
            known = true;
            RUDRightView right{};
            const RUD_RIGHTS& rights = *decoder.node->rights;
            // The list is indexed by the output channel, so the channel is checked against both
            // ends before the entry is read. A zero entry means not listed.
            listed = FindRightSlot(&rights, RIGHT_9008, &right) && right.list != nullptr && record.channel >= 0 &&
                     static_cast<uint32_t>(record.channel) < right.listSize && right.list[record.channel] != 0;
        });
    }
    if (!known) {
        unusable("-1");
    } else {
        if (!listed) {
            unusable("-1");
        }
        // A status other than 1 counts as offline, including whatever the store returns when it
        // cannot tell.
        if (store->GetDecoderStatus(record.decoder.c_str()) != 1) {
            unusable("-4");
        }
    }
    m_mapScreens[k] = record;
}

void CVideoWndManageDlg::ResetSplits()
{
    for (auto& [i, record] : m_mapScreens) {
        if (i < 0 || i >= kScreens) {
            continue;
        }
        CDrelmarctrl1& control = controls_[static_cast<size_t>(i)];
        // This call may select window 0 or, if it was selected already, clear it. That is why the
        // selection is read back after the count is set: screen 0 must end with its window
        // selected and the others with none. On screen 1 with nothing selected, this selects
        // window 0 and the last call clears it again.
        control.SelectWindow(0);
        control.SetWindowCount(1);
        record.split = 1;
        const int selected = control.GetSelectedWindow();
        if (i == 0) {
            if (selected == -1) {
                control.SelectWindow(0);
            }
        } else if (selected != -1) {
            control.SelectWindow(0);
        }
    }
}

void CVideoWndManageDlg::RestoreScreens(std::map<int, TVWallScreenInfo> screens)
{
    // Taken before the loop because screens[i] adds a default record for a missing index, which
    // would let the size grow. The map is passed by value, so the caller's own is not altered.
    const int size = static_cast<int>(screens.size());
    for (int i = 0; i < size && i < kScreens; ++i) {
        CDrelmarctrl1& control = controls_[static_cast<size_t>(i)];
        const TVWallScreenInfo record = screens[i];
        control.SelectWindow(0);
        control.SetWindowCount(record.split);
        m_mapScreens[i] = record;
        ClearSelection(i);
    }
    // ClearSelection has left screen 0 without a selection, so this call selects and does not
    // toggle off.
    controls_[0].SelectWindow(0);
}

void CVideoWndManageDlg::ShowStatePicture(int screen, int window, const char* name)
{
    // Only a screen the grid has a record for (no record is made for the look-up).
    TVWallScreenInfo* record = FindScreen(screen);
    // An unusable screen keeps the picture that says why, so state pictures for its windows are
    // dropped.
    if (record == nullptr || !record->usable || screen >= kScreens || name == nullptr) {
        return;
    }
    // Window 3 is addressed as 515 when its picture is meant and not its text.
    controls_[static_cast<size_t>(screen)].SetWindowText(window + kPictureWindow, GetStatePicturePath(name));
}

void CVideoWndManageDlg::SetDecoderOnline(const char* decoderId, int online)
{
    if (decoderId == nullptr) {
        return;
    }
    for (auto& [i, record] : m_mapScreens) {
        // Screens already in the wanted state are passed over, which avoids needless redrawing.
        // The loop does not stop at the first match because one decoder may feed several screens.
        if (record.decoder != decoderId || (online == 1) == record.usable || i < 0 || i >= kScreens) {
            continue;
        }
        CDrelmarctrl1& control = controls_[static_cast<size_t>(i)];
        if (online == 1) {
            record.usable = true;
            control.SetWindowText(kPictureWindow, GetStatePicturePath("0"));
            if (HasWindow(i)) {
                ctrls_[static_cast<size_t>(i)]->EnableWindow(TRUE);
            }
        } else {
            control.SetWindowText(kPictureWindow, GetStatePicturePath("-4"));
            record.usable = false;
            if (HasWindow(i)) {
                ctrls_[static_cast<size_t>(i)]->EnableWindow(FALSE);
            }
        }
    }
}

void CVideoWndManageDlg::HideScreens()
{
    // The controls beyond the count were already shrunk by LoadTvWall. The records stay, and the
    // next load gives the controls their places back.
    for (int i = 0; i < m_nScreenCount && i < kScreens; ++i) {
        if (HasWindow(i)) {
            ctrls_[static_cast<size_t>(i)]->MoveWindow(RECT{0, 0, 0, 0});
        }
    }
}

std::string CVideoWndManageDlg::GetStatePicturePath(const char* name) const
{
    // The state name becomes the file name, so "-4" ends in \OcxBmp\-4.bmp. Without a context the
    // path starts at \OcxBmp.
    const std::string folder = context_ != nullptr ? context_->RootPath() + context_->InterfacePath() : std::string();
    return folder + "\\OcxBmp\\" + (name != nullptr ? name : "") + ".bmp";
}

void CVideoWndManageDlg::GetStatePicturePath(const char* name, wchar_t* buffer, size_t size) const
{
    if (buffer == nullptr || size == 0) {
        return;
    }
    const std::string path = GetStatePicturePath(name);
    size_t n = 0;
    // Stops one short of the size to leave room for the terminator, so a long path is cut off.
    // Each byte becomes one wide character; the unsigned cast keeps bytes above 127 from turning
    // negative.
    for (; n + 1 < size && n < path.size(); ++n) {
        buffer[n] = static_cast<wchar_t>(static_cast<unsigned char>(path[n]));
    }
    buffer[n] = L'\0';
}

// ---- painting ----

BOOL CVideoWndManageDlg::OnEraseBkgnd(CDC*)
{
    // Reports the background as erased, since OnPaint fills the whole client area anyway and a
    // separate erase would flicker.
    return TRUE;
}

void CVideoWndManageDlg::OnPaint()
{
    CPaintDC dc(this);
    RECT client{};
    GetClientRect(&client);
    dc.FillSolidRect(&client, BackColour(context_));
    for (const auto& [b, area] : m_mapBlankAreas) {
        dc.FillSolidRect(&area, kBlankColour);
    }
    // The usual place where a chosen split takes effect; it does nothing when none is pending.
    ApplyPendingSplit();
}

// ---- selection, menu and commands ----

void CVideoWndManageDlg::ClearSelection(int k)
{
    if (!HasWindow(k)) {
        return;
    }
    CDrelmarctrl1& control = controls_[static_cast<size_t>(k)];
    // Selecting the selected window again is how a control's selection is cleared. With nothing
    // selected the call must be left out, as it would select something.
    const int selected = control.GetSelectedWindow();
    if (selected != -1) {
        control.SelectWindow(selected);
    }
}

int CVideoWndManageDlg::ControlAt(POINT clientPoint) const
{
    for (int i = 0; i < kScreens; ++i) {
        if (!HasWindow(i)) {
            continue;
        }
        RECT r{};
        // The control's rectangle comes in screen coordinates and is brought into the grid's own
        // before the test. If rectangles overlap, the lowest index wins.
        ctrls_[static_cast<size_t>(i)]->GetWindowRect(&r);
        ScreenToClient(&r);
        if (Contains(r, clientPoint)) {
            return i;
        }
    }
    return -1;
}

void CVideoWndManageDlg::OnScreenMouseDown(int, short window, short, long, long)
{
    POINT point{};
    // The screen is found from the cursor, not from the index the sink passes along.
    GetCursorPos(&point);
    ScreenToClient(&point);
    const int i = ControlAt(point);
    if (i < 0) {
        return;
    }
    for (int j = 0; j < kScreens; ++j) {
        if (j != i) {
            ClearSelection(j);
        }
    }
    // A press on the selected window may have just cleared it, so the control is asked and -1 is
    // recorded in that case.
    m_nSelectedWindow = controls_[static_cast<size_t>(i)].GetSelectedWindow() == -1 ? -1 : static_cast<int>(window);
    m_nSelectedScreen = i;
    if (CWnd* parent = GetParent()) {
        // The parent gets both numbers counted from 1, with 0 for no window: screen 2 with window
        // 0 is sent as 3 and 1.
        parent->SendMessage(WM_TVWALL_SCREEN_SELECTED, static_cast<WPARAM>(m_nSelectedScreen + 1),
                            static_cast<LPARAM>(m_nSelectedWindow + 1));
    }
}

void CVideoWndManageDlg::OnScreenContextMenu(int, long, long, long)
{
    POINT cursor{};
    GetCursorPos(&cursor);
    POINT point = cursor;
    ScreenToClient(&point);
    const int i = ControlAt(point);
    if (i < 0) {
        return;
    }
    const int selected = controls_[static_cast<size_t>(i)].GetSelectedWindow();
    // The parent is told only when the right click really moved the selection. The old screen is
    // cleared only if the screen changed, and an index of -1 is harmless there because HasWindow
    // checks the range.
    if (i != m_nSelectedScreen || selected != m_nSelectedWindow) {
        if (i != m_nSelectedScreen) {
            ClearSelection(m_nSelectedScreen);
            m_nSelectedScreen = i;
        }
        m_nSelectedWindow = selected;
        if (CWnd* parent = GetParent()) {
            parent->SendMessage(WM_TVWALL_SCREEN_SELECTED, static_cast<WPARAM>(m_nSelectedScreen + 1),
                                static_cast<LPARAM>(m_nSelectedWindow + 1));
        }
    }
    // Looked up only now, so that no pointer into the records is held while the parent handles the
    // message above.
    const TVWallScreenInfo* record = FindScreen(m_nSelectedScreen);
    CDataCenter* store = Store();
    if (record == nullptr || store == nullptr) {
        return;
    }
    // The output's split limit is copied under the index lock (a rebuild frees the node); the menu
    // is shown after it.
    int maxSplit = -1;
    store->WithResidentTree([&](RUDOrganization&) {
        DECODER_INFO decoder{};
        if (store->GetDecoderInfo(record->decoder.c_str(), &decoder) != 0 || decoder.node == nullptr)
            return;
        if (const RUDChannel* channel = decoder.node->GetChannel(record->channel))
            maxSplit = channel->maxsplitscreen;
    });
    // Still -1 when the decoder or its channel was not found, and then no menu appears. A limit of
    // 0 passes and gives a menu without splits.
    if (maxSplit < 0) {
        return;
    }
    if (record->type >= 1 && record->type <= 3) {
        ShowScreenMenu(cursor.x, cursor.y, maxSplit, record->type);
    }
}

void CVideoWndManageDlg::ShowScreenMenu(int x, int y, int maxSplit, int type)
{
    menu_.DestroyMenu();
    menu_.CreatePopupMenu();
    for (int n = 0; n < 6; ++n) {
        menu_.AppendMenu(MF_STRING, ID_TVWALL_SPLIT_1 + static_cast<UINT>(n), kSplitTexts[n]);
    }
    // The entries are the squares of 1 to 6, so the root of the limit is the number that fit. A
    // limit of 16 keeps four entries, a limit of 20 also four, and anything from 36 up keeps all
    // six.
    const int count = maxSplit > 0 ? static_cast<int>(std::sqrt(static_cast<double>(maxSplit))) : 0;
    while (menu_.GetMenuItemCount() > count) {
        menu_.RemoveMenu(static_cast<UINT>(menu_.GetMenuItemCount() - 1), MF_BYPOSITION);
    }
    if (type == 1) {
        // Removed by command id because positions shift with each removal, and an entry already
        // cut by the limit is simply not found. Type 1 keeps at most 1, 4 and 16; type 3 also
        // keeps 36.
        for (UINT id : {ID_TVWALL_SPLIT_9, ID_TVWALL_SPLIT_25, ID_TVWALL_SPLIT_36}) {
            menu_.RemoveMenu(id, MF_BYCOMMAND);
        }
    } else if (type == 3) {
        for (UINT id : {ID_TVWALL_SPLIT_9, ID_TVWALL_SPLIT_25}) {
            menu_.RemoveMenu(id, MF_BYCOMMAND);
        }
    }
    // The captions are still translation keys here. The second condition matters when the type has
    // removed entries: with a limit of 16 and type 1, count is 4 but three items remain.
    for (int p = 0; p < count && p < menu_.GetMenuItemCount(); ++p) {
        std::string text;
        menu_.GetMenuString(static_cast<UINT>(p), text, MF_BYPOSITION);
        menu_.ModifyMenu(static_cast<UINT>(p), MF_BYPOSITION | MF_STRING, menu_.GetMenuItemID(p),
                         translate_(text).c_str());
    }
    if (m_nDecoderCommands != 0) {
        menu_.AppendMenu(MF_SEPARATOR);
        menu_.AppendMenu(MF_STRING, ID_TVWALL_CLOSE_WINDOW, translate_("CloseWindow").c_str());
        menu_.AppendMenu(MF_STRING, ID_TVWALL_CLOSE_DECODER, translate_("CloseDecoder").c_str());
        menu_.AppendMenu(MF_STRING, ID_TVWALL_CLOSE_ALL_DECODER, translate_("CloseAllDecoder").c_str());
    }
    // The choice arrives as a command in OnCommand, since this window is the menu's owner.
    menu_.TrackPopupMenu(TPM_RIGHTBUTTON, x, y, this);
    menu_.DestroyMenu();
}

BOOL CVideoWndManageDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The command id is in the low word; the high word carries the notification code.
    const UINT id = static_cast<UINT>(wParam & 0xFFFF);
    if (id >= ID_TVWALL_SPLIT_1 && id <= ID_TVWALL_SPLIT_36) {
        OnSplitCommand(id);
        return TRUE;
    }
    if (id >= ID_TVWALL_CLOSE_WINDOW && id <= ID_TVWALL_CLOSE_ALL_DECODER) {
        OnDecoderCommand(id);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CVideoWndManageDlg::OnSplitCommand(UINT id)
{
    const int n = SplitOfCommand(id);
    if (n == 0) {
        return;
    }
    // Set even when the number of windows is unchanged, so choosing the same split again still
    // selects window 0.
    m_bSplitPending = true;
    m_nPendingSplit = n;
    bool changed = false;
    // The record is updated before the parent is told, so a parent that reads it while handling
    // the messages sees the new split, although the control still shows the old one.
    if (TVWallScreenInfo* record = FindScreen(m_nSelectedScreen); record != nullptr && record->split != n) {
        record->split = n;
        changed = true;
    }
    CWnd* parent = GetParent();
    if (parent != nullptr) {
        parent->SendMessage(WM_TVWALL_SCREEN_SELECTED, static_cast<WPARAM>(m_nSelectedScreen + 1), 1);
        if (changed) {
            // Here the screen is counted from 0, unlike in the selection message just before,
            // whose 1 stands for the first window.
            parent->SendMessage(WM_TVWALL_SPLIT_CHANGED, static_cast<WPARAM>(m_nSelectedScreen), 0);
        }
    }
    InvalidateRect(nullptr, FALSE);
    // Screens that cover the whole grid leave it no area to paint: the split is then applied
    // when this message comes, if no paint came first.
    PostMessage(WM_TVWALL_APPLY_SPLIT, 0, 0);
}

LRESULT CVideoWndManageDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TVWALL_APPLY_SPLIT) {
        ApplyPendingSplit();
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CVideoWndManageDlg::OnDecoderCommand(UINT id)
{
    // With no screens loaded there is nothing to close, so the parent is not asked.
    if (m_mapScreens.empty()) {
        return;
    }
    if (CWnd* parent = GetParent()) {
        parent->SendMessage(WM_TVWALL_DECODER_COMMAND, static_cast<WPARAM>(id), 0);
    }
}

void CVideoWndManageDlg::ApplyPendingSplit()
{
    if (!m_bSplitPending) {
        return;
    }
    // Cleared before the controls are touched, so a paint caused by these calls does not apply the
    // split a second time. It also makes the later of the paint and the posted message do nothing.
    m_bSplitPending = false;
    if (m_nSelectedScreen >= 0 && m_nSelectedScreen < kScreens) {
        CDrelmarctrl1& control = controls_[static_cast<size_t>(m_nSelectedScreen)];
        // If window 0 was selected, this clears it. The checked SelectWindow after the count
        // change then puts the selection back, so window 0 ends up selected either way.
        control.SelectWindow(0);
        control.SetWindowCount(m_nPendingSplit);
        SelectWindow(m_nSelectedScreen, 0);
    }
    for (int i = 0; i < m_nScreenCount; ++i) {
        if (i != m_nSelectedScreen) {
            ClearSelection(i);
        }
    }
}

void CVideoWndManageDlg::SelectWindow(int screen, int window)
{
    if (screen < 0 || screen >= kScreens) {
        return;
    }
    CDrelmarctrl1& control = controls_[static_cast<size_t>(screen)];
    // The one place for selecting without the toggle: a window that is already selected is left
    // alone.
    if (control.GetSelectedWindow() != window) {
        control.SelectWindow(window);
    }
}

std::string CVideoWndManageDlg::HitTestWindow(POINT point)
{
    // The point is given in screen coordinates. It is converted to the grid's for finding the
    // control, then back through the screen to the control's own for finding the window.
    ScreenToClient(&point);
    if (point.x < 0 || point.y < 0) {
        return {};
    }
    const int i = ControlAt(point);
    if (i < 0) {
        return {};
    }
    qel::videownd::CVideoWndCtrl* ctrl = ctrls_[static_cast<size_t>(i)].get();
    POINT inControl = point;
    ClientToScreen(&inControl);
    ctrl->ScreenToClient(&inControl);
    int w = 0;
    for (; w < kWindowsPerScreen; ++w) {
        // A window without a render handle is skipped, so its rectangle cannot give a false hit.
        if (controls_[static_cast<size_t>(i)].GetRenderHandle(w) == 0) {
            continue;
        }
        const RECT r = ctrl->WindowRect(w);
        if (Contains(r, inControl)) {
            break;
        }
    }
    // A point inside the control but between its windows: no window, the selection stays.
    if (w == kWindowsPerScreen) {
        return {};
    }
    char text[32];
    // Both numbers count from 1: the fourth window of the first screen is "1-4".
    std::snprintf(text, sizeof text, "%d-%d", i + 1, w + 1);
    if (i != m_nSelectedScreen) {
        ClearSelection(m_nSelectedScreen);
    }
    // A hit also moves the selection, but without a message to the parent, unlike a mouse press.
    if (i != m_nSelectedScreen || w != m_nSelectedWindow) {
        m_nSelectedScreen = i;
        m_nSelectedWindow = w;
        // Only when the control has another window selected: selecting the selected one clears it.
        SelectWindow(i, w);
    }
    return text;
}
