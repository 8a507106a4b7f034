// The playback window's tag search page: its list filled with a search's 1,000 tags (each row a
// copy of its tag, the subject and the video time shown) and painted once, offscreen with the
// project's own skin. The list is refilled each round as a new search's answer refills it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/playback/playbacktagsearchdlg.h"
#include "client/services/bartestsupport.h"
#include "model/datastore/datacenter.h"

namespace {

VIDEO_TAG_RESULT Tags(int count)
{
    constexpr uint64_t kDay = 1796860800;
    std::vector<VIDEO_TAG_ENTRY> entries(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        VIDEO_TAG_ENTRY& e = entries[static_cast<size_t>(i)];
        e.type = 202;
        e.id = static_cast<uint32_t>(i + 1);
        std::strncpy(e.devid, "dev-1", sizeof(e.devid) - 1);
        std::strncpy(e.cameraid, "dev-1$0", sizeof(e.cameraid) - 1);
        const std::string subject = "van at the gate " + std::to_string(i);
        std::strncpy(e.subject, subject.c_str(), sizeof(e.subject) - 1);
        e.source = 2;
        e.videoTime = kDay + static_cast<uint64_t>(i) * 60;
        e.createTime = e.videoTime + 30;
    }
    VIDEO_TAG_RESULT r;
    r.total = count;
    r.added = count;
    r.entries = std::make_shared<const std::vector<VIDEO_TAG_ENTRY>>(std::move(entries));
    return r;
}

void BM_TagListFill(benchmark::State& state)
{
    qel::bars::testing::ProgramFolder folder;
    CDataCenter store;
    TagSearchHost host;
    host.store = &store;
    CPlaybackTagSearchDlg page(host);
    page.Create(nullptr);
    page.ShowWindow(SW_SHOW);
    const VIDEO_TAG_RESULT tags = Tags(static_cast<int>(state.range(0)));
    RECT r{};
    page.GetClientRect(&r);
    QImage canvas(r.right - r.left, r.bottom - r.top, QImage::Format_RGB32);
    for (auto _ : state) {
        page.FillTagList(tags);
        page.List().GetWidget()->render(&canvas);
        benchmark::DoNotOptimize(canvas.constBits());
    }
    state.counters["rows"] = page.List().GetItemCount();
    page.DestroyWindow();
}
BENCHMARK(BM_TagListFill)->Arg(1000)->Unit(benchmark::kMillisecond);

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
