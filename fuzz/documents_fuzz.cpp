// The configuration documents read text from the CMS and from files. The first byte selects the
// document; the rest is the text. A text that reads completely must print, and reading and
// printing again must settle: the second and third prints are equal. Selector 8 checks that the
// nesting scan never falls short of the depth TinyXML builds.
#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "base/xml/xmlnesting.h"
#include "model/documents/xmlalarmenableparser.h"
#include "model/documents/xmlalarmglobalparser.h"
#include "model/documents/xmlalarmlinkparser.h"
#include "model/documents/xmlalarmmatrixparser.h"
#include "model/documents/xmlalarmschemeparser.h"
#include "model/documents/xmlaudiogroupparser.h"
#include "model/documents/xmlcruiseconfigparser.h"
#include "model/documents/xmlmonitorschemeparser.h"

namespace {

// One allocation serves every print of every input. Each print overwrites the last, so the print
// helpers copy the text out before returning.
std::vector<char>& Buffer()
{
    static std::vector<char> buffer(XMLMonitorSchemeParser::kTextLimit);
    return buffer;
}

// Print with the document's own ToString; empty when it fails.
template <class Doc>
std::string PrintSized(Doc& doc)
{
    int length = 0;
    if (doc.ToString(Buffer().data(), static_cast<int>(Buffer().size()), &length) != 0)
        return std::string();
    return std::string(Buffer().data(), static_cast<size_t>(length));
}

// This form of ToString isn't told the buffer's size, so Buffer() must stay large enough for
// whatever such a document writes.
template <class Doc>
std::string PrintFixed(Doc& doc)
{
    int length = 0;
    if (doc.ToString(Buffer().data(), &length) != 0)
        return std::string();
    return std::string(Buffer().data(), static_cast<size_t>(length));
}

// The cruise counter "pointId" grows by the number of points on every read, by design.
std::string WithoutPointCounters(std::string text)
{
    const std::string key = " pointId=\"";
    // The search resumes at the same index because erasing moves the following text there. For `
    // pointId="12" x="1"`, at is 0 and end is 12, so 13 characters go and ` x="1"` remains.
    // Without a closing quote, everything from the key on is dropped.
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
        const size_t end = text.find('"', at + key.size());
        text.erase(at, end == std::string::npos ? std::string::npos : end + 1 - at);
    }
    return text;
}

template <class Doc, class Print>
void RoundTrip(const char* text, Print print)
{
    Doc first;
    if (first.ParseString(text) != 0)
        return;
    const std::string one = print(first);
    // A refused or unprintable input is no failure; from here on the text is the document's own
    // output, so a refusal aborts.
    if (one.empty())
        return;
    Doc second;
    if (second.ParseString(one.c_str()) != 0)
        std::abort();
    const std::string two = print(second);
    Doc third;
    if (third.ParseString(two.c_str()) != 0)
        std::abort();
    // The third document has been through one more read than the second, so their point counters
    // may differ and are cut from both sides.
    if (WithoutPointCounters(print(third)) != WithoutPointCounters(two))
        std::abort();
}

// Walks with its own stack instead of recursion, so a deeply nested input can't exhaust the call
// stack. An element counts only if it has a child of some kind, text included: `<a/>` gives 0,
// `<a><b/></a>` gives 1 and `<a><b>x</b></a>` gives 2.
int TreeDepth(const TiXmlNode* root)
{
    int deepest = 0;
    std::vector<std::pair<const TiXmlNode*, int>> todo = {{root, 0}};
    while (!todo.empty()) {
        auto [node, depth] = todo.back();
        todo.pop_back();
        for (const TiXmlNode* c = node->FirstChild(); c != nullptr; c = c->NextSibling()) {
            if (c->ToElement() == nullptr)
                continue;
            if (c->FirstChild() != nullptr && depth + 1 > deepest)
                deepest = depth + 1;
            todo.push_back({c, depth + 1});
        }
    }
    return deepest;
}

void CheckNesting(const std::string& text)
{
    // The extra zeros keep a scan that looks a few bytes past the terminator inside the string.
    const std::string padded = text + std::string(4, '\0');
    TiXmlDocument doc;
    doc.Parse(padded.c_str());
    // Only texts TinyXML accepts are compared, and a scan result above the real depth passes. The
    // 1048576 exceeds any depth that 65535 bytes can open.
    if (!doc.Error() && TinyXmlNestingDepth(padded.c_str(), 1 << 20) < TreeDepth(&doc))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    // The copy supplies the terminating NUL that the raw input lacks; the parsers, given only a
    // pointer, see no length.
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const char* t = text.c_str();
    switch (data[0] % 9) {
        case 0:
            RoundTrip<XMLAlarmSchemeParser>(t, PrintSized<XMLAlarmSchemeParser>);
            break;
        case 1:
            RoundTrip<XMLAlarmGlobalParser>(t, PrintSized<XMLAlarmGlobalParser>);
            break;
        case 2:
            RoundTrip<XMLAlarmEnableParser>(t, PrintSized<XMLAlarmEnableParser>);
            break;
        case 3:
            RoundTrip<XMLAlarmLinkParser>(t, PrintSized<XMLAlarmLinkParser>);
            break;
        case 4:
            RoundTrip<XMLAlarmMatrixParser>(t, PrintSized<XMLAlarmMatrixParser>);
            break;
        case 5:
            RoundTrip<XMLMonitorSchemeParser>(t, PrintFixed<XMLMonitorSchemeParser>);
            break;
        case 6:
            RoundTrip<XMLAudioGroupParser>(t, PrintSized<XMLAudioGroupParser>);
            break;
        case 7:
            RoundTrip<XMLCruiseConfigParser>(t, PrintFixed<XMLCruiseConfigParser>);
            break;
        default:
            // Reached when the first byte leaves remainder 8, such as 8 or 17.
            CheckNesting(text);
            break;
    }
    return 0;
}
