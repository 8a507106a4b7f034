// A test-only program: the whole client (start-up, the real logic module, the main window with its
// wirings, shut-down) in the home that QEL_HOME names, as the operator restarts it for another
// language.
//
//   qel-restart-client PORT PASSWORD LANGUAGE
//     logs in to the simulated CMS by the auto-login, chooses the language from the bottom tool
//     bar's language menu and answers Yes to "restart it now?": the program ends and starts
//     itself again, as the client does.
//   qel-restart-client
//     (the program started again, with an empty command line) shows its login window, says what
//     it shows, saves its picture as "restarted-login.png" in its home and cancels it.
//
// Both say their home. It prints what the tests wait for, each line beginning with "child: ".
#include <QApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "client/app/programhometestsupport.h"
#include "client/app/qelclientapp.h"
#include "client/bars/bottomtoolbar.h"
#include "client/login/logindlg.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/shell/initlanguage.h"
#include "platform/ui/cwnd.h"
#include "platform/win/programfolder.h"

namespace {

// The first generation's step each time the poll timer fires: false once the language is chosen.
bool ChooseLanguage(CQelClientApp& app, const std::string& language)
{
    auto* main = dynamic_cast<CQelClientDlg*>(app.m_pMainDlg);
    if (main == nullptr || main->GetSafeHwnd() == 0 || main->BottomTool() == nullptr)
        return true;
    const CInitLanguage* languages = CInitLanguage::GetInstance();
    for (int index = 0; index < 5; ++index) {
        if (languages->GetLanguageNameAt(index) != language)
            continue;
        std::printf("child: choosing %s\n", language.c_str());
        main->BottomTool()->PostMessage(WM_COMMAND, ID_LANGUAGE_FIRST + static_cast<UINT>(index), 0);
        return false;
    }
    std::printf("child: no language %s among the first five\n", language.c_str());
    main->PostMessage(WM_CLOSE);
    return false;
}

// The restarted program's step: false once its login window has been read and cancelled.
bool ReadLogin()
{
    CLoginDlg* login = qel::app::testing::FindProgramWindow<CLoginDlg>();
    if (login == nullptr || login->GetSafeHwnd() == 0 || !login->IsWindowVisible())
        return true;
    CLoginBmp& skin = login->Skin();
    std::printf("child: login server \"%s\" port \"%s\" user \"%s\" password %s, the user's label \"%s\"\n",
                skin.m_cbxServer.GetWindowText().c_str(), skin.m_edtPort.GetWindowText().c_str(),
                skin.m_edtUser.GetWindowText().c_str(), skin.m_edtPassword.GetWindowText().empty() ? "empty" : "given",
                skin.m_lblUser.GetText().c_str());
    login->GetWidget()->grab().save(QString::fromStdString(qel::ProgramFile("restarted-login.png")));
    login->PostMessage(WM_COMMAND, MAKEWPARAM(IDC_LOGIN_CANCEL, BN_CLICKED), 0);
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc != 1 && argc != 4) {
        std::fprintf(stderr, "usage: %s PORT PASSWORD LANGUAGE | (no arguments)\n", argv[0]);
        return 2;
    }
    QApplication qt(argc, argv);
    qel::ui::InitializeUiLayer();
    std::printf("child: home %s\n", qel::ProgramFolder().c_str());
    std::vector<std::string> args;
    std::string language;
    if (argc == 4) {
        args = {"-autologin", "-i", "127.0.0.1", "-p", argv[1], "-u", "admin", "-w", argv[2]};
        language = argv[3];
    }
    return qel::app::testing::RunProgramStepping(args, [&language](CQelClientApp& app) {
        return language.empty() ? ReadLogin() : ChooseLanguage(app, language);
    });
}
