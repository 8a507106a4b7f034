// The TV-wall scheme, TV-wall alarm-link and favourites documents read text the CMS delivers and
// files the operator imports. The first byte picks the document; the rest is its text. Each parsed
// model is also edited and printed, as the dialogs do with what they load.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/documents/xmlalarmlinktvwallparser.h"
#include "model/documents/xmlhistoryparser.h"
#include "model/documents/xmltvwallschemeparser.h"

namespace {

void TvWallScheme(const char* text, std::vector<char>& out)
{
    int length = 0;
    XMLTVWallSchemeParser doc;
    doc.ParseString(text);
    doc.ToString(out.data(), static_cast<int>(out.size()), &length);
    std::vector<std::string> decoders;
    for (const char* d = doc.GetFirstDecoder(); d != nullptr && decoders.size() < 8; d = doc.GetNextDecoder())
        decoders.push_back(d);
    for (const std::string& d : decoders)
        doc.ToStringForDecoder(out.data(), static_cast<int>(out.size()), &length, d.c_str());
    XMLTVWallSchemeParser exported;
    if (TVWallTask* task = doc.GetFirstTask()) {
        doc.ExportTask(task->name, &exported);
        doc.ReplaceTask(task->name, 2, 1);
    }
    if (MonitorProject* project = doc.GetFirstProject())
        doc.ExportProject(project->name, &exported);
    exported.ToString(out.data(), static_cast<int>(out.size()), &length);
    doc.AddTask("new", 3, 1);
    doc.ToString(out.data(), static_cast<int>(out.size()), &length);
}

void AlarmLinkTvWall(const char* text, std::vector<char>& out)
{
    int length = 0;
    XMLAlarmLinkTvWallParser doc;
    doc.ParseString(text);
    doc.ToString(out.data(), static_cast<int>(out.size()), &length);
    // Reading again replaces every mission, type, device, policy and window of the text.
    doc.ParseString(text);
    for (AlarmLinkCfg* cfg = doc.GetFirstCfg(); cfg != nullptr; cfg = doc.GetNextCfg()) {
        for (int wnd = 0; wnd < 4; ++wnd)
            cfg->RemoveWindowLinksAt(wnd, 0);
        cfg->ClearWindowLinks();
        cfg->DeleteType(kTvWallAlarmVideoLost);
    }
    doc.ToString(out.data(), static_cast<int>(out.size()), &length);
}

void Favourites(const char* text, std::vector<char>& out)
{
    int length = 0;
    XMLHistoryParser doc;
    doc.ParseString(text);
    doc.ToString(out.data(), static_cast<int>(out.size()), &length);
    if (XMLHistoryBase* first = doc.GetFirstItem()) {
        doc.DeleteItem(first);
        doc.ToString(out.data(), static_cast<int>(out.size()), &length);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<char> out(1 << 16);
    switch (data[0] % 3) {
        case 0:
            TvWallScheme(text.c_str(), out);
            break;
        case 1:
            AlarmLinkTvWall(text.c_str(), out);
            break;
        default:
            Favourites(text.c_str(), out);
            break;
    }
    return 0;
}
