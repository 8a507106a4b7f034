// The result-code texts of answers.
#include "client/shell/answererror.h"

#include <gtest/gtest.h>

#include "logic/core/records/talkrecords.h"

namespace {

// Writes the two extra values through the same record type that FormatAnswerError reads, so first
// arrives as the status and second as the mismatch.
LOGIC_COMMAND Answer(int32_t result, int32_t first = 0, int32_t second = 0)
{
    LOGIC_COMMAND answer{};
    answer.id = 2104;
    answer.kind = LK_RESPONSE;
    answer.result = result;
    records::TalkAnswer{.status = first, .mismatch = second}.Write(answer);
    return answer;
}

TEST(AnswerError, EachResultHasItsTextAndTheRestAreUnknown)
{
    // Result 6 with status 0 and kind 2 falls through the server errors to the audio text, and
    // kind 7 shares the text of kind 3. Status 999 with kind 0 matches neither, and the bare
    // results 1 and -5 have no text of their own.
    const struct {
        LOGIC_COMMAND answer;
        const char* text;
    } cases[] = {
        {Answer(8), "Device was removed"},
        {Answer(20), "Device talking session is opened"},
        {Answer(21), "Open audio collection failed"},
        {Answer(22), "Open decode port failed"},
        {Answer(9), "RTP listen failed"},
        {Answer(LR_TIMED_OUT), "Timeout,please check the net work!"},
        {Answer(11, 521), "MTS is reconnecting device"},
        {Answer(11, 404), "RTSP setup failed"},
        {Answer(6, 549), "Other user is talking"},
        {Answer(6, 432), "Not found device"},
        {Answer(6, 0, 2), "Audio Bits Error!"},
        {Answer(6, 0, 7), "Sampling Frequency Error!"},
        {Answer(6, 999, 0), "unknown error"},
        {Answer(1), "unknown error"},
        {Answer(-5), "unknown error"},
    };
    // The null translator leaves the chosen text as it is.
    for (const auto& c : cases)
        EXPECT_EQ(FormatAnswerError(c.answer, nullptr), c.text)
            << c.answer.result << " " << records::TalkAnswer::Read(c.answer).status;
    // The text is given in the selected language.
    EXPECT_EQ(FormatAnswerError(Answer(9), [](const std::string& text) { return "<" + text + ">"; }),
              "<RTP listen failed>");
}

}  // namespace
