#include "base/xml/xmlnesting.h"

#include <gtest/gtest.h>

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
    EXPECT_FALSE(XmlNestingWithin("<body><a><b/></a></body>", 2));
    EXPECT_TRUE(XmlNestingWithin(Nested(600, "<a/>").c_str(), 1));  // siblings, not nesting
    EXPECT_FALSE(XmlNestingWithin(Nested(600).c_str(), 512));
    EXPECT_TRUE(XmlNestingWithin(Nested(512).c_str(), 512));
    // A "/>" inside a quoted value does not hide a level.
    EXPECT_FALSE(XmlNestingWithin(Nested(600, "<a x=\"/>\">").c_str(), 512));
    EXPECT_TRUE(XmlNestingWithin("", 1));
    EXPECT_TRUE(XmlNestingWithin(nullptr, 1));
}

}  // namespace
