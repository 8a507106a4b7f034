/*
 * Checks the choice of the program folder and its seeding from defaults. The first test changes
 * process-wide environment variables under an EnvGuard, so later tests see the old values; the
 * second passes temporary folders directly and needs no environment.
 */
#include "platform/win/programfolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/tempdir.h"

namespace {

using qel::testing::TempDir;

// Puts the environment variables back as they were when the test ends.
class EnvGuard {
public:
    explicit EnvGuard(std::vector<std::string> names) : names_(std::move(names))
    {
        for (const auto& name : names_) {
            const char* value = std::getenv(name.c_str());
            // An unset variable is stored as nullopt, distinct from one set to empty, so that the
            // destructor can unset it again.
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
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
    // Runs parallel to names_: saved_[i] is the old value of names_[i].
    std::vector<std::optional<std::string>> saved_;
};

unsigned Mode(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

TEST(ProgramFolder, HomeOverrideThenTheUsersDataFolder)
{
    // Must be made before the first setenv, as it saves the values it finds at that moment.
    const EnvGuard env({"QEL_HOME", "XDG_DATA_HOME", "HOME"});
    setenv("QEL_HOME", "/tmp/qel-home", 1);
    EXPECT_EQ(qel::ProgramFolder(), "/tmp/qel-home/");
    EXPECT_EQ(qel::ProgramFile("Qel_Config.ini"), "/tmp/qel-home/Qel_Config.ini");
    // Each step removes the variable that ranks higher, so that the next one decides.
    unsetenv("QEL_HOME");
    setenv("XDG_DATA_HOME", "/tmp/qel-data", 1);
    EXPECT_EQ(qel::ProgramFolder(), "/tmp/qel-data/QelClient/");
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/home/op", 1);
    EXPECT_EQ(qel::ProgramFolder(), "/home/op/.local/share/QelClient/");
}

TEST(ProgramFolder, SeededFromTheDefaultsWithoutReplacingTheUsersFiles)
{
    TempDir defaults, home;
    defaults.Write("Qel_Config.ini", "[Interface]\nLanguage=English\n");
    defaults.Write("Language/English.ini", "[Info]\nAuthor=QelClient\n");
    const std::string folder = home.path() + "/QelClient/";
    ASSERT_TRUE(qel::SeedProgramFolder(defaults.path(), folder));
    EXPECT_EQ(Mode(home.path() + "/QelClient"), 0700u);
    EXPECT_EQ(TempDir::Read(folder + "Language/English.ini"), "[Info]\nAuthor=QelClient\n");
    home.Write("QelClient/Qel_Config.ini", "[Interface]\nLanguage=Deutsch\n");
    // The second run meets one file the user has changed and one that is gone: the first must
    // stay, the second must come back.
    std::filesystem::remove(folder + "Language/English.ini");
    ASSERT_TRUE(qel::SeedProgramFolder(defaults.path(), folder));
    EXPECT_EQ(TempDir::Read(folder + "Qel_Config.ini"), "[Interface]\nLanguage=Deutsch\n");
    EXPECT_TRUE(std::filesystem::exists(folder + "Language/English.ini"));
    // Defaults that cannot be read are a failure even though the program folder is already there.
    EXPECT_FALSE(qel::SeedProgramFolder(home.path() + "/no-such-defaults", folder));
}

}  // namespace
