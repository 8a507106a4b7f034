// Shows the alarm scheme dialog, a page of the alarm configuration dialog or a linkage dialog
// offscreen over a sample organisation and sample schemes in a real data store, and saves it as a
// PNG:
//   qel-alarmcfg-screenshot NAME FILE.png     (no NAME: lists the names)
// The program folder is a copy of the project's own language and interface sets; message boxes are
// answered by script, and nothing is uploaded.
#include <QApplication>
#include <cstdio>
#include <memory>
#include <string>

#include "client/alarmcfg/alarmcfgsample.h"
#include "client/alarmcfg/alarmcfgservices.h"
#include "client/alarmcfg/alarmconfigdlg.h"
#include "client/alarmcfg/alarmenablepage.h"
#include "client/alarmcfg/alarmglobalpage.h"
#include "client/alarmcfg/alarmlinkactiondlg.h"
#include "client/alarmcfg/alarmlinkpage.h"
#include "client/alarmcfg/alarmlinkvideodlg.h"
#include "client/alarmcfg/alarmpageservices.h"
#include "client/alarmcfg/alarmschemedlg.h"
#include "client/services/bartestsupport.h"
#include "client/services/reviewshot.h"
#include "client/shell/alarmschemeinforce.h"
#include "model/datastore/datacenter.h"
#include "model/documents/xmlalarmenableparser.h"
#include "model/documents/xmlalarmglobalparser.h"
#include "model/documents/xmlalarmlinkparser.h"
#include "model/documents/xmlalarmschemeparser.h"
#include "model/organization/rudorganization.h"
#include "platform/ui/cwnd.h"

namespace {

constexpr const char* kNames =
    "alarm-scheme-dialog alarm-config-global alarm-config-arming alarm-config-arming-page2 alarm-config-linkage "
    "alarm-link-video-dialog alarm-link-output-dialog";

bool Save(CWnd* wnd, const std::string& file)
{
    qel::ui::ProcessPendingMessages(100);
    return qel::ui::SaveWindowImage(wnd, file);
}

// A click on a button of a dialog: a check box turns over, then the dialog hears of it.
void Click(CWnd& dialog, UINT id)
{
    auto* button = dynamic_cast<CButton*>(dialog.GetDlgItem(static_cast<int>(id)));
    if (button == nullptr)
        return;
    if ((button->GetStyle() & BS_TYPEMASK) == BS_AUTOCHECKBOX)
        button->SetCheck(button->GetCheck() == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    qel::ui::ProcessPendingMessages(5);
}

HTREEITEM Find(CTreeCtrl& tree, HTREEITEM item, const std::string& title)
{
    for (; item != nullptr; item = tree.GetNextSiblingItem(item)) {
        if (tree.GetItemText(item) == title)
            return item;
        if (HTREEITEM found = Find(tree, tree.GetChildItem(item), title))
            return found;
    }
    return nullptr;
}

HTREEITEM Find(CTreeCtrl& tree, const std::string& title)
{
    return Find(tree, tree.GetRootItem(), title);
}

// The scheme dialog with two schemes in force ("Day" 1, "Night" 2) and three periods, and the
// configuration dialog it opens for a new scheme.
bool SchemeShot(const std::string& name, const std::string& file, const qel::bars::testing::ProgramFolder& folder)
{
    CDataCenter store;
    store.WithAlarmDocuments([](const CDataCenter::AlarmDocuments& inForce) {
        inForce.scheme.AddScheme("Day");
        inForce.scheme.AddScheme("Night");
        *inForce.scheme.GetPeriod(0) = AlarmSchemePeriod{8, 0, 17, 59, 1};
        *inForce.scheme.GetPeriod(1) = AlarmSchemePeriod{18, 0, 23, 59, 2};
        *inForce.scheme.GetPeriod(2) = AlarmSchemePeriod{0, 0, 7, 59, 2};
    });
    for (int32_t id : {1, 2}) {
        auto global = std::make_unique<XMLAlarmGlobalParser>();
        global->alarmStay = 10 * id;
        store.SetSchemeAlarmGlobal(id, global.release());
        store.SetSchemeAlarmEnable(id, new XMLAlarmEnableParser());
        store.SetSchemeAlarmLink(id, new XMLAlarmLinkParser());
    }
    CAlarmSchemeInForce inForce;
    inForce.Set(1);
    AlarmConfigServices services;
    services.store = &store;
    services.schemeInForce = &inForce;
    services.fetchPart = [](uint32_t, int) { return 1; };
    services.resetFetch = [](uint32_t) {};
    services.upload = [](int, uint32_t) { return 1; };
    services.selectSchemeByTime = [] {};
    services.stopMapFlash = [] {};
    services.pushAlarmRecord = [](const LOGIC_COMMAND&) {};
    services.nowMinutes = [] { return 10 * 60; };
    const std::string root = folder.Root();
    services.programFolder = [root] { return root; };
    services.context = &folder.Context();

    CAlarmSchemeDlg dialog(services);
    if (!dialog.Create(nullptr))
        return false;
    dialog.ShowWindow(SW_SHOW);
    dialog.LoadSchemes();
    if (name == "alarm-scheme-dialog")
        return Save(&dialog, file);
    dialog.OnNewScheme();
    CAlarmGlobalPage& page = dialog.ConfigDialog().GlobalPage();
    page.GetDlgItem(IDC_GLOBAL_NAME)->SetWindowText("Evening");
    page.GetDlgItem(IDC_GLOBAL_CURSOR_STAY)->SetWindowText("5");
    for (UINT id : {1232u, 1257u, 1233u, static_cast<UINT>(IDC_GLOBAL_AUTO_WINDOW)})
        Click(page, id);
    return Save(&dialog.ConfigDialog(), file);
}

// The arming page: department "Gate" armed as a whole; the recorder of 17 channels shown (page 2
// after disarming it and arming motion on its third channel).
bool ArmingShot(const std::string& name, const std::string& file, const AlarmPageServices& services, CWnd& parent)
{
    CAlarmEnablePage page(services);
    if (!page.Create(IDD_ALARM_ENABLE_PAGE, &parent))
        return false;
    page.ShowWindow(SW_SHOW);
    page.SetSchemeId(0);
    page.LoadArming();
    auto clickTree = [&page](const std::string& title) {
        HTREEITEM item = Find(page.Tree(), title);
        page.Tree().SetCheck(item, !page.Tree().GetCheck(item));
        page.OnTreeCheck(item, page.Tree().GetCheck(item));
    };
    auto select = [&page](const std::string& title) {
        page.Tree().SelectItem(Find(page.Tree(), title));
        page.ShowDevicePage(-1);
    };
    clickTree("Gate");
    select("Seventeen");
    if (name == "alarm-config-arming")
        return Save(&page, file);
    clickTree("Gate");
    select("Seventeen");
    auto* box = dynamic_cast<CButton*>(page.GetDlgItem(static_cast<int>(IDC_ENABLE_MOTION_FIRST + 2)));
    if (box == nullptr)
        return false;
    box->SetCheck(BST_CHECKED);
    page.ToggleColumn(CAlarmEnablePage::kMotion, static_cast<int>(IDC_ENABLE_MOTION_FIRST + 2));
    page.PageBox().SetCurSel(1);
    page.ShowDevicePage(1);
    return Save(&page, file);
}

// A scheme's linkage: a channel, an alarm input and the IPC are sources (coloured).
bool LinkageShot(const std::string& file, CDataCenter& store, const AlarmPageServices& services, CWnd& parent)
{
    auto* kept = new XMLAlarmLinkParser();
    kept->AddDevice("d16-c3")->AddType(3)->notice = 1;
    kept->AddDevice("d16A1")->AddType(2)->view = 1;
    kept->AddDevice("ipc")->AddType(1)->notice = 1;
    store.SetSchemeAlarmLink(5, kept);
    CAlarmLinkPage page(services);
    if (!page.Create(IDD_ALARM_LINK_PAGE, &parent))
        return false;
    page.ShowWindow(SW_SHOW);
    page.SetSchemeId(5);
    page.Load();
    for (const char* title : {"Gate", "Sixteen", "Porch"})
        page.Tree().Expand(Find(page.Tree(), title), TVE_EXPAND);
    page.Tree().SelectItem(Find(page.Tree(), "Sixteen cam 3"));
    page.OnSourceChanged();
    return Save(&page, file);
}

// The video linkage dialog: three channels on windows 1-3 ("auto"), the IPC with a preset, a
// fourth channel chosen.
bool VideoLinkShot(const std::string& file, const AlarmPageServices& services)
{
    AlarmLinkTypeEntry entry{3};
    CAlarmLinkVideoDlg dialog(services);
    dialog.SetEntry(&entry);
    if (!dialog.Create(nullptr))
        return false;
    dialog.ShowWindow(SW_SHOW);
    for (const char* camera : {"Sixteen cam 1", "Sixteen cam 2", "Sixteen cam 3", "Porch"}) {
        dialog.SourceTree().SelectItem(Find(dialog.SourceTree(), camera));
        dialog.WindowBox().SetCurSel(0);
        dialog.SetPresetText(std::string(camera) == "Porch" ? "7" : "");
        dialog.OnLink();
    }
    dialog.SetPresetText("");
    dialog.SourceTree().SelectItem(Find(dialog.SourceTree(), "Sixteen cam 4"));
    return Save(&dialog, file);
}

// The output linkage dialog: an output closed by hand and one closed automatically after 45 seconds.
bool OutputLinkShot(const std::string& file, const AlarmPageServices& services)
{
    AlarmLinkTypeEntry entry{3};
    CAlarmLinkActionDlg dialog(services);
    dialog.SetEntry(&entry);
    if (!dialog.Create(nullptr))
        return false;
    dialog.ShowWindow(SW_SHOW);
    dialog.SourceTree().SelectItem(Find(dialog.SourceTree(), "Sixteen out 2"));
    dialog.ActionBox().SetCurSel(1);
    dialog.ControlBox().SetCurSel(0);
    dialog.SetStayText("45");
    dialog.OnLink();
    dialog.SourceTree().SelectItem(Find(dialog.SourceTree(), "Lobby out 1"));
    dialog.ControlBox().SetCurSel(1);
    dialog.OnLink();
    return Save(&dialog, file);
}

// The arming and linkage pages and the linkage dialogs over the sample organisation.
bool PageShot(const std::string& name, const std::string& file, const qel::bars::testing::ProgramFolder& folder)
{
    CDataCenter store;
    const std::string xml = qel::alarmcfg::testing::FixtureOrganization();
    auto* organization = new RUDOrganization();
    if (organization->Parse(xml.c_str(), xml.size()) != 0) {
        delete organization;
        return false;
    }
    const int32_t groups[] = {7};
    store.SetUserGroups(groups, 1);
    store.SetOrganization(7, organization);
    if (store.RebuildOrganizationIndex() != 0)
        return false;
    AlarmPageServices services;
    services.store = &store;
    services.upload = [](int, uint32_t) { return 1; };
    services.addInformation = [](const std::string&) {};
    services.maxWindows = [] { return 9; };
    services.translate = &folder.Context();
    CWnd parent;
    parent.Create("QelPanel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 960, 660}, nullptr, 0);

    if (name == "alarm-config-arming" || name == "alarm-config-arming-page2")
        return ArmingShot(name, file, services, parent);
    if (name == "alarm-config-linkage")
        return LinkageShot(file, store, services, parent);
    if (name == "alarm-link-video-dialog")
        return VideoLinkShot(file, services);
    return name == "alarm-link-output-dialog" && OutputLinkShot(file, services);
}

}  // namespace

int main(int argc, char** argv)
{
    return qel::review::RunPictureProgram(argc, argv, "qel-alarmcfg-screenshot", kNames,
                                          [](const std::string& name, const std::string& file) {
                                              qel::bars::testing::ProgramFolder folder;
                                              if (name == "alarm-scheme-dialog" || name == "alarm-config-global")
                                                  return SchemeShot(name, file, folder);
                                              return PageShot(name, file, folder);
                                          });
}
