// Shows the record search page offscreen over an organisation held in memory, with two cameras in
// the multi-play list and a day chosen (its query sent and waiting; the 14th of March 2012 is
// today), and saves it as a PNG:
//   qel-playback-search-screenshot record-search FILE.png
// The program folder is a temporary copy of the project's own language and interface sets.
#include <QApplication>
#include <cstdio>
#include <string>

#include "client/playback/playbackrecsearchdlg.h"
#include "client/services/bartestsupport.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"

using qel::bars::testing::ProgramFolder;

namespace {

RUDDevice* NewDevice(const std::string& id, const char* type, const std::string& title,
                     std::initializer_list<const char*> channels)
{
    auto* device = new RUDDevice(nullptr);
    device->id.Set(id.c_str());
    device->type.Set(type);
    device->title.Set(title.c_str());
    device->channel = static_cast<int32_t>(channels.size());
    RUD_RIGHTS* rights = device->rights.Mutable();
    rights->hasRights = 1;
    rights->right9002 = 1;
    int number = 0;
    for (const char* name : channels) {
        rights->list9002[number] = 1;
        auto* channel = new RUDChannel(device);
        channel->number = number;
        channel->id.Set((id + "-c" + std::to_string(number)).c_str());
        channel->title.Set(name);
        device->AddChannel(number++, channel);
    }
    return device;
}

bool RecordSearch(const std::string& file, const ClientContext& context)
{
    CDataCenter store;
    auto* org = new RUDOrganization();
    org->AddDevice("nvs-1", NewDevice("nvs-1", "NVS", "Gate recorder", {"Gate", "Yard", "Car park"}));
    org->AddDevice("ipc-1", NewDevice("ipc-1", "IPC", "Lobby camera", {"Lobby"}));
    org->AddDevice("ipc-2", NewDevice("ipc-2", "IPC", "Stairs camera", {"Stairs"}));
    const int32_t groups[] = {1};
    store.SetUserGroups(groups, 1);
    store.SetOrganization(1, org);
    if (store.RebuildOrganizationIndex() != 0)
        return false;
    store.ForEachDevice([&store](const DEVICE_INFO& d) { store.SetDeviceStatus(d.deviceId, 1); });

    CWnd owner;
    owner.Create(nullptr, "Record search", WS_POPUP | WS_VISIBLE, RECT{0, 0, 250, 626}, nullptr, 0);
    RecordSearchHost host;
    host.store = &store;
    host.context = &context;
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
    QApplication app(argc, argv);
    qel::ui::InitializeUiLayer();
    if (argc < 3 || std::string(argv[1]) != "record-search") {
        std::fprintf(stderr, "usage: %s record-search FILE.png\n", argv[0]);
        return 2;
    }
    ProgramFolder folder;
    return RecordSearch(argv[2], folder.Context()) ? 0 : 1;
}
