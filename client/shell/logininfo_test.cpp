/*
 * Checks the file password store and the login settings that rely on it, using real files in
 * temporary folders. The store tests cover permissions, odd characters, a refused write, the
 * default path and the choice made without a session bus. The LoginInfoTest cases save or plant
 * settings, read them back through ReadLoginInfo, and check what the settings files and the store
 * hold afterwards. Tests that change environment variables put them back through EnvGuard, since
 * the environment is shared by the whole process.
 */
#include "client/shell/logininfo.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "client/shell/passwordstore.h"
#include "platform/testing/tempdir.h"
#include "platform/win/profile.h"

namespace {

using qel::testing::TempDir;

// Holds '=' and ';', which have a meaning of their own in ini files, so the clear-password test
// also shows that they survive being read from one.
constexpr const char* kSecret = "S3cr=t;pw";

// Puts the environment variables back as they were when the test ends.
class EnvGuard {
public:
    // Fills saved_ in step with names_, so index i in both belongs to the same variable.
    explicit EnvGuard(std::vector<std::string> names) : names_(std::move(names))
    {
        for (const auto& name : names_) {
            const char* value = std::getenv(name.c_str());
            // No value records that the variable was unset, which differs from set but empty; the
            // destructor unsets it again in that case.
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    // Runs on an early return from a failed ASSERT too, so later tests see the old environment.
    ~EnvGuard()
    {
        for (size_t i = 0; i < names_.size(); ++i) {
            if (saved_[i])
                setenv(names_[i].c_str(), saved_[i]->c_str(), 1);
            else
                unsetenv(names_[i].c_str());
        }
    }

private:
    std::vector<std::string> names_;
    std::vector<std::optional<std::string>> saved_;
};

// Gives the permission bits only. When stat fails, the expectation reports it and the zeroed
// struct makes the result 0.
unsigned Mode(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

// Every file under the folder that is not the password store itself.
void ExpectNoFileHolds(const std::string& folder, const std::string& secret, const std::string& storePath)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path() == storePath)
            continue;
        EXPECT_EQ(TempDir::Read(entry.path().string()).find(secret), std::string::npos) << entry.path();
    }
}

TEST(PasswordFileStore, OwnerOnlyFileThatKeepsOddCharacters)
{
    TempDir dir;
    const std::string path = dir.path() + "/config/QelClient/login-secrets";
    CPasswordFileStore store(path);
    EXPECT_FALSE(store.Load("10.0.0.1", "admin"));
    // Tab, backslash and newline must come back unchanged, and must not disturb the entry saved
    // next.
    ASSERT_TRUE(store.Save("10.0.0.1", "admin", "a\tb\\c\nd"));
    ASSERT_TRUE(store.Save("10.0.0.2", "admin", "other"));
    EXPECT_EQ(Mode(path), 0600u);
    EXPECT_EQ(Mode(dir.path() + "/config/QelClient"), 0700u);
    EXPECT_EQ(store.Load("10.0.0.1", "admin").value_or("?"), "a\tb\\c\nd");
    // A second store object on the same path finds the entry, so it was read from the file and not
    // from the first object's memory.
    EXPECT_EQ(CPasswordFileStore(path).Load("10.0.0.2", "admin").value_or("?"), "other");
    EXPECT_FALSE(store.Load("10.0.0.1", "Admin"));
    ASSERT_TRUE(store.Erase("10.0.0.1", "admin"));
    EXPECT_FALSE(store.Load("10.0.0.1", "admin"));
    EXPECT_TRUE(store.Load("10.0.0.2", "admin"));
    EXPECT_EQ(Mode(path), 0600u);
    // Erasing an entry that does not exist counts as success.
    EXPECT_TRUE(store.Erase("nowhere", "nobody"));
    // A store file loosened by hand is its owner's alone again after the next save.
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    ASSERT_TRUE(store.Save("10.0.0.3", "admin", "third"));
    EXPECT_EQ(Mode(path), 0600u);
}

// A write the disk refuses (here: larger than the process may write, which holds for root too)
// leaves the entries that were there, whole, and nothing beside them.
TEST(PasswordFileStore, AFailedWriteLeavesTheEntriesThatWereThere)
{
    TempDir dir;
    const std::string path = dir.path() + "/QelClient/login-secrets";
    CPasswordFileStore store(path);
    ASSERT_TRUE(store.Save("10.0.0.1", "admin", "kept"));
    const std::string before = TempDir::Read(path);
    struct rlimit limit {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Only the soft limit drops, to 4096 bytes; the hard limit stays, so the old soft limit can be
    // set again. The 8192-character password cannot fit.
    const rlimit small{4096, limit.rlim_max};
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = store.Save("10.0.0.2", "admin", std::string(8192, 'x'));
    // Limit and signal handler are restored before the checks, so a failing check does not return
    // with them still changed.
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_EQ(TempDir::Read(path), before);
    EXPECT_EQ(store.Load("10.0.0.1", "admin").value_or("?"), "kept");
    EXPECT_FALSE(store.Load("10.0.0.2", "admin"));
    EXPECT_EQ(Mode(path), 0600u);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() + "/QelClient"))
        names.push_back(entry.path().filename().string());
    // The folder must list just the store file; a leftover temporary file would show up here.
    EXPECT_EQ(names, std::vector<std::string>{"login-secrets"});
}

TEST(PasswordFileStore, DefaultPathIsInTheUsersConfigFolder)
{
    const EnvGuard env({"XDG_CONFIG_HOME", "HOME"});
    setenv("XDG_CONFIG_HOME", "/tmp/qel-xdg", 1);
    EXPECT_EQ(CPasswordFileStore::DefaultPath(), "/tmp/qel-xdg/QelClient/login-secrets");
    // With XDG_CONFIG_HOME gone, the path falls back to .config under HOME.
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", "/home/op", 1);
    EXPECT_EQ(CPasswordFileStore::DefaultPath(), "/home/op/.config/QelClient/login-secrets");
}

TEST(PasswordStore, WithoutASessionBusTheFileKeepsThePassword)
{
    TempDir dir;
    const EnvGuard env({"DBUS_SESSION_BUS_ADDRESS", "XDG_CONFIG_HOME"});
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // Sends the default store's file into the temporary folder, away from the real user's
    // configuration.
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    auto store = MakeDefaultPasswordStore();
    ASSERT_TRUE(store->Save("127.0.0.1", "op", kSecret));
    EXPECT_EQ(Mode(dir.path() + "/QelClient/login-secrets"), 0600u);
    EXPECT_EQ(store->Load("127.0.0.1", "op").value_or(""), kSecret);
}

class LoginInfoTest : public ::testing::Test {
protected:
    // Members are initialised in this order: the paths need dir, and store needs storePath, so the
    // declarations must not be reordered.
    TempDir dir;
    std::string config = dir.Write("home/Qel_Config.ini", "[Interface]\nLanguage=English\n");
    std::string watch = dir / "home/Watch_Config.ini";
    // Lies outside "home", the folder searched for the secret.
    std::string storePath = dir / "secrets/login-secrets";
    CPasswordFileStore store{storePath};
};

TEST_F(LoginInfoTest, SavedLoginIsReadBackAndThePasswordIsInNoSettingsFile)
{
    LoginInfo info = ReadLoginInfo(config, store);
    EXPECT_TRUE(info.servers.empty());
    EXPECT_EQ(info.defaultIpNum, 0);
    EXPECT_FALSE(info.savePassword);

    ASSERT_TRUE(SaveLoginInfo(config, watch, info, "10.1.1.1", 9000, "admin", kSecret, true, store));
    ASSERT_TRUE(SaveLoginInfo(config, watch, info, "10.1.1.2", 9001, "admin", kSecret, true, store));
    // Saving the first server again must not add a third entry: the count stays 2 and DefaultIPNum
    // goes from 2 back to 1.
    ASSERT_TRUE(SaveLoginInfo(config, watch, info, "10.1.1.1", 9000, "admin", kSecret, true, store));
    EXPECT_EQ(qel::profile::ReadString(config, "Login_Info", "ServerNum"), "2");
    EXPECT_EQ(qel::profile::ReadString(config, "Login_Info", "ServerIP1"), "10.1.1.1");
    EXPECT_EQ(qel::profile::ReadString(config, "Login_Info", "ServerIP2"), "10.1.1.2");
    EXPECT_EQ(qel::profile::ReadString(config, "Login_Info", "DefaultIPNum"), "1");
    EXPECT_EQ(qel::profile::ReadString(config, "Login_Info", "Check"), "1");
    // The default "absent" tells a removed key from one that is present but empty.
    EXPECT_EQ(qel::profile::ReadString(config, "Login_Info", "Password", "absent"), "absent");
    EXPECT_EQ(qel::profile::ReadString(watch, "QelClient", "UserName"), "admin");
    EXPECT_EQ(qel::profile::ReadString(watch, "QelClient", "ServerIP"), "10.1.1.1");
    EXPECT_EQ(qel::profile::ReadString(watch, "QelClient", "ServerPort"), "9000");
    EXPECT_EQ(qel::profile::ReadString(watch, "QelClient", "Password", "absent"), "absent");
    ExpectNoFileHolds(dir / "home", kSecret, storePath);
    EXPECT_EQ(Mode(storePath), 0600u);

    LoginInfo again = ReadLoginInfo(config, store);
    EXPECT_EQ(again.servers, (std::vector<std::string>{"10.1.1.1", "10.1.1.2"}));
    EXPECT_EQ(again.defaultIpNum, 1);
    EXPECT_EQ(again.port, 9000);
    EXPECT_TRUE(again.savePassword);
    EXPECT_EQ(again.userName, "admin");
    EXPECT_EQ(again.password, kSecret);
}

TEST_F(LoginInfoTest, TurningTheFlagOffForgetsThePassword)
{
    LoginInfo info;
    ASSERT_TRUE(SaveLoginInfo(config, watch, info, "10.1.1.1", 9000, "admin", kSecret, true, store));
    // The same server and user as before, so the erase hits the entry that the first save made.
    ASSERT_TRUE(SaveLoginInfo(config, watch, info, "10.1.1.1", 9000, "admin", kSecret, false, store));
    EXPECT_EQ(qel::profile::ReadString(config, "Login_Info", "Check"), "0");
    EXPECT_FALSE(store.Load("10.1.1.1", "admin"));
    LoginInfo again = ReadLoginInfo(config, store);
    EXPECT_FALSE(again.savePassword);
    // The file still has a UserName, but with Check at 0 the read returns before reaching it. The
    // server list is read earlier and stays.
    EXPECT_EQ(again.userName, "");
    EXPECT_EQ(again.password, "");
    EXPECT_EQ(again.servers.size(), 1u);
}

TEST_F(LoginInfoTest, AClearPasswordLeftByAnOlderClientMovesToTheStore)
{
    // Replaces the fixture's settings file with one that has the password in clear, while the
    // store is still empty.
    config = dir.Write("home/Qel_Config.ini",
                       "[Login_Info]\nServerNum=1\nServerIP1=10.1.1.1\nDefaultIPNum=1\n"
                       "ServerPort=9000\nCheck=1\nUserName=admin\nPassword=" +
                           std::string(kSecret) + "\n");
    LoginInfo info = ReadLoginInfo(config, store);
    EXPECT_EQ(info.password, kSecret);
    EXPECT_EQ(store.Load("10.1.1.1", "admin").value_or(""), kSecret);
    EXPECT_EQ(qel::profile::ReadString(config, "Login_Info", "Password", "absent"), "absent");
    EXPECT_EQ(qel::profile::ReadString(config, "Login_Info", "UserName"), "admin");
    ExpectNoFileHolds(dir / "home", kSecret, storePath);
}

TEST_F(LoginInfoTest, AClearPasswordStaysWhenTheStoreCannotTakeIt)
{
    // Folders cannot be created under /proc, not even by root, so each save to this store fails.
    CPasswordFileStore broken("/proc/qel-no-such-folder/secrets");
    config = dir.Write("home/Qel_Config.ini",
                       "[Login_Info]\nServerNum=1\nServerIP1=h\nDefaultIPNum=1\nCheck=1\n"
                       "UserName=u\nPassword=pw\n");
    LoginInfo info = ReadLoginInfo(config, broken);
    // The login can still use the password, although it could not be moved.
    EXPECT_EQ(info.password, "pw");
    EXPECT_EQ(qel::profile::ReadString(config, "Login_Info", "Password"), "pw");  // nothing is lost
}

}  // namespace
