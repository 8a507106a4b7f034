// Filling the favourites page: a document of 5,000 favourites (50 folders of 100) read and shown
// in the page's tree, offscreen, with every favourite's icon computed from camera states.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <string>

#include "client/favorites/userfavoritedlg.h"
#include "platform/ui/cwnd.h"

namespace {

// Builds folders (xmltype 1) that each hold their cameras (xmltype 2). The ids carry both indexes,
// as in ch12_7, which the page's services below rely on.
std::string Document(int folders, int perFolder)
{
    std::string text = "<history>";
    for (int f = 0; f < folders; ++f) {
        text += "<favorite name=\"Folder " + std::to_string(f) + "\" xmltype=\"1\">";
        for (int i = 0; i < perFolder; ++i) {
            const std::string id = "ch" + std::to_string(f) + "_" + std::to_string(i);
            text += "<favorite name=\"Camera " + id + "\" xmltype=\"2\" favtype=\"7\" id=\"" + id + "\" chlnum=\"0\"/>";
        }
        text += "</favorite>";
    }
    return text + "</history>";
}

void BM_FillFavouritesPage(benchmark::State& state)
{
    // The total should be a multiple of 50, as the division drops a remainder: 5000 gives 100 per
    // folder.
    const int total = static_cast<int>(state.range(0));
    const std::string text = Document(50, total / 50);
    CWnd host;
    host.Create("QelPanel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 240, 600}, nullptr, 0);
    for (auto _ : state) {
        state.PauseTiming();
        XMLHistoryParser doc;
        doc.ParseString(text.c_str());
        CUserFavoriteDlg::Services s;
        s.document = &doc;
        // Takes the folder number between "ch" and the underscore, so ch12_7 belongs to dev12 and
        // a folder's cameras share one device.
        s.channelDevice = [](const std::string& id) { return "dev" + id.substr(2, id.find('_') - 2); };
        s.deviceStatus = [](const std::string&) { return 1; };
        // Ids ending in 0 get state 3, which is 10 of a folder's 100 cameras.
        s.liveState = [](const std::string& id) { return id.back() == '0' ? 3 : 1; };
        auto page = std::make_unique<CUserFavoriteDlg>(&host, s);
        page->Create(&host, RECT{0, 0, 240, 600});
        page->ShowWindow(SW_SHOW);
        state.ResumeTiming();
        page->FillTree();
        // Messages queued by the filling are handled inside the timed part, so their cost counts
        // too.
        qel::ui::ProcessPendingMessages(0);
        benchmark::DoNotOptimize(page->ItemMapSize());
        state.PauseTiming();
        // The page goes before the document it points to, and outside the timing.
        page.reset();
        state.ResumeTiming();
    }
    state.counters["favourites"] = total;
}
BENCHMARK(BM_FillFavouritesPage)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is constructed, as that is when Qt chooses its platform; a value
    // from the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qel::ui::InitializeUiLayer();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
