// Shows the TV-wall screen grid or the matrix status panel offscreen over a sample wall and saves
// it as a PNG:
//   qel-tvwall-grid-screenshot NAME FILE.png     (no NAME: lists the names)
// tvwall-grid: a wall of four screens with splits and counts (one screen without an output) over
// a big screen with a blank part whose decoder goes offline; tvwall-screen-menu: the same grid with
// a screen's menu drawn open; matrix-status-panel: the panel with its clock.
// The program folder is a copy of the project's own language and interface sets.
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "client/services/reviewshot.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientstate.h"
#include "client/shell/initlanguage.h"
#include "client/tvwall/matrixdevstatusdlg.h"
#include "client/tvwall/videowndmanagedlg.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rudorganization.h"
#include "model/organization/tvwallorganization.h"
#include "platform/ui/cwnd.h"
#include "platform/ui/hosts.h"
#include "ui/toolkit/toolkitskin.h"

namespace {

// The ids "dec1_1" and "dec1_2" are repeated in kWalls and in Shot's status calls, so a renamed
// decoder has to be changed in all three places.
const char* const kDecoders =
    "<Organization grade=\"1\"><Department id=\"1\" type=\"1\" name=\"D\">"
    "<Decoders id=\"dec1_1\" type=\"DEC\" title=\"A\" rights=\"9008:1,2,3,4\" channel=\"4\">"
    "<Channel num=\"1\" maxsplitscreen=\"16\"/><Channel num=\"2\" maxsplitscreen=\"9\"/>"
    "<Channel num=\"3\" maxsplitscreen=\"36\"/><Channel num=\"4\" maxsplitscreen=\"4\"/></Decoders>"
    "<Decoders id=\"dec1_2\" type=\"DEC\" title=\"B\" rights=\"9008:1,2\" channel=\"2\">"
    "<Channel num=\"1\" maxsplitscreen=\"16\"/><Channel num=\"2\" maxsplitscreen=\"9\"/></Decoders>"
    "</Department></Organization>";

// The wall is 400 x 200 and is drawn into a grid of 640 x 320, so lengths grow by 1.6 and a screen
// of 100 x 100 covers 160 x 160. The four plain screens take controls 0 to 3. Parts of the big
// screen are placed from its own corner and take controls 4 and 5, since the blank part (type 2)
// gets no control. Screen 3 has channelnum 0, which makes it the screen without an output.
const char* const kWalls =
    "<Organization grade=\"1\"><Department id=\"1\" type=\"\" name=\"Control room\" coding=\"w\">"
    "<Tvwall id=\"1\" width=\"400\" height=\"200\" name=\"Wall 1\" coding=\"w-1\" rights=\"9025:1\">"
    "<Screen id=\"1\" screenname=\"Screen 1\" left=\"0\" top=\"0\" width=\"100\" height=\"100\" decoder=\"dec1_1\" "
    "channelnum=\"1\" decodertype=\"2\" type=\"1\"/>"
    "<Screen id=\"2\" screenname=\"Screen 2\" left=\"100\" top=\"0\" width=\"100\" height=\"100\" decoder=\"dec1_1\" "
    "channelnum=\"2\" decodertype=\"2\" type=\"1\"/>"
    "<Screen id=\"3\" screenname=\"Screen 3\" left=\"200\" top=\"0\" width=\"100\" height=\"100\" decoder=\"dec1_1\" "
    "channelnum=\"0\" decodertype=\"2\" type=\"1\"/>"
    "<Screen id=\"4\" screenname=\"Screen 4\" left=\"300\" top=\"0\" width=\"100\" height=\"100\" decoder=\"dec1_1\" "
    "channelnum=\"4\" decodertype=\"2\" type=\"1\"/>"
    "<Bigscreen id=\"1\" screenname=\"Big\" left=\"0\" top=\"100\" width=\"400\" height=\"100\" decoder=\"dec1_2\">"
    "<Screen id=\"1\" left=\"0\" top=\"0\" width=\"200\" height=\"100\" decoder=\"dec1_2\" channelnum=\"1\" "
    "decodertype=\"1\" type=\"1\"/>"
    "<Screen id=\"2\" left=\"200\" top=\"0\" width=\"100\" height=\"100\" type=\"2\"/>"
    "<Screen id=\"3\" left=\"300\" top=\"0\" width=\"100\" height=\"100\" decoder=\"dec1_2\" channelnum=\"2\" "
    "decodertype=\"3\" type=\"1\"/>"
    "</Bigscreen></Tvwall></Department></Organization>";

// Draws a tracked menu over the owner's picture instead of showing it.
class DrawnMenuHost : public qel::ui::IMenuHost {
public:
    DrawnMenuHost(CWnd* owner, std::string path) : owner_(owner), path_(std::move(path)) {}
    // Saves the owner's window to a temporary file, loads that as an image and paints the menu
    // over it, so the result is one still picture and no menu loop has to be left.
    UINT Track(const CMenu& menu, POINT at, CWnd*) override
    {
        const std::string ownerFile = path_ + ".owner.png";
        // A failed save leaves saved false, which Shot hands on as its result.
        if (!qel::ui::SaveWindowImage(owner_, ownerFile))
            return 0;
        QMenu popup;
        qel::ui::AddMenuItems(&popup, menu);
        popup.adjustSize();
        QImage picture(QString::fromStdString(ownerFile));
        std::remove(ownerFile.c_str());
        // The menu position comes in screen coordinates while the picture starts at the owner's
        // client corner. Taking that corner off turns the point Shot passes back into 200, 60
        // inside the picture.
        POINT origin{0, 0};
        owner_->ClientToScreen(&origin);
        QPainter painter(&picture);
        painter.drawPixmap(QPoint(at.x - origin.x, at.y - origin.y), popup.grab());
        painter.end();
        saved = picture.save(QString::fromStdString(path_));
        // Zero means that no command was chosen, so the grid keeps its splits.
        return 0;
    }
    // Stays false until Track has written the final picture, so a menu that was never tracked also
    // counts as a failure.
    bool saved = false;

private:
    CWnd* owner_;
    std::string path_;
};

// Builds the named window, fills it and saves its picture to file. False means an unknown name, a
// panel that could not be made or a picture that could not be saved.
bool Shot(const std::string& name, const std::string& file, const ClientContext& context)
{
    if (name == "matrix-status-panel") {
        CMatrixDevStatusDlg panel(nullptr, &context);
        if (!panel.Create())
            return false;
        panel.SetMatrixId("matrix1");
        panel.ShowWindow(SW_SHOW);
        // Runs the waiting messages so that the panel has painted itself before its picture is
        // taken.
        qel::ui::ProcessPendingMessages(50);
        return qel::ui::SaveWindowImage(&panel, file);
    }
    if (name != "tvwall-grid" && name != "tvwall-screen-menu")
        return false;
    // The store, the wall and the owner window are declared before the grid because it keeps plain
    // pointers to the store and its parent; being destroyed in reverse order, the grid goes first.
    CDataCenter store;
    auto* organisation = new RUDOrganization();
    organisation->Parse(kDecoders, std::strlen(kDecoders));
    store.SetOrganization(1, organisation);
    store.RebuildOrganizationIndex();
    // Both decoders start online, otherwise the load would mark their screens with the offline
    // picture and disable them.
    store.SetDecoderStatus("dec1_1", 1);
    store.SetDecoderStatus("dec1_2", 1);
    TVWallOrganization walls;
    walls.Parse(kWalls);
    // "w" is the department's coding and 1 the wall's id in kWalls; they change together.
    TVWall* wall = walls.departments.Find("w")->tvWalls.Find(1);
    CWnd owner;
    owner.Create("TV wall", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 640, 320}, nullptr, 0);
    CVideoWndManageDlg grid(&owner, 1, &context);
    grid.SetDataStore(&store);
    grid.Create();
    // The size is set before the load because LoadTvWall scales the screens into the client area
    // it finds.
    grid.MoveWindow(RECT{0, 0, 640, 320});
    grid.ShowWindow(SW_SHOW);
    grid.LoadTvWall(wall);
    // Works on a copy and hands it back through RestoreScreens, which also splits the controls;
    // changing the records alone would leave the controls at one window.
    std::map<int, TVWallScreenInfo> screens = grid.Screens();
    screens[0].split = 4;
    screens[1].split = 9;
    screens[3].split = 1;
    screens[4].split = 4;
    grid.RestoreScreens(screens);
    // Each row is a screen, a window and a count, the first two 0-based. The count doubles as the
    // picture's name, so {0, 3, 6} shows picture "6" in the fourth window of screen 1. The windows
    // must exist already, hence the splits above: window 8 is the last of nine.
    const int counts[][3] = {{0, 0, 2}, {0, 1, 1}, {0, 3, 6}, {1, 4, 3}, {1, 8, 1}, {3, 0, 5}};
    for (const auto& c : counts)
        grid.ShowStatePicture(c[0], c[1], std::to_string(c[2]).c_str());
    // The second decoder goes offline: its screens show the picture and are disabled.
    grid.SetDecoderOnline("dec1_2", 0);
    qel::ui::ProcessPendingMessages(50);
    if (name == "tvwall-grid")
        return qel::ui::SaveWindowImage(&owner, file);
    auto host = std::make_shared<DrawnMenuHost>(&owner, file);
    qel::ui::Hosts::Set(host);
    // This point lies on screen 2, which covers 160 to 320 across, but the splits offered follow
    // the arguments 16 and 2 below: 1, 4, 9 and 16.
    POINT at{200, 60};
    owner.ClientToScreen(&at);
    grid.ShowScreenMenu(at.x, at.y, 16, 2);
    // The host points to the local owner window, so it is taken out before that window goes. The
    // local shared pointer keeps it alive for reading saved.
    qel::ui::Hosts::Set(std::shared_ptr<qel::ui::IMenuHost>());
    return host->saved;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* names = "tvwall-grid tvwall-screen-menu matrix-status-panel";
    return qel::review::RunShotProgram(argc, argv, "qel-tvwall-grid-screenshot", names,
                                       [](const std::string& name, const std::string& file, const std::string& root) {
                                           // The program folder is set before the configuration is
                                           // made and the language is read, and the context is
                                           // made last from the three objects above it. They live
                                           // until Shot has returned, and its windows are gone by
                                           // then.
                                           CConfigBase::SetProgramFolder(root);
                                           CClientConfig config;
                                           ClientState state;
                                           CInitLanguage language;
                                           language.Init(root);
                                           language.SelectFromConfig();
                                           const ClientContext context(config, state, language);
                                           return Shot(name, file, context);
                                       });
}
