// The bars in the main window: the panels the main window makes for its title bar, left bar and
// two tool bars, the one bar host of the process, and the main window's hooks for the bars, the
// lock screen and the information box. UI thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "client/bars/clientbarhost.h"
#include "client/services/mainwndsinks.h"
#include "client/shell/clientcontext.h"
#include "platform/ui/cdialog.h"

// The bars' host of the process (the main window registers itself with InstallBars).
CClientBarHost& ClientBarHost();

// Each bar, or none when the selected interface set has no skin for it; the bars take the
// configuration and the language from the context, which outlives them.
std::unique_ptr<CDialog> MakeTitleBar(const ClientContext& context);
std::unique_ptr<CDialog> MakeLeftBar(const ClientContext& context);
std::unique_ptr<CDialog> MakeRightToolBar(const ClientContext& context);
std::unique_ptr<CDialog> MakeBottomToolBar(const ClientContext& context);

// What the main window hands the bars when its window exists: itself, its context, the login
// password (wiped once taken), its bar panels (made before; a panel that is only an empty frame is
// no bar), its hooks, its full-screen toggle and where it takes the information box's lines. Each
// outlives the bars' use of it (the main window's lifetime).
struct MainWindowBars {
    CWnd* window = nullptr;
    const ClientContext* context = nullptr;
    std::string* password = nullptr;
    CDialog* titleBar = nullptr;
    CDialog* rightTool = nullptr;
    CDialog* bottomTool = nullptr;
    MainWindowHooks* hooks = nullptr;
    std::function<void()> toggleFullScreen;
    std::function<void(IInfoLineSink* infoBox)> setInfoBox;
};

// Run by the main window when its window exists: makes it the bars' main window, takes the login
// password over as a digest (the main window's clear copy is wiped), sets the main window's hooks
// for the bars (full screen, placing their buttons), the lock screen and the keyboard's lock
// request, the password change through the configuration handler, and the information box as
// the receiver of information lines.
void InstallBars(const MainWindowBars& main);

// The opener of the feature window that a bar's command asks for (the bars call
// IBarHost::OpenFeatureWindow with the command); none forgets it. A command without an opener does
// nothing. UI thread.
void RegisterFeatureWindow(UINT command, std::function<void()> opener);

// What the right tool bar's Tree button runs: toggle shows or hides the device tree; none forgets
// it. (The main window's request to make the tree finds it made by the live-view wiring.)
void SetDeviceTreeToggle(std::function<void()> toggle);

// The main window's right tool panel (CQelClientDlg::RightTool) is the right tool bar, or an empty
// frame in an interface set without one (then these do nothing and answer false).
// The grid's layout shown on the right tool bar: the radio check of the layout menu's item.
void CheckLayoutMenuItem(CDialog* rightTool, UINT item);

// The screen rectangle of the right tool bar's Tree button; false when the bar has none.
bool DeviceTreeButtonRect(CDialog* rightTool, RECT* screenRect);
// The screen rectangle of the normal right tool bar's button of a command (IDC_RIGHT_*); false when
// the bar or the button is missing.
bool RightToolButtonRect(CDialog* rightTool, UINT command, RECT* screenRect);
// The screen y of the bottom tool bar's top while it is shown (the limit of the panels beside the
// right tool bar); 0 when the bar is missing or hidden.
int BottomToolBarTop(CDialog* bottomTool);
// The screen y of the title bar's bottom while it is shown (what the panels beside the right tool
// bar never cover: its lock, minimise and close buttons); 0 when the bar is missing or hidden.
int TitleBarBottom(CDialog* titleBar);
// Where a floating panel of the size given goes for the right tool bar's button of a command
// (IDC_RIGHT_*), the main window as it stands now: left of the bar, level with the button, on the
// main window's screen and above the bottom tool bar, grown (variant A) or centred (variant B) when
// it would pass it, never over the title bar (PlacePanel); false when the main window has no right
// tool bar.
bool PanelBesideRightToolBar(CWnd& main, CDialog* titleBar, CDialog* rightTool, CDialog* bottomTool, UINT command,
                             SIZE panel, bool variantA, RECT* screenRect);
// The screen y where a panel beside the right tool bar whose top stands at top goes when it takes
// the height given, the main window as it stands now (GrownPanelTop): moved up to end above the
// bottom tool bar, never over the title bar, on the main window's screen.
int GrownPanelTopBesideRightToolBar(CWnd& main, CDialog* titleBar, CDialog* bottomTool, int top, int height);
