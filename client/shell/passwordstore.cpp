/*
 * Keeps remembered passwords in a text file with one line per entry, and picks between that file
 * and the desktop keyring. Save, Load and Erase each take one process-wide lock and read the whole
 * file into a map; a change is written back as a whole new file. Nothing is cached between calls,
 * so each call sees what the file holds at that moment. Escaping on the way out and unescaping on
 * the way in let a field contain the characters that separate fields and lines.
 */
#include "client/shell/passwordstore.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <utility>

#include "base/log/clogger.h"
#include "base/ov_api/ov_file.h"
#include "client/shell/passwordkeyring.h"

namespace {

std::mutex g_fileLock;  // one writer at a time inside the process

// The result holds no raw tab or line break, which ReadEntries relies on to split lines. The
// backslash is doubled so that a typed backslash followed by "t" does not come back as a tab.
std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Reverses Escape. An escaped character other than t, n or r stands for itself, which covers the
// doubled backslash; a single backslash at the very end is kept.
std::string Unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

using Entries = std::map<std::pair<std::string, std::string>, std::string>;

Entries ReadEntries(const std::string& path)
{
    Entries entries;
    // A file that does not exist yet gives an empty map, so the first Save starts from nothing.
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        const size_t a = line.find('\t');
        // A line with fewer than two tabs is skipped, and so is gone after the next write.
        const size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
        if (b == std::string::npos)
            continue;
        // For "srv", tab, "ann", tab, "pw", a is 3 and b is 7, so the user is the 3 characters
        // from position 4. When a key occurs twice, the later line wins.
        entries[{Unescape(line.substr(0, a)), Unescape(line.substr(a + 1, b - a - 1))}] = Unescape(line.substr(b + 1));
    }
    return entries;
}

bool WriteEntries(const std::string& path, const Entries& entries)
{
    if (OV_MakeFolderOf(path, 0700) != 0) {
        QEL_LOG(LOG_SEVERE, "password store: cannot make the folder of %s", path.c_str());
        return false;
    }
    std::string body;
    for (const auto& [key, password] : entries)
        body += Escape(key.first) + '\t' + Escape(key.second) + '\t' + Escape(password) + '\n';
    // Owner-only at every save, also over a file whose permissions were loosened by hand.
    const int error = OV_WriteFile(path, body.data(), body.size(), 0600, false);
    if (error != 0) {
        QEL_LOG(LOG_SEVERE, "password store: cannot replace %s (errno %d)", path.c_str(), error);
        return false;
    }
    return true;
}

}  // namespace

std::string CPasswordFileStore::DefaultPath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (config && *config == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home ? home : "") + "/.config";
    }
    return base + "/QelClient/login-secrets";
}

bool CPasswordFileStore::Save(const std::string& server, const std::string& user, const std::string& password)
{
    std::lock_guard lock(g_fileLock);
    Entries entries = ReadEntries(path_);
    entries[{server, user}] = password;
    return WriteEntries(path_, entries);
}

std::optional<std::string> CPasswordFileStore::Load(const std::string& server, const std::string& user)
{
    std::lock_guard lock(g_fileLock);
    Entries entries = ReadEntries(path_);
    auto it = entries.find({server, user});
    if (it == entries.end())
        return std::nullopt;
    return it->second;
}

bool CPasswordFileStore::Erase(const std::string& server, const std::string& user)
{
    std::lock_guard lock(g_fileLock);
    Entries entries = ReadEntries(path_);
    // An entry that is not there counts as erased, and the file is left untouched.
    if (entries.erase({server, user}) == 0)
        return true;
    return WriteEntries(path_, entries);
}

std::unique_ptr<IPasswordStore> MakeDefaultPasswordStore()
{
    if (CKeyringPasswordStore::Answers())
        return std::make_unique<CKeyringPasswordStore>();
    return std::make_unique<CPasswordFileStore>(CPasswordFileStore::DefaultPath());
}
