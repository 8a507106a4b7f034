/*
 * Moves the remembered login between the settings file and the password store. Reading builds the
 * server list from numbered keys and stops there unless the save flag is on; otherwise it looks
 * the password up under the selected server and the user. Saving writes the settings, the store
 * entry, the caller's LoginInfo and the second file's copy. Both sides use server and user as the
 * store key, so a password saved with the default entry is found at the next read.
 */
#include "client/shell/logininfo.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "client/shell/passwordstore.h"
#include "platform/win/profile.h"

namespace {

constexpr const char* kSection = "Login_Info";
constexpr const char* kWatchSection = "QelClient";

std::string Read(const std::string& file, const char* key)
{
    char buffer[512];
    GetPrivateProfileString(kSection, key, "", buffer, sizeof buffer, file.c_str());
    return buffer;
}

bool WriteInt(const std::string& file, const char* section, const char* key, int value)
{
    return WritePrivateProfileString(section, key, std::to_string(value).c_str(), file.c_str());
}

}  // namespace

LoginInfo ReadLoginInfo(const std::string& configFile, IPasswordStore& store)
{
    LoginInfo info;
    const int count = std::atoi(Read(configFile, "ServerNum").c_str());
    for (int i = 1; i <= count; ++i)
        info.servers.push_back(Read(configFile, ("ServerIP" + std::to_string(i)).c_str()));
    info.defaultIpNum = std::atoi(Read(configFile, "DefaultIPNum").c_str());
    info.port = std::atoi(Read(configFile, "ServerPort").c_str());
    const std::string check = Read(configFile, "Check");
    if (check.empty())
        return info;
    info.savePassword = std::atoi(check.c_str()) != 0;
    if (!info.savePassword)
        return info;
    info.userName = Read(configFile, "UserName");
    // The number is 1-based: with two servers, 2 picks servers[1], while 0 or 3 gives an empty
    // server name for the store lookup.
    const std::string server = info.defaultIpNum > 0 && info.defaultIpNum <= static_cast<int>(info.servers.size())
                                   ? info.servers[info.defaultIpNum - 1]
                                   : std::string();
    const std::string clear = Read(configFile, "Password");
    std::optional<std::string> kept = store.Load(server, info.userName);
    // A stored password wins over the clear one, which is saved only when the store has none.
    if (!kept && !clear.empty() && store.Save(server, info.userName, clear))
        kept = clear;
    info.password = kept.value_or(clear);
    // The clear value goes only once the store holds a password; after a failed Save it stays in
    // the file and is still returned.
    if (kept && !clear.empty())
        WritePrivateProfileString(kSection, "Password", nullptr, configFile.c_str());
    return info;
}

bool SaveLoginInfo(const std::string& configFile, const std::string& watchFile, LoginInfo& info,
                   const std::string& server, int port, const std::string& user, const std::string& password,
                   bool savePassword, IPasswordStore& store)
{
    bool ok = WriteInt(configFile, kSection, "Check", savePassword ? 1 : 0);
    // The call stands left of "&& ok", so each later write still runs after an earlier one failed.
    ok = WritePrivateProfileString(kSection, "UserName", user.c_str(), configFile.c_str()) && ok;
    ok = WriteInt(configFile, kSection, "ServerPort", port) && ok;
    // Never in clear: a value left by an older client goes too.
    WritePrivateProfileString(kSection, "Password", nullptr, configFile.c_str());
    ok = (savePassword ? store.Save(server, user, password) : store.Erase(server, user)) && ok;

    size_t position = 0;
    while (position < info.servers.size() && info.servers[position] != server)
        ++position;
    // Not found means position equals the old size, which is also the index of the appended entry.
    // With servers {A, B}, saving B writes DefaultIPNum 2; saving C adds ServerIP3 and writes
    // ServerNum 3 and DefaultIPNum 3.
    if (position == info.servers.size()) {
        info.servers.push_back(server);
        const std::string key = "ServerIP" + std::to_string(info.servers.size());
        ok = WritePrivateProfileString(kSection, key.c_str(), server.c_str(), configFile.c_str()) && ok;
        ok = WriteInt(configFile, kSection, "ServerNum", static_cast<int>(info.servers.size())) && ok;
    }
    info.defaultIpNum = static_cast<int>(position) + 1;
    ok = WriteInt(configFile, kSection, "DefaultIPNum", info.defaultIpNum) && ok;
    info.port = port;
    info.savePassword = savePassword;
    info.userName = user;
    info.password = savePassword ? password : std::string();

    // The watchdog restarts the client with these; the password comes from the same store.
    ok = WritePrivateProfileString(kWatchSection, "UserName", user.c_str(), watchFile.c_str()) && ok;
    ok = WriteInt(watchFile, kWatchSection, "ServerPort", port) && ok;
    WritePrivateProfileString(kWatchSection, "Password", nullptr, watchFile.c_str());
    ok = WritePrivateProfileString(kWatchSection, "ServerIP", server.c_str(), watchFile.c_str()) && ok;
    return ok;
}
