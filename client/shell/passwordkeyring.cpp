/*
 * Keeps login passwords in the desktop keyring through libsecret's blocking calls, one entry for
 * each server and user pair. Answers probes whether the keyring can be used; the other operations
 * share Schema for the attributes and Failed for logging and freeing errors.
 */
#include "client/shell/passwordkeyring.h"

#include <libsecret/secret.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "base/log/clogger.h"

namespace {

const SecretSchema* Schema()
{
    // Built once on first use. The zeroed struct leaves the name after "user" null, which ends the
    // attribute list.
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "org.qel.QelClient.LoginPassword";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0].name = "server";
        s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        s.attributes[1].name = "user";
        s.attributes[1].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        return s;
    }();
    return &schema;
}

// Takes over the error: it is freed here, so callers must not touch it afterwards.
bool Failed(GError* error, const char* what)
{
    if (!error)
        return false;
    QEL_LOG(LOG_WARNING, "keyring: %s failed: %s", what, error->message);
    g_error_free(error);
    return true;
}

}  // namespace

bool CKeyringPasswordStore::Answers()
{
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus)
        return false;
    GError* error = nullptr;
    // Only an error means no answer; finding no password is a normal reply.
    gchar* secret = secret_password_lookup_sync(Schema(), nullptr, &error, "server", "", "user", "", nullptr);
    if (secret)
        secret_password_free(secret);
    if (error) {
        QEL_LOG(LOG_INFO, "keyring: no answer (%s); passwords go to the owner-only file", error->message);
        g_error_free(error);
        return false;
    }
    return true;
}

bool CKeyringPasswordStore::Save(const std::string& server, const std::string& user, const std::string& password)
{
    GError* error = nullptr;
    const std::string label = "QelClient login " + user + "@" + server;
    // The final null ends the attribute name and value pairs.
    const gboolean ok =
        secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), password.c_str(), nullptr,
                                   &error, "server", server.c_str(), "user", user.c_str(), nullptr);
    // Failed comes first so that an error is logged and freed whatever ok says.
    return !Failed(error, "store") && ok;
}

std::optional<std::string> CKeyringPasswordStore::Load(const std::string& server, const std::string& user)
{
    GError* error = nullptr;
    gchar* secret =
        secret_password_lookup_sync(Schema(), nullptr, &error, "server", server.c_str(), "user", user.c_str(), nullptr);
    // Null without an error means that no entry matches.
    if (Failed(error, "lookup") || !secret)
        return std::nullopt;
    std::string password = secret;
    secret_password_free(secret);
    return password;
}

bool CKeyringPasswordStore::Erase(const std::string& server, const std::string& user)
{
    GError* error = nullptr;
    // The result is ignored because it is false when nothing was removed; erasing a missing entry
    // thus succeeds.
    secret_password_clear_sync(Schema(), nullptr, &error, "server", server.c_str(), "user", user.c_str(), nullptr);
    return !Failed(error, "clear");
}
