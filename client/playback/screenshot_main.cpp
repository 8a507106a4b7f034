// Shows the playback window offscreen and saves it as a PNG:
//   qel-playback-screenshot playback-window FILE.png
// Four windows in step on a day's records of four cameras, the selected one waiting for its
// stream, the others with the texts a window shows, and the record type buttons with their legend
// colours, with the panels in their places. The program folder is a temporary copy of the project's language and
// interface sets.
#include <QApplication>
#include <cstdio>
#include <memory>
#include <string>

#include "client/playback/playbackdlg.h"
#include "client/playback/playbackpanels.h"
#include "client/services/bartestsupport.h"
#include "client/skin/barskin.h"
#include "client/video/wndvideoinfo.h"
#include "model/datastore/datacenter.h"

using qel::bars::testing::ProgramFolder;

namespace {

bool PlaybackWindow(const std::string& file)
{
    ProgramFolder folder;
    CDataCenter store;
    CVideoWindowRecords records;
    CPlaybackDlg::Services services;
    services.store = &store;
    services.records = &records;
    services.skinFile = qel::bars::SkinFilePath("playback_config.ini");
    services.translate = [](const std::string& text) { return text; };
    CPlaybackPanels::Extras extras;
    extras.downloadCheckMs = 0;
    CPlaybackPanels panels(services, extras);
    CPlaybackDlg dlg(std::move(services), panels.Parts());
    if (!dlg.Create(nullptr) || !panels.Create(dlg))
        return false;
    dlg.MoveWindow(0, 0, 960, 640);
    const char* texts[4] = {"cam-1  10:00:00", "cam-2  10:00:00", "No Record", "Device was offline"};
    for (int w = 0; w < 4; ++w)
        dlg.Grid().SetText(w, texts[w]);
    dlg.SelectTypeFilter(playbackrules::kFilterMotion);
    dlg.ShowWindow(SW_SHOW);
    qel::ui::ProcessPendingMessages(100);
    return qel::ui::SaveWindowImage(&dlg, file);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3 || std::string(argv[1]) != "playback-window") {
        std::fprintf(stderr, "usage: qel-playback-screenshot playback-window FILE.png\n");
        return 2;
    }
    return PlaybackWindow(argv[2]) ? 0 : 1;
}
