// Shows the local record search page offscreen after a search of a department's day, with the
// record list beside it in mode 3 (the files found and the disk status), and the time-span dialog
// of a download by time with a preset day, and saves them as PNG files:
//   qel-playback-local-screenshot local-record-search FILE.png
//   qel-playback-local-screenshot time-download FILE.png
// The program folder is a temporary copy of the project's own language and interface sets; the
// organisation is held in memory and the local database and its record files are made in it.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "client/playback/playbacklocalrecsearchdlg.h"
#include "client/playback/playbackreclistdlg.h"
#include "client/playback/playbacktimedownloaddlg.h"
#include "client/services/bartestsupport.h"
#include "client/services/reviewshot.h"
#include "ui/toolkit/testorganization.h"

using qel::bars::testing::ProgramFolder;
using qel::toolkit::testing::FixtureNode;
using qel::toolkit::testing::FixtureOrganization;

namespace {

// An organisation of a root, Head office below it and Annex inside Head office. Because Annex is
// nested, a search of Head office also has to reach the camera of Annex.
struct Organization : FixtureOrganization {
    FixtureNode* site = nullptr;
    // Makes a device and its channels, numbered from 0. The channel ids are built from the device
    // id, so the second channel of nvs-1 is nvs-1-c1; the database rows below use the same ids.
    FixtureNode* Device(const std::string& id, const std::string& title, const std::string& type,
                        std::initializer_list<const char*> channels)
    {
        FixtureNode* device = Make(IOrganizationView::kDevice, title, id, type);
        device->rights = {{RIGHT_LIVE_VIEW, 0}};
        int number = 0;
        for (const char* name : channels) {
            FixtureNode* c = Make(IOrganizationView::kChannel, name, id + "-c" + std::to_string(number));
            // The number is raised only after the id above has been built from it, so id and
            // number agree.
            c->number = number++;
            c->device = device;
            device->channels.push_back(c);
        }
        return device;
    }
    Organization()
    {
        FixtureNode* root = Make(IOrganizationView::kRoot, "Root", "0");
        site = Make(IOrganizationView::kDepartment, "Head office", "1");
        FixtureNode* annex = Make(IOrganizationView::kDepartment, "Annex", "2");
        root->departments = {site};
        site->departments = {annex};
        site->devices = {Device("nvs-1", "Gate recorder", "NVS", {"Gate", "Yard", "Car park"}),
                         Device("ipc-1", "Lobby camera", "IPC", {"Lobby"})};
        annex->devices = {Device("ipc-2", "Stairs camera", "IPC", {"Stairs"})};
        view.root = root;
    }
};

// Fills a local database with four files, runs the search by a click on the calendar as a user
// would, and joins the pictures of page and list. Objects are declared in the order of their use:
// the page comes last and is destroyed first, because its callbacks refer to the list, and both
// refer to the database.
bool LocalRecordSearch(const ProgramFolder& folder, const std::string& file)
{
    const std::string records = folder.Root() + "Record/";
    // The folder has to exist first, since opening an output stream does not create folders.
    std::filesystem::create_directories(records);
    CLocalDataBase database([&folder] { return CLocalDataBase::LoginPlace{folder.Root(), "127.0.0.1", 1}; });
    if (database.OpenTable(folder.Root(), kLocalFileTable) != 0)
        return false;
    // Start and end are the date and the time of day joined without a blank, 2012-03-14 and
    // 08:00:00 in the first row. The last row belongs to department 2, the nested one.
    const struct {
        const char *department, *device, *channel, *equipment, *camera, *start, *end, *length, *name;
    } rows[] = {
        {"1", "nvs-1", "nvs-1-c0", "Gate recorder", "Gate", "2012-03-1408:00:00", "2012-03-1408:30:00", "183240",
         "nvs-1-c0_20120314080000.kvr"},
        {"1", "nvs-1", "nvs-1-c1", "Gate recorder", "Yard", "2012-03-1409:15:00", "2012-03-1409:20:00", "30512",
         "nvs-1-c1_20120314091500.kvr"},
        {"1", "ipc-1", "ipc-1-c0", "Lobby camera", "Lobby", "2012-03-1410:02:11", "2012-03-1410:12:11", "61024",
         "Lobby_20120314100211.kvr"},
        {"2", "ipc-2", "ipc-2-c0", "Stairs camera", "Stairs", "2012-03-1413:40:00", "2012-03-1413:41:30", "9150",
         "Stairs_20120314134000_1.kvr"},
    };
    for (const auto& r : rows) {
        // Puts a small real file behind each row; the temporary stream closes it at the end of the
        // statement. The length recorded in the row is the text from the table, not the size of
        // this file.
        std::ofstream(records + r.name) << "frames";
        LOCAL_FILE_INFO row;
        row.strDepartMentID = r.department;
        row.strDevID = r.device;
        row.strChnID = r.channel;
        row.strEquipmentName = r.equipment;
        row.strChannelName = r.camera;
        row.strStartTime = r.start;
        row.strEndTime = r.end;
        row.strFinishTime = r.end;
        row.strLength = r.length;
        row.strFilePath = records;
        row.strFileName = r.name;
        if (database.InsertLocalFile(row) != 0)
            return false;
    }

    Organization org;
    CWnd owner;
    owner.Create(nullptr, "Local record search", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1010, 626}, nullptr, 0);
    RecordListHost listHost;
    listHost.database = &database;
    // A disk of 500 GB with 120 GB free, as the list's status shows it.
    listHost.diskSpace = [](const std::string&, uint64_t* total, uint64_t* free) {
        *total = uint64_t(500) << 30;
        *free = uint64_t(120) << 30;
        return true;
    };
    CPlaybackRecListDlg list(listHost);
    if (!list.Create(&owner))
        return false;
    list.ShowListMode(3);
    // The page is 250 wide, so the list begins at 254 after a gap of 4 and ends at 1010, the width
    // of the owner.
    list.MoveWindow(254, 0, 756, 420);

    LocalRecordSearchHost host;
    host.context = &folder.Context();
    host.view = &org.view;
    host.database = &database;
    host.showPage = [](UINT) {};
    host.clearResults = [&list] { list.ClearLocalRows(); };
    // This is how the files found get from the page to the list, which is shown only once it has
    // been filled.
    host.listRecords = [&list](LocalRecordMap& found) {
        list.FillLocalFiles(found);
        list.ShowWindow(SW_SHOW);
    };
    CPlaybackLocalRecSearchDlg page(std::move(host));
    if (!page.Create(&owner))
        return false;
    page.MoveWindow(0, 0, 250, 626);
    page.ShowWindow(SW_SHOW);
    // Walks down to the first child, or to the next sibling where there is no child, until the
    // item holds the site's node. It never climbs back to a parent, which is enough here because
    // Head office is the root's first department.
    HTREEITEM site = page.Tree().GetRootItem();
    while (site != nullptr && page.Tree().GetItemData(site) != reinterpret_cast<uintptr_t>(org.site)) {
        HTREEITEM child = page.Tree().GetChildItem(site);
        site = child != nullptr ? child : page.Tree().GetNextSiblingItem(site);
    }
    if (site == nullptr)
        return false;
    // The node must be selected before the day is clicked, as the search covers the selected node.
    page.Tree().SelectItem(site);
    page.Tree().Expand(site, TVE_EXPAND);
    // The whole day, whatever the time the picture is taken (the end picker starts at the clock's).
    const SYSTEMTIME dayStart{2012, 3, 3, 14, 0, 0, 0, 0}, dayEnd{2012, 3, 3, 14, 23, 59, 59, 0};
    // SYSTEMTIME puts the weekday between month and day, so 2012, 3, 3, 14 is Wednesday, 14 March.
    page.BeginTime().SetTime(&dayStart);
    page.EndTime().SetTime(&dayEnd);
    CPlaybackMyMonthDlg& calendar = page.Calendar();
    calendar.ShowToday(2012, 3, 14);
    // Clicks the 14th: 13 cells after the cell of the 1st. The month must be shown first, because
    // the position of the 1st depends on it. SendMessage returns only after the click is handled,
    // so the results can be checked at once.
    calendar.SendMessage(WM_COMMAND, IDC_MONTH_DAY_FIRST + static_cast<UINT>(calendar.Grid().firstIndex() + 13));
    // All four rows must have reached both the page and the list, the one from Annex included;
    // otherwise no picture is made.
    if (page.Results().size() != 4 || list.Local().GetItemCount() != 4)
        return false;
    list.Local().SetItemSelected(2, TRUE);
    qel::ui::ProcessPendingMessages(50);
    // The list is a pane of its own: both pictures are drawn side by side into one.
    const std::string pagePicture = folder.Root() + "page.png", listPicture = folder.Root() + "list.png";
    if (!qel::ui::SaveWindowImage(&page, pagePicture) || !qel::ui::SaveWindowImage(&list, listPicture))
        return false;
    const QImage left(QString::fromStdString(pagePicture)), right(QString::fromStdString(listPicture));
    QImage both(left.width() + 4 + right.width(), std::max(left.height(), right.height()), QImage::Format_RGB32);
    // This colour stays visible in the gap of 4 pixels and below the shorter of the two pictures.
    both.fill(QColor(30, 35, 43));
    QPainter painter(&both);
    painter.drawImage(0, 0, left);
    painter.drawImage(left.width() + 4, 0, right);
    // Painting has to be finished before the image is saved.
    painter.end();
    return both.save(QString::fromStdString(file));
}

bool TimeDownload(const std::string& file)
{
    CWnd owner;
    owner.Create(nullptr, "Playback", WS_POPUP | WS_VISIBLE, RECT{0, 0, 480, 260}, nullptr, 0);
    CPlaybackTimeDownloadDlg dialog(&owner);
    // Day and camera name are given before Create, so they are there when the dialog builds its
    // controls.
    dialog.SetPresetDate(2012, 3, 5);
    dialog.SetCameraName("Encoder 1-1-Camera 1-1-3");
    if (!dialog.Create(&owner))
        return false;
    // Monday, 5 March 2012, from 10:00:00 to 10:30:00. The pickers exist only after Create, so
    // they are set here and not with the preset day.
    const SYSTEMTIME start{2012, 3, 1, 5, 10, 0, 0, 0}, end{2012, 3, 1, 5, 10, 30, 0, 0};
    dialog.StartTimeOfDay().SetTime(&start);
    dialog.EndTimeOfDay().SetTime(&end);
    dialog.ShowWindow(SW_SHOW);
    qel::ui::ProcessPendingMessages(50);
    return qel::ui::SaveWindowImage(&dialog, file);
}

}  // namespace

int main(int argc, char** argv)
{
    return qel::review::RunPictureProgram(argc, argv, "qel-playback-local-screenshot",
                                          "local-record-search time-download",
                                          [](const std::string& name, const std::string& file) {
                                              // Made anew for the one picture asked for, and kept
                                              // until that picture is saved.
                                              ProgramFolder folder;
                                              if (name == "time-download")
                                                  return TimeDownload(file);
                                              return name == "local-record-search" && LocalRecordSearch(folder, file);
                                          });
}
