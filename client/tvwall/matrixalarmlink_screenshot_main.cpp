// Shows the TV-wall alarm-link page, its editor or the device picker offscreen over a sample
// document, two walls and a small organisation, and saves it as a PNG:
//   qel-alarmlink-screenshot NAME FILE.png     (no NAME: lists the names)
// The program folder is a copy of the project's own language and interface sets.
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "client/services/reviewshot.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientcontext.h"
#include "client/shell/clientstate.h"
#include "client/shell/initlanguage.h"
#include "client/tvwall/matrixalarmlinktaskpage.h"
#include "client/tvwall/matrixalarmlinktasksetdlg.h"
#include "client/tvwall/matrixalarmlinktestsupport.h"
#include "client/tvwall/matrixprojsetdlg.h"
#include "client/tvwall/tvwallpageservices.h"
#include "model/datastore/datacenter.h"
#include "model/documents/xmltvwallschemeparser.h"
#include "model/organization/rudorganization.h"
#include "platform/ui/cwnd.h"
#include "ui/toolkit/toolkitskin.h"

namespace {

using qel::tvwall::testing::AlarmLinkFixture;

// One decoder with two channels. Its id "dec-1" is the one Sample gives to the missions' windows
// and Shot marks as online; the three must stay equal.
const char kDecoders[] =
    "<Organization grade=\"1\"><Department id=\"1\" type=\"1\" name=\"Hall\">"
    "<Decoders id=\"dec-1\" type=\"DEC\" title=\"Hall decoder\" rights=\"9008:1,2\" channel=\"2\">"
    "<Channel num=\"1\" maxsplitscreen=\"16\"/><Channel num=\"2\" maxsplitscreen=\"16\"/></Decoders>"
    "</Department></Organization>";

bool Save(CWnd* wnd, const std::string& file)
{
    return qel::review::SaveShown(wnd, file);
}

// Fills the fixture's document with two missions, links for the first one and a period for each.
// The ids used here tie the parts together: the links hang on mission 1, and the periods refer to
// missions 1 and 2.
void Sample(AlarmLinkFixture& f)
{
    XMLAlarmLinkTvWallParser& doc = f.document;
    const char* names[] = {"Lobby motion", "Night doors"};
    for (int32_t id = 1; id <= 2; ++id) {
        AlarmLinkCfg* cfg = doc.AddCfg(id);
        // Mission ids start at 1 and the name array at 0, hence id - 1; mission 2 is "Night
        // doors".
        std::snprintf(cfg->name, sizeof cfg->name, "%s", names[id - 1]);
        cfg->tvWallCfgId = 3;
        cfg->AddWindowExtern(0)->Set("dec-1", 0, 4, 1);
    }
    // The creator holds the last id given out, as its use for the periods below shows. Setting it
    // to 2 keeps a mission added later from getting an id already taken.
    doc.idCreator = 2;
    AlarmLinkCfg* lobby = doc.FindCfg(1);
    // The links cover different kinds of source: "nvr-1-0" appears under two alarm types, and
    // "nvr-1A1" is an alarm input's id as the editor composes it, device, letter A and number.
    const AlarmLinkSource links[] = {{"nvr-1-0", "ipc-1", kTvWallAlarmMotionDetect},
                                     {"nvr-1-0", "ipc-2", kTvWallAlarmVideoLost},
                                     {"nvr-1-1", "nvr-1-2", kTvWallAlarmMotionDetect},
                                     {"nvr-1A1", "ipc-1", kTvWallAlarmExternal}};
    int n = 0;
    for (const AlarmLinkSource& s : links) {
        // The first policy gets preset 5, the others 255 for none, so both forms of the preset
        // text are seen. The policy is added before its window link, which has a policy as its
        // owner.
        lobby->AddPolicy(s, n == 0 ? 5 : 255);
        // With n from 0 to 3 the links are offered to windows 0, 1, 0, 1 of the first screen, with
        // stays of 20, 30, 40 and 50.
        lobby->AddWindowLink(s, 0, n % 2, 1, 20 + 10 * n);
        ++n;
    }
    // Each row is mission id, begin hour and minute, end hour and minute: mission 1 runs from 8:00
    // to 18:00, mission 2 from 18:01 to 23:59.
    const int periods[][5] = {{1, 8, 0, 18, 0}, {2, 18, 1, 23, 59}};
    for (const auto& p : periods) {
        LinkPeriod* period = doc.periods.AddPeriod(++doc.periods.idCreator);
        period->alarmschemeId = p[0];
        period->beginHour = p[1];
        period->beginMinute = p[2];
        period->endHour = p[3];
        period->endMinute = p[4];
    }
}

// Builds the sample, opens the window the name asks for and saves it. It gives false for an
// unknown name, a window that cannot be created or sample data that cannot be parsed; otherwise
// the result is that of saving.
bool Shot(const std::string& name, const std::string& file, const std::string& root)
{
    AlarmLinkFixture f;
    Sample(f);
    // The program's context: the editor's screen grid draws its screens with the interface set's
    // pictures.
    CClientConfig config;
    ClientState state;
    CInitLanguage language;
    language.Init(root);
    language.SelectFromConfig();
    const ClientContext context(config, state, language);
    f.services.context = &context;
    if (name == "tvwall-alarmlink-page") {
        // On the TV-wall sheet's "VideoLink" tab, as the program shows it (the sheet draws the
        // page's background).
        TvWallSheetPages pages;
        pages.alarmLinks.dialogId = IDD_MATRIX_ALARMLINK_PAGE;
        // The page is made later, by the sheet, and works on the fixture through this reference;
        // the fixture is declared first and so outlives the sheet.
        pages.alarmLinks.make = [&f]() -> std::unique_ptr<CDialog> {
            return std::make_unique<CMatrixAlarmLinkTaskPage>(f.services);
        };
        pages.alarmLinks.reload = [](CDialog& page) { static_cast<CMatrixAlarmLinkTaskPage&>(page).LoadMissions(); };
        TvWallPageServices services;
        XMLTVWallSchemeParser scheme;
        services.scheme = [&scheme] { return &scheme; };
        services.alarmLinks = [&f] { return &f.document; };
        CMatrixProjSetDlg sheet(nullptr, pages, services);
        if (!sheet.Create(IDD_MATRIX_PROJ_SET, nullptr))
            return false;
        sheet.ShowWindow(SW_SHOW);
        sheet.ReloadPages();
        // Setting the current tab from code does not send the change notice a click would, so the
        // handler is called by hand to bring up the page.
        sheet.Tabs().SetCurSel(CMatrixProjSetDlg::kTabAlarmLinks);
        sheet.OnTabSelChange();
        auto* page = static_cast<CMatrixAlarmLinkTaskPage*>(sheet.AlarmLinkPage());
        if (page == nullptr)
            return false;
        // The second period is selected before the double-click handler runs, which is called
        // directly as there is no mouse.
        page->PeriodList().SetItemSelected(1, TRUE);
        page->OnPeriodDblClk();
        return Save(&sheet, file);
    }
    // The decoder of the sample walls, online, so that the grid shows each window's count.
    CDataCenter store;
    auto decoders = std::make_unique<RUDOrganization>();
    if (decoders->Parse(kDecoders, std::strlen(kDecoders)) != 0)
        return false;
    // Parsing is finished before the store gets the tree; release gives up the pointer, so this
    // function no longer frees it. The index is rebuilt next, before the decoder is looked up by
    // id to set its status.
    store.SetOrganization(1, decoders.release());
    store.RebuildOrganizationIndex();
    store.SetDecoderStatus("dec-1", 1);
    // The store is handed to the editor's services for the editor picture only; the picker picture
    // does without it. It is declared before the editor and so is destroyed after it.
    if (name == "tvwall-alarmlink-editor")
        f.services.dataStore = [&store] { return &store; };
    CMatrixAlarmLinkTaskSetDlg editor(f.services);
    if (!editor.Create(IDD_MATRIX_ALARMLINK_EDITOR, nullptr))
        return false;
    // Mission 1 is the one Sample gave links to, so the tree and the link list have something to
    // show.
    editor.OpenMission(0, f.document.FindCfg(1));
    editor.ShowWindow(SW_SHOW);
    if (name == "tvwall-alarmlink-editor") {
        editor.OnAlarmSourceChosen(f.organisation.Channel(0));
        editor.OnVideoSourceChosen(f.organisation.yard);
        // The preset comes after the sources, because choosing an alarm source that is not a PTZ
        // camera empties this edit.
        editor.PresetEdit().SetWindowText("3");
        // Counted from 1, as the grid reports it: this selects the first window of the first
        // screen and lists its links.
        editor.OnScreenWindowSelected(1, 1);
        CMyTreeCtrl& tree = editor.MappedTree();
        // Opens the type roots and the sources below them, so that the camera items on the third
        // level are visible.
        for (HTREEITEM root = tree.GetRootItem(); root; root = tree.GetNextSiblingItem(root)) {
            tree.Expand(root, TVE_EXPAND);
            for (HTREEITEM source = tree.GetChildItem(root); source; source = tree.GetNextSiblingItem(source))
                tree.Expand(source, TVE_EXPAND);
        }
        editor.LinkList().SetItemSelected(0, TRUE);
        return Save(&editor, file);
    }
    if (name == "tvwall-alarmlink-picker") {
        editor.OnAlarmSourceSetFocus();
        CMatrixAlarmLinkDevTreeDlg& picker = editor.Picker();
        // Follows the first child at each level down from the root, opening one branch. The
        // recorder "nvr-1" need not lie on it, so its item is looked up and opened separately.
        for (HTREEITEM i = picker.AlarmTree().GetRootItem(); i; i = picker.AlarmTree().GetChildItem(i))
            picker.AlarmTree().Expand(i, TVE_EXPAND);
        picker.AlarmTree().Expand(picker.AlarmTree().FindDeviceItem("nvr-1"), TVE_EXPAND);
        return Save(&picker, file);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    // These names must match the ones Shot tests for; a name listed here but not handled there
    // would make Shot return false.
    const char* names = "tvwall-alarmlink-page tvwall-alarmlink-editor tvwall-alarmlink-picker";
    return qel::review::RunShotProgram(argc, argv, "qel-alarmlink-screenshot", names,
                                       [](const std::string& name, const std::string& file, const std::string& root) {
                                           return Shot(name, file, root);
                                       });
}
