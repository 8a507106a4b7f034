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
#include "client/settings/localsetdlg.h"
#include "client/shell/clientconfig.h"
#include "client/shell/initlanguage.h"
#include "platform/ui/cwnd.h"
#include "ui/toolkit/toolkitskin.h"

namespace {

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
    wnd->ShowWindow(SW_SHOW);
    qel::ui::ProcessPendingMessages(50);
    return qel::ui::SaveWindowImage(wnd, file);
}

bool Bar(const std::string& name, const std::string& file)
{
    ShowHost host;
    Parent parent;
    parent.ShowWindow(SW_SHOW);
    if (name == "client-title-bar") {
        CTitleBarDlg bar(host);
        return bar.Create(&parent) && Save(&bar, file);
    }
    if (name == "client-left-bar") {
        CLeftBarDlg bar;
        return bar.Create(&parent) && Save(&bar, file);
    }
    if (name == "client-right-bar" || name == "client-right-bar-full") {
        CRightToolDlg bar(host);
        if (!bar.Create(&parent))
            return false;
        bar.SetFullScreenMode(name == "client-right-bar-full" ? 1 : 0);
        return Save(&bar, file);
    }
    if (name == "client-bottom-bar" || name == "client-bottom-bar-full") {
        CBottomToolDlg bar(host);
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
        host.KeyboardLock().lockRequest = 1;
        CLoginPassword password;
        password.Set(std::string("demo"));
        CLockDlg dlg(host, password);
        dlg.SetWindowText("");
        return dlg.Create(IDD_LOCK, nullptr) && Save(&dlg, file);
    }
    if (name == "client-change-password") {
        CModifyPasswordDlg dlg(host);
        return dlg.Create(IDD_MODIFY_PASSWORD, nullptr) && Save(&dlg, file);
    }
    const std::string prefix = "client-localset-";
    if (name.rfind(prefix, 0) == 0) {
        const std::string pages[] = {"start", "media", "stream", "path", "visitor", "audio", "other"};
        for (int i = 0; i < 7; ++i) {
            if (name != prefix + pages[i])
                continue;
            LocalSetHooks hooks;
            hooks.hasAutostart = [] { return false; };
            hooks.setAutostart = [](bool) {};
            CLocalSetDlgNew sheet(nullptr, hooks);
            if (!sheet.Create(CStepDialog::kTemplateId, nullptr))
                return false;
            qel::ui::ProcessPendingMessages(50);
            sheet.PageList().SelectItem(i);
            return Save(&sheet, file);
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qel::ui::InitializeUiLayer();
    const char* names =
        "client-title-bar client-left-bar client-right-bar client-right-bar-full client-bottom-bar "
        "client-bottom-bar-full client-lock-screen client-change-password client-localset-start "
        "client-localset-media client-localset-stream client-localset-path client-localset-visitor "
        "client-localset-audio client-localset-other";
    if (argc != 3) {
        std::fprintf(stderr, "usage: qel-bars-screenshot NAME FILE.png\nnames: %s\n", names);
        return 2;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "qel-client-shot-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return 1;
    const std::string root = pattern + "/";
    std::filesystem::copy(QEL_CLIENT_RESOURCES, root, std::filesystem::copy_options::recursive);
    std::ofstream(root + "Qel_Config.ini") << "[Interface]\nLanguage=English\nSolution=Default\n";
    CInitLanguage::GetInstance()->Init(root);
    CInitLanguage::GetInstance()->SelectFromConfig();
    qel::toolkit::LoadToolkitSkin(root, "Interface\\Default");
    const bool ok = Bar(argv[1], argv[2]);
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
    if (!ok) {
        std::fprintf(stderr, "qel-bars-screenshot: %s could not be saved to %s\nnames: %s\n", argv[1], argv[2], names);
        return 1;
    }
    return 0;
}
