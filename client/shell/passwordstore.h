// Where a remembered login password is kept: never in a settings file. The desktop keyring holds
// it when one answers; otherwise an owner-only (0600) file in the user's config folder does.
// A password is filed under the server address and the user name it belongs to.
//
// Threads: any; each call is complete in itself.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "client/shell/ipasswordstore.h"

// An owner-only file: the folder is made 0700 when missing, the file is made 0600 and replaced
// whole (a reader finds the old entries or the new ones), 0600 again at every save. One entry per line: server, a tab,
// user, a tab, password, with "\" , tab and line breaks escaped.
class CPasswordFileStore : public IPasswordStore {
public:
    explicit CPasswordFileStore(std::string filePath) : path_(std::move(filePath)) {}
    // $XDG_CONFIG_HOME/QelClient/login-secrets (~/.config when unset).
    static std::string DefaultPath();

    bool Save(const std::string& server, const std::string& user, const std::string& password) override;
    std::optional<std::string> Load(const std::string& server, const std::string& user) override;
    bool Erase(const std::string& server, const std::string& user) override;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// The store the client uses: the desktop keyring when it answers, else the owner-only file.
std::unique_ptr<IPasswordStore> MakeDefaultPasswordStore();
