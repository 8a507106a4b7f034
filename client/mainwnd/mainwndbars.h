// The bars in the main window: the panels the main window makes for its title bar, left bar and
// two tool bars, the one bar host of the process, and the main window's hooks for the bars, the
// lock screen and the information box. UI thread.
#pragma once

#include <functional>
#include <memory>

#include "client/bars/clientbarhost.h"
#include "client/shell/clientcontext.h"
#include "platform/ui/cdialog.h"

class CQelClientDlg;

// The bars' host of the process (the main window registers itself with InstallBars).
CClientBarHost& ClientBarHost();

// Each bar, or none when the selected interface set has no skin for it; the bars take the
// configuration and the language from the context, which outlives them.
std::unique_ptr<CDialog> MakeTitleBar(const ClientContext& context);
std::unique_ptr<CDialog> MakeLeftBar(const ClientContext& context);
std::unique_ptr<CDialog> MakeRightToolBar(const ClientContext& context);
std::unique_ptr<CDialog> MakeBottomToolBar(const ClientContext& context);

// Run by the main window when its window exists: makes it the bars' main window, takes the login
// password over as a digest (the main window's clear copy is wiped), sets the main window's hooks
// for the bars (full screen, placing their buttons), the lock screen and the keyboard's lock
// request, the password change through the configuration handler, and the information box as
// the receiver of information lines.
void InstallBars(CQelClientDlg& main);

// The opener of the feature window that a bar's command asks for (the bars call
// IBarHost::OpenFeatureWindow with the command); none forgets it. A command without an opener does
// nothing. UI thread.
void RegisterFeatureWindow(UINT command, std::function<void()> opener);

// What the right tool bar's Tree button runs: toggle shows or hides the device tree; none forgets
// it. (The main window's request to make the tree finds it made by the live-view wiring.)
void SetDeviceTreeToggle(std::function<void()> toggle);

// The grid's layout shown on the right tool bar: the radio check of the layout menu's item.
void CheckLayoutMenuItem(CQelClientDlg& main, UINT item);

// The screen rectangle of the right tool bar's Tree button; false when the bar has none.
bool DeviceTreeButtonRect(CQelClientDlg& main, RECT* screenRect);
// The screen rectangle of the normal right tool bar's button of a command (IDC_RIGHT_*); false when
// the bar or the button is missing.
bool RightToolButtonRect(CQelClientDlg& main, UINT command, RECT* screenRect);
