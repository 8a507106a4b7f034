// The map control's document and picture download:
// - BM_ParseMapDocument: XMLMapParser::LoadFile over a map document of 5 MB with 20,000 nodes
//   (200 maps of 100 nodes: cameras, alarm inputs and outputs, doors, alarm devices).
// - BM_DownloadPicture/MB: CPicFileDownload::Download of a picture of 2 and 20 MB from a server
//   on 127.0.0.1 (a thread of this process sending from one 64 KB block); bytes per second and
//   peak_rss_growth_kb, how far the process's peak resident memory rose above what it held before
//   the download (the peak is reset first), which must not grow with the picture.
// - BM_FillMapNodesWithBlinkingSubMaps: CKorvaneMaps::FillMapNodes over a site of 200 maps of 50
//   cameras each, 100 of them blinking below the shown map; offscreen.
// - BM_PaintMap/zoom2: one paint of the control at 1920 x 1080 over a 4000 x 3000 picture with
//   1,000 labelled cameras, fitted (0) and at the factor 2.0 (1); offscreen.
// - BM_HoverHitTest/over_node: one mouse move over the control showing 1,000 cameras (the hover
//   hit test of every node list), over empty map (0) and over the last camera (1); offscreen.
#include <benchmark/benchmark.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "base/test/loopback_socket.h"
#include "base/test/temp_dir.h"
#include "mapctrl/korvanectrl.h"
#include "mapctrl/korvaneids.h"
#include "mapctrl/picfiledownload.h"
#include "mapctrl/xmlmapparser.h"
#include "platform/ui/cwnd.h"

namespace {

// A node's attributes as a server writes them, with a description that brings the document near
// 250 bytes a node.
std::string Node(const char* element, int id, int kind)
{
    char text[512];
    const int x = (id * 37) % 4000, y = (id * 91) % 3000;
    switch (kind) {
        case 0:
            std::snprintf(text, sizeof text,
                          "<%s id=\"%d\" type=\"1\" direction=\"%d\" pos=\"%d:%d\" name=\"Camera %05d, building %d\" "
                          "zone=\"east wing, level 2\" "
                          "desc=\"corridor camera mounted at the ceiling, facing the stair well and the lifts, "
                          "recording around the clock to the site recorder in the basement\"/>\n",
                          element, id, id % 8, x, y, id, id % 12);
            break;
        case 1:
            std::snprintf(text, sizeof text,
                          "<%s id=\"%d\" physicalid=\"%d\" title=\"Alarm point %05d\" pos=\"%d:%d\" num=\"%d\" "
                          "type=\"2\" level=\"1\" desc=\"door contact on the fire exit of the east wing, armed at "
                          "night and at weekends, linked to the stair well cameras\"/>\n",
                          element, id, 100000 + id, id, x, y, id % 16);
            break;
        default:
            std::snprintf(text, sizeof text,
                          "<%s id=\"%d\" physicalid=\"%d\" title=\"Device %05d\" pos=\"%d:%d\" type=\"5\" num=\"%d\" "
                          "desc=\"panel in the plant room of the east wing, second floor, near the lifts, serviced "
                          "every spring by the maintenance team\"/>\n",
                          element, id, 100000 + id, id, x, y, id % 16);
            break;
    }
    return text;
}

std::string MapDocument(int maps, int nodesPerMap)
{
    std::string doc = "<?xml version=\"1.0\"?>\n<MapInfo><Images id=\"1\" imgRoot=\"http://127.0.0.1:8080/maps/\">\n";
    for (int m = 1; m <= maps + 1; ++m)
        doc += "<Image id=\"" + std::to_string(m) + "\" name=\"Floor " + std::to_string(m) +
               "\" title=\"Floor\" image=\"floor" + std::to_string(m) + ".jpg\"/>\n";
    doc += "</Images><Maps><Map id=\"1\" linkPos=\"0:0\">\n";
    int id = 1;
    for (int m = 0; m < maps; ++m) {
        doc += "<Map id=\"" + std::to_string(m + 2) + "\" linkPos=\"" + std::to_string(m * 10) + ":40\">\n";
        for (int n = 0; n < nodesPerMap; ++n, ++id) {
            const int slot = n % 10;
            if (slot < 6)
                doc += Node("Camera", id, 0);
            else if (slot == 6)
                doc += Node("AlarmInput", id, 1);
            else if (slot == 7)
                doc += Node("AlarmOutput", id, 2);
            else if (slot == 8)
                doc += Node("Door", id, 2);
            else
                doc += Node("AlarmDev", id, 2);
        }
        doc += "</Map>\n";
    }
    doc += "</Map></Maps></MapInfo>\n";
    return doc;
}

void BM_ParseMapDocument(benchmark::State& state)
{
    TempDir dir;
    const std::string path = dir.path() + "/map.xml";
    const std::string doc = MapDocument(200, 100);
    std::ofstream(path, std::ios::binary) << doc;
    for (auto _ : state) {
        XMLMapParser parser;
        const int result = parser.LoadFile(path.c_str());
        if (result != 0)
            state.SkipWithError("the document did not load");
        benchmark::DoNotOptimize(parser.GetFirstMap());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
    state.counters["document_bytes"] = static_cast<double>(doc.size());
    state.counters["nodes"] = 20000;
}

// kB of a "VmHWM:" or "VmRSS:" line of /proc/self/status.
long StatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0)
            return std::stol(line.substr(length));
    return -1;
}

void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Serves one picture of `bytes` bytes to each connection, from one 64 KB block.
class PictureServer {
public:
    explicit PictureServer(long long bytes) : bytes_(bytes)
    {
        listener_ = ListeningLoopbackSocket(4, &port_, SOCK_CLOEXEC);
        std::memset(block_, 0x5A, sizeof block_);
        thread_ = std::thread([this] { Serve(); });
    }
    ~PictureServer()
    {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/maps/big.bmp"; }

private:
    bool Readable(int fd)
    {
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0)
                return true;
        }
        return false;
    }
    void Serve()
    {
        while (Readable(listener_)) {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0)
                continue;
            std::string request;
            char buffer[2048];
            while (request.find("\r\n\r\n") == std::string::npos && Readable(fd)) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(n));
            }
            const std::string head =
                "HTTP/1.1 200 OK\r\nContent-Type: image/bmp\r\nContent-Length: " + std::to_string(bytes_) + "\r\n\r\n";
            bool ok = ::send(fd, head.data(), head.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(head.size());
            for (long long sent = 0; ok && sent < bytes_;) {
                const size_t piece = static_cast<size_t>(std::min<long long>(sizeof block_, bytes_ - sent));
                const ssize_t n = ::send(fd, block_, piece, MSG_NOSIGNAL);
                ok = n > 0;
                sent += n > 0 ? n : 0;
            }
            // The client closes when it has the whole body.
            while (ok && Readable(fd) && ::recv(fd, buffer, sizeof buffer, 0) > 0) {
            }
            ::close(fd);
        }
    }

    long long bytes_;
    int listener_ = -1;
    int32_t port_ = 0;
    char block_[65536];
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void BM_DownloadPicture(benchmark::State& state)
{
    const long long bytes = state.range(0) * 1024LL * 1024LL;
    PictureServer server(bytes);
    TempDir dir;
    const std::string path = dir.path() + "/big.bmp";
    long growth = -1;
    for (auto _ : state) {
        std::filesystem::remove(path);
        const long before = StatusKb("VmRSS:");
        ResetPeak();
        CPicFileDownload download;
        if (download.Download(path.c_str(), server.url().c_str()) != 0 ||
            std::filesystem::file_size(path) != static_cast<uintmax_t>(bytes))
            state.SkipWithError("the picture did not arrive whole");
        growth = std::max(growth, StatusKb("VmHWM:") - before);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
    state.counters["peak_rss_growth_kb"] = static_cast<double>(growth);
}
BENCHMARK(BM_DownloadPicture)->Arg(2)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();
// After the downloads: the parse leaves a large heap behind, under which a download's peak would hide.
BENCHMARK(BM_ParseMapDocument)->Unit(benchmark::kMillisecond);

constexpr int kMaps = 200;
constexpr int kCamerasPerMap = 50;
constexpr int kBlinking = 100;

std::string CameraId(int map, int k)
{
    return std::to_string(map * 1000 + k);
}

// The root and 199 sub-maps below it, each with its cameras; every picture is missing, so the
// placeholder is shown without any fetch (no picture folder).
std::string SiteDocument()
{
    std::string images;
    std::string maps;
    auto cameras = [](int map) {
        std::string text;
        for (int k = 0; k < kCamerasPerMap; ++k)
            text += R"(<Camera id=")" + CameraId(map, k) + R"(" type="1" direction="0" pos="10:10"/>)";
        return text;
    };
    for (int m = 1; m <= kMaps; ++m)
        images += R"(<Image id=")" + std::to_string(m) + R"(" name="m" title="t" image="m.png"/>)";
    for (int m = 2; m <= kMaps; ++m)
        maps += R"(<Map id=")" + std::to_string(m) + R"(" linkPos="1:1">)" + cameras(m) + "</Map>";
    return R"(<?xml version="1.0"?><MapInfo><Images id="1" imgRoot="http://127.0.0.1:1/">)" + images +
           R"(</Images><Maps><Map id="1" linkPos="0:0">)" + cameras(1) + maps + "</Map></Maps></MapInfo>";
}

void BM_FillMapNodesWithBlinkingSubMaps(benchmark::State& state)
{
    const std::string file = (std::filesystem::temp_directory_path() / "qel-mapctrl-bench.xml").string();
    std::ofstream(file) << SiteDocument();
    CKorvaneCtrl ctrl;
    for (int m = 1; m <= kMaps; ++m)
        for (int k = 0; k < kCamerasPerMap; ++k)
            ctrl.EnableCameraNode(CameraId(m, k), 1, 0);
    if (ctrl.LoadXMLFile(file) != 0) {
        state.SkipWithError("the site did not load");
        return;
    }
    // Blinking cameras spread over the sub-maps (two per map on the last 50 maps).
    for (int b = 0; b < kBlinking; ++b)
        ctrl.FlashInMap(qel::korvane::kNodeCamera, CameraId(kMaps - b / 2, b % 2));
    for (auto _ : state)
        benchmark::DoNotOptimize(ctrl.Maps().FillMapNodes(ctrl.CurrentMap()));
    state.counters["sub_map_links"] = static_cast<double>(ctrl.Nodes().SubMaps().size());
    std::filesystem::remove(file);
}
BENCHMARK(BM_FillMapNodesWithBlinkingSubMaps)->Unit(benchmark::kMicrosecond);

constexpr int kPaintNodes = 1000;

// One paint of the control at 1920 x 1080: a 4000 x 3000 picture scaled (fitted, or at 2.0 around
// the middle) and 1,000 cameras of all eight directions with their labels, some marked, some
// blinking with the mark shown. Rendered into an image as a window system repaints the control.
void BM_PaintMap(benchmark::State& state)
{
    TempDir dir;
    const std::string pictures = dir.path() + "/pictures";
    std::filesystem::create_directories(pictures + "/LocalDomain");
    QImage picture(4000, 3000, QImage::Format_RGB32);
    picture.fill(0xDDE4EE);
    if (!picture.save(QString::fromStdString(pictures + "/LocalDomain/site.png"), "PNG")) {
        state.SkipWithError("no picture");
        return;
    }
    std::string cameras;
    for (int k = 0; k < kPaintNodes; ++k)
        cameras += R"(<Camera id=")" + std::to_string(k) + R"(" type="1" direction=")" + std::to_string(k % 8) +
                   R"(" pos=")" + std::to_string((k * 397) % 3960) + ":" + std::to_string((k * 151) % 2960) + R"("/>)";
    const std::string file = dir.path() + "/site.xml";
    std::ofstream(file) << R"(<?xml version="1.0"?><MapInfo><Images id="1" imgRoot="http://127.0.0.1:1/">)"
                           R"(<Image id="1" name="Site" title="t" image="site.png"/></Images><Maps>)"
                           R"(<Map id="1" linkPos="0:0">)"
                        << cameras << "</Map></Maps></MapInfo>";
    CWnd host;
    host.Create("Host", "", WS_POPUP, RECT{0, 0, 1920, 1080}, nullptr, 0);
    CKorvaneCtrl ctrl;
    ctrl.CreateControlWindow(host.m_hWnd, RECT{0, 0, 1920, 1080}, 1017);
    ctrl.SetImgPath(pictures);
    for (int k = 0; k < kPaintNodes; ++k) {
        ctrl.EnableCameraNode(std::to_string(k), 1, 0);
        const NodeInfo info{"Camera " + std::to_string(k) + (k % 3 == 0 ? " east wing stair well" : ""), 0,
                            k % 10 == 0 ? 2 : 0, ""};
        ctrl.SetNodeInfo(std::to_string(k), &info);
    }
    if (ctrl.LoadXMLFile(file) != 0 || ctrl.MapState() != 1) {
        state.SkipWithError("the site did not load");
        return;
    }
    for (int k = 5; k < kPaintNodes; k += 10)
        ctrl.FlashInMap(qel::korvane::kNodeCamera, std::to_string(k));
    ctrl.SendMessage(WM_TIMER, CKorvaneBlinker::kFlashTimerId, 0);  // the marks shown
    if (state.range(0) != 0)
        ctrl.View().SetZoomState(2.0, 0, POINT{4000, 3000});
    QImage target(1920, 1080, QImage::Format_RGB32);
    for (auto _ : state) {
        ctrl.GetWidget()->render(&target);
        benchmark::DoNotOptimize(target.bits());
    }
    state.counters["scale"] = ctrl.View().ScaleX();
}
BENCHMARK(BM_PaintMap)->ArgName("zoom2")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One mouse move over the control at 1920 x 1080 showing 1,000 cameras: the hover hit test of every
// node list, over empty map (0: every node tested) and over the last camera in the list (1).
void BM_HoverHitTest(benchmark::State& state)
{
    TempDir dir;
    const std::string pictures = dir.path() + "/pictures";
    std::filesystem::create_directories(pictures + "/LocalDomain");
    QImage picture(4000, 3000, QImage::Format_RGB32);
    picture.fill(0xDDE4EE);
    if (!picture.save(QString::fromStdString(pictures + "/LocalDomain/site.png"), "PNG")) {
        state.SkipWithError("no picture");
        return;
    }
    // Cameras on a grid in the upper part of the picture; the lower part stays empty.
    std::string cameras;
    for (int k = 0; k < kPaintNodes; ++k)
        cameras += R"(<Camera id=")" + std::to_string(k) + R"(" type="1" direction="0" pos=")" +
                   std::to_string((k % 40) * 100) + ":" + std::to_string((k / 40) * 80) + R"("/>)";
    const std::string file = dir.path() + "/site.xml";
    std::ofstream(file) << R"(<?xml version="1.0"?><MapInfo><Images id="1" imgRoot="http://127.0.0.1:1/">)"
                           R"(<Image id="1" name="Site" title="t" image="site.png"/></Images><Maps>)"
                           R"(<Map id="1" linkPos="0:0">)"
                        << cameras << "</Map></Maps></MapInfo>";
    CWnd host;
    host.Create("Host", "", WS_POPUP, RECT{0, 0, 1920, 1080}, nullptr, 0);
    CKorvaneCtrl ctrl;
    ctrl.CreateControlWindow(host.m_hWnd, RECT{0, 0, 1920, 1080}, 1017);
    ctrl.SetImgPath(pictures);
    for (int k = 0; k < kPaintNodes; ++k) {
        ctrl.EnableCameraNode(std::to_string(k), 1, 0);
        const NodeInfo info{"Camera " + std::to_string(k), 0, 0, ""};
        ctrl.SetNodeInfo(std::to_string(k), &info);
    }
    if (ctrl.LoadXMLFile(file) != 0 || ctrl.MapState() != 1) {
        state.SkipWithError("the site did not load");
        return;
    }
    QImage target(1920, 1080, QImage::Format_RGB32);
    ctrl.GetWidget()->render(&target);  // the origin the hit tests use
    // The last camera in key order ("999") at picture (3900, 1920); empty map near the bottom.
    const double scale = ctrl.View().ScaleX();
    const POINT origin = ctrl.View().Origin();
    const POINT over{static_cast<int>(3900 * scale + origin.x) + 2, static_cast<int>(1920 * scale + origin.y) + 2};
    const POINT empty{20, 1060};
    const POINT at = state.range(0) != 0 ? over : empty;
    for (auto _ : state)
        benchmark::DoNotOptimize(ctrl.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y)));
    state.counters["nodes"] = kPaintNodes;
}
BENCHMARK(BM_HoverHitTest)->ArgName("over_node")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qel::ui::InitializeUiLayer();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
