#include "base/xml/xmlsafeparse.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

std::string Nested(int n, const char* open = "<a>")
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += open;
    return s;
}

TEST(XmlNestingWithin, Cases)
{
    EXPECT_TRUE(XmlNestingWithin("<?xml version=\"1.0\" ?><body><a x=\"1\"/><b>t</b></body>", 2));
    EXPECT_FALSE(XmlNestingWithin("<body><a><b></b></a></body>", 2));
    EXPECT_TRUE(XmlNestingWithin("<body><a><b/></a></body>", 2));  // an empty element adds no level
    EXPECT_TRUE(XmlNestingWithin("<body><!-- <a><b> --><![CDATA[<c><d>]]></body>", 1));
    EXPECT_TRUE(XmlNestingWithin(Nested(600, "<a/>").c_str(), 1));  // siblings, not nesting
    EXPECT_FALSE(XmlNestingWithin(Nested(600).c_str(), 512));
    EXPECT_TRUE(XmlNestingWithin(Nested(512).c_str(), 512));
    // A "/>" inside a quoted value does not hide a level.
    EXPECT_FALSE(XmlNestingWithin(Nested(600, "<a x=\"/>\">").c_str(), 512));
    EXPECT_TRUE(XmlNestingWithin("", 1));
    EXPECT_TRUE(XmlNestingWithin(nullptr, 1));
}

}  // namespace

TEST(XmlParseText, ParsesAndRefuses)
{
    TiXmlDocument doc;
    EXPECT_TRUE(XmlParseText(doc, "<body><a>1</a></body>"));
    ASSERT_NE(doc.FirstChildElement("body"), nullptr);
    EXPECT_FALSE(XmlParseText(doc, "<body><a></body"));
    EXPECT_TRUE(doc.Error());
    EXPECT_FALSE(XmlParseText(doc, Nested(600).c_str()));
    EXPECT_EQ(doc.FirstChild(), nullptr);
    // Only the given length counts.
    EXPECT_TRUE(XmlParseText(doc, "<x/>garbage<", 4));
}

TEST(XmlParseText, TextEndingInsideUtf8SequenceIsReadInBounds)
{
    // Exactly sized on the heap, so a read past the end shows under the address sanitizer.
    const char piece[] = "<a b=\"\xE4\xB8";
    auto text = std::make_unique<char[]>(sizeof(piece));
    std::memcpy(text.get(), piece, sizeof(piece));
    TiXmlDocument doc;
    EXPECT_FALSE(XmlParseText(doc, text.get(), sizeof(piece) - 1));
}
