// The web launcher control as a page's host has it: its library copied into a folder beside a fake
// updater named "Tavrin", registered into a temporary registry file, made by ProgID and called by
// dispatch number. The fake records its argument array, its standard input and its own
// /proc/self/cmdline and environment.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/component/component.h"
#include "platform/component/dispatchtable.h"
#include "platform/testing/tempdir.h"
#include "platform/win/profile.h"
#include "weblauncher/qelwebactivexids.h"

namespace {

namespace fs = std::filesystem;
using namespace qel::component;
using namespace qel::weblauncher;
using qel::testing::TempDir;

// What one start of the fake updater left behind, decoded by WaitForRecord. All fields stay empty
// when no record came in time, so a test must check argv before it indexes into it.
struct Record {
    std::vector<std::string> argv;
    std::string input;
    std::string cmdline;
    std::string environ_;
};

// Turns two hex digits into one byte, so "5061" gives "Pa". An empty string gives an empty one, a
// last odd digit is dropped, and std::stoi throws when a pair doesn't start with a hex digit.
std::string Unhex(const std::string& hex)
{
    std::string out;
    // Written as k + 1 < size, as size() - 1 would wrap round to a huge number for an empty
    // string.
    for (size_t k = 0; k + 1 < hex.size(); k += 2)
        out += static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16));
    return out;
}

// The host's side of the control: it counts the requests to end the message loop instead of ending
// one, so a test can tell a start (one more) from a refusal (no change).
class CountingSite : public IControlSite {
public:
    void QuitMessageLoop(int exitCode) override
    {
        ++quits;
        lastCode = exitCode;
    }
    int quits = 0;
    // Starts at -1 so that an exit code of 0 shows that the control really passed it.
    int lastCode = -1;
};

// The folder, the registry file and the loaded library are made once and shared by the tests; the
// control and its site are new for each test. A test that changes the shared folder must put it
// back.
class WebActiveX : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new TempDir;
        fs::create_directories(*dir_ / "lib");
        fs::copy_file(QEL_WEBACTIVEX_LIBRARY, *dir_ / "lib/libQelWebActiveX.so");
        fs::copy_file(QEL_FAKE_UPDATER, *dir_ / "lib/Tavrin");
        registry_ = *dir_ / "registry.ini";
        // Registered as an installer would, under a path whose folder ends in "/".
        library_ = new ComponentLibrary;
        // A failed assertion only leaves this function, so registered_ keeps its -1 and SetUp then
        // stops each test. The doubled slash is deliberate: the start test expects the updater's
        // path with a single one.
        ASSERT_TRUE(library_->Load(*dir_ / "lib//libQelWebActiveX.so")) << library_->Error();
        registered_ = library_->Register(registry_);
    }
    static void TearDownTestSuite()
    {
        // The library object goes before the folder its file was loaded from.
        delete library_;
        delete dir_;
    }

    void SetUp() override
    {
        ASSERT_EQ(registered_, S_OK);
        ComponentRegistry registry(registry_);
        control_ = CreateRegisteredControl(registry, kProgId, &own_);
        ASSERT_TRUE(control_);
        control_->SetClientSite(&site_);
        fs::remove(Updater() + ".away");
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when control_ may be null. The site is taken
        // back because site_ is declared after control_ and so is destroyed first; the control
        // would otherwise hold a dangling pointer.
        if (control_)
            control_->SetClientSite(nullptr);
        // Without this the next test's WaitForRecord would find the old record at once and take it
        // for its own. Removing a file that isn't there is no error.
        fs::remove(RecordFile());
        // The fake updaters that ended.
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    }

    static std::string Updater() { return *dir_ / "lib/Tavrin"; }
    static std::string RecordFile() { return *dir_ / "lib/record"; }

    // Calls a method the way a script host does, by dispatch number, and returns its answer as a
    // number.
    int32_t Call(DISPID id, std::vector<Variant> args)
    {
        Variant result;
        EXPECT_EQ(control_->Invoke(id, DISPATCH_METHOD, args, &result), S_OK);
        // Stays -1 if the result can't be read as a number, which no test can mistake for the
        // expected 0.
        int32_t value = -1;
        EXPECT_TRUE(result.ToInt32(&value));
        return value;
    }

    // The fake updater's record, once it has written it (it is written whole, then renamed).
    Record WaitForRecord()
    {
        Record record;
        // The updater runs as a separate process, so its record may come after the call has
        // returned. A steady clock keeps the limit at 60 seconds even if the system time is
        // changed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!fs::exists(RecordFile()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(RecordFile());
        size_t count = 0;
        // The file holds blank-separated words: the argument count, that many arguments in hex,
        // then the input, the command line and the environment. A missing or unreadable file ends
        // here with an empty record.
        if (!(in >> count))
            return record;
        std::string hex;
        // The count is tested before the read, so the word after the last argument is left in the
        // stream for the input field.
        for (size_t k = 0; k < count && in >> hex; ++k)
            record.argv.push_back(Unhex(hex));
        in >> hex;
        // An empty input is written as "-", since >> skips blanks and could never return an empty
        // word; the next field would be taken in its place.
        record.input = Unhex(hex == "-" ? "" : hex);
        in >> hex;
        record.cmdline = Unhex(hex);
        in >> hex;
        record.environ_ = Unhex(hex);
        return record;
    }

    static TempDir* dir_;
    static std::string registry_;
    static ComponentLibrary* library_;
    static int registered_;
    // Declared before control_ and so destroyed after it, as members go in reverse order.
    ComponentLibrary own_;
    std::unique_ptr<IControl> control_;
    CountingSite site_;
};

TempDir* WebActiveX::dir_ = nullptr;
std::string WebActiveX::registry_;
ComponentLibrary* WebActiveX::library_ = nullptr;
// Differs from S_OK until Register has answered.
int WebActiveX::registered_ = -1;

TEST_F(WebActiveX, RegistrationWritesBothClassesTheCategoriesAndTheTypeLibrary)
{
    // Reads the registry file as a plain profile, so the stored text is checked without going
    // through ComponentRegistry.
    auto read = [&](const std::string& section, const char* key) {
        return qel::profile::ReadString(registry_, section, key);
    };
    EXPECT_EQ(read(kClassId, "ProgId"), kProgId);
    EXPECT_EQ(read(kClassId, "Name"), "QelWebActiveX Control");
    // Numbers are stored in decimal: 0x20191 is written as "131473".
    EXPECT_EQ(read(kClassId, "MiscStatus"), std::to_string(0x20191));
    EXPECT_EQ(read(kClassId, "ThreadingModel"), "Apartment");
    EXPECT_EQ(read(kClassId, "Insertable"), "1");
    EXPECT_EQ(read(kClassId, "TypeLib"), kTypeLibId);
    EXPECT_EQ(read(kClassId, "Version"), "1.0");
    EXPECT_EQ(read(kPropPageClassId, "ProgId"), "QELWEBACTIVEX.QelWebActiveXPropPage.1");
    EXPECT_EQ(read(kPropPageClassId, "Name"), "QelWebActiveX Property Page");
    EXPECT_EQ(read(kTypeLibId, "TypeLibName"), "QelWebActiveXLib");
    EXPECT_EQ(read(kTypeLibId, "Locale"), "0x0409");
    ComponentRegistry registry(registry_);
    // The vectors are compared in order, so scripting must be listed before initializing.
    EXPECT_EQ(registry.ClassCategories(kClassId),
              (std::vector<std::string>{CATID_SafeForScripting, CATID_SafeForInitializing}));
    EXPECT_EQ(registry.CategoryDescription(CATID_SafeForScripting, 0x409), "Controls that are safely scriptable");
    EXPECT_EQ(registry.CategoryDescription(CATID_SafeForInitializing, 0x409),
              "Controls safely initializable from persistent data");
    EXPECT_TRUE(registry.ClassCategories(kPropPageClassId).empty());

    // The type information: the library, the two interfaces, the two methods and no events.
    const TypeInfo* info = control_->GetTypeInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->library, "QelWebActiveXLib");
    EXPECT_STREQ(info->dispatchInterface, "_DQelWebActiveX");
    EXPECT_STREQ(info->eventInterface, "_DQelWebActiveXEvents");
    EXPECT_TRUE(info->events.empty());
    ASSERT_EQ(info->members->Rows().size(), 2u);
    const DispatchRows::Row* start = info->members->FindByName("StartClient", DISPATCH_METHOD);
    const DispatchRows::Row* startQel = info->members->FindByName("StartQelClient", DISPATCH_METHOD);
    ASSERT_TRUE(start != nullptr && startQel != nullptr);
    EXPECT_EQ(start->id, 1);
    EXPECT_EQ(start->args.Count(), 5u);
    EXPECT_EQ(startQel->id, 2);
    EXPECT_EQ(startQel->args.Count(), 6u);
    // A property page makes no object.
    EXPECT_EQ(library_->Create(kPropPageClassId), nullptr);

    // Removing it takes both classes and the type library out; the categories stay defined.
    TempDir other;
    // A registry file of its own, so that unregistering doesn't take the classes from the one the
    // other tests use.
    const std::string file = other / "registry.ini";
    ASSERT_EQ(library_->Register(file), S_OK);
    EXPECT_EQ(library_->Unregister(file), S_OK);
    ComponentRegistry removed(file);
    EXPECT_EQ(removed.ClassIdOf(kProgId), "");
    EXPECT_EQ(removed.ClassIdOf("QELWEBACTIVEX.QelWebActiveXPropPage.1"), "");
    EXPECT_EQ(qel::profile::ReadString(file, kTypeLibId, "TypeLibName"), "");
    EXPECT_EQ(removed.CategoryDescription(CATID_SafeForScripting, 0x409), "Controls that are safely scriptable");
}

TEST_F(WebActiveX, RegistrationAnswersTheStepThatFailed)
{
    TempDir other;
    // The cast is needed because the codes have their top bit set and would be negative as a
    // signed int. With no folder to write into, the first step, the type library, already fails.
    EXPECT_EQ(static_cast<uint32_t>(library_->Register(other / "no-such-folder/registry.ini")), 0x80040200u);
    // A registry file that grows past what a profile file may hold once the type library is in:
    // the type library is written, the control's first category step can't be.
    const std::string probe = other / "probe.ini";
    {
        std::ofstream(probe) << ";\n";
    }
    ComponentRegistry(probe).RegisterTypeLib(TypeLibInfo{kTypeLibId, kTypeLibName, kTypeLibVersion, kTypeLibLocale},
                                             library_->Path());
    // Measures what the type library entry adds, less the two bytes of ";" and newline already
    // there. The same library path is used as in the real registration, since its length counts.
    const size_t typeLibBytes = fs::file_size(probe) - 2;
    const size_t limit = 16u << 20;
    const std::string full = other / "full.ini";
    {
        std::ofstream out(full, std::ios::binary);
        // One comment line sized so that the file ends one byte over the limit once the type
        // library is in. If that entry took 200 bytes, the file would start at 16777017 bytes and
        // grow to 16777217, against a limit of 16777216.
        out << ";" << std::string(limit + 1 - typeLibBytes - 2, 'x') << "\n";
    }
    EXPECT_EQ(static_cast<uint32_t>(library_->Register(full)), 0x80040201u);
}

TEST_F(WebActiveX, StartClientStartsTheUpdaterBesideTheLibraryWithThePasswordOnItsInput)
{
    // The blanks and the "-w" inside would show up as extra arguments if the password ever reached
    // a command line.
    const std::string password = "Pa55 word-with -w blanks";
    EXPECT_EQ(Call(WA_STARTCLIENT, {Variant::Int32(1), Variant::String("127.0.0.1"), Variant::Int32(9000),
                                    Variant::String("admin"), Variant::String(password)}),
              0);
    const Record record = WaitForRecord();
    ASSERT_FALSE(record.argv.empty());
    // The expected folder is made canonical because the control resolves its own path, which
    // matters where the temporary folder lies behind a symbolic link.
    EXPECT_EQ(record.argv[0], fs::canonical(dir_->path()).string() + "/lib/Tavrin");
    EXPECT_EQ(std::vector<std::string>(record.argv.begin() + 1, record.argv.end()),
              (std::vector<std::string>{"-i", "127.0.0.1", "-p", "9000", "-u", "admin", "-wstdin", "-autologin"}));
    EXPECT_EQ(record.input, password + "\n");
    // The password is in no process's arguments or environment: the updater's, nor the host's.
    EXPECT_EQ(record.cmdline.find(password), std::string::npos);
    // The first word is looked for as well: /proc separates arguments by zero bytes, so a password
    // split at its blanks would escape the search for the whole.
    EXPECT_EQ(record.cmdline.find("Pa55"), std::string::npos);
    EXPECT_EQ(record.environ_.find("Pa55"), std::string::npos);
    std::ifstream self("/proc/self/cmdline", std::ios::binary);
    const std::string own((std::istreambuf_iterator<char>(self)), std::istreambuf_iterator<char>());
    EXPECT_EQ(own.find("Pa55"), std::string::npos);
    EXPECT_EQ(site_.quits, 1);
    EXPECT_EQ(site_.lastCode, 0);
}

TEST_F(WebActiveX, StartQelClientPassesTheStartOptionsAndRefusedValuesStartNothing)
{
    EXPECT_EQ(
        Call(WA_STARTQELCLIENT, {Variant::String("demo.local"), Variant::Int32(65535), Variant::String("op"),
                                 Variant::String(""), Variant::String("-op Monitor -cam ch1_1_1"), Variant::Int32(2)}),
        0);
    const Record record = WaitForRecord();
    EXPECT_EQ(std::vector<std::string>(record.argv.begin() + 1, record.argv.end()),
              (std::vector<std::string>{"-i", "demo.local", "-p", "65535", "-u", "op", "-wstdin", "-op", "Monitor",
                                        "-cam", "ch1_1_1"}));
    // An empty password still sends its line end, so the updater reads an empty line and not an
    // end of input.
    EXPECT_EQ(record.input, "\n");
    EXPECT_EQ(site_.quits, 1);
    // Cleared so that the wait at the end can't return this first record.
    fs::remove(RecordFile());

    // Each refused: 0, nothing started, the host's loop goes on.
    const std::vector<std::vector<Variant>> refused = {
        {Variant::String("1.2.3.4 -nocheck"), Variant::Int32(80), Variant::String("u"), Variant::String("p"),
         Variant::String(""), Variant::Int32(0)},
        {Variant::String("1.2.3.4"), Variant::Int32(65536), Variant::String("u"), Variant::String("p"),
         Variant::String(""), Variant::Int32(0)},
        {Variant::String("1.2.3.4"), Variant::Int32(80), Variant::String("-u"), Variant::String("p"),
         Variant::String(""), Variant::Int32(0)},
        {Variant::String("1.2.3.4"), Variant::Int32(80), Variant::String("u"), Variant::String("p"),
         Variant::String("x -w evil"), Variant::Int32(1)},
    };
    // In turn: a host with a blank and a switch in it, a port one above the highest (65535 was
    // accepted above), a user that starts with "-", and start options that carry "-w".
    for (const std::vector<Variant>& args : refused)
        EXPECT_EQ(Call(WA_STARTQELCLIENT, args), 0);
    EXPECT_EQ(site_.quits, 1);
    // A call after the refused ones starts the updater again: had any of them started it, its record
    // would be there first and differ.
    EXPECT_EQ(Call(WA_STARTCLIENT, {Variant::Int32(0), Variant::String("10.0.0.9"), Variant::Int32(1),
                                    Variant::String("last"), Variant::String("x")}),
              0);
    const Record last = WaitForRecord();
    // Index 6 is the user: the program, "-i", the host, "-p", the port and "-u" come before it.
    ASSERT_GE(last.argv.size(), 7u);
    EXPECT_EQ(last.argv[6], "last");
    EXPECT_EQ(site_.quits, 2);
}

TEST_F(WebActiveX, AMissingUpdaterAnswersZeroAndLeavesTheLoopRunning)
{
    fs::rename(Updater(), Updater() + ".away");
    EXPECT_EQ(Call(WA_STARTCLIENT, {Variant::Int32(1), Variant::String("127.0.0.1"), Variant::Int32(9000),
                                    Variant::String("admin"), Variant::String("pw")}),
              0);
    // Put back before the remaining checks, as the other tests share this folder. The check above
    // is an EXPECT, so a failure there still reaches this line.
    fs::rename(Updater() + ".away", Updater());
    EXPECT_EQ(site_.quits, 0);
    EXPECT_FALSE(fs::exists(RecordFile()));
}

TEST_F(WebActiveX, CallsAreCheckedByTheDispatchTable)
{
    Variant result;
    // One argument where five are declared; the next two ask for a number no member has, and for a
    // method as if it were a property.
    EXPECT_EQ(control_->Invoke(WA_STARTCLIENT, DISPATCH_METHOD, {Variant::Int32(1)}, &result), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(control_->Invoke(3, DISPATCH_METHOD, {}, &result), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(control_->Invoke(WA_STARTCLIENT, DISPATCH_PROPERTYGET, {}, &result), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(control_->Invoke(WA_STARTQELCLIENT, DISPATCH_METHOD,
                               {Variant::String("h"), Variant::String("port"), Variant::String("u"),
                                Variant::String("p"), Variant::String(""), Variant::Int32(0)},
                               &result),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(site_.quits, 0);
}

// Writes each drawing call down as text, so one comparison covers the calls, their order and their
// coordinates.
class RecordingContext : public IDrawContext {
public:
    void FillRect(const RECT& rect, COLORREF colour) override
    {
        calls.push_back("fill " + Text(rect) + " " + std::to_string(colour));
    }
    void Ellipse(const RECT& rect) override { calls.push_back("ellipse " + Text(rect)); }
    static std::string Text(const RECT& r)
    {
        std::ostringstream s;
        s << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        return s.str();
    }
    std::vector<std::string> calls;
};

TEST_F(WebActiveX, DrawsAWhiteFaceWithTheInscribedEllipse)
{
    RecordingContext dc;
    // Bounds away from the origin and wider than high, so a lost offset or swapped sides would
    // change the text. White is 0xFFFFFF, 16777215 in decimal.
    control_->Draw(dc, RECT{10, 20, 110, 70});
    EXPECT_EQ(dc.calls, (std::vector<std::string>{"fill 10,20,110,70 16777215", "ellipse 10,20,110,70"}));
    EXPECT_EQ(control_->CreateControlWindow(0, RECT{0, 0, 10, 10}, 1), 0u);
}

}  // namespace
