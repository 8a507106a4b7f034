// The e-map end to end, offscreen: the client's main window with its live view and e-map wired as
// the program wires them, the real logic module logged in to qel-simplatform (a child process on
// 127.0.0.1) serving the map documents from a folder of the test and the pictures from its picture
// server, and the map control registered in the program folder, wrapped so the test sees what the
// window asks of it and can raise its events as the control raises them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "base/test/temp_dir.h"
#include "client/app/emapwiring.h"
#include "client/app/endtoendfixture.h"
#include "client/app/livewiring.h"
#include "client/app/programcontext.h"
#include "client/bars/righttoolbar.h"
#include "client/config/confighandler.h"
#include "client/emap/electricmapdlg.h"
#include "client/mainwnd/logiccallback.h"
#include "client/mainwnd/mainwndbars.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/services/servicestesting.h"
#include "client/services/uieventcodes.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientstate.h"
#include "client/shell/initlanguage.h"
#include "client/video/videodisplaydlg.h"
#include "logic/core/records/alarmrecords.h"
#include "platform/component/component.h"
#include "platform/ui/hosts.h"
#include "platform/videownd/videocellwnd.h"
#include "platform/videownd/videowndctrl.h"
#include "platform/win/programfolder.h"
#include "player/ovelaplayer.h"
#include "tools/simplatform/testpattern.h"
#include "ui/toolkit/toolkitskin.h"

namespace qel::client::testing {
namespace {

using qel::component::DISPID;
using qel::component::IControl;
using qel::component::IEventSink;
using qel::component::Variant;

// The map control's dispatch numbers and events, as its host calls and receives them.
enum : DISPID {
    KV_LOADXMLFILE = 1,
    KV_FLASHINMAP = 4,
    KV_STOPFLASHINMAP = 5,
    KV_ENABLECAMERANODE = 7,
    KV_ENABLEALARMDEVNODE = 9,
    KV_CLEARMAPCTRL = 12,
    KV_SETNODEINFO = 14,
    KV_LOADDOMAINXML = 16,
    KVE_ONCAMERASELECTED = 1,
    KVE_ONCAMERADOUBLECLICKED = 3,
    KVE_ONDOMAINXMLNOTFOUND = 8,
    KVE_ONTRACKFRAME = 10,
};

const char* const kMapProgId = "KORVANE.KorvaneCtrl.1";

// What the window asked of the map control.
struct ControlLog {
    std::map<std::string, NodeInfo> nodes;  // the last information of each node
    std::set<std::string> enabled;
    std::map<std::string, int> flashing;  // id -> type
    std::vector<std::string> loads;       // LoadXMLFile paths
    std::vector<int32_t> loadResults;
    std::vector<std::string> domainLoads;  // "PATH DOMAIN"
    int clears = 0;
    std::string images;           // the folder of the map's files
    int clearsWithoutImages = 0;  // clears while that folder was gone
};

// The registered control, every call passed on and noted.
class RecordingControl : public IControl {
public:
    RecordingControl(std::unique_ptr<IControl> real, ControlLog* log, IEventSink** sink)
        : real_(std::move(real)), log_(log), sink_(sink)
    {
    }
    int Invoke(DISPID id, uint16_t kind, const std::vector<Variant>& args, Variant* result) override
    {
        const std::string first = args.empty() ? std::string() : args[0].ToString();
        if (id == KV_SETNODEINFO && args.size() == 2 && args[1].AsPointer() != 0)
            log_->nodes[first] = *reinterpret_cast<const NodeInfo*>(args[1].AsPointer());
        if (id == KV_ENABLECAMERANODE || id == KV_ENABLEALARMDEVNODE)
            log_->enabled.insert(first);
        if (id == KV_FLASHINMAP && args.size() == 2) {
            int32_t type = 0;
            args[0].ToInt32(&type);
            log_->flashing[args[1].ToString()] = type;
        }
        if (id == KV_STOPFLASHINMAP) {
            if (first.empty())
                log_->flashing.clear();
            else
                log_->flashing.erase(first);
        }
        if (id == KV_CLEARMAPCTRL) {
            ++log_->clears;
            if (!log_->images.empty() && !std::filesystem::exists(log_->images))
                ++log_->clearsWithoutImages;
            log_->flashing.clear();
        }
        const int code = real_->Invoke(id, kind, args, result);
        int32_t value = -1;
        if (id == KV_LOADXMLFILE) {
            log_->loads.push_back(first);
            log_->loadResults.push_back(result != nullptr && result->ToInt32(&value) ? value : -1);
        }
        if (id == KV_LOADDOMAINXML && args.size() == 2)
            log_->domainLoads.push_back(first + " " + args[1].ToString());
        return code;
    }
    void Advise(IEventSink* sink) override
    {
        *sink_ = sink;
        real_->Advise(sink);
    }
    HWND CreateControlWindow(HWND parent, const RECT& rect, UINT id) override
    {
        return real_->CreateControlWindow(parent, rect, id);
    }
    const qel::component::TypeInfo* GetTypeInfo() const override { return real_->GetTypeInfo(); }

private:
    std::unique_ptr<IControl> real_;
    ControlLog* log_;
    IEventSink** sink_;
};

// The main window's information lines.
class InfoLines : public IInfoLineSink {
public:
    void AddInfoRecord(INFO_RECORD*, const std::string& text) override { texts.push_back(text); }
    int Count(const std::string& text) const { return static_cast<int>(std::count(texts.begin(), texts.end(), text)); }
    std::vector<std::string> texts;
};

// The site the CMS serves: the root map "Campus" with the first device's cameras, a door and the
// domain link 7, a sub-map with the other devices' cameras; pictures from the picture server.
std::string SiteDocument(int32_t picturePort)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MapInfo>\n  <Images id=\"1\" imgRoot=\"http://127.0.0.1:" +
           std::to_string(picturePort) +
           "/maps/\">\n"
           "    <Image id=\"1\" name=\"Campus\" title=\"Campus\" image=\"campus.jpg\"/>\n"
           "    <Image id=\"2\" name=\"Building A\" title=\"Building A\" image=\"building-a.jpg\"/>\n"
           "  </Images>\n  <Maps>\n    <Map id=\"1\" linkPos=\"0:0\">\n"
           "      <Camera id=\"ch1_1_1\" type=\"1\" direction=\"1\" pos=\"80:120\"/>\n"
           "      <Camera id=\"ch1_1_2\" type=\"1\" direction=\"2\" pos=\"190:120\"/>\n"
           "      <Door id=\"7\" physicalid=\"door7\" title=\"Gate\" pos=\"560:400\" type=\"1\" num=\"1\"/>\n"
           "      <Domain id=\"7\" pos=\"560:300\" title=\"Branch office\"/>\n"
           "      <Map id=\"2\" linkPos=\"300:260\">\n"
           "        <Camera id=\"ch1_2_1\" type=\"1\" direction=\"3\" pos=\"80:200\"/>\n"
           "        <Camera id=\"ch1_3_1\" type=\"1\" direction=\"4\" pos=\"190:200\"/>\n"
           "      </Map>\n    </Map>\n  </Maps>\n</MapInfo>\n";
}

// The domain 7's own document: one map with one camera.
std::string DomainDocument(int32_t picturePort)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MapInfo>\n  <Images id=\"1\" imgRoot=\"http://127.0.0.1:" +
           std::to_string(picturePort) +
           "/maps/\">\n"
           "    <Image id=\"1\" name=\"Branch office\" title=\"Branch office\" image=\"branch.jpg\"/>\n"
           "  </Images>\n  <Maps>\n    <Map id=\"1\" linkPos=\"0:0\">\n"
           "      <Camera id=\"1001\" type=\"1\" direction=\"2\" pos=\"200:200\"/>\n"
           "    </Map>\n  </Maps>\n</MapInfo>\n";
}

// True when a picture of that name was fetched somewhere below folder (the control keeps each
// domain's pictures in a folder of their own).
bool PictureFetched(const std::string& folder, const std::string& name)
{
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->path().filename() == name)
            return true;
    return false;
}

// How far the name box of a window's newest picture is from the test pattern that burns in
// `shown`. The main grid draws its overlays on its pictures, so they come composed at the window's
// size: the box is read back at the size the camera sends by sampling the picture at the centre of
// each of the camera's pixels; the mean absolute luma difference over the box.
double ComposedNameDistance(const VideoFrame* frame, int sourceWidth, int sourceHeight, const std::string& shown)
{
    // The overlays may also ride beside the picture (the window draws them over it when it
    // paints): then the picture itself is read.
    const I420Planes planes = frame != nullptr ? frame->i420Planes() : I420Planes();
    if (frame == nullptr || (frame->format != VideoFrame::kRgb32 && !planes) || frame->width <= 0 || frame->height <= 0)
        return 1e9;
    const std::vector<uint8_t> pattern = DrawTestPattern(sourceWidth, sourceHeight, 0, 25, shown, 0);
    const int scale = sourceHeight / 144 > 0 ? sourceHeight / 144 : 1;
    const int boxWidth = static_cast<int>(shown.size()) * 6 * scale + 2 * scale;
    double sum = 0;
    int n = 0;
    for (int y = 4 * scale; y < 13 * scale && y < sourceHeight; ++y) {
        for (int x = 4 * scale; x < 4 * scale + boxWidth && x < sourceWidth; ++x) {
            const int px = static_cast<int>((x + 0.5) * frame->width / sourceWidth);
            const int py = static_cast<int>((y + 0.5) * frame->height / sourceHeight);
            const int cx = std::min(px, frame->width - 1);
            const int cy = std::min(py, frame->height - 1);
            double luma = 0;
            if (planes) {
                luma = planes.plane[0][static_cast<size_t>(cy) * planes.stride[0] + cx];
            } else {
                const uint32_t rgb = frame->pixel(cx, cy);
                luma = 16 + 0.257 * ((rgb >> 16) & 0xFF) + 0.504 * ((rgb >> 8) & 0xFF) + 0.098 * (rgb & 0xFF);
            }
            sum += std::abs(luma - pattern[static_cast<size_t>(y * sourceWidth + x)]);
            ++n;
        }
    }
    return n > 0 ? sum / n : 1e9;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Every file under root except those inside "Images/".
std::set<std::string> FilesOutsideImages(const std::string& root)
{
    std::set<std::string> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string path = it->path().string();
        if (path.rfind(root + "Images", 0) != 0)
            files.insert(path);
    }
    return files;
}

class EMapLiveTest : public ::testing::Test, protected EndToEndClient {
protected:
    void TearDown() override
    {
        if (emap_)
            emap_->Stop();
        emap_.reset();
        if (live_) {
            if (live_->Grid() != nullptr && live_->Grid()->Handler() != nullptr)
                live_->Grid()->Handler()->CloseAllVideo();
            live_->Stop();
        }
        live_.reset();
        if (main_ && main_->GetSafeHwnd() != 0)
            main_->DestroyWindow();
        main_.reset();
        LogOut();
        CInitLanguage::ReleaseInstance();
        COvelaPlayer::cleanUp();
        platform_.Stop();
    }

    LRESULT Deliver(const LOGIC_COMMAND& record)
    {
        const int key = ProgramState().logicCopies.StoreEvent(record);
        return main_->SendMessage(WM_LOGIC_MESSAGE, static_cast<WPARAM>(key), 0);
    }
    void Fire(DISPID event, const std::vector<Variant>& args)
    {
        ASSERT_NE(sink_, nullptr);
        sink_->OnEvent(event, args);
    }
    LOGIC_COMMAND Alarm(const std::string& source, int number, int type, int state)
    {
        LOGIC_COMMAND alarm{};
        alarm.id = UEV_AlarmRecord;
        alarm.kind = LK_NOTIFY;
        records::AlarmEvent{.channel = number, .type = type, .state = state, .deviceId = source}.Write(alarm);
        return alarm;
    }
    bool Playing(int window, const std::string& camera)
    {
        CVideoDisplayDlg* grid = live_->Grid();
        const WND_VIDEO_INFO* r = grid->Handler()->Record(window);
        if (r == nullptr || r->busy != 1 || r->cameraId != camera)
            return false;
        CHANNEL_INFO info{};
        if (store_->GetChannelInfo(camera.c_str(), &info) != 0)
            return false;
        auto surface = grid->ControlWindow()->VideoWindow(window)->Surface();
        // Pictures of that camera reach the window: its name, burnt in by the test pattern, is close
        // to the window's picture and nearer than any other camera's name.
        if (!surface || surface->publishedCount() <= 2)
            return false;
        const auto frame = surface->latestFrame();
        const double mine = ComposedNameDistance(frame.get(), 176, 144, PatternName(camera));
        if (mine > 4)
            return false;
        for (const char* other : {"ch1_1_1", "ch1_1_2", "ch1_2_1", "ch1_3_1"})
            if (other != camera && ComposedNameDistance(frame.get(), 176, 144, PatternName(other)) <= mine)
                return false;
        return true;
    }
    // The media server publishes a camera as DEVICE$CHANNEL and burns that name in.
    std::string PatternName(const std::string& camera)
    {
        CHANNEL_INFO info{};
        if (store_->GetChannelInfo(camera.c_str(), &info) != 0)
            return camera;
        return std::string(info.deviceId) + "$" + std::to_string(info.number);
    }
    void Save(const std::string& name)
    {
        qel::ui::ProcessPendingMessages(50);
        const std::string dir = QEL_BUILD_DIR "/screenshots";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(qel::ui::SaveWindowImage(emap_->Window(), dir + "/" + name + ".png"));
    }

    TempDir home_;
    TempDir docs_;
    // The map control's library, loaded while the control lives.
    qel::component::ComponentLibrary controlLibrary_;
    std::unique_ptr<CLiveWiring> live_;
    std::unique_ptr<CEMapWiring> emap_;
    ControlLog log_;
    IEventSink* sink_ = nullptr;
    InfoLines lines_;
    InfoLines infoBox_;
    // Every message box is answered and noted: none may wait for a person.
    qel::mainwnd::testing::ScriptedBoxes boxes_;
};

// One main window per process (its singletons): one test walks through it all.
TEST_F(EMapLiveTest, TheMapIsFetchedLoadedKeptUpToDateAndOpensCameras)
{
    const std::string failed = "Failed to get electric map XML, reason: No map is allocated";
    const std::string success = "Electronic map received.";
    ASSERT_EQ(StartSimPlatform({.devices = 3,
                                .channels = 2,
                                .fps = 5,
                                .options = {"--alarm-inputs", "1", "--ptz-domes", "0", "--emap-dir", docs_.path()},
                                .waitForMedia = false}),
              "");
    const int32_t picturePort = AnnouncedPort("picture server listening on 127.0.0.1:");
    ASSERT_NE(picturePort, 0) << LastLines();

    // The program folder, its settings and the map control registered in it.
    setenv("QEL_HOME", home_.path().c_str(), 1);
    const std::string folder = qel::ProgramFolder();
    ASSERT_TRUE(qel::SeedProgramFolder(QEL_BUILD_DIR "/dist", folder));
    std::ofstream(folder + "Qel_Config.ini")
        << "[Interface]\nLanguage=English\nSolution=Default\n[Function]\nMaxWindows=36\n";
    const std::string registry = folder + "registry.ini";
    {
        qel::component::ComponentLibrary library;
        ASSERT_TRUE(library.Load(QEL_KORVANE_LIBRARY)) << library.Error();
        ASSERT_EQ(library.Register(registry), 0);
    }
    CInitLanguage::GetInstance()->Init(folder);
    ASSERT_TRUE(CInitLanguage::GetInstance()->SelectFromConfig());
    qel::toolkit::LoadToolkitSkin(folder, CInitLanguage::GetInstance()->GetInterfacePath());
    CClientConfig* config = CClientConfig::GetInstance();
    config->LoadSettings(folder + "Qel_Config.ini");
    COvelaPlayer::startUp();

    // The login, every record then taking the client's own way to the main window; the devices'
    // states are the platform's to tell.
    LogInOptions login;
    login.stepTimeoutMs = 20000;
    login.markOnline = false;
    ASSERT_EQ(LogInToPlatform(login), "");
    MarkCmsOnline();
    ProgramState().login.SetServerAddress("127.0.0.1");

    main_ = std::make_unique<CQelClientDlg>(ProgramContext());
    ASSERT_TRUE(main_->Create(IDD_QELCLIENT_DIALOG));
    main_->SetInfoSinks(&lines_, &infoBox_);
    live_ = std::make_unique<CLiveWiring>(*main_);
    ASSERT_TRUE(live_->Start(""));
    emap_ = std::make_unique<CEMapWiring>(*main_, *live_);
    emap_->SetControlMaker([&]() -> std::unique_ptr<IControl> {
        const qel::component::ComponentRegistry registered(registry);
        auto real = qel::component::CreateRegisteredControl(registered, kMapProgId, &controlLibrary_);
        if (!real)
            return nullptr;
        return std::make_unique<RecordingControl>(std::move(real), &log_, &sink_);
    });
    ResetEMapRetryCounts();
    ASSERT_TRUE(emap_->Start());
    main_->ShowWindow(SW_SHOW);
    CElectricMapDlg* window = emap_->Window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->MapControl().Exists());
    const std::string images = folder + "Images/";
    EXPECT_EQ(window->ImagesFolder(), images);
    log_.images = images;

    // No map allocated: the failure, five retries, then none.
    ASSERT_TRUE(PumpUntil([&] { return lines_.Count(failed) == 6; })) << lines_.texts.size();
    EXPECT_EQ(EMapRetryCount(LOT_Cms_GetMapDocument), 6);
    EXPECT_TRUE(log_.loads.empty());

    // The devices' states came with the main window's status requests.
    ASSERT_TRUE(PumpUntil([&] {
        return store_->GetDeviceStatus("dev1_1") == 1 && store_->GetDeviceStatus("dev1_2") == 1 &&
               store_->GetDeviceStatus("dev1_3") == 1;
    }));

    // The CMS gets a map and says so: the map is fetched, written byte for byte and loaded, its
    // picture fetched into "Images/".
    // The CMS's notice names the department whose map changed: the first one.
    const std::string map = SiteDocument(picturePort);
    std::ofstream(docs_.path() + "/map.xml", std::ios::binary) << map;
    std::ofstream(docs_.path() + "/007.xml", std::ios::binary) << DomainDocument(picturePort);
    ASSERT_TRUE(Control("notify 23 1"));
    ASSERT_TRUE(PumpUntil([&] { return !log_.loads.empty(); })) << ::testing::PrintToString(lines_.texts);
    EXPECT_EQ(lines_.Count(success), 1);
    EXPECT_EQ(lines_.Count(failed), 6);  // no retry after the five
    EXPECT_EQ(log_.loads.back(), images + "tempMapXml.xml");
    EXPECT_EQ(log_.loadResults.back(), 0);
    EXPECT_EQ(ReadFile(images + "tempMapXml.xml"), map);
    ASSERT_TRUE(PumpUntil([&] { return PictureFetched(images, "campus.jpg"); }));
    // Every online camera enabled with its information; the alarm inputs too.
    const std::string camera = "ch1_1_1";
    for (const char* id : {"ch1_1_1", "ch1_1_2", "ch1_2_1", "ch1_3_2"})
        EXPECT_TRUE(log_.enabled.count(id)) << id;
    EXPECT_EQ(log_.nodes[camera].lState, 1);
    EXPECT_EQ(log_.nodes[camera].strName, "Camera 1-1-1");
    // The first alarm input of the first device, as the window names it.
    std::string input;
    for (const std::string& id : log_.enabled)
        if (id.rfind("dev1_1A", 0) == 0 && input.empty())
            input = id;
    ASSERT_FALSE(input.empty());
    EXPECT_EQ(log_.nodes[input].lType, 5);
    const int inputNumber = std::atoi(input.c_str() + 7);
    EXPECT_GE(window->MapControl().GetCameraCountInEmap(1, 0), 2);
    window->MoveWindow(0, 0, 900, 640, TRUE);
    ClientBarHost().OpenFeatureWindow(IDC_RIGHT_ELECMAP);
    EXPECT_TRUE(window->IsWindowVisible());
    Save("emap-window");

    // A device goes offline and comes back (its DMS says so).
    ASSERT_TRUE(PumpUntil([&] { return CountLines({"recv cuConnectToDMS"}) > 0; }));
    ASSERT_TRUE(Control("status dev1_1 0"));
    ASSERT_TRUE(PumpUntil([&] { return log_.nodes[camera].lState == 2; }));
    EXPECT_EQ(log_.nodes["ch1_2_1"].lState, 1);
    ASSERT_TRUE(Control("status dev1_1 1"));
    ASSERT_TRUE(PumpUntil([&] { return log_.nodes[camera].lState == 1; }));

    // Alarm records flash and stop their nodes; with "AlarmAlwaysFlash" the camera goes on until
    // the operator selects it.
    EXPECT_EQ(Deliver(Alarm("dev1_1", 0, 1, 1)), 0);
    EXPECT_EQ(log_.flashing, (std::map<std::string, int>{{camera, 1}}));
    Deliver(Alarm("dev1_1", inputNumber, 2, 1));
    EXPECT_EQ(log_.flashing[input], 5);
    Deliver(Alarm("dev1_1", 300, 1, 1));  // no such channel: nothing
    Deliver(Alarm("dev1_1", 0, 5, 1));    // not a map alarm
    EXPECT_EQ(log_.flashing.size(), 2u);
    Deliver(Alarm("dev1_1", 0, 1, 0));
    Deliver(Alarm("dev1_1", inputNumber, 2, 0));
    EXPECT_TRUE(log_.flashing.empty());
    store_->WithAlarmDocuments([](const CDataCenter::AlarmDocuments& docs) { docs.global.alarmAlwaysFlash = 1; });
    Deliver(Alarm("dev1_1", 0, 1, 1));
    Deliver(Alarm("dev1_1", 0, 1, 0));
    EXPECT_EQ(log_.flashing.count(camera), 1u);
    Fire(KVE_ONCAMERASELECTED, {Variant::Int32(1), Variant::String(camera)});
    EXPECT_EQ(log_.flashing.count(camera), 0u);
    store_->WithAlarmDocuments([](const CDataCenter::AlarmDocuments& docs) { docs.global.alarmAlwaysFlash = 0; });

    // A double-clicked camera plays in the selected window, the selection moves on; "Open Video"
    // on a framed list opens two more in the next windows (the cameras come at 176 x 144).
    CVideoDisplayDlg* grid = live_->Grid();
    ASSERT_NE(grid, nullptr);
    grid->OnSetLayout(4, 0);
    grid->Control().SelectWindow(0);
    Fire(KVE_ONCAMERADOUBLECLICKED, {Variant::Int32(1), Variant::String(camera)});
    EXPECT_TRUE(PumpUntil([&] { return Playing(0, camera); }))
        << ::testing::PrintToString(boxes_.texts) << " window 0 holds \"" << grid->Handler()->Record(0)->cameraId
        << "\" busy " << grid->Handler()->Record(0)->busy;
    EXPECT_EQ(grid->Control().GetSelectedWindow(), 1);
    // "Open Video" on a framed list: each camera opens in the window the grid's selection gives.
    auto menus = std::make_shared<qel::ui::ScriptedMenuHost>();
    menus->choices = {ID_EMAP_OPEN_VIDEO};
    qel::ui::Hosts::Set(std::static_pointer_cast<qel::ui::IMenuHost>(menus));
    Fire(KVE_ONTRACKFRAME, {Variant::String("ch1_2_1#ch1_3_1#"), Variant::Int32(0)});
    qel::ui::Hosts::Set(std::shared_ptr<qel::ui::IMenuHost>());
    ASSERT_EQ(menus->shown.size(), 1u);
    EXPECT_TRUE(PumpUntil([&] { return Playing(1, "ch1_2_1") && Playing(2, "ch1_3_1"); }));
    EXPECT_TRUE(Playing(0, camera));
    EXPECT_EQ(grid->Control().GetSelectedWindow(), 3);

    // The domain link: its map is asked for, written and loaded.
    Fire(KVE_ONDOMAINXMLNOTFOUND, {Variant::String("007"), Variant::Int32(0)});
    ASSERT_EQ(log_.domainLoads.size(), 1u);
    EXPECT_EQ(log_.domainLoads[0], images + "007.xml 007");
    EXPECT_EQ(ReadFile(images + "007.xml"), DomainDocument(picturePort));
    EXPECT_TRUE(PumpUntil([&] { return PictureFetched(images, "branch.jpg"); }));
    Save("emap-domain");

    // The map changes on the CMS: cleared, fetched and loaded again.
    const int clears = log_.clears;
    const size_t loads = log_.loads.size();
    ASSERT_TRUE(Control("notify 23 1"));
    ASSERT_TRUE(PumpUntil([&] { return log_.loads.size() > loads; }));
    EXPECT_GT(log_.clears, clears);
    EXPECT_EQ(lines_.Count(success), 2);

    // The CMS connection is lost: the map is cleared and its pictures deleted; the relogin loads
    // it again.
    const size_t beforeLoss = log_.loads.size();
    const int clearsBeforeLoss = log_.clearsWithoutImages;
    ASSERT_TRUE(Control("close"));
    ASSERT_TRUE(PumpUntil([&] { return log_.clearsWithoutImages > clearsBeforeLoss; }));
    ASSERT_TRUE(PumpUntil([&] { return log_.loads.size() > beforeLoss; }));
    EXPECT_EQ(ReadFile(images + "tempMapXml.xml"), map);

    // Hostile documents and pictures: attributes missing, nesting far too deep, picture names
    // climbing out of the folder, pictures answered 404. Loaded or refused, never a crash, and
    // nothing written outside "Images/".
    const std::set<std::string> before = FilesOutsideImages(folder);
    std::string deep =
        "<?xml version=\"1.0\"?>\n<MapInfo><Images id=\"1\" imgRoot=\"http://127.0.0.1:" + std::to_string(picturePort) +
        "/maps/\"><Image id=\"1\" name=\"Up\" image=\"../../up.jpg\"/>"
        "<Image id=\"2\" image=\"..\"/><Image/></Images><Maps><Map id=\"1\" linkPos=\"0:0\">"
        "<Camera pos=\"10:10\"/><Camera id=\"ch1_1_1\"/><Door/><Domain id=\"../../x\"/>";
    for (int i = 0; i < 3000; ++i)
        deep += "<Map id=\"" + std::to_string(i + 2) + "\" linkPos=\"1:1\">";
    const std::vector<std::string> hostile = {
        "<?xml version=\"1.0\"?>\n<MapInfo><Images imgRoot=\"http://127.0.0.1:" + std::to_string(picturePort) +
            "/maps/\"><Image id=\"1\" image=\"../../../escape.jpg\"/></Images><Maps><Map id=\"1\"/></Maps>"
            "</MapInfo>\n",
        deep,
        "not a map at all",
    };
    ASSERT_TRUE(Control("picture-status 404 -1"));
    for (const std::string& document : hostile) {
        const size_t loadsBefore = log_.loads.size();
        std::ofstream(docs_.path() + "/map.xml", std::ios::binary | std::ios::trunc) << document;
        ASSERT_TRUE(Control("notify 23 1"));
        ASSERT_TRUE(PumpUntil([&] { return log_.loads.size() > loadsBefore; }));
        EXPECT_EQ(ReadFile(images + "tempMapXml.xml"), document);
        for (int i = 0; i < 20; ++i)
            qel::ui::ProcessPendingMessages(10);
        EXPECT_EQ(FilesOutsideImages(folder), before);
        EXPECT_FALSE(std::filesystem::exists(home_.path() + "/escape.jpg"));
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(home_.path()).parent_path() / "escape.jpg"));
    }
    // A domain whose document does not parse: loaded as asked, refused by the control, the
    // window goes on.
    std::ofstream(docs_.path() + "/007.xml", std::ios::binary | std::ios::trunc) << "<MapInfo><Maps";
    Fire(KVE_ONDOMAINXMLNOTFOUND, {Variant::String("007"), Variant::Int32(0)});
    EXPECT_EQ(log_.domainLoads.size(), 2u);
    // A domain id that would name a file elsewhere is refused before anything is asked.
    const size_t boxes = boxes_.texts.size();
    Fire(KVE_ONDOMAINXMLNOTFOUND, {Variant::String("../7"), Variant::Int32(0)});
    ASSERT_EQ(boxes_.texts.size(), boxes + 1);
    EXPECT_EQ(boxes_.texts.back(), "Get domain emap xml error,please check!");
    EXPECT_EQ(log_.domainLoads.size(), 2u);
    ASSERT_TRUE(Control("picture-status 0"));
    Save("emap-placeholder");
}

}  // namespace
}  // namespace qel::client::testing
