// Review pictures of the talk windows, offscreen, over an organisation held in memory:
//   qel-talk-screenshot talk-window FILE.png     a group of two cameras broadcasting, its item marked
//   qel-talk-screenshot audio-settings FILE.png  the audio settings' second opening with the first
//                                                choice (G711a, 16 bits, 8 kHz) preselected
// The talk handler's requests go nowhere; the broadcast's answer is the one a CMS gives to a start.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <string>

#include "client/devtree/audiotalkdlg.h"
#include "client/devtree/talktestorganization.h"
#include "client/services/bartestsupport.h"
#include "client/services/reviewshot.h"
#include "client/talk/audiosetdlg.h"
#include "client/talk/talkhandler.h"
#include "logic/core/logiccodes.h"
#include "model/datastore/datacenter.h"
#include "platform/ui/cwnd.h"
#include "platform/win/profile.h"

namespace {

// Runs the real dialog over the sample organisation, presses start and plays the server's part
// itself by answering the one request. It returns false if the window can't be made, if the press
// sends anything but a single request, or if the image isn't saved.
bool TalkWindowPicture(const std::string& file, const ClientContext& context)
{
    qel::talk::testing::Organisation org;
    CDataCenter store;
    AudioGroup* front = store.m_audioConfig.AddGroup("Front door");
    front->AddDevice("ipc-1", 1);
    front->AddDevice("ipc-2", 1);
    AudioGroup* hall = store.m_audioConfig.AddGroup("Hall speakers");
    hall->AddDevice("hall-0", 1);
    hall->AddDevice("hall-1", 1);
    std::unique_ptr<CAudioTalkDlg> window;
    std::vector<LOGIC_COMMAND> sent;
    CTalkHandler::Services s;
    // Keeps a copy of each command and reports success, so nothing leaves the program and the
    // request can be answered below.
    s.send = [&](LOGIC_COMMAND& c) {
        sent.push_back(c);
        return 0;
    };
    s.translate = context;
    // Reads window at the moment of the call. The dialog is made after the handler, because its
    // services hold the handler's address, and until then this gives null.
    s.receiver = [&](EventReceiver r) -> ILogicEventSink* {
        return r == EventReceiver::TalkWindow ? window.get() : nullptr;
    };
    CTalkHandler talk(s);
    CAudioTalkDlg::Services services;
    services.store = &store;
    services.view = &org.view;
    services.talk = &talk;
    services.translate = s.translate;
    window = std::make_unique<CAudioTalkDlg>(services);
    if (!window->Create(nullptr))
        return false;
    window->ShowWindow(SW_SHOW);
    window->Reload();
    qel::ui::ProcessPendingMessages(50);
    CTreeCtrl& groups = window->GroupTree();
    groups.SelectItem(groups.GetRootItem());  // "Front door"
    if (HTREEITEM campus = window->DeviceTree().GetChildItem(window->DeviceTree().GetRootItem()))
        window->DeviceTree().Expand(campus, TVE_EXPAND);
    window->FormatCombo().SetCurSel(1);    // G711a
    window->SamplingCombo().SetCurSel(1);  // 8K-16bits
    window->OnStartStop();
    // The group's two cameras are expected to go out in one command. With none or several there is
    // no single request to answer.
    if (sent.size() != 1)
        return false;
    // Starting from a copy of the request keeps every field the handler might match on; the kind
    // and the result are what change.
    LOGIC_COMMAND answer = sent[0];
    answer.kind = LK_RESPONSE;
    answer.result = 0;
    talk.OnLogicResponse(sent[0], answer);
    qel::ui::ProcessPendingMessages(50);
    return qel::ui::SaveWindowImage(window.get(), file);
}

bool AudioSettingsPicture(const std::string& file, const ClientContext& context)
{
    // The setting in the file and the dialog's shared values both outlive a single dialog, so they
    // are put into a known state before the first opening.
    WritePrivateProfileString("LocalSet", "AutoAudioFormat", "0", context.ConfigFile().c_str());
    CAudioSetDlg::ResetSharedValues();
    CAudioSetDlg::Starter starter;
    // Both starters do nothing, so accepting the first dialog starts no real talk.
    starter.automatic = [](const std::string&, int, int) {};
    starter.chosen = [](const std::string&, int, int, int, int, int) {};
    CAudioSetDlg::SetStarter(starter);
    bool saved = false;
    // The operator's two openings: the first chooses, the second is pictured.
    for (int opening = 0; opening < 2; ++opening) {
        // Runs from a timer while the dialog is open. If the active modal window isn't the audio
        // dialog yet, it arms itself again for 10 ms later.
        std::function<void()> act = [&] {
            auto* dlg = dynamic_cast<CAudioSetDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()));
            if (dlg == nullptr) {
                QTimer::singleShot(10, act);
                return;
            }
            if (opening == 0) {
                dlg->FormatCombo().SetCurSel(1);  // G711a
                dlg->WidthCombo().SetCurSel(1);   // 16bits
                dlg->RateCombo().SetCurSel(0);    // 8K
                // A click on OK makes the first choice count; the second dialog is cancelled once
                // its picture is taken.
                dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            } else {
                qel::ui::ProcessPendingMessages(50);
                saved = qel::ui::SaveWindowImage(dlg, file);
                dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            }
        };
        // Armed before StartTalk, because the modal dialog holds this function up until the
        // timer's action closes it.
        QTimer::singleShot(10, act);
        CAudioSetDlg dialog(context);
        dialog.SetDeviceId("svr-1");
        dialog.StartTalk();
    }
    // The starter is shared by all dialogs, so it is emptied again before leaving.
    CAudioSetDlg::SetStarter({});
    return saved;
}

}  // namespace

// Each picture gets a program folder of its own, made inside the callback. A name that is neither
// of the two gives false.
int main(int argc, char** argv)
{
    return qel::review::RunPictureProgram(argc, argv, "qel-talk-screenshot", "talk-window audio-settings",
                                          [](const std::string& name, const std::string& file) {
                                              qel::bars::testing::ProgramFolder folder;
                                              if (name == "talk-window")
                                                  return TalkWindowPicture(file, folder.Context());
                                              return name == "audio-settings" &&
                                                     AudioSettingsPicture(file, folder.Context());
                                          });
}
