// Shows the TV-wall task editor offscreen over a sample wall, organisation and task and saves it
// as a PNG:
//   qel-tvwall-task-screenshot NAME FILE.png     (no NAME: lists the names)
// tvwall-task-editor: a stored task opened (splits 4, 9, 1 and 16, count pictures in the windows);
// tvwall-task-editor-intime: the same in in-time mode. The program folder is a copy of the
// project's own language and interface sets.
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "client/devtree/organizationsnapshot.h"
#include "client/services/reviewshot.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientcontext.h"
#include "client/shell/clientstate.h"
#include "client/shell/initlanguage.h"
#include "client/tvwall/matrixtaskpage.h"
#include "client/tvwall/matrixtasksetdlg.h"
#include "model/datastore/datacenter.h"
#include "model/documents/tvwalltask.h"
#include "model/organization/rudorganization.h"
#include "model/organization/tvwallorganization.h"
#include "platform/ui/cwnd.h"
#include "platform/videownd/videowndctrl.h"
#include "ui/toolkit/toolkitskin.h"

namespace {

// One recorder with four cameras and one decoder with four channels. The ids nvr1, cam1 to cam4
// and decA are repeated in the code below and must match. The channels allow 16 splits, the
// largest number the sample task uses.
const char* const kOrganisation =
    "<Organization grade=\"1\"><Department id=\"1\" type=\"1\" name=\"Campus\">"
    "<Device id=\"nvr1\" type=\"NVR\" ip=\"10.0.0.5\" title=\"Recorder\" desc=\"\" model=\"SIM\" manufacturer=\"sim\" "
    "rights=\"9001:0,1,2,3,4\" channel=\"4\">"
    "<Channel num=\"1\" id=\"cam1\" camera=\"0\" title=\"Gate\"/><Channel num=\"2\" id=\"cam2\" camera=\"0\" "
    "title=\"Lobby\"/>"
    "<Channel num=\"3\" id=\"cam3\" camera=\"0\" title=\"Yard\"/><Channel num=\"4\" id=\"cam4\" camera=\"0\" "
    "title=\"Garage\"/></Device>"
    "<Decoders id=\"decA\" type=\"DEC\" title=\"Decoder A\" rights=\"9008:1,2,3,4\" channel=\"4\">"
    "<Channel num=\"1\" maxsplitscreen=\"16\"/><Channel num=\"2\" maxsplitscreen=\"16\"/>"
    "<Channel num=\"3\" maxsplitscreen=\"16\"/><Channel num=\"4\" maxsplitscreen=\"16\"/></Decoders>"
    "</Department></Organization>";

// Makes a screen of 100 by 100 on decoder decA. The caller passes the pointer straight to the wall
// and does not keep it.
TVWallScreen* Screen(uint32_t id, int32_t left, int32_t top, int32_t channel)
{
    auto* s = new TVWallScreen();
    s->id = id;
    s->left = left;
    s->top = top;
    s->width = 100;
    s->height = 100;
    std::snprintf(s->decoder, sizeof s->decoder, "decA");
    s->channelnum = channel;
    s->decodertype = 2;
    std::snprintf(s->screenname, sizeof s->screenname, "Screen %u", id);
    return s;
}

bool Save(CWnd* wnd, const std::string& file)
{
    return qel::review::SaveShown(wnd, file, 100);
}

// Builds the store, the wall and the task, opens the editor on them and saves its picture. The
// sample objects are declared ahead of the page because its services hold references to them, and
// locals are destroyed in reverse order.
bool Shot(const ClientContext& context, const std::string& name, const std::string& file)
{
    CDataCenter store;
    auto organisation = std::make_unique<RUDOrganization>();
    // Zero means the text was read. On any other value the unique_ptr still owns the organisation
    // and frees it.
    if (const int parsed = organisation->Parse(kOrganisation, std::strlen(kOrganisation)); parsed != 0) {
        std::fprintf(stderr, "qel-tvwall-task-screenshot: the sample organisation does not read (%d)\n", parsed);
        return false;
    }
    // Handed over only after a good parse. The index is rebuilt next, before the statuses are set
    // by id.
    store.SetOrganization(1, organisation.release());
    store.RebuildOrganizationIndex();
    store.SetDecoderStatus("decA", 1);
    store.SetDeviceStatus("nvr1", 1);
    COrganizationSnapshot view(&store);
    // The snapshot is loaded last, once the organisation and both statuses are in the store.
    view.Reload();

    TVWall wall;
    wall.id = 7;
    std::snprintf(wall.name, sizeof wall.name, "Control room wall");
    wall.width = 200;
    wall.height = 200;
    // Four screens fill the 200 by 200 wall in two rows: the remainder gives the column and the
    // quotient the row. For i = 3 that is screen 4 at left 100, top 100, on channel 4.
    for (uint32_t i = 0; i < 4; ++i)
        wall.AddScreen(Screen(i + 1, static_cast<int32_t>(i % 2) * 100, static_cast<int32_t>(i / 2) * 100,
                              static_cast<int32_t>(i) + 1));

    XMLTVWallSchemeParser scheme;
    // The 7 repeats wall.id; wallIdByName and withWall below answer for the same number.
    TVWallTask* task = scheme.AddTask("Evening round", 4, 7);
    const int splits[] = {4, 9, 1, 16};
    // One row for each window and one column for each of its first four sub-screens, holding the
    // number of cameras to put there. The third window has a single sub-screen, so only the first
    // number of its row is read.
    const int counts[4][4] = {{3, 1, 0, 8}, {2, 0, 0, 5}, {1, 0, 0, 0}, {0, 4, 2, 6}};
    const char* cameras[] = {"cam1", "cam2", "cam3", "cam4"};
    for (int i = 0; i < 4; ++i) {
        TVWallWindow* window = task->GetWindow(i);
        window->SetDecoder("decA", i, splits[i], 0);
        window->CreateSubTvs(splits[i]);
        // Stops at four sub-screens, the width of counts, or earlier when the window has fewer. In
        // windows split into 9 or 16 the rest stay empty.
        for (int w = 0; w < 4 && w < splits[i]; ++w)
            for (int k = 0; k < counts[i][w]; ++k)
                window->GetSubTv(w)->AddItem(cameras[k % 4], "nvr1", k % 4, 1, 10 + 5 * k, -1, 0);
    }

    // The defaults come first and are then replaced one by one. Upload and send become empty
    // functions, so the editor can call them without anything leaving the program.
    MatrixTaskPageServices services = MatrixTaskPageServices::Defaults(context, &store);
    services.model.scheme = [&] { return &scheme; };
    services.model.uploadScheme = [] {};
    services.model.sendMatrixTask = [](const std::string&, int32_t, const char*, int32_t, int64_t, int64_t) {};
    services.model.wallIdByName = [](const std::string& wallName) { return wallName == "Control room wall" ? 7 : 0; };
    services.walls = [&] {
        MatrixTaskWall w;
        w.id = 7;
        w.name = wall.name;
        w.rightValue = 1;
        w.screens = MatrixTaskWallScreens(wall, &w.screenCount);
        return std::vector<MatrixTaskWall>{w};
    };
    // The visitor is called for an unknown id too, with null, so it has to test its argument.
    services.withWall = [&](int32_t id, const std::function<void(const TVWall*)>& visit) {
        visit(id == 7 ? &wall : nullptr);
    };
    services.organization = [&]() -> const IOrganizationView* { return &view; };

    CMatrixTaskPage page(services);
    // The editor is asked for only after Create has succeeded; it belongs to the page, which must
    // stay alive until the picture is saved.
    if (!page.Create(IDD_MATRIX_TASK_PAGE, nullptr) || page.Editor() == nullptr)
        return false;
    CMatrixTaskSetDlg& editor = *page.Editor();
    // The grid gets its store before the task is opened in the editor.
    editor.Grid().SetDataStore(&store);
    page.OnModifyTask();
    // The root is opened before the recorder below it, so that the camera rows can be seen. An
    // item that is not found is passed over.
    if (HTREEITEM root = editor.DeviceTree().GetRootItem())
        editor.DeviceTree().Expand(root, TVE_EXPAND);
    if (HTREEITEM item = editor.DeviceTree().FindDeviceItem("nvr1"))
        editor.DeviceTree().Expand(item, TVE_EXPAND);
    if (name == "tvwall-task-editor-intime") {
        editor.OnInTimeMode();
        // Window 2 of screen 4 picked on the grid.
        if (qel::videownd::CVideoWndCtrl* control = editor.Grid().ScreenControl(3)) {
            // The control and window indexes count from 0, while the grid's name and the selection
            // call count from 1: control 3 and window 1 are "4-2". The centre of that window is
            // turned into screen coordinates, and the selection is made only if the grid finds the
            // same window there. Otherwise the picture is saved without it.
            const RECT r = control->WindowRect(1);
            POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            control->ClientToScreen(&centre);
            if (editor.Grid().HitTestWindow(centre) == "4-2")
                editor.OnScreenWindowSelected(4, 2);
        }
    } else if (name != "tvwall-task-editor") {
        // The plain editor name needs no further step and goes on to the save; other names are
        // refused here.
        return false;
    }
    return Save(&editor, file);
}

}  // namespace

int main(int argc, char** argv)
{
    // These names must match the ones Shot compares with.
    const char* names = "tvwall-task-editor tvwall-task-editor-intime";
    return qel::review::RunShotProgram(argc, argv, "qel-tvwall-task-screenshot", names,
                                       [](const std::string& name, const std::string& file, const std::string& root) {
                                           // The configuration, state and language are locals of
                                           // this call and last until Shot returns, as the context
                                           // built over them needs. The language is initialised
                                           // from the program folder before one is selected.
                                           CClientConfig config;
                                           ClientState state;
                                           CInitLanguage language;
                                           language.Init(root);
                                           language.SelectFromConfig();
                                           const ClientContext context(config, state, language);
                                           return Shot(context, name, file);
                                       });
}
