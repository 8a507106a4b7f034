// A store of remembered login passwords (passwordstore.h says where the client keeps them): a
// password is filed under the server address and the user name it belongs to.
//
// Threads: any; each call is complete in itself.
#pragma once

#include <optional>
#include <string>

class IPasswordStore {
public:
    virtual ~IPasswordStore() = default;
    // True when the password is kept.
    virtual bool Save(const std::string& server, const std::string& user, const std::string& password) = 0;
    // None when nothing is kept for the pair (or the store cannot be read).
    virtual std::optional<std::string> Load(const std::string& server, const std::string& user) = 0;
    // Forgets the pair's password; true when nothing is kept for it afterwards.
    virtual bool Erase(const std::string& server, const std::string& user) = 0;
};
