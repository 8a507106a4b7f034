// The text scanning helpers see every header line and body a peer sends.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/text/ctextstream.h"
#include "base/text/textscan.h"

// Splits the input into a separator, a signed number and a text, then runs each scanning helper on
// them with its result ignored. The small and big buffers make the copies meet both tight and
// roomy limits.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const char sep = static_cast<char>(data[0]);
    // The signed cast lets negative positions through: 0xFF becomes -1.
    const int n = static_cast<int8_t>(data[1]);
    std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
    text = text.c_str();  // the helpers work on zero-terminated texts

    char small[8];
    char big[512];
    FindNthCharIndex(n, text.c_str(), sep);
    CopyToken(text.c_str(), sep, small, sizeof(small));
    CopyNthField(text.c_str(), sep, n, big, sizeof(big));
    CopyAfterChar(text.c_str(), sep, small, sizeof(small));
    CopyBeforeChar(text.c_str(), sep, big, sizeof(big));
    CopyHead(text.c_str(), small, sizeof(small));
    // A negative n puts the end before the start: -2 asks for -2 to -6.
    CopyRange(text.c_str(), n, n * 3, big, sizeof(big));
    ParseDecimal(text.c_str());
    std::string copy = text;
    TrimWhitespace(copy.data());
    CTextStream s(n > 0 ? n : 0);
    s.appendText(text.c_str()).appendInt(n);
    return 0;
}
