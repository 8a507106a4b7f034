/*
 * Checks the codes and texts of XMLErrorText through a small document type whose callbacks go
 * through the real XML helpers. ItemDoc supplies the clear, read and build callbacks, and each
 * test looks at the returned code, the text and, for the reading operations, what is left of the
 * items. Because a text outlives a later success, the order of the calls inside a test matters.
 */
#include "model/documents/xmlerrortext.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

#include "base/test/temp_dir.h"
#include "model/documents/testsupport.h"
#include "model/documents/xmlattr.h"
#include "model/documents/xmldocio.h"

namespace {

// A document of the error-text family: items with a required "id" under "Items".
struct ItemDoc {
    XMLErrorText error;
    std::vector<std::string> items;
    int buildResult = 0;

    int Read(TiXmlElement* root)
    {
        for (TiXmlElement* e = root->FirstChildElement("Item"); e; e = e->NextSiblingElement("Item")) {
            const char* id = docxml::GetText(e, "id");
            if (id == nullptr) {
                error.SetMissingAttribute("id");
                return docxml::kMissingAttr;
            }
            // Stored at once, so items read before a faulty one stay in the list.
            items.push_back(id);
        }
        return 0;
    }
    int Build(TiXmlDocument* doc)
    {
        // A test sets a negative value to make the builder fail before it adds anything.
        if (buildResult < 0)
            return buildResult;
        TiXmlElement* root = docxml::AppendDeclarationAndRoot(doc, "Items");
        for (const auto& id : items)
            docxml::SetText(docxml::AppendElement(root, "Item"), "id", id.c_str());
        return 0;
    }
    int Parse(const char* text)
    {
        return error.ParseString(
            text, "Items", [this] { items.clear(); }, [this](TiXmlElement* r) { return Read(r); });
    }
    int Load(const char* path)
    {
        return error.LoadFile(
            path, "Items", [this] { items.clear(); }, [this](TiXmlElement* r) { return Read(r); });
    }
    int Save(const char* path)
    {
        return error.SaveFile(path, [this](TiXmlDocument* d) { return Build(d); });
    }
    int Print(char* buffer, int size, int* length)
    {
        return error.ToString(buffer, size, length, [this](TiXmlDocument* d) { return Build(d); });
    }
};

TEST(XMLErrorText, ParseFailuresEmptyTheModelWithTheirTexts)
{
    ItemDoc doc;
    doc.items = {"a"};
    // The null check comes before the clear callback, so the one item survives.
    EXPECT_EQ(doc.Parse(nullptr), docxml::kBadArgument);
    EXPECT_STREQ(doc.error.Get(), "Invalid Param");
    EXPECT_EQ(doc.items.size(), 1u);

    // Empty text counts as a parse failure, and by then the items have been cleared.
    EXPECT_EQ(doc.Parse(""), docxml::kIoFailed);
    EXPECT_STREQ(doc.error.Get(), "Document Parse Data Failed, Maybe Invalid XML Format");
    EXPECT_TRUE(doc.items.empty());

    EXPECT_EQ(doc.Parse("<Other />"), docxml::kNoRoot);
    EXPECT_STREQ(doc.error.Get(), "Not Found Root Node");

    // The first item is stored before the second one fails, and nothing is rolled back.
    EXPECT_EQ(doc.Parse("<Items><Item id=\"x\" /><Item /></Items>"), docxml::kMissingAttr);
    EXPECT_STREQ(doc.error.Get(), "Not Found Attribute=[id]");
    EXPECT_EQ(doc.items, std::vector<std::string>{"x"});

    // The call succeeds, yet the text of the previous failure remains.
    EXPECT_EQ(doc.Parse("<Items><Item id=\"y\" /></Items>"), 0);
    EXPECT_STREQ(doc.error.Get(), "Not Found Attribute=[id]");
}

TEST(XMLErrorText, LoadFileFailures)
{
    TempDir dir;
    ItemDoc doc;
    doc.items = {"a"};
    EXPECT_EQ(doc.Load(nullptr), docxml::kBadArgument);
    EXPECT_STREQ(doc.error.Get(), "Invalid Param");
    EXPECT_EQ(doc.items.size(), 1u);
    EXPECT_EQ(doc.Load((dir.path() + "/missing.xml").c_str()), docxml::kIoFailed);
    EXPECT_STREQ(doc.error.Get(), "Load File Failed");
    EXPECT_TRUE(doc.items.empty());
}

TEST(XMLErrorText, WriteFailures)
{
    TempDir dir;
    ItemDoc doc;
    doc.items = {"a", "b"};
    int length = 0;
    EXPECT_EQ(doc.Save(nullptr), docxml::kBadArgument);
    EXPECT_STREQ(doc.error.Get(), "Invalid Param");
    EXPECT_EQ(doc.Save((dir.path() + "/no/dir.xml").c_str()), docxml::kIoFailed);
    EXPECT_STREQ(doc.error.Get(), "Save File Failed");
    char small[16];
    // The XML declaration alone is longer than 16 bytes, so the text cannot fit.
    EXPECT_EQ(doc.Print(small, sizeof(small), &length), docxml::kIoFailed);
    EXPECT_STREQ(doc.error.Get(), "Document to String Failed");
    doc.buildResult = -3;
    EXPECT_EQ(doc.Print(small, sizeof(small), &length), -3);
    EXPECT_STREQ(doc.error.Get(), "Packet XML Failed");
    // Replaces the text left by Print; otherwise the last check would pass even if SaveFile set
    // nothing.
    doc.error.Set("Save File Failed");
    EXPECT_EQ(doc.Save((dir.path() + "/x.xml").c_str()), -3);
    EXPECT_STREQ(doc.error.Get(), "Packet XML Failed");
}

TEST(XMLErrorText, LongAttributeNameIsCut)
{
    XMLErrorText error;
    error.SetMissingAttribute(std::string(2000, 'n').c_str());
    // The buffer of 1024 bytes holds 1023 characters and the terminator. The 21 characters up to
    // the opening bracket leave room for 1002 of the 2000 letters, and the closing bracket is
    // lost.
    EXPECT_EQ(std::string(error.Get()).size(), static_cast<size_t>(XMLErrorText::kSize - 1));
}

}  // namespace
