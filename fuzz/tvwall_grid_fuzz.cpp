// A TV-wall organisation from the server laid out by the screen grid offscreen: every wall of
// every department loaded into one grid with real video-window controls (screens of any size and
// place, big screens, unknown decoders), then a hit test, a decoder state change and the splits.
#include <QApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "client/tvwall/videowndmanagedlg.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rudorganization.h"
#include "model/organization/tvwallorganization.h"

namespace {

// One known decoder, online, with the right on its four outputs.
const char* const kOrganisation =
    "<Organization grade=\"1\"><Department id=\"1\" type=\"1\" name=\"D\">"
    "<Decoders id=\"dec1_1\" type=\"DEC\" title=\"A\" rights=\"9008:1,2,3,4\" channel=\"4\">"
    "<Channel num=\"1\" maxsplitscreen=\"16\"/><Channel num=\"2\" maxsplitscreen=\"9\"/>"
    "<Channel num=\"3\" maxsplitscreen=\"36\"/><Channel num=\"4\" maxsplitscreen=\"4\"/></Decoders>"
    "</Department></Organization>";

struct Host {
    Host()
    {
        auto* organisation = new RUDOrganization();
        organisation->Parse(kOrganisation, std::strlen(kOrganisation));
        store.SetOrganization(1, organisation);
        store.RebuildOrganizationIndex();
        store.SetDecoderStatus("dec1_1", 1);
        owner.Create("Owner", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 320, 200}, nullptr, 0);
        grid = std::make_unique<CVideoWndManageDlg>(&owner, 1);
        grid->SetDataStore(&store);
        grid->Create();
        grid->MoveWindow(RECT{0, 0, 320, 200});
    }
    CDataCenter store;
    CWnd owner;
    std::unique_ptr<CVideoWndManageDlg> grid;
};

Host* TheHost()
{
    static Host* host = new Host();  // lives as long as the process, as the application does
    return host;
}

int walls = 0;

void LoadWalls(const TVWallDepartment& department, int depth)
{
    for (const auto& [id, wall] : department.tvWalls.Items()) {
        if (++walls > 6) {
            return;
        }
        CVideoWndManageDlg& grid = *TheHost()->grid;
        grid.LoadTvWall(wall);
        grid.HitTestWindow(POINT{40, 40});
        grid.SetDecoderOnline("dec1_1", 0);
        grid.SetDecoderOnline("dec1_1", 1);
        grid.ShowStatePicture(0, 0, "3");
        grid.ResetSplits();
    }
    if (depth < 4) {
        for (const auto& [coding, child] : department.departments.Items()) {
            LoadWalls(*child, depth + 1);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Lives as long as the process, never destroyed at exit: the toolkit's own statics (the
    // current GL context's per-thread store among them) may already be gone by then.
    static QApplication* app = new QApplication(*argc, *argv);
    (void)app;
    TheHost();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    TVWallOrganization organisation;
    organisation.Parse(text.c_str());
    walls = 0;
    for (const auto& [coding, department] : organisation.departments.Items()) {
        LoadWalls(*department, 0);
    }
    return 0;
}
