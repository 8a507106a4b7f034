// A review picture of the favourites page, offscreen:
//   qel-favorites-screenshot favourites FILE.png
// Folders with active (live) and plain favourites of cameras named as the simulated platform's
// demo organisation names them, and a ticked folder; the list is longer than the page, so the
// skinned scroll bar shows beside it. The organisation is held in memory.
#include <QApplication>
#include <cstdio>
#include <map>
#include <string>

#include "client/favorites/userfavoritedlg.h"
#include "client/services/bartestsupport.h"
#include "client/services/reviewshot.h"
#include "platform/ui/cwnd.h"

namespace {

// Fills a page from a document and services held in local variables, sets its ticks and selection,
// and saves the host window's image. Returns false as soon as parsing, window creation or saving
// fails.
bool FavouritesPicture(const std::string& file, const ClientContext& context)
{
    XMLHistoryParser doc;
    // Entries of xmltype 1 enclose others and those of xmltype 2 are cameras. The favtype values
    // are the FavoriteKind numbers, and the ids must match those in the look-ups below, or a
    // camera loses its device or live state.
    const char* text =
        "<history>"
        "<favorite name=\"Entrance\" xmltype=\"1\">"
        "<favorite name=\"Gate\" xmltype=\"2\" favtype=\"7\" id=\"ch1_1_1\" chlnum=\"0\"/>"
        "<favorite name=\"Lobby\" xmltype=\"2\" favtype=\"7\" id=\"ch1_1_2\" chlnum=\"1\"/>"
        "<favorite name=\"Reception dome\" xmltype=\"2\" favtype=\"10\" id=\"ch1_1_3\" chlnum=\"2\"/>"
        "</favorite>"
        "<favorite name=\"Parking\" xmltype=\"1\">"
        "<favorite name=\"Ramp\" xmltype=\"2\" favtype=\"12\" id=\"ch1_2_1\" chlnum=\"0\"/>"
        "<favorite name=\"Barrier\" xmltype=\"2\" favtype=\"7\" id=\"ch1_2_2\" chlnum=\"1\"/>"
        "</favorite>"
        "<favorite name=\"Warehouse\" xmltype=\"1\">"
        "<favorite name=\"Dock 1\" xmltype=\"2\" favtype=\"7\" id=\"ch1_5_1\" chlnum=\"0\"/>"
        "<favorite name=\"Dock 2\" xmltype=\"2\" favtype=\"7\" id=\"ch1_5_2\" chlnum=\"1\"/>"
        "<favorite name=\"Dock 3\" xmltype=\"2\" favtype=\"7\" id=\"ch1_5_3\" chlnum=\"2\"/>"
        "<favorite name=\"Aisle north\" xmltype=\"2\" favtype=\"10\" id=\"ch1_5_4\" chlnum=\"3\"/>"
        "<favorite name=\"Aisle south\" xmltype=\"2\" favtype=\"10\" id=\"ch1_5_5\" chlnum=\"4\"/>"
        "<favorite name=\"Loading bay\" xmltype=\"2\" favtype=\"12\" id=\"ch1_5_6\" chlnum=\"5\"/>"
        "<favorite name=\"Cold store\" xmltype=\"2\" favtype=\"7\" id=\"ch1_5_7\" chlnum=\"6\"/>"
        "<favorite name=\"Office\" xmltype=\"2\" favtype=\"7\" id=\"ch1_5_8\" chlnum=\"7\"/>"
        "</favorite>"
        "<favorite name=\"Roof camera\" xmltype=\"2\" favtype=\"4\" id=\"dev1_3\" chlnum=\"0\"/>"
        "<favorite name=\"Yard\" xmltype=\"2\" favtype=\"4\" id=\"dev1_4\" chlnum=\"0\"/>"
        "</history>";
    if (doc.ParseString(text) != 0)
        return false;
    // Declared before the page, as the document is, because the services refer to both; they must
    // outlive the page that uses them.
    std::map<std::string, std::string> channelDevice{{"ch1_1_1", "dev1_1"},
                                                     {"ch1_1_2", "dev1_1"},
                                                     {"ch1_1_3", "dev1_1"},
                                                     {"ch1_2_1", "dev1_2"},
                                                     {"ch1_2_2", "dev1_2"}};
    // Covers ch1_5_1 to ch1_5_8, the eight Warehouse cameras, which share one device.
    for (int i = 1; i <= 8; ++i)
        channelDevice["ch1_5_" + std::to_string(i)] = "dev1_5";
    CUserFavoriteDlg::Services s;
    s.document = &doc;
    s.translate = context;
    // The count test comes first because operator[] would insert an empty entry for an unknown id.
    s.channelDevice = [&](const std::string& id) { return channelDevice.count(id) ? channelDevice[id] : ""; };
    // Only dev1_4, the Yard camera, is not online.
    s.deviceStatus = [](const std::string& id) { return id == "dev1_4" ? 0 : 1; };
    // Live now: the gate, the reception dome and the roof camera.
    s.liveState = [](const std::string& id) { return id == "ch1_1_1" || id == "ch1_1_3" || id == "dev1_3" ? 3 : 1; };

    // The host is declared before the page, so it is destroyed after its child.
    CWnd host;
    // A popup without a border gives a picture of exactly the page's 240 by 320 pixels.
    if (!host.Create("QelPanel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 240, 320}, nullptr, 0))
        return false;
    CUserFavoriteDlg page(&host, s);
    if (!page.Create(&host, RECT{0, 0, 240, 320}))
        return false;
    page.ShowWindow(SW_SHOW);
    page.FillTree();
    CTreeCtrlEx& tree = page.Tree();
    // Walks only the root's direct children and finds the folder by its label, so renaming Parking
    // in the document above would leave nothing ticked.
    for (HTREEITEM item = tree.GetChildItem(page.RootItem()); item != nullptr; item = tree.GetNextSiblingItem(item)) {
        if (tree.GetItemText(item) != "Parking")
            continue;
        tree.SetCheck(item);
        // Each camera is ticked by itself, so the picture does not depend on the folder's tick
        // being passed down.
        for (HTREEITEM child = tree.GetChildItem(item); child != nullptr; child = tree.GetNextSiblingItem(child))
            tree.SetCheck(child);
    }
    // Selects the first entry of the first folder, which is Gate in Entrance when the tree keeps
    // the document's order.
    tree.SelectItem(tree.GetChildItem(tree.GetChildItem(page.RootItem())));
    // Lets queued messages run before the image is taken, so that repaints caused by the ticks and
    // the selection can show in it.
    qel::ui::ProcessPendingMessages(50);
    return qel::ui::SaveWindowImage(&host, file);
}

}  // namespace

int main(int argc, char** argv)
{
    // The lambda gets the picture's name and the target file; its result says whether the picture
    // was saved.
    return qel::review::RunPictureProgram(argc, argv, "qel-favorites-screenshot", "favourites",
                                          [](const std::string& name, const std::string& file) {
                                              // Must live until FavouritesPicture returns, since
                                              // the page translates through its context.
                                              qel::bars::testing::ProgramFolder folder;
                                              // Any other name yields false without building a
                                              // page.
                                              return name == "favourites" && FavouritesPicture(file, folder.Context());
                                          });
}
