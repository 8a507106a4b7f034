/*
 * Tests the four input/output operations of the base class with NameList, a small document that
 * stores names in a map. A NameList is filled, printed or saved, and read back by a second one,
 * with fixtures as the expected bytes. The failure cases check which code comes back and whether
 * the names survive: they do when the input does not reach ReadXml, and do not once it has cleared
 * them.
 */
#include "model/documents/xmlparserbase.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <filesystem>
#include <map>
#include <string>

#include "base/test/temp_dir.h"
#include "model/documents/testsupport.h"
#include "model/documents/xmlattr.h"
#include "model/documents/xmldocio.h"

namespace {

// The smallest document over the base: names keyed by id under "Names".
class NameList : public XMLParserBase {
public:
    std::map<uint32_t, std::string> names;
    // A negative value makes WriteXml fail before it appends anything.
    int writeResult = 0;

    int ReadXml(TiXmlDocument* doc) override
    {
        // Cleared before the root is looked for, so a document with another root leaves the list
        // empty.
        names.clear();
        TiXmlElement* root = docxml::FindRoot(doc, "Names");
        if (root == nullptr)
            return docxml::kNoRoot;
        for (TiXmlElement* e = root->FirstChildElement("Name"); e != nullptr; e = e->NextSiblingElement("Name")) {
            uint32_t id = 0;
            const char* text = docxml::GetText(e, "text");
            // Names read before the faulty element stay in the map; -301 is this document's own
            // code, passed on to the caller.
            if (!docxml::GetUInt(e, "id", &id) || text == nullptr)
                return -301;
            // A repeated id keeps the last text.
            names[id] = text;
        }
        return 0;
    }
    int WriteXml(TiXmlDocument* doc) override
    {
        if (writeResult < 0)
            return writeResult;
        TiXmlElement* root = docxml::AppendDeclarationAndRoot(doc, "Names");
        for (const auto& [id, text] : names) {
            TiXmlElement* e = docxml::AppendElement(root, "Name");
            docxml::SetUInt(e, "id", id);
            docxml::SetText(e, "text", text.c_str());
        }
        return 0;
    }
};

void FillTwo(NameList& doc)
{
    // The second id is above the int32 maximum of 2147483647, so it comes through only if ids are
    // handled as unsigned.
    doc.names = {{1, "front door"}, {4294967291u, "yard"}};
}

TEST(XMLParserBase, SaveFileWritesTheFixtureAndLoadFileReadsItBack)
{
    TempDir dir;
    const std::string path = dir.path() + "/names.xml";
    NameList doc;
    FillTwo(doc);
    ASSERT_EQ(doc.SaveFile(path.c_str()), 0);
    EXPECT_EQ(doctest::ReadBytes(path), doctest::ReadBytes(doctest::Fixture("base-names-two-entries.xml")));

    NameList back;
    ASSERT_EQ(back.LoadFile(path.c_str()), 0);
    EXPECT_EQ(back.names, doc.names);
}

TEST(XMLParserBase, ToStringIsTheFileFormWithTwoSpaces)
{
    NameList doc;
    FillTwo(doc);
    char buffer[4096];
    int length = 0;
    ASSERT_EQ(doc.ToString(buffer, sizeof(buffer), &length), 0);
    const std::string expected =
        doctest::FileFormToTextForm(doctest::ReadBytes(doctest::Fixture("base-names-two-entries.xml")));
    EXPECT_EQ(std::string(buffer, length), expected);

    NameList back;
    // Relies on the terminator that ToString puts after the text, which length does not count.
    ASSERT_EQ(back.ParseString(buffer), 0);
    char again[4096];
    int againLength = 0;
    ASSERT_EQ(back.ToString(again, sizeof(again), &againLength), 0);
    EXPECT_EQ(std::string(again, againLength), expected);
}

TEST(XMLParserBase, UnparsableTextIsMinus101AndKeepsTheModel)
{
    // The third text is malformed because its inner Name element is not closed.
    for (const char* text : {static_cast<const char*>(nullptr), "", "<Names><Name></Names>"}) {
        NameList doc;
        FillTwo(doc);
        EXPECT_EQ(doc.ParseString(text), docxml::kBadArgument) << (text ? text : "(null)");
        EXPECT_EQ(doc.names.size(), 2u);
    }
}

TEST(XMLParserBase, LoadFileFailuresKeepOrEmptyTheModel)
{
    TempDir dir;
    NameList doc;
    FillTwo(doc);
    EXPECT_EQ(doc.LoadFile(nullptr), docxml::kBadArgument);
    EXPECT_EQ(doc.LoadFile((dir.path() + "/missing.xml").c_str()), docxml::kIoFailed);
    EXPECT_EQ(doc.names.size(), 2u);

    EXPECT_EQ(doc.LoadFile(doctest::Fixture("base-other-root.xml").c_str()), docxml::kNoRoot);
    EXPECT_TRUE(doc.names.empty());
}

TEST(XMLParserBase, WriterCodeIsReturnedAndNothingIsWritten)
{
    TempDir dir;
    const std::string path = dir.path() + "/names.xml";
    NameList doc;
    FillTwo(doc);
    doc.writeResult = -205;
    EXPECT_EQ(doc.SaveFile(path.c_str()), -205);
    EXPECT_FALSE(std::filesystem::exists(path));
    char buffer[64] = "untouched";
    int length = 9;
    EXPECT_EQ(doc.ToString(buffer, sizeof(buffer), &length), -205);
    // The writer failed before printing, so the buffer must be as it was.
    EXPECT_STREQ(buffer, "untouched");
}

TEST(XMLParserBase, NullArgumentsAndUnwritableFile)
{
    TempDir dir;
    NameList doc;
    FillTwo(doc);
    int length = 0;
    EXPECT_EQ(doc.SaveFile(nullptr), docxml::kBadArgument);
    EXPECT_EQ(doc.ToString(nullptr, 100, &length), docxml::kBadArgument);
    EXPECT_EQ(doc.SaveFile((dir.path() + "/no/dir/x.xml").c_str()), docxml::kIoFailed);
}

TEST(XMLParserBase, ToStringFitRule)
{
    NameList doc;
    FillTwo(doc);
    char big[4096];
    int length = 0;
    ASSERT_EQ(doc.ToString(big, sizeof(big), &length), 0);
    // Filled with Z so that the last comparison holds only if ToString writes the terminator
    // itself. For a text of n characters, a size of n + 1 is refused and the length set to 0,
    // while n + 2 is accepted.
    std::string buffer(static_cast<size_t>(length) + 2, 'Z');
    int cut = -1;
    EXPECT_EQ(doc.ToString(buffer.data(), length + 1, &cut), docxml::kIoFailed);
    EXPECT_EQ(cut, 0);
    int fit = -1;
    EXPECT_EQ(doc.ToString(buffer.data(), length + 2, &fit), 0);
    EXPECT_EQ(fit, length);
    EXPECT_EQ(std::string(buffer.c_str()), std::string(big));
}

}  // namespace
