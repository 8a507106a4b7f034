// Time to the first picture after a camera is opened, over UDP, TCP, the stream proxy and
// straight from the device: the simulated platform as a child process on 127.0.0.1, the logic
// module logged in to it, one D1 camera opened 20 times into a video surface (the window's render
// handle) and closed again. The first picture counts when the player hands it to the surface.
//
// Beside it, in the same opens, its limit: the time until the player SDK has decoded its first
// picture of the stream (the wait for the stream's key frame plus one decode of it); and, apart,
// a bare libavcodec decode of a D1 key frame. Reported: median and worst of each, in ms, for the
// player model the client uses by default (2, a ring of 8 pictures, shown from the fourth), for
// model 1 (15, shown from the seventh) and for model 104 (a ring of 4, shown from the second),
// which an operator can choose with the "DefaultMonitorMode" setting.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "logic/core/logiccodes.h"
#include "logic/core/logicmdl.h"
#include "logic/core/logicmessage.h"
#include "logic/core/records/records.h"
#include "logic/live/livesettings.h"
#include "logic/login/loginsequence.h"
#include "model/datastore/datacenter.h"
#include "platform/playsdk/psdkport.h"
#include "platform/playsdk/testclip.h"
#include "platform/surface/videosurface.h"
#include "player/ovelaplayer.h"
#include "tools/tests/childprocess.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

const char* const kPassword = "bench-word";
constexpr int kOpens = 20;

int64_t NowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Pictures the player SDK has decoded on all its ports.
std::atomic<uint64_t> sdkDecoded{0};
uint64_t SdkDecoded()
{
    sdkDecoded = 0;
    for (PsdkVendor vendor : {PsdkVendor::kMaker, PsdkVendor::kSecond}) {
        PsdkForEachPort(vendor, [](PsdkPort& port) { sdkDecoded += port.decodedPictures(); });
    }
    return sdkDecoded.load();
}

// Microseconds of one bare libavcodec decode of a D1 key frame (the median of 20).
double BareKeyFrameDecodeUs()
{
    std::vector<TestPicture> pictures;
    for (int i = 0; i < 2; ++i) {
        pictures.push_back(MakeCameraPicture(704, 576, i));
    }
    const std::vector<std::vector<uint8_t>> units = EncodeH264(pictures, 25, false, 25);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    std::vector<double> times;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    for (int r = 0; r < 20; ++r) {
        AVCodecContext* c = avcodec_alloc_context3(codec);
        c->thread_count = 1;
        avcodec_open2(c, codec, nullptr);
        const int64_t t0 = NowUs();
        packet->data = const_cast<uint8_t*>(units[0].data());
        packet->size = static_cast<int>(units[0].size());
        avcodec_send_packet(c, packet);
        avcodec_send_packet(c, nullptr);  // the one picture out at once
        avcodec_receive_frame(c, frame);
        times.push_back(static_cast<double>(NowUs() - t0));
        avcodec_free_context(&c);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

enum Route { kUdp = 0, kTcp = 1, kProxy = 2, kDirect = 3 };
const char* const kRouteNames[] = {"udp", "tcp", "proxy", "direct"};

void BM_FirstPicture(benchmark::State& state)
{
    const Route route = static_cast<Route>(state.range(0));
    const int model = static_cast<int>(state.range(1));
    state.SetLabel(std::string(kRouteNames[route]) + " model " + std::to_string(model));
    ChildProcess platform;
    if (!platform.Start(QEL_SIMPLATFORM_PATH,
                        {"--groups", "1", "--departments", "1", "--devices", "1", "--channels", "1", "--video", "d1",
                         "--clip-seconds", "1", "--device-port-base", std::to_string(FreeLoopbackPortRange(2) - 1)},
                        {std::string("QEL_SIM_PASSWORD=") + kPassword})) {
        state.SkipWithError("the simulated platform did not start");
        return;
    }
    std::string line;
    if (!platform.WaitForText("CMS listening on 127.0.0.1:", 30000, &line) ||
        !platform.WaitForText("media server on", 30000)) {
        state.SkipWithError("no CMS");
        return;
    }
    const int32_t port = std::stoi(line.substr(line.find("127.0.0.1:") + 10));
    const double bareUs = BareKeyFrameDecodeUs();

    COvelaPlayer::startUp();
    GetLiveViewSettings().defaultMonitorMode.store(model);
    GetLiveViewSettings().useProxy.store(route == kProxy ? 1 : 0);
    {
        CLogicMdl logic(0);
        CDataCenter* store = logic.GetDataCenter();
        LogicDriver driver(&logic);
        logic.Start();
        LoginSettings settings;
        settings.host = "127.0.0.1";
        settings.port = port;
        settings.user = "admin";
        settings.password = kPassword;
        LoginDocuments documents;
        if (!RunLoginSequence(driver, settings, &documents).Succeeded()) {
            state.SkipWithError("login failed");
            logic.Stop();
            COvelaPlayer::cleanUp();
            return;
        }
        store->RebuildOrganizationIndex();
        store->SetCmsOnline(1);
        store->SetVisitor(route == kDirect ? 1 : 0);
        std::string camera;
        store->ForEachDevice([&](const DEVICE_INFO& device) {
            store->SetDeviceStatus(device.deviceId, 1);
            if (camera.empty() && device.channelCount > 0) {
                camera = device.channelIds[0];
            }
        });
        auto surface = std::make_shared<VideoSurface>(352, 288);
        const uint32_t wnd = VideoSurfaceRegistry::instance().add(surface);
        std::atomic<int64_t> shownAt{0};
        surface->setRepaintHook([&] {
            int64_t none = 0;
            shownAt.compare_exchange_strong(none, NowUs());
        });
        auto command = [&](int32_t id, int32_t kind) {
            LOGIC_COMMAND c{};
            c.id = id;
            c.kind = kind;
            if (id == LOT_Live_Open) {
                records::LiveOpen{
                    .window = static_cast<int32_t>(wnd), .transport = route == kTcp ? 1 : 0, .cameraId = camera}
                    .Write(c);
            } else {
                records::LiveWindow{.window = static_cast<int32_t>(wnd), .cameraId = camera}.Write(c);
            }
            logic.PostRequest(c);
        };
        std::vector<double> firsts, limits;
        for (auto _ : state) {
            for (int open = 0; open < kOpens; ++open) {
                shownAt = 0;
                surface->takeFrame();  // the hook fires again on the next picture
                const uint64_t decodedBefore = SdkDecoded();
                int64_t decodedAt = 0;
                const int64_t t0 = NowUs();
                command(LOT_Live_Open, LK_NOTIFY);
                const int64_t until = t0 + 20000000;
                while ((shownAt.load() == 0 || decodedAt == 0) && NowUs() < until) {
                    if (decodedAt == 0 && SdkDecoded() > decodedBefore) {
                        decodedAt = NowUs();
                    }
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
                if (shownAt.load() == 0 || decodedAt == 0) {
                    state.SkipWithError("no picture");
                    break;
                }
                firsts.push_back(static_cast<double>(shownAt.load() - t0) / 1000.0);
                limits.push_back(static_cast<double>(decodedAt - t0) / 1000.0);
                command(LOT_Live_CloseWindow, LK_REQUEST);
                // The stream is gone when the SDK decodes no more.
                uint64_t last = SdkDecoded();
                for (int quiet = 0, n = 0; quiet < 3 && n < 50; ++n) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    const uint64_t now = SdkDecoded();
                    quiet = now == last ? quiet + 1 : 0;
                    last = now;
                }
            }
        }
        surface->detach();
        VideoSurfaceRegistry::instance().remove(wnd);
        if (!firsts.empty()) {
            auto median = [](std::vector<double> v) {
                std::sort(v.begin(), v.end());
                return v[v.size() / 2];
            };
            state.counters["first_ms_median"] = median(firsts);
            state.counters["first_ms_worst"] = *std::max_element(firsts.begin(), firsts.end());
            state.counters["limit_ms_median"] = median(limits);
            state.counters["limit_ms_worst"] = *std::max_element(limits.begin(), limits.end());
            std::vector<double> over;
            for (size_t i = 0; i < firsts.size(); ++i) {
                over.push_back(firsts[i] - limits[i]);
            }
            state.counters["over_ms_median"] = median(over);
            state.counters["over_ms_worst"] = *std::max_element(over.begin(), over.end());
            state.counters["bare_key_decode_ms"] = bareUs / 1000.0;
            state.counters["goal_over_ms"] = 100;
        }
        logic.Stop();
    }
    COvelaPlayer::cleanUp();
}

BENCHMARK(BM_FirstPicture)
    ->ArgsProduct({{kUdp, kTcp, kProxy, kDirect}, {2, 1, 104}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
