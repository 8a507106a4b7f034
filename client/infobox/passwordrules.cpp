/*
 * Judges a password change by length and then by exact match, stopping at the first refusal.
 */
#include "client/infobox/passwordrules.h"

namespace passwordrules {

int CharCount(const std::string& text)
{
    int n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx; skipping them counts E5 AF 86 once.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

Check CheckChange(const std::string& oldText, const std::string& newText, const std::string& confirm)
{
    if (CharCount(oldText) > kMaxChars || CharCount(newText) > kMaxChars || CharCount(confirm) > kMaxChars)
        return {"Input string is overload!", Clear::AllFields};
    if (newText != confirm)
        return {"Failed to confirm password!", Clear::Confirmation};
    return {};
}

}  // namespace passwordrules
