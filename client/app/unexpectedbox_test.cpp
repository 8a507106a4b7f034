// The program's tests run windows of the whole client in one process, where a message box waits
// for a click nobody makes: during every test, a box no test asked to answer fails that test with
// its text and is closed the way Escape closes it (OK for a box with only OK, No for a yes/no
// question), so that no grouping or order of the tests can hang on one. A test that expects boxes
// installs its own handler for its duration.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/wintypes.h"
#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/skincommon.h"

namespace {

int AnswerUnexpectedBox(const std::string& text, const std::string& caption, UINT style)
{
    ADD_FAILURE() << "a message box no test waits for: \"" << caption << "\": \"" << text << "\"";
    switch (style & MB_TYPEMASK) {
        case MB_OK:
            return IDOK;
        case MB_YESNO:
            return IDNO;
        default:
            return IDCANCEL;
    }
}

class UnexpectedBoxGuard : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { qel::toolkit::SetMessageBoxHandler(AnswerUnexpectedBox); }
    void OnTestEnd(const ::testing::TestInfo&) override { qel::toolkit::SetMessageBoxHandler(nullptr); }
};

[[maybe_unused]] const bool kUnexpectedBoxGuardInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new UnexpectedBoxGuard);
    return true;
}();

TEST(UnexpectedMessageBox, FailsTheTestThatShowsItAndIsClosed)
{
    struct Case {
        UINT style;
        int answer;
    } const cases[] = {{MB_OK, IDOK}, {MB_OKCANCEL, IDCANCEL}, {MB_YESNO, IDNO}, {MB_YESNOCANCEL, IDCANCEL}};
    // The failure check runs its statement apart from this function's locals.
    static UINT style = 0;
    static int answer = 0;
    for (const Case& c : cases) {
        style = c.style | MB_ICONERROR;
        answer = 0;
        EXPECT_NONFATAL_FAILURE(answer = ShowMessageBox("the box's text", "System Prompt", style),
                                "a message box no test waits for: \"System Prompt\": \"the box's text\"");
        EXPECT_EQ(answer, c.answer) << c.style;
    }
}

}  // namespace
