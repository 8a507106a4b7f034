// The desktop keyring through the Secret Service (libsecret). Only used when a session bus is
// known and the service answers a probe; otherwise the owner-only file keeps the passwords.
#pragma once

#include <optional>
#include <string>

#include "client/shell/ipasswordstore.h"

class CKeyringPasswordStore : public IPasswordStore {
public:
    // True when the Secret Service answers a look-up (of an entry that does not exist).
    static bool Answers();

    bool Save(const std::string& server, const std::string& user, const std::string& password) override;
    std::optional<std::string> Load(const std::string& server, const std::string& user) override;
    bool Erase(const std::string& server, const std::string& user) override;
};
