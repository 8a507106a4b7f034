/*
 * Checks the matrix messages in both directions, above all the body that the start and control
 * requests build themselves. Those tests set fields and task, call BuildBody and compare bodyText;
 * to send, they copy the built length into contentLength before Encode. Close and stop requests
 * have their bodies written by Encode directly, and the answers are read from hand-made XML.
 */
#include "protocol/clientops/matrixops.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "protocol/rud/rudoperationid.h"
#include "protocol/test/wiretest.h"

namespace {

using namespace wiretest;

// Takes the bytes by bodyTextLength and not up to the closing zero, so a wrong length shows up in
// the comparison. Needs a successful BuildBody first.
std::string Built(const RUDMatrixTaskBody& b)
{
    return std::string(b.bodyText.get(), b.bodyTextLength);
}

TEST(CFLCUMatrixStartRequest, BodyWithAndWithoutTask)
{
    CFLCUMatrixStartRequest r;
    r.clientid = 5;
    OV_CopyString(r.matrixId, "M1");
    // Flag i becomes bit i of the number: flags 0 and 2 give 1 + 4 = 5.
    r.output[0] = 1;
    r.output[2] = 1;
    ASSERT_EQ(r.BuildBody(), 0);
    EXPECT_EQ(Built(r), "clientid=5&matrixId=M1&output=5&task=");

    r.SetTask("T", 1);
    ASSERT_EQ(r.BuildBody(), 0);
    EXPECT_EQ(Built(r), "clientid=5&matrixId=M1&output=5&task=T");

    // The task text travels unescaped and last, "&" and "=" included.
    const std::string task = "<s a=\"1&2\"/>";
    r.SetTask(task.c_str(), static_cast<int>(task.size()));
    ASSERT_EQ(r.BuildBody(), 0);
    EXPECT_EQ(Built(r), "clientid=5&matrixId=M1&output=5&task=" + task);
}

TEST(CFLCUMatrixStartRequest, TaskLengthWithoutTextIsRefused)
{
    CFLCUMatrixStartRequest r;
    // Set directly, because SetTask keeps the length and the text in step and could not produce
    // this state.
    r.taskLength = 3;
    EXPECT_EQ(r.BuildBody(), -1);
}

TEST(CFLCUMatrixStartRequest, SettingNoTaskClearsTheLengthAndBuildsAnEmptyTask)
{
    CFLCUMatrixStartRequest r;
    r.SetTask("abc", 3);
    r.SetTask(nullptr, 0);
    EXPECT_EQ(r.task, nullptr);
    EXPECT_EQ(r.taskLength, 0);
    ASSERT_EQ(r.BuildBody(), 0);
    const std::string body(r.bodyText.get());
    // Without a task the body still ends in an empty task pair, whose five characters are compared
    // here.
    EXPECT_EQ(body.substr(body.size() - 5), "task=");
    r.SetTask("abc", 3);
    // A length of 0 drops the kept task even though a text is given, and the next build succeeds.
    r.SetTask("x", 0);
    EXPECT_EQ(r.taskLength, 0);
    EXPECT_EQ(r.BuildBody(), 0);
}

TEST(CFLCUMatrixStartRequest, LongTaskMakesALargeBody)
{
    auto r = Sent(new CFLCUMatrixStartRequest());
    r->clientid = 5;
    OV_CopyString(r->matrixId, "M1");
    const std::string task(20000, 't');
    r->SetTask(task.c_str(), static_cast<int>(task.size()));
    ASSERT_EQ(r->BuildBody(), 0);
    // The pairs and "task=" take 11 + 12 + 9 + 5 = 37 characters, so the whole body has 20037.
    ASSERT_EQ(r->bodyTextLength, static_cast<int>(std::strlen("clientid=5&matrixId=M1&output=0&task=")) + 20000);

    // As the send path sends it: the header block, whose Content-Length counts the long body
    // that follows it outside the text.
    r->contentLength = r->bodyTextLength;
    r->contentType = kContentOctetStream;
    ASSERT_EQ(r->Encode(), 0);
    const std::string head(r->getText());
    // rfind with start position 0 can match only at the beginning, which makes this a prefix test.
    EXPECT_EQ(head.rfind("POST http://10.0.0.5:9000/cuStartMatrix HTTP/1.1\r\nContent-Length: 20037\r\n", 0), 0u);
    // The text length already counts the 20037 body bytes, although the text itself ends after the
    // header block.
    EXPECT_EQ(r->getTextLength(), static_cast<int>(head.size()) + 20037);
}

TEST(CFLCUMatrixControlRequest, SplitBody)
{
    auto r = Sent(new CFLCUMatrixControlRequest());
    r->clientid = 5;
    OV_CopyString(r->matrixId, "M1");
    r->type = 3;
    r->tvIndex = 2;
    // subTvIndex stays unset for this type and is sent as 0 all the same; the set of pairs does
    // not depend on type.
    r->splitNum = 4;
    ASSERT_EQ(r->BuildBody(), 0);
    EXPECT_EQ(Built(*r), "clientid=5&matrixId=M1&type=3&tvIndex=2&subTvIndex=0&splitNum=4&task=");

    // Sent with a short body through the HTTP part's body.
    ASSERT_EQ(r->setBody(r->bodyText.get(), r->bodyTextLength), 0);
    r->contentLength = r->bodyTextLength;
    r->contentType = kContentOctetStream;
    ASSERT_EQ(r->Encode(), 0);
    EXPECT_EQ(StartLine(*r), "POST http://10.0.0.5:9000/cuControlMatrix HTTP/1.1");
    EXPECT_EQ(SentBody(*r), Built(*r));
    // Only acceptance is checked: the decoder reads the HTTP part and does not fill the fields
    // from the body.
    EXPECT_NE(Received<CFLCUMatrixControlRequest>(Text(*r)), nullptr);
}

TEST(CFLCUMatrixCloseRequest, OutputMask)
{
    auto r = Sent(new CFLCUMatrixCloseRequest());
    r->clientid = 5;
    OV_CopyString(r->matrixId, "M1");
    r->output[0] = 1;
    // The highest flag is bit 31, so the mask is 2147483648 + 1 and needs the full unsigned 32-bit
    // range.
    r->output[31] = 1;
    ASSERT_EQ(r->Encode(), 0);
    EXPECT_EQ(StartLine(*r), "POST http://10.0.0.5:9000/cuCloseMatrix HTTP/1.1");
    EXPECT_EQ(SentBody(*r), "clientid=5&output=2147483649&matrixId=M1");
    EXPECT_EQ(ReencodedBody(*r), "clientid=5&output=2147483649&matrixId=M1");

    CFLCUMatrixCloseRequest all;
    // 4294967295 has all 32 bits set, so each flag must come out as 1. The missing clientid does
    // not stop the decoding.
    ASSERT_GT(DecodeWire(all, Request("cuCloseMatrix", "output=4294967295&matrixId=M2")), 0);
    for (uint8_t f : all.output)
        EXPECT_EQ(f, 1);
    EXPECT_STREQ(all.matrixId, "M2");
}

TEST(CFLCUMatrixStopRequest, EncodeAndDecode)
{
    auto r = Sent(new CFLCUMatrixStopRequest());
    r->clientid = 5;
    r->session = 8;
    OV_CopyString(r->matrixId, "M1");
    ASSERT_EQ(r->Encode(), 0);
    EXPECT_EQ(SentBody(*r), "clientid=5&session=8&matrixId=M1");
    EXPECT_EQ(ReencodedBody(*r), "clientid=5&session=8&matrixId=M1");
}

TEST(MatrixAnswers, SessionAndResultAnswers)
{
    auto start = Received<CFLCUMatrixStartResponse>(Answer("cuStartMatrix", Xml("<session>12</session>")));
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->session, 12u);
    auto control = Received<CFLCUMatrixControlResponse>(Answer("cuControlMatrix", Xml("<session>13</session>")));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->session, 13u);
    // An answer without a session element is refused as a whole, not read as session 0.
    EXPECT_EQ(Received<CFLCUMatrixStartResponse>(Answer("cuStartMatrix", Xml("<useless/>"))), nullptr);

    // The close answer is read by the stop answer's class and keeps its own operation.
    auto close = Received<CFLCUMatrixStopResponse>(Answer("cuCloseMatrix", Xml("<useless>0</useless>")));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->header.operation, RUDOP_cuCloseMatrix);
    EXPECT_STREQ(close->useless, "0");
    // A newly made object carries the stop operation; the close operation above came from the
    // decoded header.
    EXPECT_EQ(CFLCUMatrixStopResponse().header.operation, RUDOP_cuStopMatrix);
}

}  // namespace
