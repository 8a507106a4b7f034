// Shows one of the picture windows offscreen, filled as an operator would see it, and saves it
// as a PNG:
//   qel-pictures-screenshot NAME FILE.png     (no NAME: lists the names)
//   picture-query    a query that found three pictures, the second shown with its details
//   picture-manager  the picture library's dialog for a new snapshot
// The program folder is a temporary copy of the project's own language and interface sets, with
// a local database file of its own.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "client/pictures/picquerydlg.h"
#include "client/pictures/picturemanagerdlg.h"
#include "client/pictures/picturesamples.h"
#include "client/services/bartestsupport.h"
#include "client/services/reviewshot.h"
#include "client/shell/clientconfig.h"
#include "ui/toolkit/testorganization.h"

using qel::bars::testing::ProgramFolder;
using qel::pictures::testing::PictureRow;
using qel::pictures::testing::WriteSamplePicture;
using qel::toolkit::testing::FixtureNode;
using qel::toolkit::testing::FixtureView;

namespace {

// The pending messages run between showing and saving, so that the window has had its chance to
// paint before the image is taken.
bool Save(CWnd* wnd, const std::string& file)
{
    wnd->ShowWindow(SW_SHOW);
    qel::ui::ProcessPendingMessages(50);
    return qel::ui::SaveWindowImage(wnd, file);
}

// Fills only these three fields; links between nodes, rights, type text and channel numbers are
// left to the caller.
void Set(FixtureNode* node, int type, const std::string& title, const std::string& id)
{
    node->type = type;
    node->title = title;
    node->id = id;
}

// Builds a small organisation, files three pictures in the database and drives the query dialog as
// a user would. The nodes are locals joined by plain pointers, so they are declared before the
// dialog and outlive it. The first step that fails ends the function with false.
bool PictureQuery(const ProgramFolder& folder, CLocalDataBase& database, const std::string& file)
{
    // Campus > Gate recorder (two cameras), Lobby camera (IPC).
    FixtureNode root, campus, recorder, gate, yard, lobby, lobbyCamera;
    root.type = IOrganizationView::kRoot;
    Set(&campus, IOrganizationView::kDepartment, "Campus", "d1");
    Set(&recorder, IOrganizationView::kDevice, "Gate recorder", "nvr-1");
    recorder.typeText = "NVR";
    Set(&gate, IOrganizationView::kChannel, "Gate", "nvr-1-0");
    Set(&yard, IOrganizationView::kChannel, "Yard", "nvr-1-1");
    Set(&lobby, IOrganizationView::kDevice, "Lobby camera", "ipc-1");
    lobby.typeText = "IPC";
    recorder.rights = lobby.rights = {{RIGHT_LIVE_VIEW, 0}};  // the tree lists devices with rights
    Set(&lobbyCamera, IOrganizationView::kChannel, "Lobby", "ipc-1-0");
    // The loop over the shots reads the device's id and title through this back link, so a camera
    // without it could not be filed.
    gate.device = yard.device = &recorder;
    yard.number = 1;
    lobbyCamera.device = &lobby;
    recorder.channels = {&gate, &yard};
    lobby.channels = {&lobbyCamera};
    campus.devices = {&recorder, &lobby};
    root.departments = {&campus};
    FixtureView view;
    view.root = &root;

    // Root() is joined without a separator, so it has to end in one. The folder is created first
    // because saving an image does not create directories.
    const std::string pictures = folder.Root() + "Picture/";
    std::filesystem::create_directories(pictures);
    // The time text is date and time with nothing between them: "2012-03-0509:07:03" is 2012-03-05
    // at 09:07:03.
    const struct {
        const char* name;
        QColor sky;
        const FixtureNode* camera;
        const char* time;
    } shots[] = {{"gate-090703.jpg", QColor(90, 140, 200), &gate, "2012-03-0509:07:03"},
                 {"yard-101245.jpg", QColor(200, 150, 90), &yard, "2012-03-0510:12:45"},
                 {"lobby-153000.jpg", QColor(120, 180, 120), &lobbyCamera, "2012-03-0515:30:00"}};
    for (const auto& s : shots) {
        if (!WriteSamplePicture(pictures + s.name, s.name, s.sky))
            return false;
        const FixtureNode* device = s.camera->device;
        LOCAL_FILE_INFO row = PictureRow(pictures + s.name, "d1", device->id, s.camera->id, s.time);
        // Replaces PictureRow's made-up names, such as "Device nvr-1", with the titles the tree
        // shows. Its length text "352*288" stays, as it matches the default size of the sample
        // picture.
        row.strEquipmentName = device->title;
        row.strChannelName = s.camera->title;
        row.strCatchReason = "outer alarm";
        row.strRemark = "north gate";
        if (database.InsertLocalFile(row) != 0)
            return false;
    }
    CPicQueryDlg::Services services;
    services.database = &database;
    // Hands back each text unchanged, so the window shows the untranslated wording.
    services.translate = [](const std::string& text) { return text; };
    services.context = &folder.Context();
    services.configFile = folder.Settings();
    services.programFolder = folder.Root();
    CPicQueryDlg dialog(nullptr, services);
    if (!dialog.Create(nullptr, &view))
        return false;
    // Zeroed fields make the start 00:00:00, and the end is 23:59:59 of the same day, so the shots
    // at 09:07:03, 10:12:45 and 15:30:00 fall inside the range.
    SYSTEMTIME from{}, to{};
    from.wYear = to.wYear = 2012;
    from.wMonth = to.wMonth = 3;
    from.wDay = to.wDay = 5;
    to.wHour = 23;
    to.wMinute = to.wSecond = 59;
    dialog.StartDate().SetTime(&from);
    dialog.StartTime().SetTime(&from);
    dialog.EndDate().SetTime(&to);
    dialog.EndTime().SetTime(&to);
    dialog.OnQuery();
    // Rows count from 0, so 1 is the second picture. The query has to fill the list first, and the
    // click handler is called directly because no mouse event arrives.
    dialog.List().SetItemSelected(1, TRUE);
    dialog.OnListClick(1);
    return Save(&dialog, file);
}

// Opens the library dialog on one new snapshot. Nothing is filed here: the database is reached
// only if the dialog calls saveRecord.
bool PictureManager(const ProgramFolder& folder, CLocalDataBase& database, const std::string& file)
{
    const std::string picture = folder.Root() + "Picture/gate-090703.jpg";
    std::filesystem::create_directories(folder.Root() + "Picture");
    if (!WriteSamplePicture(picture, "Gate 09:07:03", QColor(90, 140, 200)))
        return false;
    CPictureManagerDlg::Services services;
    services.saveRecord = [&database](const LOCAL_FILE_INFO& record) { return database.InsertLocalFile(record); };
    services.translate = [](const std::string& text) { return text; };
    services.context = &folder.Context();
    CPictureManagerDlg dialog(nullptr, services);
    PICTURE_ITEM item;
    item.strFilePath = picture;
    item.strDeviceName = "Gate recorder";
    item.strChannelName = "Gate";
    item.strOperator = "admin";
    // Date and time are separate fields here, unlike the joined start time of a database row.
    item.strCaptureDate = "2012-03-05";
    item.strCaptureTime = "09:07:03";
    item.strDepartmentId = "d1";
    item.strDeviceId = "nvr-1";
    item.strChannelId = "nvr-1-0";
    // Added before Create, so the dialog already has its item when the window is built.
    dialog.AddPictureItem(item);
    if (!dialog.Create(IDD_PICTURE_MANAGER, nullptr))
        return false;
    return Save(&dialog, file);
}

}  // namespace

int main(int argc, char** argv)
{
    return qel::review::RunPictureProgram(
        argc, argv, "qel-pictures-screenshot", "picture-query picture-manager",
        [](const std::string& name, const std::string& file) {
            // Made anew for each picture and declared before the database, whose callback refers
            // to it. The skin is loaded before a dialog is constructed, since both dialogs get
            // their look from this context.
            ProgramFolder folder;
            folder.Context().Config().LoadSkinSettings(folder.Root(), "Interface\\Default");
            CLocalDataBase database([&folder] { return CLocalDataBase::LoginPlace{folder.Root(), "127.0.0.1", 7}; });
            if (name == "picture-query")
                return PictureQuery(folder, database, file);
            // A name that is neither of the two yields false without opening a window.
            return name == "picture-manager" && PictureManager(folder, database, file);
        });
}
