// The face list and the face match list, offscreen, fed 10 face events a second (each with a face
// picture and three candidate pictures on disk, as the face saver leaves them). One iteration is
// one second of the windows' life: the ten ids arrive, the face list's timer ticks twice and the
// match list's once (with their slide-ins). Reported: the UI thread's time per tick of each list
// and the picture files left on disk after the run (those of the ids still queued).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "client/face/facelist.h"
#include "client/face/matchlist.h"
#include "client/face/wndsnapmanager.h"
#include "model/datastore/datacenter.h"
#include "platform/ui/cwnd.h"

namespace {

// At most size - 1 characters are copied, strncpy fills the rest with zeros, and the last byte is
// set to zero, so a path too long for the field is cut but still ends properly. The size must be
// at least 1.
void Copy(char* to, size_t size, const std::string& from)
{
    std::strncpy(to, from.c_str(), size - 1);
    to[size - 1] = '\0';
}

void BM_FaceWindowsTenEventsPerSecond(benchmark::State& state)
{
    QTemporaryDir dir;
    QImage sample(176, 208, QImage::Format_RGB32);
    sample.fill(QColor(120, 90, 60));
    // Declared before both lists because the services hand out its address: locals are destroyed
    // in reverse order, so the store and the picture directory outlive the windows.
    CDataCenter store;
    FaceWindowServices services;
    services.store = [&store] { return &store; };
    services.translate = [](const std::string& text) { return text; };
    // The pointer is reported far outside the work area, so it lies over neither window.
    services.cursorPos = [] { return POINT{-30000, -30000}; };
    services.workArea = [](HWND) { return RECT{0, 0, 1920, 1080}; };
    services.placeholder = [] { return QImage(110, 130, QImage::Format_RGB32); };
    CWndSnapManager snap(RECT{0, 0, 1920, 1080});
    CFaceList faces(nullptr, services, &snap);
    CMatchList matches(nullptr, services, &snap);
    faces.Create(IDD_FACE_LIST_DLG, nullptr);
    matches.Create(IDD_MATCH_LIST_DLG, nullptr);
    faces.ShowWindow(SW_SHOW);
    matches.ShowWindow(SW_SHOW);
    int id = 0;
    double faceTickSeconds = 0;
    double matchTickSeconds = 0;
    int64_t faceTicks = 0;
    int64_t matchTicks = 0;
    auto picture = [&](const std::string& name) {
        const std::string path = dir.path().toStdString() + "/" + name + ".jpg";
        sample.save(QString::fromStdString(path), "JPG");
        return path;
    };
    // Runs the step once and returns its wall time in seconds, for sums kept apart from the
    // benchmark's own iteration time.
    auto timed = [](auto&& step) {
        const auto start = std::chrono::steady_clock::now();
        step();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    for (auto _ : state) {
        // Writing the 50 JPEG files of a second, 10 ids with 1 + 1 + 3 pictures, is kept out of
        // the iteration time.
        state.PauseTiming();
        for (int i = 0; i < 10; ++i) {
            ++id;
            FACE_DETECT_RECORD face{};
            Copy(face.picturePath, sizeof face.picturePath, picture(std::string("d").append(std::to_string(id))));
            store.AddFaceDetectRecord(id, face);
            auto match = std::make_unique<FACE_RECOGNITION_RECORD>();
            std::memset(match.get(), 0, sizeof *match);
            Copy(match->face.picturePath, sizeof match->face.picturePath,
                 picture(std::string("r").append(std::to_string(id))));
            match->candidateCount = 3;
            for (int k = 0; k < 3; ++k) {
                // The candidates come best first: 90, 89, 88.
                match->candidates[k].similarity = 90 - k;
                Copy(match->candidates[k].picturePath, sizeof match->candidates[k].picturePath,
                     picture(std::string("c").append(std::to_string(id)).append("-").append(std::to_string(k))));
            }
            store.AddFaceRecognitionRecord(id, *match);
        }
        state.ResumeTiming();
        for (int i = 0; i < 10; ++i) {
            // The id has already advanced by ten, so id - 9 + i walks through this second's ids in
            // order: 1 to 10 in the first iteration, 11 to 20 in the second. Their records are in
            // the store before the messages go out.
            faces.SendMessage(WM_FACE_DETECT_ARRIVED, static_cast<WPARAM>(id - 9 + i), 104);
            matches.SendMessage(WM_FACE_MATCH_ARRIVED, static_cast<WPARAM>(id - 9 + i), 105);
        }
        // The ticks are driven by hand, with no wait for a timer: take the next entries, run the
        // slide-in to its end, then draw. The steps follow each other at once, so a tick's time is
        // the work of the slide and not its duration on screen.
        for (int tick = 0; tick < 2; ++tick) {
            faceTickSeconds += timed([&] {
                faces.Strip().TakeNext();
                while (faces.Strip().IsSliding())
                    faces.Strip().SlideStep();
                faces.Strip().RenderVisible();
            });
            ++faceTicks;
        }
        matchTickSeconds += timed([&] {
            matches.List().TakeNext();
            while (matches.List().IsSliding())
                matches.List().SlideStep();
            matches.List().RenderVisible();
        });
        ++matchTicks;
    }
    // The mean per tick in milliseconds; 60 iterations give 120 face ticks and 60 match ticks.
    state.counters["face_tick_ms"] = faceTicks > 0 ? faceTickSeconds * 1000 / static_cast<double>(faceTicks) : 0;
    state.counters["match_tick_ms"] = matchTicks > 0 ? matchTickSeconds * 1000 / static_cast<double>(matchTicks) : 0;
    // Counted while the lists and the directory still exist, since QTemporaryDir removes its files
    // when destroyed.
    state.counters["files_left"] = static_cast<double>(QDir(dir.path()).entryList(QDir::Files).size());
    state.counters["queued_faces"] = static_cast<double>(faces.Queue().size());
    state.counters["queued_matches"] = static_cast<double>(matches.Queue().size());
    state.counters["faces_held"] = static_cast<double>(faces.Strip().Faces().size());
    state.counters["entries_held"] = static_cast<double>(matches.List().Entries().size());
}
// The iteration count is fixed because the queues and the files left depend on how many ids have
// arrived: 600 here.
BENCHMARK(BM_FaceWindowsTenEventsPerSecond)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace
