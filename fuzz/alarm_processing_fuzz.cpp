// The alarm processor reads a device alarm record the logic module filled from network bytes, and
// the scheme documents and the TV-wall alarm-link document that came from the CMS. The input is
// the record (572 bytes, zero-padded when shorter; its id decides between an alarm and a scheme
// change) followed by up to four texts separated by NUL: the arming, linkage, global and TV-wall
// alarm-link documents. Nothing may overrun; the events it posts must be well formed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "client/alarm/alarmharness.h"
#include "logic/core/records/alarmrecords.h"
#include "model/documents/xmlalarmlinktvwallparser.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LOGIC_COMMAND record{};
    const size_t head = std::min(size, sizeof(record));
    std::memcpy(&record, data, head);
    record.id = (record.id & 1) != 0 ? static_cast<int>(UEV_AlarmSchemeChanged) : static_cast<int>(LOT_Ui_DeviceAlarm);

    std::vector<std::string> texts;
    std::string current;
    for (size_t i = head; i < size && texts.size() < 4; ++i) {
        if (data[i] == 0) {
            texts.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    if (texts.size() < 4)
        texts.push_back(current);
    texts.resize(4);

    alarmtest::Harness h;
    auto* organization = new RUDOrganization();
    RUDDevice* nvr = alarmtest::NewDevice("nvr", "NVS");
    alarmtest::AddChannel(nvr, 0, "nvr$0");
    alarmtest::AddChannel(nvr, 1, "nvr$1");
    alarmtest::AddAlarmInput(nvr, 3, "nvr$a3");
    organization->AddDevice("nvr", nvr);
    organization->AddDevice("ipc", alarmtest::NewDevice("ipc", "IPC"));
    h.SetOrganization(organization);
    h.state.globalAlarm.Set((record.seq & 1) != 0 ? 0 : 1);
    if ((record.seq & 2) != 0)
        h.store.SetEMapXml(1, "x");

    h.WithDocuments([&](const CDataCenter::AlarmDocuments& d) {
        d.enable.ParseString(texts[0].c_str());
        d.link.ParseString(texts[1].c_str());
        d.global.ParseString(texts[2].c_str());
    });
    XMLAlarmLinkTvWallParser links;
    int32_t mission = 0;
    if (links.ParseString(texts[3].c_str()) == 0)
        if (AlarmLinkCfg* first = links.GetFirstCfg())
            mission = first->id;
    h.state.tvWalls.DecoderWindowUses().PublishMission(mission, texts[3]);

    h.processor.OnDeviceAlarm(record);
    h.processor.PushMessage(record);
    h.processor.PushMessage(alarmtest::SchemeChanged());
    h.processor.Drain();
    h.RunUiWork();
    for (const alarmtest::TakenEvent& event : h.TakeEvents()) {
        const LOGIC_COMMAND& e = event.record;
        Check(e.id == UEV_AlarmRecord || e.id == UEV_AlarmVideo);
        // Every text ends inside its region.
        const records::AlarmEvent shown = records::AlarmEvent::Read(e);
        Check(shown.deviceId.size() < records::AlarmDeviceText::kSize);
        Check(shown.ruleName.size() < records::AlarmRuleText::kSize);
        Check(shown.soundPath.size() < records::Text2::kSize);
        if (e.id == UEV_AlarmVideo)
            Check(event.video.link != nullptr &&
                  std::memchr(event.video.deviceId, 0, sizeof(event.video.deviceId)) != nullptr);
    }
    return 0;
}
