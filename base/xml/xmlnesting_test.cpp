/*
 * Holds the nesting scan against TinyXML itself and against fixed numbers. The comparing tests pad
 * each text, let TinyXML parse it, measure the resulting tree with TreeDepth and require the scan
 * to report no less. The remaining tests need no parse: they pin exact depths, the early stop
 * above the limit, the attribute count and the bound for malformed text.
 */
#include "base/xml/xmlnesting.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// The depth of the tree TinyXML builds, walked without recursion.
int TreeDepth(const TiXmlNode* root)
{
    int deepest = 0;
    std::vector<std::pair<const TiXmlNode*, int>> todo = {{root, 0}};
    while (!todo.empty()) {
        auto [node, depth] = todo.back();
        todo.pop_back();
        for (const TiXmlNode* c = node->FirstChild(); c != nullptr; c = c->NextSibling()) {
            if (c->ToElement() == nullptr)
                continue;
            // An element without children adds no level, like "<a/>" in the scan. For "<a></a>"
            // the scan counts one level and this walk none, one reason why the comparison is
            // greater-or-equal.
            const int d = depth + (c->FirstChild() != nullptr ? 1 : 0);
            deepest = std::max(deepest, d);
            todo.push_back({c, depth + 1});
        }
    }
    return deepest;
}

// Supplies the four zero bytes that the scan requires after the text; the count constructor is
// needed because a literal of zeros would end at the first one.
std::string Padded(const std::string& text)
{
    return text + std::string(4, '\0');
}

// Texts on which TinyXML's reading differs from plain XML; the scan must never fall short.
TEST(TinyXmlNesting, NeverBelowTinyXmlsOwnDepth)
{
    const std::string deep3 = "<a><b><c>x</c></b></a>";
    const std::vector<std::string> texts = {
        "<a/>",
        deep3,
        "<a><b/><b/><b><c/></b></a>",
        "<a><!-- </a></a> --><b><c>t</c></b></a>",
        "<a><![CDATA[</a></a>]]><b><c>t</c></b></a>",
        "<a x=\"</a>&gt;\" y='</a>'><b><c>t</c></b></a>",
        "<a x=abc><b><c>t</c></b></a>",
        "<a>&#x</a></a>1;<b><c>t</c></b></a>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><a x=\"\xE0\"></a></a>\"/><b><c>t</c></b></a>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?><a x=\"\xE0\"><b><c>t</c></b></a>",
        "\xEF\xBB\xBF<a>\xE0</a></a><b><c>t</c></b></a>",
        "<?xml version=\"1.0\" encoding=\"UTF&#x2D;8\" ?><a x=\"\xE0\"></a></a>\"/><b><c>t</c></b></a>",
        "<a><?xml x ?><!DOCTYPE </a>><b><c>t</c></b></a>",
        "<r><a><b/></a><a><b><c/></b></a></r>",
    };
    for (const std::string& text : texts) {
        TiXmlDocument doc;
        const std::string padded = Padded(text);
        doc.Parse(padded.c_str());
        const int scanned = TinyXmlNestingDepth(padded.c_str(), 1000);
        // A text that TinyXML rejects has no finished tree to compare with, so for it the result
        // only has to be non-negative.
        if (!doc.Error()) {
            EXPECT_GE(scanned, TreeDepth(&doc)) << text;
        }
        EXPECT_GE(scanned, 0) << text;
    }
}

// Patterns where a plain XML reading would see every element closed while TinyXML nests them.
TEST(TinyXmlNesting, HiddenEndTagsStillCountAsNesting)
{
    // Each unit leaves its a open in TinyXML's reading. In the first, 0xE0 swallows the quote and
    // '>' after it, so both end tags become part of the attribute value; in the second the
    // character reference runs over the end tag; in the third a quoted value holds it.
    const std::pair<std::string, std::string> patterns[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", "<a><b c=\"\xE0\"></b></a>\"/>"},
        {"", "<a>&#x</a>x1;"},
        {"", "<a><x y=\"</a>\"/>"},
    };
    for (const auto& [head, unit] : patterns) {
        std::string text = head;
        // Three hundred units put the nesting well above the limit of 256 used below.
        for (int i = 0; i < 300; ++i)
            text += unit;
        const std::string padded = Padded(text);
        TiXmlDocument doc;
        doc.Parse(padded.c_str());
        const int tinyDepth = TreeDepth(&doc);
        EXPECT_GE(tinyDepth, 250) << unit;
        EXPECT_GT(TinyXmlNestingDepth(padded.c_str(), 256), 256) << unit;
    }
}

TEST(TinyXmlNesting, PlainDocumentsGiveTheirDepth)
{
    EXPECT_EQ(TinyXmlNestingDepth(Padded("<a><b><c>x</c></b></a>").c_str(), 10), 3);
    // The two empty b elements add nothing, so only a counts.
    EXPECT_EQ(TinyXmlNestingDepth(Padded("<?xml version=\"1.0\"?><a><b/><b/></a>").c_str(), 10), 1);
    EXPECT_EQ(TinyXmlNestingDepth(Padded("").c_str(), 10), 0);
}

TEST(TinyXmlNesting, StopsAboveTheLimit)
{
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "<a>";
    // The result is the limit plus one, not the real depth, since the scan stops at the 257th open
    // element.
    EXPECT_EQ(TinyXmlNestingDepth(Padded(text).c_str(), 256), 257);
}

TEST(TinyXmlNesting, ThousandsOfAttributesOnOneElementAreAboveTheLimit)
{
    std::string text = "<a";
    // One attribute more than kXmlMaxAttributes. The second half uses exactly 1024, which is still
    // allowed, and gives 0 because the element is empty.
    for (int i = 0; i < 1025; ++i)
        text += " a" + std::to_string(i) + "=\"\"";
    EXPECT_EQ(TinyXmlNestingDepth(Padded(text + "/>").c_str(), 256), 257);
    text = "<a";
    for (int i = 0; i < 1024; ++i)
        text += " a" + std::to_string(i) + "=\"\"";
    EXPECT_EQ(TinyXmlNestingDepth(Padded(text + "/>").c_str(), 256), 0);
}

// The unquoted value b"c makes the first start tag fail. Counting begins at that tag, so its own
// '<' is included and the bound is 4, below the limit of 10 and thus not capped.
TEST(TinyXmlNesting, MalformedTextCountsTheStartsStillAhead)
{
    // The scan fails at the stray quote; three element starts follow it.
    EXPECT_GE(TinyXmlNestingDepth(Padded("<a x=b\"c><b><c><d>").c_str(), 10), 3);
}

}  // namespace
