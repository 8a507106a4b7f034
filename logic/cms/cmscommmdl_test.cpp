#include <gtest/gtest.h>
TEST(CmsCommMdl, Placeholder) {}
