// The alarm scheme dialog's export and import of 50 schemes in a scratch folder, each scheme with
// its global, arming and linkage documents held in the data store, uploads answered at once;
// offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <filesystem>
#include <memory>
#include <string>

#include "client/alarmcfg/alarmschemedlg.h"
#include "client/services/bartestsupport.h"
#include "model/datastore/datacenter.h"
#include "model/documents/xmlalarmenableparser.h"
#include "model/documents/xmlalarmglobalparser.h"
#include "model/documents/xmlalarmlinkparser.h"
#include "model/documents/xmlalarmschemeparser.h"
#include "platform/ui/hosts.h"

namespace {

constexpr int kSchemes = 50;

// The upload callback captures this and the dialog holds the address of the store, so a Setup must
// stay where it was built and outlive its dialog.
struct Setup {
    qel::bars::testing::ProgramFolder folder;
    qel::bars::testing::ScratchFolder out;
    std::shared_ptr<qel::ui::ScriptedFileDialogHost> files = std::make_shared<qel::ui::ScriptedFileDialogHost>();
    CDataCenter store;
    std::unique_ptr<CAlarmSchemeDlg> dialog;
    int uploads = 0;

    Setup()
    {
        qel::ui::Hosts::Set(files);
        store.WithAlarmDocuments([](const CDataCenter::AlarmDocuments& inForce) {
            for (int i = 0; i < kSchemes; ++i)
                inForce.scheme.AddScheme(("Scheme " + std::to_string(i + 1)).c_str());
        });
        // The ids 1 to 50 are taken to be those of the schemes just added. Using the id as
        // alarmStay makes each global document differ, so scheme 7 carries the value 7.
        for (int32_t id = 1; id <= kSchemes; ++id) {
            auto* global = new XMLAlarmGlobalParser();
            global->alarmStay = id;
            store.SetSchemeAlarmGlobal(id, global);
            store.SetSchemeAlarmEnable(id, new XMLAlarmEnableParser());
            store.SetSchemeAlarmLink(id, new XMLAlarmLinkParser());
        }
        AlarmConfigServices s;
        s.store = &store;
        // Counts the call and answers 1 at once, so no network time enters the measurement.
        s.upload = [this](int, uint32_t) { return ++uploads > 0 ? 1 : 0; };
        s.fetchPart = [](uint32_t, int) { return 0; };
        dialog = std::make_unique<CAlarmSchemeDlg>(s);
        dialog->Create(nullptr);
    }
    ~Setup()
    {
        // The dialog goes first because it still refers to the store and to the upload callback.
        // Only then is the scripted file host replaced by an empty pointer, so it does not stay
        // installed for the next Setup.
        dialog.reset();
        qel::ui::Hosts::Set(std::shared_ptr<qel::ui::IFileDialogHost>());
    }
    std::string File() const { return out / "alarms.xml"; }
};

void BM_Export50Schemes(benchmark::State& state)
{
    Setup setup;
    for (auto _ : state) {
        // Set anew for each export, so no iteration depends on what the one before left in the
        // host.
        setup.files->paths = {setup.File()};
        setup.dialog->OnExport();
    }
    setup.folder.Boxes().questions.clear();
    // Counts the entries directly inside the folder after the last export, not a sum over
    // iterations. The iterator throws if the folder does not exist.
    state.counters["files"] = static_cast<double>(std::distance(
        std::filesystem::directory_iterator(setup.out / "Schemes"), std::filesystem::directory_iterator()));
}
BENCHMARK(BM_Export50Schemes)->Unit(benchmark::kMillisecond);

void BM_Import50Schemes(benchmark::State& state)
{
    Setup setup;
    setup.files->paths = {setup.File()};
    // One untimed export writes the file that each timed import reads.
    setup.dialog->OnExport();
    for (auto _ : state) {
        setup.files->paths = {setup.File()};
        setup.dialog->OnImport();
    }
    setup.folder.Boxes().questions.clear();
    // This is the total over all iterations of the run, so it grows with the iteration count.
    state.counters["uploads"] = setup.uploads;
}
BENCHMARK(BM_Import50Schemes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication, which picks its platform plugin while being constructed. A value
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qel::ui::InitializeUiLayer();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
