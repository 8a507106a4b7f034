#include "base/text/cmdswitches.h"

namespace qel {

namespace {

std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

std::string SwitchValue(const std::string& text, const std::string& switchText)
{
    if (text.empty() || switchText.empty())
        return {};
    size_t at = text.find(switchText);
    if (at == std::string::npos)
        return {};
    size_t start = at + switchText.size();
    size_t end = text.find('-', start);
    return Trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

bool HasSwitchWord(const std::string& text, const std::string& switchText)
{
    if (switchText.empty())
        return false;
    for (size_t at = text.find(switchText); at != std::string::npos; at = text.find(switchText, at + 1)) {
        const size_t after = at + switchText.size();
        if ((at == 0 || IsBlank(text[at - 1])) && (after == text.size() || IsBlank(text[after])))
            return true;
    }
    return false;
}

}  // namespace qel
