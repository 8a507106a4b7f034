// A test suite of the search pages: one copy of the language and interface sets serves all its
// tests.
#pragma once

#include <gtest/gtest.h>

#include "client/services/bartestsupport.h"

namespace playbacktesting {

class SearchPageSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { folder_ = new qel::bars::testing::ProgramFolder(); }
    static void TearDownTestSuite()
    {
        delete folder_;
        folder_ = nullptr;
    }

    static inline qel::bars::testing::ProgramFolder* folder_ = nullptr;
};

}  // namespace playbacktesting
