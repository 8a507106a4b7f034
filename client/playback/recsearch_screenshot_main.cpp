// Shows the record search page offscreen over an organisation held in memory, with two cameras in
// the multi-play list and a day chosen (its query sent and waiting; the 14th of March 2012 is
// today), and saves it as a PNG:
//   qel-playback-search-screenshot record-search FILE.png
// The program folder is a temporary copy of the project's own language and interface sets.
#include <QApplication>
#include <cstdio>
#include <string>

#include "client/playback/playbackrecsearchdlg.h"
#include "client/playback/playbacktestorganization.h"
#include "client/services/bartestsupport.h"
#include "client/services/reviewshot.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"

using qel::bars::testing::ProgramFolder;

namespace {

bool RecordSearch(const std::string& file, const ClientContext& context)
{
    CDataCenter store;
    if (!playbacktesting::PutOrganizationOnline(store, playbacktesting::NewGateSite(true), false))
        return false;

    CWnd owner;
    owner.Create(nullptr, "Record search", WS_POPUP | WS_VISIBLE, RECT{0, 0, 250, 626}, nullptr, 0);
    RecordSearchHost host;
    host.store = &store;
    host.context = &context;
    host.translate = Translator(&context);
    int32_t sequence = 100;
    host.nextSequence = [&sequence] { return ++sequence; };
    host.sendCommand = [](LOGIC_COMMAND&) { return 0; };
    host.startTimer = [](UINT_PTR, UINT) {};
    host.killTimer = [](UINT_PTR) {};
    host.waitCursor = [](bool) {};
    CPlaybackRecSearchDlg page(std::move(host));
    if (!page.Create(&owner))
        return false;
    page.MoveWindow(0, 0, 250, 626);
    page.ShowWindow(SW_SHOW);
    page.SendMessage(WM_COMMAND, IDC_RECSEARCH_MULTIPLAY);
    CMyTreeCtrl& tree = page.Tree();
    for (const char* id : {"ipc-1", "nvs-1-c1"}) {
        HTREEITEM item = tree.FindDeviceItem(id);
        if (item == nullptr)
            item = tree.FindChannelItem(id);
        if (item == nullptr ||
            !page.AddMultiPlayNode(reinterpret_cast<IOrganizationView::Node>(tree.GetItemData(item)), false))
            return false;
    }
    tree.SelectItem(tree.FindChannelItem("nvs-1-c1"));
    CPlaybackMyMonthDlg& calendar = page.Calendar();
    calendar.ShowToday(2012, 3, 14);
    calendar.SendMessage(WM_COMMAND, IDC_MONTH_DAY_FIRST + static_cast<UINT>(calendar.Grid().firstIndex() + 4));
    if (page.GetQueryCount() != 2)
        return false;
    qel::ui::ProcessPendingMessages(50);
    return qel::ui::SaveWindowImage(&owner, file);
}

}  // namespace

int main(int argc, char** argv)
{
    return qel::review::RunPictureProgram(argc, argv, "qel-playback-search-screenshot", "record-search",
                                          [](const std::string& name, const std::string& file) {
                                              ProgramFolder folder;
                                              return name == "record-search" && RecordSearch(file, folder.Context());
                                          });
}
