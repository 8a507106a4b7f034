// The login window's remembered servers, user and password ([Login_Info] of "Qel_Config.ini") and
// the copy the watchdog reads ([QelClient] of "Watch_Config.ini"). The password is never written
// to either file: it goes to the password store, filed under the server and the user.
#pragma once

#include <string>
#include <vector>

class IPasswordStore;

struct LoginInfo {
    std::vector<std::string> servers;  // "ServerIP1" .. "ServerIP<ServerNum>"
    int defaultIpNum = 0;              // 1-based entry selected at start; 0 none
    int port = 0;
    bool savePassword = false;  // "Check"
    std::string userName;       // read only with the flag on
    std::string password;       // from the store, only with the flag on
};

// Reads the remembered data. A password still found in clear in the settings file (written by an
// older client) is moved into the store and removed from the file.
LoginInfo ReadLoginInfo(const std::string& configFile, IPasswordStore& store);

// Remembers a successful login: "Check", "UserName" and "ServerPort", the password in the store
// (or forgotten when the flag is off), the server address in the list ("DefaultIPNum" names it,
// appended when new) and the watchdog copy without the password. info.servers is updated.
bool SaveLoginInfo(const std::string& configFile, const std::string& watchFile, LoginInfo& info,
                   const std::string& server, int port, const std::string& user, const std::string& password,
                   bool savePassword, IPasswordStore& store);
