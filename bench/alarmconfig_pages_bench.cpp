// The arming page of the alarm configuration, offscreen, over an organisation in the real data
// store, and the size of the arming document it uploads.
//
// BM_LoadArmingPage: LoadArming for 2,000 devices of 32 channels in 20 departments (the tree, the
// records made for every device, the checks of the fully armed half); one load per iteration.
// BM_ArmingDocumentSize: the arming document as uploaded after a load (a record for every device,
// half of them fully armed) for 500, 2,000 and 5,000 devices of 32 channels: its bytes, and
// whether it fits the 1 MiB upload buffer (beyond it the upload says "Alarm enable config is too
// large to serialize!").
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "client/alarmcfg/alarmenablepage.h"
#include "client/alarmcfg/alarmpagetestsupport.h"
#include "model/documents/xmlalarmenableparser.h"
#include "platform/ui/cwnd.h"

namespace {

constexpr int kChannels = 32;
constexpr int kUploadBuffer = 1048576;

std::string Organization(int devices)
{
    std::string xml = "<?xml version=\"1.0\"?><Organization grade=\"1\" modifiedTime=\"0\">";
    const int departments = 20;
    for (int d = 0; d < departments; ++d) {
        xml += "<Department id=\"" + std::to_string(d + 1) + "\" type=\"1\" name=\"Dept " + std::to_string(d) + "\">";
        for (int v = d; v < devices; v += departments)
            xml += qel::alarmcfg::testing::DeviceXml("dev" + std::to_string(v), "NVS", "Encoder " + std::to_string(v),
                                                     kChannels, 4, 0, qel::alarmcfg::testing::NumberList(kChannels));
        xml += "</Department>";
    }
    return xml + "</Organization>";
}

struct Rig {
    explicit Rig(int devices)
    {
        const std::string xml = Organization(devices);
        auto* organization = new RUDOrganization();
        organization->Parse(xml.c_str(), xml.size());
        const int32_t groups[] = {1};
        store.SetUserGroups(groups, 1);
        store.SetOrganization(1, organization);
        store.RebuildOrganizationIndex();
        // Half of the devices fully armed, as a kept scheme.
        auto* kept = new XMLAlarmEnableParser();
        for (int v = 0; v < devices; v += 2) {
            AlarmEnableDevice* record = kept->AddDevice(("dev" + std::to_string(v)).c_str());
            for (int c = 0; c < kChannels; ++c)
                record->channels[c].motion = record->channels[c].lost = record->channels[c].cover = 1;
            for (int k = 0; k < 4; ++k)
                record->outside[k] = 1;
        }
        kept->typeEnables[3] = 1;
        store.SetSchemeAlarmEnable(1, kept);
        AlarmPageServices services;
        services.store = &store;
        page = std::make_unique<CAlarmEnablePage>(services);
        page->Create(IDD_ALARM_ENABLE_PAGE, nullptr);
        page->SetSchemeId(1);
    }

    qel::bars::testing::ProgramFolder folder;
    CDataCenter store;
    std::unique_ptr<CAlarmEnablePage> page;
};

void BM_LoadArmingPage(benchmark::State& state)
{
    Rig rig(static_cast<int>(state.range(0)));
    for (auto _ : state)
        rig.page->LoadArming();
    state.counters["armed_devices"] = rig.page->ArmedDeviceCount();
}
BENCHMARK(BM_LoadArmingPage)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_ArmingDocumentSize(benchmark::State& state)
{
    Rig rig(static_cast<int>(state.range(0)));
    rig.page->LoadArming();
    std::vector<char> buffer(64u << 20);
    int length = 0;
    for (auto _ : state) {
        length = 0;
        rig.store.m_alarmEnableEdit.ToString(buffer.data(), static_cast<int>(buffer.size()), &length);
        benchmark::DoNotOptimize(length);
    }
    state.counters["document_bytes"] = length;
    state.counters["fits_1MiB"] = length < kUploadBuffer ? 1 : 0;
}
BENCHMARK(BM_ArmingDocumentSize)->Arg(500)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);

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
