/*
 * Turns the values a page supplies into the updater's argument array and standard input, or
 * refuses them with a reason. BuildUpdaterCommand checks host, port, user and password first, then
 * splits the start options into words and matches them against kStartOptions. Option values pass
 * the same check as the user name, and the result reaches the caller only after the last check has
 * passed.
 */
#include "weblauncher/qelwebactivexargs.h"

#include <arpa/inet.h>

#include "weblauncher/qelwebactivexids.h"

namespace qel::weblauncher {

namespace {

// Compares ASCII ranges directly, so the answer does not depend on the locale and the bytes of a
// UTF-8 letter are refused.
bool IsAsciiLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The start options the client reads, and whether each takes a value.
struct StartOption {
    const char* name;
    bool takesValue;
};
constexpr StartOption kStartOptions[] = {
    {"-hide", false}, {"-op", true}, {"-cam", true}, {"-devid", true}, {"-devname", true},
};

// The pointer leads into kStartOptions, so the same word gives the same address each time; the
// check for repeated options compares these addresses.
const StartOption* FindStartOption(const std::string& word)
{
    for (const StartOption& option : kStartOptions)
        if (word == option.name)
            return &option;
    return nullptr;
}

}  // namespace

bool IsValidHost(const std::string& host)
{
    if (host.empty() || host.size() > 253)
        return false;
    bool onlyDigitsAndDots = true;
    for (char c : host) {
        if (!IsAsciiLetterOrDigit(c) && c != '.')
            return false;
        if (!(c >= '0' && c <= '9') && c != '.')
            onlyDigitsAndDots = false;
    }
    if (onlyDigitsAndDots) {
        in_addr address{};
        return inet_pton(AF_INET, host.c_str(), &address) == 1;
    }
    return true;
}

bool IsValidPort(int32_t port)
{
    return port >= 1 && port <= 65535;
}

bool IsValidValue(const std::string& value)
{
    if (value.empty() || value.size() > kMaxValueBytes)
        return false;
    for (char c : value) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and fall under the 0x20
        // limit; as unsigned values they pass.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F || c == '-')
            return false;
    }
    return true;
}

bool IsValidPassword(const std::string& password)
{
    // The length 3 is given because the set itself contains a zero byte, at which a plain C string
    // would end.
    return password.size() <= kMaxPasswordBytes &&
           password.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

bool BuildUpdaterCommand(const std::string& host, int32_t port, const std::string& user, const std::string& password,
                         const std::string& startOptions, int32_t nParam, UpdaterCommand* out, std::string* why)
{
    auto refuse = [why](const char* reason) {
        if (why != nullptr)
            *why = reason;
        return false;
    };
    if (!IsValidHost(host))
        return refuse("the server address is not an IPv4 address or a host name of letters, digits and dots");
    if (!IsValidPort(port))
        return refuse("the port is not within 1-65535");
    if (!IsValidValue(user))
        return refuse("the user name is empty, too long, or holds a blank, a control character or a dash");
    if (!IsValidPassword(password))
        return refuse("the password is too long or holds a line end");

    // Filled locally, so a refusal further down leaves *out untouched.
    UpdaterCommand command;
    command.args = {"-i", host, "-p", std::to_string(port), "-u", user, "-wstdin"};
    command.input = password + "\n";

    // The start options: words between blanks, each a known option given once, followed by its value
    // when it takes one.
    std::vector<std::string> words;
    size_t at = 0;
    while (at < startOptions.size()) {
        // Runs of blanks, leading and trailing ones included, produce no empty words.
        if (startOptions[at] == ' ') {
            ++at;
            continue;
        }
        size_t end = startOptions.find(' ', at);
        if (end == std::string::npos)
            end = startOptions.size();
        words.push_back(startOptions.substr(at, end - at));
        at = end;
    }
    std::vector<const StartOption*> seen;
    for (size_t k = 0; k < words.size(); ++k) {
        const StartOption* option = FindStartOption(words[k]);
        if (option == nullptr)
            return refuse("the start options hold something other than -hide, -op, -cam, -devid or -devname");
        for (const StartOption* earlier : seen)
            if (earlier == option)
                return refuse("a start option is given twice");
        seen.push_back(option);
        command.args.push_back(words[k]);
        if (option->takesValue) {
            // "-op -hide" is refused here, because the dash keeps the next option from passing as
            // the value of -op.
            if (k + 1 >= words.size() || !IsValidValue(words[k + 1]))
                return refuse("a start option lacks its value, or its value holds a control character or a dash");
            // Steps over the value, so the loop does not look it up as an option of its own.
            command.args.push_back(words[++k]);
        }
    }
    if (nParam == 1)
        command.args.push_back("-autologin");
    if (out != nullptr)
        *out = std::move(command);
    return true;
}

std::string UpdaterBeside(const std::string& libraryFile)
{
    const size_t slash = libraryFile.rfind('/');
    if (slash == std::string::npos)
        return {};
    std::string folder = libraryFile.substr(0, slash + 1);
    if (folder.back() != '/')
        folder += '/';
    return folder + kUpdaterName;
}

}  // namespace qel::weblauncher
