// Shows one of the PTZ panel's sub-dialogs offscreen with a sample camera and saves it as a PNG:
//   qel-ptz-dialogs-screenshot NAME FILE.png     (no NAME: lists the names)
// The camera has presets 7, 12 and 105 and cruises 3 and 4; pattern 3 runs in its window. The
// program folder is a copy of the project's own language and interface sets.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "client/ptz/auxdlgs.h"
#include "client/ptz/cruiserules.h"
#include "client/ptz/cruisesetdlg.h"
#include "client/ptz/menucontroldlg.h"
#include "client/ptz/prepointsetdlg.h"
#include "client/services/reviewshot.h"
#include "client/shell/initlanguage.h"
#include "client/video/wndvideoinfo.h"
#include "model/datastore/datacenter.h"
#include "model/documents/xmlcruiseconfigparser.h"
#include "platform/ui/cwnd.h"
#include "ui/toolkit/toolkitskin.h"

namespace {

bool Save(CWnd* wnd, const std::string& file)
{
    return qel::review::SaveShown(wnd, file);
}

// Fills window 0 and the store with just enough for the dialogs to find a camera. The record's
// busy and kind are both set to 1 because the preset dialog sends nothing for a window where
// either differs. The camera id has to equal the one the cruise document is stored under below.
void SampleCamera(CDataCenter& store, CVideoWindowRecords& records)
{
    WND_VIDEO_INFO* record = records.GetWindowInfo(0);
    record->busy = 1;
    record->kind = 1;
    record->cameraId = "ch1_1_1";
    record->runActive = 1;
    record->runNumber = 3;
    record->auxScanRunning = 1;
    std::map<int32_t, PRESET_POINT> presets;
    const std::pair<int, const char*> names[] = {{7, "Gate"}, {12, "Loading bay"}, {105, "Car park"}};
    for (const auto& p : names) {
        PRESET_POINT point{};
        point.point = static_cast<uint8_t>(p.first);
        // snprintf cuts a long name to the size of the array and still ends it with a zero, so a
        // longer sample name cannot run past the field.
        std::snprintf(point.name, sizeof(point.name), "%s", p.second);
        presets[p.first] = point;
    }
    store.SetPresetPoints(presets);
    // The day pointer points into the document, so its points are added first. It is not used
    // again after the second cruise is added or after the document's ownership moves to the store.
    auto document = std::make_unique<XMLCruiseConfigParser>();
    PtzCruise* day = document->AddCruise(3, "Day round");
    day->AddPoint(7, 10);
    day->AddPoint(12, 30);
    day->AddPoint(105, 15);
    document->AddCruise(4, "Night round")->AddPoint(105, 60);
    store.SetCruiseConfig("ch1_1_1", std::move(document));
}

// Builds the dialog for one name, puts it into a presentable state and saves it. The store and the
// records are declared before the services and dialogs, so they are destroyed last; the callbacks
// capture them by reference and would dangle otherwise. An unknown name or a failed Create gives
// false.
bool Shot(const std::string& name, const std::string& file, const std::string& root)
{
    CDataCenter store;
    CVideoWindowRecords records;
    SampleCamera(store, records);
    PtzDialogServices services;
    services.selectedWindow = [] { return 0; };
    services.windowRecord = [&records](int window) { return records.GetWindowInfo(window); };
    services.dataStore = [&store] { return &store; };
    services.canControlPtz = [](const std::string&, int) { return true; };
    services.presetItems = [&store] { return ptzrules::PresetItems(store.GetPresetPoints()); };
    services.presetsLoadedFor = [](const std::string&) { return true; };
    // No separator is added here, so root must already end with one.
    services.skinFolder = root + "Interface\\Default";
    if (name == "preset-points") {
        CPrePointSetDlg dialog(services);
        if (!dialog.Create(nullptr))
            return false;
        // Creating the dialog only sets up the columns, so the rows are loaded explicitly. The
        // presets were keyed by number, which makes row 1, the second one, preset 12.
        dialog.FillPresetList();
        dialog.PresetList().SetSelectionMark(1);
        dialog.PresetList().SetItemSelected(1, TRUE);
        dialog.NumberEdit().SetWindowText("20");
        dialog.NameEdit().SetWindowText("North fence");
        return Save(&dialog, file);
    }
    if (name == "cruise-list" || name == "cruise-editor") {
        CCruiseSetDlg list(services);
        if (!list.Create(IDD_CRUISE_SET, nullptr))
            return false;
        list.OnClickCruiseList();
        if (name == "cruise-list")
            return Save(&list, file);
        // The mode is set before Create, as the editor expects it before each opening.
        list.Editor().SetMode(CCruiseSingleSetDlg::kModeNew);
        if (!list.Editor().Create(IDD_CRUISE_SINGLE_SET, &list))
            return false;
        CCruiseSingleSetDlg& editor = list.Editor();
        editor.NumberEdit().SetWindowText("5");
        editor.NameEdit().SetWindowText("Gate and bay");
        // The first value is a position in the preset box, not a preset number; the second is the
        // stay in seconds, within the editor's 3 to 6000. Both inputs are set before OnAddPoint
        // takes them.
        for (const auto& p : std::vector<std::pair<int, const char*>>{{0, "20"}, {1, "45"}}) {
            editor.PresetBox().SetCurSel(p.first);
            editor.StayEdit().SetWindowText(p.second);
            editor.OnAddPoint();
        }
        return Save(&editor, file);
    }
    if (name == "aux-scan-pattern") {
        COtherTwoDlg dialog(services);
        if (!dialog.Create(nullptr))
            return false;
        // The refresh comes after showing the dialog and handling its pending messages, so it has
        // the last word on what the picture shows.
        dialog.ShowWindow(SW_SHOW);
        qel::ui::ProcessPendingMessages(50);
        dialog.RefreshForWindow(0);
        return Save(&dialog, file);
    }
    if (name == "aux-switch") {
        COtherOneDlg dialog(services);
        if (!dialog.Create(nullptr))
            return false;
        dialog.NumberEdit().SetWindowText("2");
        return Save(&dialog, file);
    }
    if (name == "camera-menu") {
        CMenuControlDlg dialog(services);
        return dialog.Create(IDD_MENU_CONTROL, nullptr) && Save(&dialog, file);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    // A name listed here needs a branch with the same spelling in Shot; without one it ends in the
    // final return false.
    const char* names = "cruise-list cruise-editor preset-points aux-scan-pattern aux-switch camera-menu";
    return qel::review::RunShotProgram(argc, argv, "qel-ptz-dialogs-screenshot", names,
                                       [](const std::string& name, const std::string& file, const std::string& root) {
                                           return Shot(name, file, root);
                                       });
}
