/*
 * Pins down how documents are printed, parsed, loaded and saved, independent of any one document
 * class. The printing tests share one sample tree and compare its output with TinyXML's own file,
 * with a literal text or with a reread value. The parsing and loading tests turn the callback's
 * document into 1 or 0, so each line states whether an input is accepted. Several cases sit
 * exactly on a limit, such as the buffer size or the nesting depth, and must move with it.
 */
#include "model/documents/xmldocio.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstring>
#include <string>

#include "base/test/temp_dir.h"
#include "model/documents/testsupport.h"
#include "model/documents/xmlattr.h"

namespace {

// A document with nesting, escapes and 8-bit text, as the writers build them.
void BuildSample(TiXmlDocument* doc)
{
    // The attribute holds both kinds of quote, a line break and the bytes C4 E8, which are not
    // valid UTF-8 because E8 cannot follow the lead byte C4. That makes a reread take the
    // byte-by-byte path.
    TiXmlElement* root = docxml::AppendDeclarationAndRoot(doc, "Root");
    TiXmlElement* a = docxml::AppendElement(root, "A");
    a->SetAttribute("text", "x & <y> \"q\" 'a'\n\xC4\xE8");
    docxml::SetUInt(a, "n", 7);
    TiXmlElement* b = docxml::AppendElement(a, "B");
    docxml::AppendElement(b, "C");
    docxml::AppendElement(root, "Empty");
}

// TinyXML's SaveFile serves as the reference, so the expected bytes follow the library in use.
TEST(DocumentPrint, FileFormIsTinyXmlSaveFileByteForByte)
{
    TiXmlDocument doc;
    BuildSample(&doc);
    TempDir dir;
    const std::string theirs = dir.path() + "/tinyxml.xml";
    const std::string ours = dir.path() + "/ours.xml";
    ASSERT_TRUE(doc.SaveFile(theirs.c_str()));
    ASSERT_TRUE(docxml::SaveFileForm(doc, ours.c_str()));
    EXPECT_EQ(doctest::ReadBytes(ours), doctest::ReadBytes(theirs));
    EXPECT_EQ(docxml::PrintFileForm(doc), doctest::ReadBytes(theirs));
}

// A value containing a double quote is delimited by single quotes, as "text" is here, while "n"
// keeps double ones. The line break must come out as a character reference.
TEST(DocumentPrint, TextFormIndentsTwoSpacesAndEndsWithLineBreak)
{
    TiXmlDocument doc;
    BuildSample(&doc);
    const std::string text = docxml::PrintTextForm(doc);
    EXPECT_EQ(text,
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
              "<Root>\n"
              "  <A text='x &amp; &lt;y&gt; &quot;q&quot; &apos;a&apos;&#x0A;\xC4\xE8' n=\"7\">\n"
              "    <B>\n"
              "      <C />\n"
              "    </B>\n"
              "  </A>\n"
              "  <Empty />\n"
              "</Root>\n");
    EXPECT_EQ(doctest::FileFormToTextForm(docxml::PrintFileForm(doc)), text);
}

TEST(DocumentPrint, EscapedTextsReadBackUnchanged)
{
    TiXmlDocument doc;
    BuildSample(&doc);
    const std::string text = docxml::PrintTextForm(doc);
    // The value is copied out because the parsed document is gone once UseParsedText returns.
    std::string value;
    docxml::UseParsedText(text.c_str(), [&](TiXmlDocument* parsed) {
        // EXPECT with a separate null check is used because ASSERT returns without a value, which
        // a lambda returning int does not allow.
        EXPECT_NE(parsed, nullptr);
        if (parsed != nullptr)
            value = parsed->FirstChildElement("Root")->FirstChildElement("A")->Attribute("text");
        return 0;
    });
    EXPECT_EQ(value, "x & <y> \"q\" 'a'\n\xC4\xE8");
}

TEST(DocumentPrint, FitRuleAtLengthPlusOneAndPlusTwo)
{
    TiXmlDocument doc;
    BuildSample(&doc);
    const std::string text = docxml::PrintTextForm(doc);
    const int len = static_cast<int>(text.size());
    // Eight spare bytes of 'Z' behind the text reveal any write beyond the size that is passed in.
    std::string buffer(text.size() + 8, 'Z');
    int length = -1;

    // One byte more than the text would hold it with its terminator, yet the fit rule refuses it;
    // the first len - 1 bytes stay as a cut text.
    EXPECT_EQ(docxml::PrintBounded(doc, buffer.data(), len + 1, &length), docxml::kIoFailed);
    EXPECT_EQ(length, 0);
    EXPECT_LT(std::strlen(buffer.c_str()), text.size());
    EXPECT_EQ(text.compare(0, std::strlen(buffer.c_str()), buffer.c_str()), 0);
    // The first byte outside the given size must be untouched.
    EXPECT_EQ(buffer[len + 1], 'Z');

    EXPECT_EQ(docxml::PrintBounded(doc, buffer.data(), len + 2, &length), docxml::kOk);
    EXPECT_EQ(length, len);
    EXPECT_EQ(std::string(buffer.c_str()), text);
    EXPECT_EQ(buffer[len + 2], 'Z');
}

TEST(DocumentPrint, TinySizesNeverWritePastTheBuffer)
{
    TiXmlDocument doc;
    BuildSample(&doc);
    char buffer[2] = {'Z', 'Z'};
    int length = -1;
    // With size zero or less not even a terminator may be written, so the 'Z' stays.
    EXPECT_EQ(docxml::PrintBounded(doc, buffer, 0, &length), docxml::kIoFailed);
    EXPECT_EQ(buffer[0], 'Z');
    EXPECT_EQ(docxml::PrintBounded(doc, buffer, -3, &length), docxml::kIoFailed);
    // One byte has room for the terminator alone.
    EXPECT_EQ(docxml::PrintBounded(doc, buffer, 1, &length), docxml::kIoFailed);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], 'Z');
}

int ParsedOk(const char* text)
{
    return docxml::UseParsedText(text, [](TiXmlDocument* doc) { return doc != nullptr ? 1 : 0; });
}

// Null and empty text are turned away before parsing. The blanks, the crossed tags and the
// unclosed attribute value reach TinyXML, which reports the error itself.
TEST(DocumentParse, TinyXmlErrorsGiveNoDocument)
{
    EXPECT_EQ(ParsedOk(nullptr), 0);
    EXPECT_EQ(ParsedOk(""), 0);
    EXPECT_EQ(ParsedOk("   "), 0);
    EXPECT_EQ(ParsedOk("<a><b></a>"), 0);
    EXPECT_EQ(ParsedOk("<a b=\"1></a>"), 0);
    EXPECT_EQ(ParsedOk("<a/>"), 1);
}

// E0 announces three bytes and F0 four, but the text ends before they have come. A reader trusting
// the lead byte would step past the terminator; the expected outcome is a plain refusal.
TEST(DocumentParse, MultiByteLeadAtTheEndDoesNotRunOff)
{
    EXPECT_EQ(ParsedOk("<?xml version=\"1.0\" encoding=\"UTF-8\" ?><a b=\"\xE0"), 0);
    EXPECT_EQ(ParsedOk("<?xml version=\"1.0\" encoding=\"UTF-8\" ?><a b=\"\xF0\""), 0);
}

// Builds one chain of elements, for example "<a><a></a></a>" for depth 2.
std::string Nested(int depth)
{
    std::string open;
    std::string close;
    for (int i = 0; i < depth; ++i) {
        open += "<a>";
        close += "</a>";
    }
    return open + close;
}

TEST(DocumentParse, NestingDeeperThan256IsRefusedWithoutTinyXml)
{
    // 256 is the deepest level accepted and 257 the first refused. The last case is turned away by
    // the depth count before the recursive parser could use up the stack.
    EXPECT_EQ(ParsedOk(Nested(256).c_str()), 1);
    EXPECT_EQ(ParsedOk(Nested(257).c_str()), 0);
    EXPECT_EQ(ParsedOk(Nested(200000).c_str()), 0);
}

// The text has 20002 tag starts, above the 4096 handled on the caller's stack, so this covers the
// worker thread. Its stack comes to 1048576 + 20002 * 512 = 11289600 bytes, below the upper limit.
TEST(DocumentParse, ManyFlatElementsAreParsed)
{
    std::string text = "<r>";
    for (int i = 0; i < 20000; ++i)
        text += "<e a=\"1\"/>";
    text += "</r>";
    EXPECT_EQ(ParsedOk(text.c_str()), 1);
}

int LoadedOk(const std::string& path)
{
    return docxml::UseLoadedFile(path.c_str(), [](TiXmlDocument* doc) { return doc != nullptr ? 1 : 0; });
}

TEST(DocumentLoad, MissingEmptyAndDirectoryFail)
{
    TempDir dir;
    EXPECT_EQ(LoadedOk(dir.path() + "/none.xml"), 0);
    doctest::WriteBytes(dir.path() + "/empty.xml", "");
    EXPECT_EQ(LoadedOk(dir.path() + "/empty.xml"), 0);
    // A folder and a device are refused because they are not regular files; /dev/zero would
    // otherwise never reach an end.
    EXPECT_EQ(LoadedOk(dir.path()), 0);
    EXPECT_EQ(LoadedOk("/dev/zero"), 0);
    EXPECT_EQ(docxml::UseLoadedFile(nullptr, [](TiXmlDocument* doc) { return doc != nullptr ? 1 : 0; }), 0);
}

TEST(DocumentLoad, LineEndsNormalisedAsTinyXmlDoes)
{
    TempDir dir;
    const std::string path = dir.path() + "/crlf.xml";
    // A CR LF pair must become one line break and a lone CR another, so the value has two breaks,
    // not three.
    doctest::WriteBytes(path, "<a b=\"x\r\ny\rz\" />\r\n");
    std::string value;
    docxml::UseLoadedFile(path.c_str(), [&](TiXmlDocument* doc) {
        if (doc != nullptr)
            value = doc->FirstChildElement("a")->Attribute("b");
        return 0;
    });
    EXPECT_EQ(value, "x\ny\nz");
}

TEST(DocumentSave, UnwritablePathFails)
{
    TiXmlDocument doc;
    BuildSample(&doc);
    TempDir dir;
    // The first path lacks its parent folders and the second is a folder itself, so neither can be
    // opened for writing.
    EXPECT_FALSE(docxml::SaveFileForm(doc, (dir.path() + "/no/such/dir.xml").c_str()));
    EXPECT_FALSE(docxml::SaveFileForm(doc, dir.path().c_str()));
}

}  // namespace
