// A domain's map document comes from another server and its key from the host: the control loads
// any text as a domain (twice, so the second replaces the first) with any key, and then its
// searches, key list, blinking and history steps must keep to their results and their buffers.
// The control has no window and no picture folder: nothing is fetched or written but the document.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "mapctrl/korvanectrl.h"

namespace {

std::string g_dir;

std::string WriteText(const char* name, const char* data, size_t size)
{
    const std::string path = g_dir + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(data, static_cast<std::streamsize>(size));
    return path;
}

// The own document: a top map with a camera, a door, domain 7 and a sub-map holding domain 8.
const char kOwn[] =
    R"(<?xml version="1.0"?><MapInfo><Images id="1" imgRoot="http://127.0.0.1:1/">)"
    R"(<Image id="1" name="top" title="t" image="1.png"/><Image id="2" name="sub" title="t" image="2.png"/>)"
    R"(</Images><Maps><Map id="1" linkPos="0:0"><Camera id="1001" type="1" direction="0" pos="1:1"/>)"
    R"(<Door id="7" physicalid="p" title="t" pos="2:2" type="1" num="1"/><Domain id="7" pos="3:3" title="d"/>)"
    R"(<Map id="2" linkPos="4:4"><Domain id="8" pos="5:5" title="e"/></Map></Map></Maps></MapInfo>)";

void CheckList(CKorvaneCtrl& ctrl, int mapId)
{
    char buffer[48];
    for (int size : {1, 7, 32}) {
        std::memset(buffer, '~', sizeof buffer);
        buffer[0] = '\0';
        ctrl.GetCameraListInEmap(mapId, buffer, size);
        if (strnlen(buffer, static_cast<size_t>(size)) >= static_cast<size_t>(size))
            __builtin_trap();  // not terminated within its size
        for (size_t k = static_cast<size_t>(size); k < sizeof buffer; ++k)
            if (buffer[k] != '~')
                __builtin_trap();  // written past its size
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char pattern[] = "/tmp/qel-map-domain-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        std::abort();
    g_dir = pattern;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CKorvaneCtrl* ctrl = new CKorvaneCtrl();
    for (const char* key : {"1001", "1001@007", "2001@007", "3001@012@007"})
        ctrl->EnableCameraNode(key, 1, 0);
    ctrl->EnableAlarmDevNode("9@007A1", 1, 0);
    const std::string own = WriteText("own.xml", kOwn, sizeof kOwn - 1);
    if (ctrl->LoadXMLFile(own) != 0)
        __builtin_trap();

    // The key up to the first new line, the document after it.
    const char* text = reinterpret_cast<const char*>(data);
    const char* newline = static_cast<const char*>(std::memchr(text, '\n', size));
    const size_t keyLength = newline != nullptr ? static_cast<size_t>(newline - text) : 0;
    const std::string key = newline != nullptr ? std::string(text, keyLength) : std::string("007");
    const size_t skip = newline != nullptr ? keyLength + 1 : 0;
    const std::string file = WriteText("domain.xml", text + skip, size - skip);

    for (int pass = 0; pass < 2; ++pass) {
        const int32_t result = ctrl->LoadDomainXML(file, key);
        if (result != 0 && result != -1 && result != -2 && result != -3 && result != -4 && result != -102)
            __builtin_trap();
        ctrl->FlashInMap(1, "2001@007");
        ctrl->FlashInMap(5, "9@007A1");
    }
    // The inner domain 12, from the same text, below domain 7.
    ctrl->LoadDomainXML(file, "012@007");
    ctrl->FlashInMap(1, "3001@012@007");

    for (int mapId : {0, 1, 2, 70, 120})
        CheckList(*ctrl, mapId);
    if (XMLMapItem* map = ctrl->CurrentMap()) {
        CheckList(*ctrl, map->id);
        ctrl->GetCameraCountInEmap(map->id, 0);
    }
    std::string path;
    ctrl->Maps().BuildMapPath(&path);
    ctrl->LocateSubMap(2, 0);
    ctrl->Maps().OnFormerMap();
    ctrl->Maps().OnFormerMap();
    ctrl->Maps().OnAfterMap();
    ctrl->LocateToMap(13, "7");
    ctrl->RefreshCurrentMap();
    ctrl->Maps().OnFirstMap();
    ctrl->StopFlashInMap("");
    ctrl->ClearMapCtrl();
    return 0;
}
