/*
 * Keeps a desktop entry per name that starts a program at log-in. Writing, removing and the
 * existence check all take the location from AutostartPath, so they agree on the file as long as
 * the environment stays the same.
 */
#include "platform/win/autostart.h"

#include <cstdlib>
#include <filesystem>

#include "base/ov_api/ov_file.h"

namespace fs = std::filesystem;

namespace qel {

namespace {

// One argument of an Exec line, quoted as the desktop entry format asks.
std::string QuoteExecArgument(const std::string& arg)
{
    // An empty argument is quoted too, since it would otherwise vanish from the line.
    if (!arg.empty() && arg.find_first_of(" \t\n\"'\\><~|&;$*?#()`%=") == std::string::npos)
        return arg;
    std::string out = "\"";
    for (char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += "\\\\";  // the value's own escape of the backslash, then the quoted-string one
        // A single percent sign begins a field code in an Exec line, so 50% is written as 50%%.
        if (c == '%')
            out += '%';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::string AutostartPath(const std::string& name)
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // Only an absolute path counts; an empty or relative value falls back to .config under HOME.
    if (config != nullptr && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home ? home : "") + "/.config";
    }
    return base + "/autostart/" + name + ".desktop";
}

bool SetAutostart(const std::string& name, const std::string& program, const std::vector<std::string>& args)
{
    const std::string path = AutostartPath(name);
    OV_MakeFolderOf(path);
    std::string exec = QuoteExecArgument(program);
    for (const std::string& a : args) {
        exec += ' ';
        exec += QuoteExecArgument(a);
    }
    const std::string entry = "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec +
                              "\nX-GNOME-Autostart-enabled=true\nTerminal=false\n";
    return OV_WriteFile(path, entry.data(), entry.size()) == 0;
}

bool RemoveAutostart(const std::string& name)
{
    std::error_code ec;
    fs::remove(AutostartPath(name), ec);
    // Judged by the outcome, so removing an entry that never existed also succeeds.
    return !HasAutostart(name);
}

bool HasAutostart(const std::string& name)
{
    std::error_code ec;
    return fs::exists(AutostartPath(name), ec);
}

}  // namespace qel
