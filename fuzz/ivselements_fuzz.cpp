// Analytics data from devices: the bytes read as a rule set (whose rules are then drawn), as the
// decoder's object data and as the event data of an analytics alarm of each type.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "logic/ivs/ivselements.h"
#include "logic/ivs/ivslogic.h"
#include "logic/ivs/recordingdrawcontext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IvsRuleMap rules = ParseIvsRuleSet(64, data, size);
    CRecordingDrawContext dc;
    for (auto& [name, rule] : rules) {
        for (int flag : {0, 1}) {
            rule->SetSize(704, 576);
            rule->blinkCounter = 20;
            rule->Draw(dc, flag);
            rule->SetSize(8192, 8192);
            rule->Draw(dc, flag);
        }
        dc.Clear();
    }

    int32_t port = 0;
    std::vector<IvsDataElement> elements;
    const int32_t total = static_cast<int32_t>(size > 0x7FFFFFFF ? 0x7FFFFFFF : size);
    for (int32_t elementSize : {232, 96, 1, 0}) {
        if (ParseIvsData(data, size, elementSize, total, &port, &elements)) {
            for (const IvsDataElement& e : elements)
                if (e.UsedEntries() > IvsDataElement::kMaxEntries)
                    __builtin_trap();
        }
    }

    IvsEvent event;
    for (int32_t type : {2, 3, 5, 7, 11, 14, 15, 22, 100, 275, 287}) {
        if (ParseIvsEvent(type, data, size, &event) == 0 && event.track.size() > IvsEvent::kMaxTrackPoints)
            __builtin_trap();
    }

    // The same bytes through the overlay's registry, then drawn.
    CIvsLogic ivs;
    ivs.ParseRules("D1001", 64, data, size);
    if (size >= 4) {
        int32_t dataPort = 0;
        __builtin_memcpy(&dataPort, data, 4);
        ivs.AttachWindow("D1001", dataPort, 1);
    }
    ivs.OnIvsData(data, size, CIvsLogic::kObjectDataType, 232, total, CIvsLogic::IVS_DATA_UPDATE, 0);
    for (int32_t type : {2, 3, 5, 7, 11, 275, 287})
        ivs.OnIvsEvent("D1001", type, data, size);
    ivs.OnTimer();
    dc.Clear();
    ivs.DrawChannel("D1001", dc, 704, 576, 1);
    return 0;
}
