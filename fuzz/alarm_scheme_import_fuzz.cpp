// An imported set of alarm schemes: files an operator brings from another installation. The first
// byte picks the scheme list or one of the three part documents; the rest is the file's text. What
// parses is printed again into the upload buffer's size, as the import's uploads do.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "client/alarmcfg/alarmschemefiles.h"
#include "model/documents/xmlalarmenableparser.h"
#include "model/documents/xmlalarmglobalparser.h"
#include "model/documents/xmlalarmlinkparser.h"
#include "model/documents/xmlalarmschemeparser.h"

namespace {

template <class Document>
void Part(const std::string& text, std::vector<char>& out)
{
    Document document;
    if (document.ParseString(text.c_str()) != 0)
        return;
    Document copy;
    copy.CopyFrom(&document);
    int length = 0;
    copy.ToString(out.data(), static_cast<int>(out.size()), &length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kSchemeFileLimit)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    static std::vector<char> out(kSchemeFileLimit);
    switch (data[0] % 4) {
        case 0: {
            XMLAlarmSchemeParser list;
            if (ParseImportedSchemeList(text, &list)) {
                int length = 0;
                for (AlarmSchemeInfo* s = list.GetFirstScheme(); s != nullptr; s = list.GetNextScheme())
                    for (int part = kSchemeGlobal; part <= kSchemeLink; ++part)
                        (void)SchemePartFile(s->id, part);
                list.ToString(out.data(), static_cast<int>(out.size()), &length);
            }
            break;
        }
        case kSchemeGlobal:
            Part<XMLAlarmGlobalParser>(text, out);
            break;
        case kSchemeEnable:
            Part<XMLAlarmEnableParser>(text, out);
            break;
        default:
            Part<XMLAlarmLinkParser>(text, out);
            break;
    }
    return 0;
}
