// Saves the login window (filled in) and the main window after a real login to a running
// qel-simplatform on 127.0.0.1, in a program folder of its own that it removes afterwards:
//   qel-client-screenshot --port PORT --user USER --out FOLDER   (the password on standard input)
// With --live-camera ID the camera opens live by the start options (client-live.png); with
// --colour-brightness N as well, the right tool bar's ColorAdjust button shows the colour panel,
// its brightness slider goes to N and the main window is saved with the panel (colour-panel.png).
// With --window-menu 1 the live window's menu is drawn over the main window with its "IVS Show"
// sub-menu open (window-menu.png); with --snapshot 1 the window menu's snapshot is taken and the
// picture library's dialog saved with it (live-snapshot-picture.png). With --ptz short|advanced
// the PTZ panel opens beside it (ptz-panel.png, ptz-panel-advanced.png).
// With --emap NAME the right tool bar's E-map button shows the e-map window once the map and its
// picture came in, and NAME.png is saved: emap-window, emap-window-zoomed (four steps of the
// slider's button), emap-device-tree-popup and emap-overview (the panel's buttons; the popup drawn
// where it floats), emap-domain (the domain link 7 asked for as the map control asks) or
// emap-placeholder (a map whose picture can't be fetched); emap-rubber-band (the middle button's
// frame mode, a frame being dragged around the two cameras).
#include <stdlib.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "client/app/mainwindowstart.h"
#include "client/app/programcontext.h"
#include "client/app/qelclientapp.h"
#include "client/bars/righttoolbar.h"
#include "client/emap/electricmapdlg.h"
#include "client/login/logindlg.h"
#include "client/mainwnd/logiccallback.h"
#include "client/mainwnd/mainwndbars.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/pictures/picturemanagerdlg.h"
#include "client/ptz/ptzcontroldlg.h"
#include "client/ptz/ptzhelper.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientcontext.h"
#include "client/shell/clientstate.h"
#include "client/shell/initlanguage.h"
#include "client/shell/logicmodules.h"
#include "client/shell/passwordstore.h"
#include "client/video/adjustcolordlg.h"
#include "client/video/videodisplaydlg.h"
#include "logic/cms/cmscommmdl.h"
#include "logic/core/logiccodes.h"
#include "logic/core/logicmdl.h"
#include "logic/core/records/ptzrecords.h"
#include "model/datastore/datacenter.h"
#include "model/datastore/ivsoverlay.h"
#include "platform/ui/cwnd.h"
#include "platform/ui/hosts.h"
#include "platform/videownd/videowndctrl.h"
#include "platform/win/programfolder.h"
#include "player/ovelaplayer.h"
#include "ui/toolkit/skincommon.h"
#include "ui/toolkit/toolkitskin.h"

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: qel-client-screenshot --port PORT --user USER --out FOLDER [--live-camera ID "
                 "[--colour-brightness N | --window-menu 1 | --snapshot 1 | --ptz short|advanced]] [--emap NAME] "
                 "(password on standard input)\n");
    return 2;
}

// The first window of the given class among the application's widgets.
template <class T>
T* FindWindow(bool topLevelOnly)
{
    for (QWidget* widget : topLevelOnly ? QApplication::topLevelWidgets() : QApplication::allWidgets())
        if (auto* found = dynamic_cast<T*>(CWnd::FromWidget(widget)))
            return found;
    return nullptr;
}

// Every channel's analytics known, the rules shown: what a camera with analytics rules gives.
class ShownRulesOverlay : public IIvsOverlay {
public:
    int32_t RemoveChannel(const char*, int32_t) override { return -1; }
    bool SetDisplayFlag(const char* key, bool, int32_t) override { return key != nullptr; }
    bool GetDisplayFlag(const char* key, bool* value, int32_t kind) override
    {
        if (key == nullptr || value == nullptr)
            return false;
        *value = kind == 1;
        return true;
    }
};

void AddMenuActions(QMenu* target, const MenuData& data, QMenu** lastSub, QAction** lastSubAction)
{
    for (const MenuItem& item : data.items) {
        if (item.flags & MF_SEPARATOR) {
            target->addSeparator();
            continue;
        }
        if (item.flags & MF_POPUP) {
            QMenu* sub = target->addMenu(QString::fromStdString(item.text));
            if (item.subMenu)
                AddMenuActions(sub, *item.subMenu, nullptr, nullptr);
            if (lastSub != nullptr) {
                *lastSub = sub;
                *lastSubAction = sub->menuAction();
            }
            continue;
        }
        QAction* action = target->addAction(QString::fromStdString(item.text));
        action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
        if (item.flags & MF_CHECKED) {
            action->setCheckable(true);
            action->setChecked(true);
        }
    }
}

// Draws the pop-up menu, its last sub-menu open beside it, over the main window's picture at a
// point of the main window; chooses nothing.
class DrawnMenuHost : public qel::ui::IMenuHost {
public:
    DrawnMenuHost(CWnd* main, QPoint at, std::string path) : main_(main), at_(at), path_(std::move(path)) {}
    UINT Track(const CMenu& menu, POINT, CWnd*) override
    {
        const MenuData* data = menu.Data();
        const std::string mainFile = path_ + ".main.png";
        if (data == nullptr || !qel::ui::SaveWindowImage(main_, mainFile))
            return 0;
        QMenu popup;
        QMenu* sub = nullptr;
        QAction* subAction = nullptr;
        AddMenuActions(&popup, *data, &sub, &subAction);
        popup.adjustSize();
        if (subAction != nullptr)
            popup.setActiveAction(subAction);
        QImage picture(QString::fromStdString(mainFile));
        std::remove(mainFile.c_str());
        QPainter painter(&picture);
        const QPixmap menuPicture = popup.grab();
        painter.drawPixmap(at_, menuPicture);
        if (sub != nullptr) {
            sub->adjustSize();
            const QRect item = popup.actionGeometry(subAction);
            painter.drawPixmap(at_ + QPoint(menuPicture.width() - 3, item.top()), sub->grab());
        }
        painter.end();
        saved = picture.save(QString::fromStdString(path_));
        return 0;
    }
    bool saved = false;

private:
    CWnd* main_;
    QPoint at_;
    std::string path_;
};

// The colour panel the right tool bar showed (a window of its own).
CAdjustColorDlg* FindColourPanel()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* panel = dynamic_cast<CAdjustColorDlg*>(CWnd::FromWidget(widget)))
            return panel;
    return nullptr;
}

// The main window with the colour panel drawn where it floats over it.
bool SaveWithColourPanel(CWnd* main, CWnd* panel, const std::string& path)
{
    const std::string mainFile = path + ".main.png";
    const std::string panelFile = path + ".panel.png";
    bool saved = qel::ui::SaveWindowImage(main, mainFile) && qel::ui::SaveWindowImage(panel, panelFile);
    if (saved) {
        QImage picture(QString::fromStdString(mainFile));
        RECT mainRect{};
        RECT panelRect{};
        main->GetWindowRect(&mainRect);
        panel->GetWindowRect(&panelRect);
        QPainter painter(&picture);
        painter.drawImage(panelRect.left - mainRect.left, panelRect.top - mainRect.top,
                          QImage(QString::fromStdString(panelFile)));
        painter.end();
        saved = picture.save(QString::fromStdString(path));
    }
    std::remove(mainFile.c_str());
    std::remove(panelFile.c_str());
    return saved;
}

// The e-map window shots, one step per tick of the poll: the window shown once the map and (but
// for the placeholder) its picture are in, the view asked for made, then saved with the windows
// that float over it. True when done.
struct EMapShot {
    std::string name;
    int shownAt = -1;
    int actedAt = -1;
};

// True when a picture of that name was fetched somewhere below folder (each domain's pictures
// have a folder of their own).
bool PictureBelow(const std::string& folder, const std::string& name)
{
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->path().filename() == name)
            return true;
    return false;
}

bool EMapShotStep(EMapShot& shot, int ticks, CWnd* main, const std::string& folder, const std::string& out, int* code)
{
    auto* map = FindWindow<CElectricMapDlg>(true);
    const std::string images = folder + "Images/";
    if (shot.shownAt < 0) {
        const bool loaded =
            map != nullptr && std::filesystem::exists(images + "tempMapXml.xml") &&
            (shot.name == "emap-placeholder" || std::filesystem::exists(images + "LocalDomain/campus.jpg"));
        if (!loaded && ticks < 600)
            return false;
        if (!loaded) {
            std::fprintf(stderr, "qel-client-screenshot: the map did not load\n");
            *code = 1;
            return true;
        }
        ClientBarHost().OpenFeatureWindow(IDC_RIGHT_ELECMAP);
        // The device-tree popup opens beside the control where the screen has room: the window
        // leaves it room on its left.
        if (shot.name == "emap-device-tree-popup")
            map->MoveWindow(300, 20, 480, 560, TRUE);
        else
            map->MoveWindow(40, 40, 1000, 700, TRUE);
        shot.shownAt = ticks;
        return false;
    }
    CWnd* control = CWnd::FromHandle(map->MapControl().GetSafeHwnd());
    if (shot.actedAt < 0) {
        if (ticks < shot.shownAt + 5)
            return false;
        if (shot.name == "emap-window-zoomed")
            for (int k = 0; k < 4 && control != nullptr; ++k)
                control->SendMessage(WM_COMMAND, 215, 0);
        if (shot.name == "emap-device-tree-popup" && control != nullptr)
            control->SendMessage(WM_COMMAND, 273, 0);
        if (shot.name == "emap-overview" && control != nullptr)
            control->SendMessage(WM_COMMAND, 271, 0);
        if (shot.name == "emap-domain")
            map->OnDomainXmlNotFound("007", 0);
        if (shot.name == "emap-rubber-band" && control != nullptr) {
            // Frame mode on, then a frame dragged around the cameras with the left button held.
            control->SendMessage(WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(5, 5));
            control->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(230, 180));
            control->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(430, 250));
        }
        shot.actedAt = ticks;
        return false;
    }
    if (ticks < shot.actedAt + 10 ||
        (shot.name == "emap-domain" && !PictureBelow(images, "branch.jpg") && ticks < shot.actedAt + 100))
        return false;
    const std::string path = out + "/" + shot.name + ".png";
    if (!qel::ui::SaveWindowImage(map, path)) {
        *code = 1;
        return true;
    }
    // The canvas holds the window and every window floating over or beside it (the device-tree
    // popup opens right of the control).
    const QImage window(QString::fromStdString(path));
    RECT mapRect{};
    map->GetWindowRect(&mapRect);
    RECT all = mapRect;
    std::vector<std::pair<RECT, QWidget*>> floats;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        CWnd* floating = CWnd::FromWidget(widget);
        if (floating == nullptr || floating == map || floating == main || !widget->isVisible())
            continue;
        RECT r{};
        floating->GetWindowRect(&r);
        floats.emplace_back(r, widget);
        all.left = std::min(all.left, r.left);
        all.top = std::min(all.top, r.top);
        all.right = std::max(all.right, r.right);
        all.bottom = std::max(all.bottom, r.bottom);
    }
    QImage picture(all.right - all.left, all.bottom - all.top, QImage::Format_RGB32);
    picture.fill(QColor(32, 36, 44));
    QPainter painter(&picture);
    painter.drawImage(mapRect.left - all.left, mapRect.top - all.top, window);
    for (const auto& [r, widget] : floats)
        painter.drawPixmap(r.left - all.left, r.top - all.top, widget->grab());
    painter.end();
    if (!picture.save(QString::fromStdString(path)))
        *code = 1;
    return true;
}

// The PTZ panel beside the live window: opened from the right tool bar; "advanced" also stores two
// presets, runs a cruise over them and locks the camera.
void PreparePtzPanel(const std::string& mode, const std::string& camera, CDataCenter* store)
{
    CPtzHelper* helper = CPtzHelper::GetInstance();
    auto* panel = dynamic_cast<CPTZControlDlg*>(helper->Panel());
    if (panel == nullptr)
        return;
    if (mode == "short") {
        if (panel->IsAdvancedSize())
            panel->OnAdvanced();
        return;
    }
    const char* names[] = {"Gate", "Yard"};
    for (int i = 0; i < 2; ++i) {
        LOGIC_COMMAND preset = CPtzHelper::Request(LOT_Ptz_Preset, names[i], 0);
        records::PtzPreset set = records::PtzPreset::Read(preset);
        set.preset = 7 + 5 * i;
        set.operation = 2;
        set.change = 1;
        set.cameraId = camera;
        set.Write(preset);
        helper->Send(preset);
    }
    auto document = std::make_unique<XMLCruiseConfigParser>();
    PtzCruise* cruise = document->AddCruise(1, "Perimeter");
    cruise->AddPoint(7, 10);
    cruise->AddPoint(12, 10);
    store->SetCruiseConfig(camera.c_str(), std::move(document));
    panel->FillCruiseList(camera);
    panel->SelectCruiseEntry(1);
    panel->OnStartStopCruise();
    panel->OnLock();
}

int Shoot(int port, const std::string& user, const std::string& password, const std::string& out,
          const std::string& home, const std::string& liveCamera, int brightness, const std::string& windowShot,
          const std::string& ptz, const std::string& emapShot)
{
    const std::string folder = home + "/";
    if (!qel::SeedProgramFolder(QEL_DIST_DIR, folder))
        return 1;
    CInitLanguage::GetInstance()->Init(folder);
    if (!CInitLanguage::GetInstance()->SelectFromConfig())
        return 1;
    qel::toolkit::LoadToolkitSkin(folder, CInitLanguage::GetInstance()->GetInterfacePath());
    CCMSCommMdl::SetProgramFolder(folder.c_str());
    CClientConfig* config = CClientConfig::GetInstance();
    CLogicMdl* logic = ProgramState().logicModules.AddLogicModule(0);
    config->LoadSettings(folder + "Qel_Config.ini", logic->GetDataCenter());
    config->LoadTimeOutSettings(folder + "Qel_Config.ini");
    logic->Start();
    CPasswordFileStore store(folder + "secrets/login-secrets");

    int code = 0;
    {
        CLoginDlg login(ProgramContext(), nullptr, logic, &store,
                        "-i 127.0.0.1 -p " + std::to_string(port) + " -u " + user + " -w " + password);
        login.Create(IDD_LOGIN, nullptr);
        login.ShowWindow(SW_SHOW);
        qel::ui::ProcessPendingMessages(300);
        if (!qel::ui::SaveWindowImage(&login, out + "/client-login.png"))
            code = 1;
        login.OnBnClickedOk();
        for (int i = 0; i < 6000 && login.state() != ThreadBase::kIdle; ++i)
            qel::ui::ProcessPendingMessages(10);
        if (!login.Outcome().Succeeded()) {
            std::fprintf(stderr, "qel-client-screenshot: %s\n", LoginFailureText(login.Outcome()).c_str());
            code = 1;
        } else {
            logic->GetDataCenter()->RebuildOrganizationIndex();
            logic->GetDataCenter()->SetCmsOnline(1);
            logic->SetCallback(LogicResultCallback, 0);
            // With live view: the start options open a camera in the grid.
            std::vector<std::string> args;
            if (!liveCamera.empty())
                args = {"-op", "monitor", "-cam", liveCamera};
            CQelClientApp app(args);
            // The e-map's control, registered as the program registers it at its start.
            if (!emapShot.empty() && CQelClientApp::RegisterOcx(std::string(QEL_DIST_DIR) + "/ocx/libKorvane.so",
                                                                folder + "registry.ini") == 0)
                code = 1;
            // The player library decodes the live video (the program starts it at its start).
            if (!liveCamera.empty())
                COvelaPlayer::startUp();
            // Once the main window shows and has laid its panels out: saved, then closed.
            QTimer poll;
            int ticks = 0;
            CAdjustColorDlg* panel = nullptr;
            EMapShot emap{emapShot};
            QObject::connect(&poll, &QTimer::timeout, [&] {
                auto* window = dynamic_cast<CQelClientDlg*>(app.m_pMainDlg);
                if (window == nullptr || ++ticks < (liveCamera.empty() ? 3 : 30))
                    return;
                if (!emapShot.empty()) {
                    if (!EMapShotStep(emap, ticks, window, folder, out, &code))
                        return;
                    poll.stop();
                    qel::toolkit::SetMessageBoxHandler(
                        [](const std::string&, const std::string&, UINT) { return IDYES; });
                    window->PostMessage(WM_CLOSE);
                    return;
                }
                if (brightness > 0 && panel == nullptr) {
                    // The ColorAdjust button, then the brightness slider moved; saved a little later,
                    // once the brighter pictures show.
                    window->RightTool()->SendMessage(WM_COMMAND, IDC_RIGHT_COLOR, 0);
                    panel = FindColourPanel();
                    if (panel == nullptr) {
                        std::fprintf(stderr, "qel-client-screenshot: no colour panel\n");
                        code = 1;
                    } else {
                        panel->Skin().m_sliders[0].SetPos(brightness);
                        panel->SendMessage(WM_SKIN_SLIDER_POS, reinterpret_cast<WPARAM>(&panel->Skin().m_sliders[0]),
                                           brightness);
                        ticks = 20;
                        return;
                    }
                }
                if (!ptz.empty() && ticks == 30) {
                    // The operator clicks the live window, then the right tool bar's PTZ button:
                    // the panel acts on the selected window.
                    if (CVideoDisplayDlg* grid = FindWindow<CVideoDisplayDlg>(false)) {
                        grid->Control().SelectWindow(0);
                        grid->OnControlClick();
                    }
                    ClientBarHost().OpenFeatureWindow(IDC_RIGHT_PTZ);
                    return;
                }
                if (!ptz.empty() && ticks == 34) {
                    PreparePtzPanel(ptz, liveCamera, logic->GetDataCenter());
                    return;
                }
                if (ptz == "advanced" && ticks == 44) {
                    // The stored presets are listed once their answers came; the first one chosen.
                    if (auto* panel = dynamic_cast<CPTZControlDlg*>(CPtzHelper::GetInstance()->Panel());
                        panel != nullptr && panel->Skin().m_cmbPoint.GetCount() > 0)
                        panel->Skin().m_cmbPoint.SetCurSel(0);
                    return;
                }
                if (!ptz.empty() && ticks < 45)
                    return;
                poll.stop();
                const std::string name = !ptz.empty() ? (ptz == "short" ? "/ptz-panel.png" : "/ptz-panel-advanced.png")
                                         : liveCamera.empty() ? "/client-main.png"
                                                              : "/client-live.png";
                CVideoDisplayDlg* grid = windowShot.empty() ? nullptr : FindWindow<CVideoDisplayDlg>(false);
                if (grid != nullptr && windowShot == "window-menu") {
                    // The live window's menu over its middle, "IVS Show" open.
                    logic->GetDataCenter()->SetIvsOverlay(std::make_unique<ShownRulesOverlay>());
                    grid->Control().SelectWindow(0);
                    RECT cell{};
                    RECT mainRect{};
                    grid->ControlWindow()->GetWindowRect(&cell);
                    window->GetWindowRect(&mainRect);
                    const QPoint at((cell.left + cell.right) / 2 - mainRect.left,
                                    (cell.top + cell.bottom) / 2 - mainRect.top);
                    auto host = std::make_shared<DrawnMenuHost>(window, at, out + "/window-menu.png");
                    qel::ui::Hosts::Set(std::static_pointer_cast<qel::ui::IMenuHost>(host));
                    grid->OnControlContextMenu();
                    qel::ui::Hosts::Set(std::shared_ptr<qel::ui::IMenuHost>());
                    if (!host->saved)
                        code = 1;
                } else if (grid != nullptr && windowShot == "live-snapshot-picture") {
                    // The snapshot's picture dialog, saved once it shows, then cancelled.
                    grid->Control().SelectWindow(0);
                    bool shown = false;
                    QTimer::singleShot(1500, [&] {
                        if (auto* dialog = FindWindow<CPictureManagerDlg>(true)) {
                            shown = qel::ui::SaveWindowImage(dialog, out + "/live-snapshot-picture.png");
                            dialog->EndDialog(IDCANCEL);
                        }
                    });
                    grid->OnWindowCommand(ID_WINDOW_SNAPSHOT);
                    if (!shown) {
                        std::fprintf(stderr, "qel-client-screenshot: no picture dialog\n");
                        code = 1;
                    }
                } else if (!windowShot.empty()) {
                    std::fprintf(stderr, "qel-client-screenshot: no live grid\n");
                    code = 1;
                } else if (panel != nullptr) {
                    if (!SaveWithColourPanel(window, panel, out + "/colour-panel.png"))
                        code = 1;
                } else if (!qel::ui::SaveWindowImage(window, out + name)) {
                    code = 1;
                }
                qel::toolkit::SetMessageBoxHandler([](const std::string&, const std::string&, UINT) { return IDYES; });
                window->PostMessage(WM_CLOSE);
            });
            poll.start(200);
            RunMainWindow(app, login.GetPassword(), login.Documents());
            if (!liveCamera.empty())
                COvelaPlayer::cleanUp();
            qel::toolkit::SetMessageBoxHandler(nullptr);
        }
        login.DestroyWindow();
    }
    logic->Stop();
    ReleaseProgramShell();
    CInitLanguage::ReleaseInstance();
    return code;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    qel::ui::InitializeUiLayer();
    int port = 0;
    std::string user, out, liveCamera, ptz;
    int brightness = 0;
    std::string windowShot;
    std::string emapShot;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--port")
            port = std::atoi(argv[i + 1]);
        else if (option == "--user")
            user = argv[i + 1];
        else if (option == "--out")
            out = argv[i + 1];
        else if (option == "--live-camera")
            liveCamera = argv[i + 1];
        else if (option == "--colour-brightness")
            brightness = std::atoi(argv[i + 1]);
        else if (option == "--window-menu")
            windowShot = "window-menu";
        else if (option == "--snapshot")
            windowShot = "live-snapshot-picture";
        else if (option == "--ptz")
            ptz = argv[i + 1];
        else if (option == "--emap")
            emapShot = argv[i + 1];
        else
            return Usage();
    }
    std::string password;
    if (port <= 0 || port > 65535 || user.empty() || out.empty() || !std::getline(std::cin, password))
        return Usage();

    char pattern[] = "/tmp/qel-client-shot-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    const std::string home = pattern;
    setenv("QEL_HOME", home.c_str(), 1);
    std::filesystem::create_directories(out);
    if (brightness != 0 && (liveCamera.empty() || brightness < 1 || brightness > 128))
        return Usage();
    if (!windowShot.empty() && (liveCamera.empty() || brightness != 0))
        return Usage();
    if (!ptz.empty() && (liveCamera.empty() || (ptz != "short" && ptz != "advanced") || !windowShot.empty()))
        return Usage();
    if (!emapShot.empty() && (emapShot.rfind("emap-", 0) != 0 || !liveCamera.empty()))
        return Usage();
    const int code = Shoot(port, user, password, out, home, liveCamera, brightness, windowShot, ptz, emapShot);
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    if (code == 0)
        std::printf("%s/client-login.png\n%s/%s\n", out.c_str(), out.c_str(),
                    !emapShot.empty()     ? (emapShot + ".png").c_str()
                    : !windowShot.empty() ? (windowShot + ".png").c_str()
                    : brightness > 0      ? "colour-panel.png"
                    : !ptz.empty()        ? (ptz == "short" ? "ptz-panel.png" : "ptz-panel-advanced.png")
                    : liveCamera.empty()  ? "client-main.png"
                                          : "client-live.png");
    return code;
}
