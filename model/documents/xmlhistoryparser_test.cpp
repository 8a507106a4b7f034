/*
 * Tests the favourites tree from outside: round trips through file and text, error codes and
 * texts, look-ups, deletion, moving nodes between holders, and deep nesting. Several tests read
 * refCount or the result of release to show who holds a node, so their extra addRef calls are part
 * of the check. Others compare printed bytes, which fixes the attribute order and the indentation
 * as well as the content.
 */
#include "model/documents/xmlhistoryparser.h"

#include <gtest/gtest.h>

#include <string>

#include "base/test/temp_dir.h"
#include "model/documents/testsupport.h"

namespace {

const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";

// Offers 65,536 bytes and cuts the result to the reported length, so unused zero bytes do not
// enter a comparison.
std::string Print(XMLHistoryParser& doc)
{
    std::string buffer(1 << 16, '\0');
    int length = 0;
    EXPECT_EQ(doc.ToString(buffer.data(), static_cast<int>(buffer.size()), &length), 0) << doc.GetLastError();
    return buffer.substr(0, static_cast<size_t>(length));
}

TEST(Favourites, FileAndTextRoundTripByteForByte)
{
    const std::string fixture = doctest::Fixture("favourites-nested-folders.xml");
    // The file and text forms differ in their bytes, so one fixture serves both: SaveFile is
    // compared with it directly and ToString with this converted copy.
    const std::string text = doctest::FileFormToTextForm(doctest::ReadBytes(fixture));
    XMLHistoryParser doc;
    ASSERT_EQ(doc.ParseString(doctest::ReadBytes(fixture).c_str()), 0) << doc.GetLastError();
    XMLDirectory* entrances = doc.FindDirectory("Entrances");
    ASSERT_NE(entrances, nullptr);
    EXPECT_EQ(entrances->GetParent(), nullptr);
    XMLFavorite* gate = entrances->FindFavorite("dev-1$0");
    ASSERT_NE(gate, nullptr);
    // The angle brackets make the round trip cover the escaping of markup characters in
    // attributes.
    EXPECT_STREQ(gate->name, "Gate <north>");
    EXPECT_EQ(gate->GetParent(), entrances);
    XMLDirectory* inner = entrances->FindDirectory("Inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->FindFavorite("dev-2")->chlnum, -1);
    EXPECT_EQ(entrances->FindDirectory("Empty")->GetFirstItem(), nullptr);
    EXPECT_EQ(doc.FindFavorite("dev-3$2")->favtype, 1);
    // xmltype 5 is read as a folder that keeps its type; the look-ups consider type 1 only.
    EXPECT_FALSE(doc.HasDirectory("Odd"));
    // The first call only starts the walk; the entry of interest is the second one.
    XMLHistoryBase* odd = doc.GetFirstItem();
    odd = doc.GetNextItem();
    ASSERT_NE(dynamic_cast<XMLDirectory*>(odd), nullptr);
    EXPECT_EQ(odd->xmltype, 5);

    TempDir dir;
    const std::string out = dir.path() + "/favorite.xml";
    ASSERT_EQ(doc.SaveFile(out.c_str()), 0);
    EXPECT_EQ(doctest::ReadBytes(out), doctest::ReadBytes(fixture));
    EXPECT_EQ(Print(doc), text);
}

TEST(Favourites, EmptyTreeAndErrors)
{
    XMLHistoryParser doc;
    // An empty tree still prints the declaration and a self-closed root.
    EXPECT_EQ(Print(doc), kHead + "<history />\n");
    doc.AddDirectory("keep", 1);
    EXPECT_EQ(doc.ParseString(nullptr), -101);
    EXPECT_STREQ(doc.GetLastError(), "Invalid Param");
    EXPECT_TRUE(doc.HasDirectory("keep"));  // untouched
    // The root is never closed, so parsing fails, but only after the tree has been emptied.
    EXPECT_EQ(doc.ParseString("<history>"), -102);
    EXPECT_STREQ(doc.GetLastError(), "Document Parse Data Failed, Maybe Invalid XML Format");
    EXPECT_FALSE(doc.HasDirectory("keep"));
    EXPECT_EQ(doc.ParseString("<favorites/>"), -201);
    EXPECT_STREQ(doc.GetLastError(), "Not Found Root Node");
    EXPECT_EQ(doc.SaveFile(nullptr), -101);
    EXPECT_EQ(doc.SaveFile("/nonexistent/dir/favorite.xml"), -102);
    EXPECT_STREQ(doc.GetLastError(), "Save File Failed");
    int length = 0;
    char small[16];
    EXPECT_EQ(doc.ToString(small, sizeof(small), &length), -102);
    EXPECT_STREQ(doc.GetLastError(), "Document to String Failed");
}

TEST(Favourites, MissingAttributeAtTopLevelFails)
{
    XMLHistoryParser doc;
    // "a" is added, "b" lacks chlnum and ends the reading, and "c" is never reached.
    EXPECT_EQ(doc.ParseString("<history><favorite name=\"a\" xmltype=\"1\"/>"
                              "<favorite name=\"b\" xmltype=\"2\" favtype=\"1\" id=\"x\"/>"
                              "<favorite name=\"c\" xmltype=\"1\"/></history>"),
              -202);
    EXPECT_STREQ(doc.GetLastError(), "Not Found Attribute=[chlnum]");
    EXPECT_TRUE(doc.HasDirectory("a"));
    EXPECT_FALSE(doc.HasDirectory("c"));
    EXPECT_EQ(doc.ParseString("<history><favorite name=\"a\"/></history>"), -202);
    EXPECT_STREQ(doc.GetLastError(), "Not Found Attribute=[xmltype]");
}

TEST(Favourites, MissingAttributeInsideAFolderEndsOnlyThatFolder)
{
    XMLHistoryParser doc;
    // Favourite "1" is added, "2" fails and "3" is skipped with the rest of folder "f". Reading
    // goes on with "later", so the result is 0 although the error text is set; a caller who wants
    // to notice such a loss has to look at the text.
    ASSERT_EQ(doc.ParseString("<history><favorite name=\"f\" xmltype=\"1\">"
                              "<favorite name=\"ok\" xmltype=\"2\" favtype=\"1\" id=\"1\" chlnum=\"0\"/>"
                              "<favorite name=\"bad\" xmltype=\"2\" favtype=\"1\" id=\"2\"/>"
                              "<favorite name=\"lost\" xmltype=\"2\" favtype=\"1\" id=\"3\" chlnum=\"0\"/>"
                              "</favorite><favorite name=\"later\" xmltype=\"1\"/></history>"),
              0);
    EXPECT_STREQ(doc.GetLastError(), "Not Found Attribute=[chlnum]");
    XMLDirectory* f = doc.FindDirectory("f");
    EXPECT_TRUE(f->HasFavorite("1"));
    EXPECT_FALSE(f->HasFavorite("3"));
    EXPECT_TRUE(doc.HasDirectory("later"));
}

TEST(Favourites, LookUpsAndDeleteOfLikeNamedFolders)
{
    XMLHistoryParser doc;
    XMLDirectory* first = doc.AddDirectory("same", 1);
    XMLDirectory* second = doc.AddDirectory("same", 1);
    doc.AddFavorite("fav", 2, "id-1", 3, 4);
    EXPECT_EQ(doc.AddDirectory(nullptr, 1), nullptr);
    EXPECT_EQ(doc.AddFavorite(nullptr, 2, "x", 0, 0), nullptr);
    EXPECT_EQ(doc.FindDirectory("same"), second);
    EXPECT_EQ(doc.FindDirectory("SAME"), nullptr);
    EXPECT_EQ(doc.FindFavorite("id-1")->favtype, 3);
    EXPECT_FALSE(doc.HasFavorite("fav"));  // favourites are found by id
    // Raises the count to 2, one for the list and one for the test, so `second` stays valid
    // whichever folder is removed.
    second->addRef();
    // The match is by type and name, so passing `second` removes `first`, whose pointer must not
    // be used afterwards.
    EXPECT_EQ(doc.DeleteItem(second), 0);  // removes the first folder of that name
    EXPECT_EQ(doc.GetFirstItem(), second);
    EXPECT_EQ(doc.DeleteItem(nullptr), 0);
    // Giving back the test's reference leaves 1, which shows that the list still holds the folder.
    EXPECT_EQ(second->release(), 1);
    (void)first;
}

TEST(Favourites, MovedNodeKeepsItsSingleReference)
{
    XMLHistoryParser doc;
    XMLFavorite* fav = doc.AddFavorite("cam", 2, "cam-1", 1, 0);
    XMLDirectory* folder = doc.AddDirectory("folder", 1);
    EXPECT_EQ(fav->refCount(), 1);
    // The count stays at 1, but that reference now belongs to the test until the node is appended
    // again.
    EXPECT_EQ(doc.DetachItem(fav), 1);
    EXPECT_EQ(doc.DetachItem(fav), 0);
    EXPECT_FALSE(folder->HasFavorite("cam-1"));
    folder->AppendItem(fav);
    EXPECT_EQ(fav->GetParent(), folder);
    EXPECT_EQ(fav->refCount(), 1);
    EXPECT_EQ(doc.GetFirstItem(), folder);
    EXPECT_EQ(doc.GetNextItem(), nullptr);

    // Into the top level again, after the folder.
    EXPECT_EQ(folder->DetachItem(fav), 1);
    // `fav` is in no list at this point, so it cannot serve as the anchor; the refused call leaves
    // its reference with the test.
    EXPECT_EQ(doc.InsertItemAfter(fav, fav), -1);  // not at the top level: nothing changes
    EXPECT_EQ(doc.GetFirstItem(), folder);
    EXPECT_EQ(doc.GetNextItem(), nullptr);
    EXPECT_EQ(doc.InsertItemAfter(fav, folder), 0);
    EXPECT_EQ(fav->GetParent(), folder);  // insert leaves the link to the caller
    // Detaching and inserting both left the link at the old folder, while a top-level node is
    // expected to have none.
    fav->parent = nullptr;
    EXPECT_EQ(doc.GetFirstItem(), folder);
    EXPECT_EQ(doc.GetNextItem(), fav);
    EXPECT_EQ(Print(doc), kHead +
                              "<history>\n  <favorite name=\"folder\" xmltype=\"1\" />\n"
                              "  <favorite name=\"cam\" xmltype=\"2\" favtype=\"1\" id=\"cam-1\" chlnum=\"0\" />\n"
                              "</history>\n");
}

TEST(Favourites, DetachedNodeLivesUntilItsFolderGoes)
{
    XMLHistoryParser doc;
    XMLDirectory* folder = doc.AddDirectory("f", 1);
    XMLDirectory* inner = doc.AddDirectory("g", 1);
    ASSERT_EQ(doc.DetachItem(inner), 1);
    folder->AppendItem(inner);
    // The count is now 2. Clear frees `folder`, whose destructor releases its children, and that
    // leaves 1. The final release then returns 0 and frees the node, so it must come last.
    inner->addRef();  // a watcher's own reference shows when the folder lets go
    doc.Clear();
    EXPECT_EQ(inner->refCount(), 1);
    EXPECT_EQ(inner->release(), 0);
}

// Builds a chain in which each folder is the only child of the one above.
std::string NestedFolders(int depth)
{
    std::string text = "<history>";
    for (int i = 0; i < depth; ++i)
        text += "<favorite name=\"d\" xmltype=\"1\">";
    for (int i = 0; i < depth; ++i)
        text += "</favorite>";
    return text + "</history>";
}

// Covers both sides of the limit. 200 levels are below 256 and are read in full. With 306 levels
// the code is -102, the result of a failed parse; the depth check in ReadNode would instead have
// returned 0 with a shortened tree.
TEST(Favourites, DeepNestingIsReadWholeOrRefused)
{
    XMLHistoryParser doc;
    ASSERT_EQ(doc.ParseString(NestedFolders(200).c_str()), 0);
    int levels = 0;
    for (XMLDirectory* d = doc.FindDirectory("d"); d != nullptr; d = d->FindDirectory("d"))
        ++levels;
    EXPECT_EQ(levels, 200);
    std::string buffer(1 << 20, '\0');
    int length = 0;
    EXPECT_EQ(doc.ToString(buffer.data(), static_cast<int>(buffer.size()), &length), 0);
    EXPECT_GT(length, 0);
    // Deeper than any document nests: refused before TinyXML recurses into it.
    EXPECT_EQ(XMLHistoryParser().ParseString(NestedFolders(XMLHistoryParser::kMaxReadDepth + 50).c_str()), -102);
}

}  // namespace
