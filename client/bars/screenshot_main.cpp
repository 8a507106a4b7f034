// Shows one of the main window's bars or small windows offscreen and saves it as a PNG:
//   qel-bars-screenshot NAME FILE.png     (no NAME: lists the names)
// The program folder is a copy of the project's own language and interface sets.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "client/bars/bottomtoolbar.h"
#include "client/bars/lockdlg.h"
#include "client/bars/righttoolbar.h"
#include "client/bars/titlebar.h"
#include "client/infobox/modifypassworddlg.h"
#include "client/infobox/systeminfodlg.h"
#include "client/services/barhost.h"
#include "client/services/reviewshot.h"
#include "client/settings/localsetdlg.h"
#include "client/shell/clientcontext.h"
#include "client/shell/initlanguage.h"
#include "platform/ui/cwnd.h"
#include "ui/toolkit/toolkitskin.h"

namespace {

// The bars are given no main window, so CTitleBarDlg's buttons and dragging, which test
// MainWindow() for null, send nothing. Online state and network level are fixed, so a picture does
// not depend on a real connection.
class ShowHost : public IBarHost {
public:
    CWnd* MainWindow() override { return nullptr; }
    bool IsOnline() override { return true; }
    int NetworkLevel() override { return 2; }
};

class Parent : public CWnd {
public:
    Parent() { Create(nullptr, "main", WS_POPUP, RECT{0, 0, 1100, 700}, nullptr, 0); }
};

bool Save(CWnd* wnd, const std::string& file)
{
    return qel::review::SaveShown(wnd, file);
}

// Builds the one window that name stands for, on the stack, and saves it. False means an unknown
// name, a window that could not be created or a picture that could not be saved. host, context and
// parent are declared before the bars because bars keep references to the first two and are
// children of the third; locals are destroyed in reverse order, so these outlive each bar.
bool Bar(const std::string& name, const std::string& file)
{
    ShowHost host;
    const ClientContext context(ProgramShellProviders());
    Parent parent;
    // A child window is visible only while its parent is, so the parent is shown before a bar is
    // created in it.
    parent.ShowWindow(SW_SHOW);
    if (name == "client-title-bar") {
        CTitleBarDlg bar(host, context);
        return bar.Create(&parent) && Save(&bar, file);
    }
    if (name == "client-left-bar") {
        CLeftBarDlg bar(context);
        return bar.Create(&parent) && Save(&bar, file);
    }
    if (name == "client-right-bar" || name == "client-right-bar-full") {
        CRightToolDlg bar(host, context);
        if (!bar.Create(&parent))
            return false;
        bar.SetFullScreenMode(name == "client-right-bar-full" ? 1 : 0);
        return Save(&bar, file);
    }
    if (name == "client-bottom-bar" || name == "client-bottom-bar-full") {
        CBottomToolDlg bar(host, context);
        // A constant load of 37 replaces the machine's real one, so the picture is the same on
        // each run. It has to be in place before SampleIndicators asks for a sample.
        bar.SetCpuSampler([](int* load, int64_t*, int64_t*) {
            *load = 37;
            return 0;
        });
        if (!bar.Create(&parent))
            return false;
        bar.SampleIndicators();
        bar.InfoBox()->AddInfoText(1, "Device 10.0.0.7 online");
        bar.InfoBox()->AddAlarmText(2, "Alarm input 1 of the gate camera");
        bar.InfoBox()->Scroll();
        bar.SetFullScreenMode(name == "client-bottom-bar-full" ? 1 : 0);
        return Save(&bar, file);
    }
    if (name == "client-lock-screen") {
        // The same request that CTitleBarDlg::Lock makes before it asks for the lock screen; it is
        // set before the dialog is created.
        host.KeyboardLock().lockRequest = 1;
        CLoginPassword password;
        password.Set(std::string("demo"));
        CLockDlg dlg(host, password, context);
        dlg.SetWindowText("");
        return dlg.Create(IDD_LOCK, nullptr) && Save(&dlg, file);
    }
    if (name == "client-change-password") {
        CModifyPasswordDlg dlg(host, context);
        return dlg.Create(IDD_MODIFY_PASSWORD, nullptr) && Save(&dlg, file);
    }
    const std::string prefix = "client-localset-";
    // rfind limited to position 0 can match only at the start, so this is a "begins with" test.
    if (name.rfind(prefix, 0) == 0) {
        // The order matters: the index found here is also the row selected in the sheet's page
        // list. "client-localset-media" matches at i = 1 and selects row 1.
        const std::string pages[] = {"start", "media", "stream", "path", "visitor", "audio", "other"};
        for (int i = 0; i < 7; ++i) {
            if (name != prefix + pages[i])
                continue;
            LocalSetHooks hooks;
            // These stand in for the real autostart setting: it reads as off and a change is
            // ignored, so a screenshot leaves the machine's start-up alone.
            hooks.hasAutostart = [] { return false; };
            hooks.setAutostart = [](bool) {};
            CLocalSetDlgNew sheet(context, nullptr, hooks);
            if (!sheet.Create(CStepDialog::kTemplateId, nullptr))
                return false;
            // Messages left over from creating the sheet are handled first, and only then is the
            // page chosen.
            qel::ui::ProcessPendingMessages(50);
            sheet.PageList().SelectItem(i);
            return Save(&sheet, file);
        }
    }
    // Also reached by a name with the right prefix and an unknown page, such as
    // "client-localset-foo".
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    // This list is kept by hand next to the comparisons in Bar: a name added only here is listed
    // but makes Bar return false.
    const char* names =
        "client-title-bar client-left-bar client-right-bar client-right-bar-full client-bottom-bar "
        "client-bottom-bar-full client-lock-screen client-change-password client-localset-start "
        "client-localset-media client-localset-stream client-localset-path client-localset-visitor "
        "client-localset-audio client-localset-other";
    return qel::review::RunShotProgram(
        argc, argv, "qel-bars-screenshot", names,
        [](const std::string& name, const std::string& file, const std::string&) { return Bar(name, file); });
}
