// Export and import of the alarm schemes offscreen, in a scratch folder, with recorded fetches and
// uploads: the files an export writes, the failures that leave none of them behind, and an import
// that refuses missing and hostile files before anything is uploaded or written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "client/alarmcfg/alarmcfgtestsupport.h"
#include "client/alarmcfg/alarmschemefiles.h"

namespace {

using qel::alarmcfg::testing::AlarmConfigFixture;
using qel::bars::testing::ScratchFolder;
namespace fs = std::filesystem;

std::set<std::string> FilesBelow(const std::string& folder)
{
    // Files and folders are held by their path relative to folder, in a set, so the order in which
    // the system lists them does not matter. The iterator's error code forms do not throw; a
    // folder that is not there gives an empty set.
    std::set<std::string> names;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); it != fs::recursive_directory_iterator();
         it.increment(error))
        names.insert(fs::relative(it->path(), folder).string());
    return names;
}

// A file that cannot be opened reads as empty text.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class AlarmSchemeFiles : public AlarmConfigFixture {
protected:
    // Goes through the dialog's own command, with the file chooser scripted to answer
    // set/alarms.xml. The path is returned whether or not the export worked, so a test has to look
    // at Boxes() or the files.
    std::string Export()
    {
        const std::string file = out_ / "set/alarms.xml";
        fs::create_directories(out_ / "set");
        files_->paths = {file};
        dlg_->OnExport();
        return file;
    }
    ScratchFolder out_;
};

// The list, the folder and three parts for each of the two schemes: 1 + 1 + 2 x 3 = 8 names.
const std::set<std::string> kExported = {"alarms.xml",           "Schemes",
                                         "Schemes/1-global.xml", "Schemes/1-enable.xml",
                                         "Schemes/1-link.xml",   "Schemes/2-global.xml",
                                         "Schemes/2-enable.xml", "Schemes/2-link.xml"};

TEST_F(AlarmSchemeFiles, ExportWritesTheListAndEachSchemesParts)
{
    store_.RemoveSchemeDocuments(2);
    Open();
    // The fake fetch stores nothing: scheme 2's parts cannot be written.
    Export();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Failed to export!"});
    // Scheme 1's parts were written before scheme 2 failed; they and the list are removed again,
    // and the empty folder stays.
    EXPECT_EQ(FilesBelow(out_ / "set"), std::set<std::string>{"Schemes"});
    // With its three parts in the store, scheme 2 needs no fetch in the next export, as the empty
    // fetches_ shows.
    ASSERT_EQ(store_.SetSchemeAlarmGlobal(2, new XMLAlarmGlobalParser()), 0);
    ASSERT_EQ(store_.SetSchemeAlarmEnable(2, new XMLAlarmEnableParser()), 0);
    ASSERT_EQ(store_.SetSchemeAlarmLink(2, new XMLAlarmLinkParser()), 0);
    fetches_.clear();
    Export();
    EXPECT_EQ(Boxes(),
              std::vector<std::string>{
                  "Succeed to export! Please copy the file alarms.xml and folder Schemes for others to import."});
    EXPECT_EQ(FilesBelow(out_ / "set"), kExported);
    EXPECT_TRUE(fetches_.empty());
    EXPECT_NE(Read(out_ / "set/Schemes/2-global.xml").find("AlarmGlobal"), std::string::npos);
}

TEST_F(AlarmSchemeFiles, AFailedFetchOrAnUnmadeFolderLeavesNoFilesOfTheExport)
{
    store_.RemoveSchemeDocuments(2);
    Open();
    fetchResult_ = 0;
    const std::string file = Export();
    // One name: the export gives up at the first failed fetch and does not ask for the other two
    // parts.
    EXPECT_EQ(fetches_, std::vector<std::string>{"2-global.xml"});
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Failed to export!"});
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::is_empty(out_ / "set/Schemes"));
    // "Schemes" is a file: the folder cannot be made.
    fs::remove(out_ / "set/Schemes");
    // fs::remove takes a folder only when it is empty, as checked above; a plain file now takes
    // its name.
    std::ofstream(out_ / "set/Schemes") << "x";
    Export();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Failed to create the directory!"});
    EXPECT_EQ(FilesBelow(out_ / "set"), std::set<std::string>{"Schemes"});
}

TEST_F(AlarmSchemeFiles, ImportRefusesMissingAndHostileFilesBeforeAnyUpload)
{
    // Makes a step that rewrites alarms.xml, replacing each match of the pattern. Both strings are
    // captured by value, since the step runs later, from the table.
    const auto withList = [](const std::string& pattern, const std::string& with) {
        return [pattern, with](const std::string& folder) {
            const std::string text = Read(folder + "/alarms.xml");
            std::ofstream(folder + "/alarms.xml", std::ios::trunc)
                << std::regex_replace(text, std::regex(pattern), with);
        };
    };
    // Each row spoils one thing in a good set, so its message comes from that alone. 4294967295
    // fits an unsigned 32-bit id but lies above 2147483647, the highest a list may name.
    const struct {
        const char* name;
        std::function<void(const std::string& folder)> spoil;
        const char* message;
    } cases[] = {
        {"no arming file", [](const std::string& f) { fs::remove(f + "/Schemes/1-enable.xml"); },
         "Not found file 1-enable.xml!"},
        {"no folder", [](const std::string& f) { fs::remove_all(f + "/Schemes"); }, "Not found folder Schemes!"},
        {"scheme id 0", withList("id=\"1\"", "id=\"0\""), "Failed to parse file alarms.xml!"},
        {"scheme id 4294967295", withList("id=\"2\"", "id=\"4294967295\""), "Failed to parse file alarms.xml!"},
        {"a list that is no XML", [](const std::string& f) { std::ofstream(f + "/alarms.xml") << "<AlarmScheme"; },
         "Failed to parse file alarms.xml!"},
        {"a part of 5 MB",
         [](const std::string& f) {
             std::string text = Read(f + "/Schemes/2-global.xml");
             // A long XML comment before the root leaves the document well formed; its 5 << 20 =
             // 5242880 bytes exceed the limit of 1048576, so it is the size that gets the file
             // refused.
             text.insert(text.find("<AlarmGlobal"), "<!--" + std::string(5 << 20, 'x') + "-->");
             std::ofstream(f + "/Schemes/2-global.xml", std::ios::trunc) << text;
         },
         "Failed to parse file 2-global.xml!"},
        {"a part nested 10,000 deep",
         [](const std::string& f) {
             std::string text;
             // 10,000 levels at 3 + 4 characters make 70,000 bytes, well under the size limit, so
             // here the refusal has to come from the parser.
             for (int i = 0; i < 10000; ++i)
                 text += "<a>";
             for (int i = 0; i < 10000; ++i)
                 text += "</a>";
             std::ofstream(f + "/Schemes/1-link.xml", std::ios::trunc) << text;
         },
         "Failed to parse file 1-link.xml!"},
        {"an empty part", [](const std::string& f) { std::ofstream(f + "/Schemes/2-link.xml", std::ios::trunc); },
         "Failed to parse file 2-link.xml!"},
        {"a part that is a folder",
         [](const std::string& f) {
             // The name still exists, so the message is not the one for a missing file; the check
             // for a regular file refuses it.
             fs::remove(f + "/Schemes/2-enable.xml");
             fs::create_directory(f + "/Schemes/2-enable.xml");
         },
         "Failed to parse file 2-enable.xml!"},
    };
    Open();
    const std::string file = Export();
    Boxes();
    // Each case starts from this copy of the good set, so none sees what the one before it
    // spoiled.
    const std::string clean = out_ / "clean";
    fs::copy(out_ / "set", clean, fs::copy_options::recursive);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(out_ / "set");
        fs::copy(clean, out_ / "set", fs::copy_options::recursive);
        c.spoil(out_ / "set");
        // Taken after the spoiling, so a difference later could come from the import alone.
        const std::set<std::string> before = FilesBelow(out_.path());
        uploads_.clear();
        files_->paths = {file};
        dlg_->OnImport();
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.message});
        EXPECT_TRUE(uploads_.empty());
        EXPECT_EQ(FilesBelow(out_.path()), before);
        EXPECT_NE(store_.GetSchemeAlarmGlobal(1), nullptr);
        // Scheme 1's document still has its own value, so the refused import did not replace it.
        EXPECT_EQ(store_.GetSchemeAlarmGlobal(1)->alarmStay, 10);
    }
}

TEST_F(AlarmSchemeFiles, ImportUploadsEverythingThenTakesTheSetOver)
{
    // A name that looks like a path is only a name: the files are named by the ids.
    store_.WithAlarmDocuments(
        [](const CDataCenter::AlarmDocuments& inForce) { inForce.scheme.FindScheme(2)->name = "../../outside"; });
    // A value to recognise after the way out to the file and back.
    store_.GetSchemeAlarmGlobal(2)->alarmStay = 77;
    Open();
    const std::string file = Export();
    Boxes();
    // The store loses the parts and the list loses scheme 1, so what is found after the import
    // must have come from the files.
    store_.ClearSchemeDocuments();
    store_.WithAlarmDocuments([](const CDataCenter::AlarmDocuments& inForce) { inForce.scheme.DeleteScheme(1); });
    const std::set<std::string> before = FilesBelow(out_.path());

    uploadResult_ = 0;
    files_->paths = {file};
    dlg_->OnImport();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Failed to upload file 1-global.xml!"});
    EXPECT_EQ(uploads_, std::vector<std::string>{"1:1"});
    // The store is filled after the last upload, so a failure at the first leaves it empty.
    EXPECT_EQ(store_.GetSchemeAlarmGlobal(1), nullptr);

    uploadResult_ = 1;
    uploads_.clear();
    files_->paths = {file};
    dlg_->OnImport();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Succeed to import!"});
    // Ordered by kind first and id second, with the list at the end.
    EXPECT_EQ(uploads_, (std::vector<std::string>{"1:1", "1:2", "2:1", "2:2", "3:1", "3:2", "4:0"}));
    ASSERT_NE(store_.GetSchemeAlarmGlobal(2), nullptr);
    EXPECT_EQ(store_.GetSchemeAlarmGlobal(2)->alarmStay, 77);
    EXPECT_NE(store_.GetSchemeAlarmLink(1), nullptr);
    EXPECT_EQ(TreeNames(), (std::vector<std::string>{"Day", "../../outside"}));
    store_.WithAlarmDocuments(
        [](const CDataCenter::AlarmDocuments& inForce) { EXPECT_NE(inForce.scheme.FindScheme(1), nullptr); });
    EXPECT_EQ(FilesBelow(out_.path()), before);
}

TEST(AlarmSchemeFileNames, PartFilesAreNamedByIdAndThePartsName)
{
    EXPECT_EQ(SchemePartFile(3, 1), "3-global.xml");
    // Ids print as unsigned, so the highest one does not turn into -1.
    EXPECT_EQ(SchemePartFile(4294967295u, 2), "4294967295-enable.xml");
    EXPECT_EQ(SchemePartFile(12, 3), "12-link.xml");
    EXPECT_EQ(SchemesFolderOf("/a/b/list.xml"), "/a/b/Schemes/");
    EXPECT_EQ(FileNameOf("/a/b/list.xml"), "list.xml");
}

}  // namespace
