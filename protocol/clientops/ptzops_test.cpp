/*
 * Checks the camera steering messages at the level of wire text, mostly without a server or a
 * socket. Requests are filled field by field, encoded and compared with literal start lines and
 * bodies, then rebuilt from their own bytes and encoded again. Answers take the opposite path: a
 * literal text goes through the factory or straight into Decode, and the resulting fields are
 * compared. The rectangle arithmetic of SetPosition is tested on its own, with no encoding. Since
 * the expected texts are literals, changing the order of the pairs in a Bind breaks these tests.
 */
#include "protocol/clientops/ptzops.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "protocol/rud/rudoperationid.h"
#include "protocol/test/wiretest.h"

namespace {

using namespace wiretest;

struct RequestCase {
    const char* name;
    // Makes a fresh heap object on each call; the loop hands the raw pointer to Sent, whose result
    // then owns it.
    std::function<RUDMessageRequest*()> make;
    const char* startLine;
    const char* body;
};

// One step value goes into both stepX and stepY, which is why the expected bodies always show the
// two equal. The caller takes ownership of the returned object.
CFLCUPtzRequest* Ptz(uint8_t direct, uint8_t step, uint32_t channel, uint32_t stop)
{
    auto* r = new CFLCUPtzRequest();
    OV_CopyString(r->id, "D1");
    r->clientid = 9;
    r->direct = direct;
    r->stepX = step;
    r->stepY = step;
    r->channelno = channel;
    r->stop = stop;
    return r;
}

TEST(PtzRequests, EncodeGoldenBodies)
{
    // Fields a case leaves alone still appear in its body with their zero defaults, such as
    // extend=0, because Bind writes each pair regardless of its value.
    const RequestCase cases[] = {
        {"up pressed", [] { return Ptz(1, 5, 0, 0); }, "POST http://10.0.0.5:9000/cuPtz HTTP/1.1",
         "direct=1&stepX=5&stepY=5&clientid=9&channelno=0&id=D1&extend=0&stop=0"},
        {"up released", [] { return Ptz(1, 0, 0, 1); }, "POST http://10.0.0.5:9000/cuPtz HTTP/1.1",
         "direct=1&stepX=0&stepY=0&clientid=9&channelno=0&id=D1&extend=0&stop=1"},
        {"light on", [] { return Ptz(19, 1, 2, 0); }, "POST http://10.0.0.5:9000/cuPtz HTTP/1.1",
         "direct=19&stepX=1&stepY=1&clientid=9&channelno=2&id=D1&extend=0&stop=0"},
        {"zoom in",
         [] {
             auto* r = new CFLCUCameraOperationRequest();
             r->clientid = 9;
             r->operation = 1;
             OV_CopyString(r->id, "D1");
             OV_CopyString(r->cameraid, "D1$0");
             r->type = 1;
             r->step = 5;
             return r;
         },
         "POST http://10.0.0.5:9000/cuCameraOperation HTTP/1.1",
         "clientid=9&operation=1&id=D1&cameraid=D1$0&channelno=0&type=1&step=5&extend=0&stop=0"},
        {"store preset",
         [] {
             auto* r = new CFLCUPointRequest();
             r->channelno = 1;
             r->type = 2;
             r->point = 3;
             r->clientid = 9;
             OV_CopyString(r->devid, "D1");
             OV_CopyString(r->filename, "gate");
             return r;
         },
         "POST http://10.0.0.5:9000/cuPrePoint? HTTP/1.1",
         "channelno=1&type=2&point=3&clientid=9&devid=D1&extend=0&filename=gate"},
        {"positioning with a negative offset",
         [] {
             auto* r = new CFLCUSitRequest();
             r->clientid = 9;
             // The signed offset is written as its unsigned 32-bit equivalent: 4294967296 - 100 =
             // 4294967196.
             r->pointX = -100;
             r->pointY = 50;
             r->pointZ = 4;
             r->channelno = 1;
             OV_CopyString(r->devid, "D1");
             OV_CopyString(r->cameraid, "D1$1");
             return r;
         },
         "POST http://10.0.0.5:9000/cuSit HTTP/1.1",
         "clientid=9&pointX=4294967196&pointY=50&pointZ=4&channelno=1&devid=D1&extend=0&cameraid=D1$1"},
        {"take the lock",
         [] {
             auto* r = new CFLCUPtzArrangeRequest();
             r->clientid = 9;
             r->command = 1;
             OV_CopyString(r->id, "D1");
             return r;
         },
         "POST http://10.0.0.5:9000/cuPtzArrange HTTP/1.1", "clientid=9&channelno=0&command=1&timelen=0&id=D1"},
        {"open alarm output",
         [] {
             auto* r = new CFLCUControlOutRequest();
             OV_CopyString(r->id, "D1");
             r->channelno = 2;
             r->clientid = 9;
             r->command = 1;
             return r;
         },
         "POST http://10.0.0.5:9000/cuControlOut HTTP/1.1", "id=D1&channelno=2&clientid=9&command=1"},
    };
    for (const RequestCase& c : cases) {
        auto r = Sent(c.make());
        // A failed encode ends the whole test, since the text checks below would have nothing
        // valid to compare; the EXPECT lines let the remaining cases run.
        ASSERT_EQ(r->Encode(), 0) << c.name;
        EXPECT_EQ(StartLine(*r), c.startLine) << c.name;
        EXPECT_EQ(SentBody(*r), c.body) << c.name;
        EXPECT_EQ(r->contentType, kContentOctetStream) << c.name;

        // The factory builds the same class back and its decoder reads every field the encoder wrote.
        EXPECT_EQ(ReencodedBody(*r), c.body) << c.name;
    }
}

TEST(PtzRequests, DecodeNarrowsAndRestoresSigns)
{
    CFLCUCameraOperationRequest lens;
    // Both targets are uint8_t, so only the low byte stays: 258 - 256 = 2 and 513 - 2 * 256 = 1.
    ASSERT_GT(DecodeWire(lens, Request("cuCameraOperation", "operation=258&type=513&cameraid=D1$0")), 0);
    EXPECT_EQ(lens.operation, 2);
    EXPECT_EQ(lens.type, 1);
    EXPECT_EQ(lens.header.operation, RUDOP_cuCameraOperation);  // the header's operation is another field
    EXPECT_STREQ(lens.cameraid, "D1$0");

    CFLCUSitRequest sit;
    // Both spellings of a negative number must give the same signed value: 4294967196 wraps to
    // -100, and -3 stays -3. channelno is a single byte in this request, so 300 becomes 300 - 256
    // = 44.
    ASSERT_GT(DecodeWire(sit, Request("cuSit", "pointX=4294967196&pointY=-3&channelno=300")), 0);
    EXPECT_EQ(sit.pointX, -100);
    EXPECT_EQ(sit.pointY, -3);
    EXPECT_EQ(sit.channelno, 44);

    CFLCUPtzRequest ptz;
    // The declared length is 30 but the body holds only the 8 bytes of "direct=1", so Decode
    // reports failure instead of accepting a partial form.
    EXPECT_EQ(DecodeWire(ptz, Request("cuPtz", "direct=1", 30)), -1);  // short body
}

TEST(CFLCUPtzArrangeRequest, CommandIsTheLastPairOrZero)
{
    CFLCUPtzArrangeRequest r;
    // Non-zero starting values make the difference visible: command is reset when its pair is
    // absent, while channelno, bound without kFxZeroFirst, survives.
    r.command = 5;
    r.channelno = 7;
    ASSERT_GT(DecodeWire(r, Request("cuPtzArrange", "clientid=9&id=D1")), 0);
    EXPECT_EQ(r.command, 0u);
    EXPECT_EQ(r.channelno, 7u);  // other fields keep their value
    EXPECT_STREQ(r.id, "D1");
    // Decodes into the same object again; with two command pairs the later one overwrites the
    // earlier.
    ASSERT_GT(DecodeWire(r, Request("cuPtzArrange", "command=1&command=2")), 0);
    EXPECT_EQ(r.command, 2u);
}

TEST(CFLCUSitRequest, PositionFromTheDrawnRectangle)
{
    struct Case {
        const char* name;
        SitRect window;
        SitRect drawn;
        bool inverted;
        int32_t x, y, z;
    };
    // Expected values follow from offset * 16384 / window size and window area / drawn area. For
    // the 3 by 3 rectangle the centre is 3 / 2 = 1, so x is (1 - 320) * 16384 / 640 = -8166.4, cut
    // to -8166, and the zoom is 307200 / 9 = 34133. A drawn rectangle without area gives zoom 0.
    const Case cases[] = {
        {"around the centre", {0, 0, 640, 480}, {220, 140, 420, 340}, false, 0, 0, 7},
        {"half as wide and high", {0, 0, 640, 480}, {160, 120, 480, 360}, false, 0, 0, 4},
        {"lower right quarter", {0, 0, 640, 480}, {320, 240, 640, 480}, false, 4096, 4096, 4},
        {"truncates toward zero", {0, 0, 640, 480}, {0, 0, 3, 3}, false, -8166, -8157, 34133},
        {"x1 equals x2", {0, 0, 640, 480}, {100, 100, 100, 200}, false, -5632, -3072, 0},
        {"inverted direction", {0, 0, 640, 480}, {160, 120, 480, 360}, true, 0, 0, -4},
        {"window without width", {10, 10, 10, 490}, {10, 20, 10, 40}, false, 0, -7509, 0},
        {"window without height", {0, 5, 640, 5}, {10, 20, 30, 40}, false, -7680, 0, 0},
        {"offset window", {100, 50, 740, 530}, {260, 170, 580, 410}, false, 0, 0, 4},
    };
    for (const Case& c : cases) {
        // A new request per case keeps one result from hiding a value that SetPosition failed to
        // set.
        CFLCUSitRequest r;
        r.SetPosition(c.window, c.drawn, c.inverted);
        EXPECT_EQ(r.pointX, c.x) << c.name;
        EXPECT_EQ(r.pointY, c.y) << c.name;
        EXPECT_EQ(r.pointZ, c.z) << c.name;
    }
}

TEST(PtzAnswers, FactoryBuildsEachAnswerClass)
{
    struct Case {
        const char* operation;
        const std::type_info& type;
    };
    // Only the four classes derived from RUDPtzAnswer belong here; the lock and alarm output
    // answers derive from FxResponse directly and would fail the cast below.
    const Case cases[] = {{"cuPtz", typeid(CFLCUPtzResponse)},
                          {"cuCameraOperation", typeid(CFLCUCameraOperationResponse)},
                          {"cuPrePoint", typeid(CFLCUPointResponse)},
                          {"cuSit", typeid(CFLCUSitResponse)}};
    for (const Case& c : cases) {
        const std::string wire =
            Answer(c.operation, Xml("<clientname>bob</clientname><level>3</level><useless></useless>"));
        int used = 0;
        std::unique_ptr<RUDMessage> m(RUDMessage::CreateFromPacket(wire.c_str(), static_cast<int>(wire.size()), &used));
        ASSERT_NE(m, nullptr) << c.operation;
        // typeid applied to a reference of a polymorphic class yields the dynamic type, so this
        // identifies the class the factory really chose.
        const RUDMessage& decoded = *m;
        EXPECT_EQ(typeid(decoded), c.type) << c.operation;
        EXPECT_EQ(used, static_cast<int>(wire.size()));
        auto* answer = dynamic_cast<RUDPtzAnswer*>(m.get());
        ASSERT_NE(answer, nullptr);
        EXPECT_STREQ(answer->clientname, "bob");
        EXPECT_EQ(answer->level, 3);
    }
    // clientname and level are present but useless is not, and that alone makes the answer
    // undecodable.
    EXPECT_EQ(Received<CFLCUPtzResponse>(Answer("cuPtz", Xml("<clientname>bob</clientname><level>3</level>"))),
              nullptr);
}

TEST(CFLCUPtzArrangeResponse, LevelThenClientnameRequired)
{
    // level is one byte in this answer, so 258 arrives as 2.
    auto ok = Received<CFLCUPtzArrangeResponse>(
        Answer("cuPtzArrange", Xml("<level>258</level><clientname>carol</clientname>")));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->level, 2);
    EXPECT_STREQ(ok->clientname, "carol");

    CFLCUPtzArrangeResponse r;
    // Elements are read in Bind order, so a failed Decode can leave the object partly filled;
    // callers must go by the return value.
    EXPECT_EQ(DecodeWire(r, Answer("cuPtzArrange", Xml("<level>4</level><useless/>"))), -1);
    EXPECT_EQ(r.level, 4);  // read before the missing element

    CFLCUPtzArrangeResponse out;
    out.level = 6;
    OV_CopyString(out.clientname, "dave");
    ASSERT_EQ(out.Encode(), 0);
    // Pins the element order, level before clientname, which is the reverse of the other answers.
    EXPECT_NE(SentBody(out).find("<level>6</level>\n    <clientname>dave</clientname>"), std::string::npos);
}

TEST(CFLCUControlOutResponse, ThirtyTwoBitLevelAndUselessRequired)
{
    // 300 would be cut to 44 in the one-byte level of the other answers. The missing clientname is
    // accepted because it is optional.
    auto ok = Received<CFLCUControlOutResponse>(Answer("cuControlOut", Xml("<level>300</level><useless>1</useless>")));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->level, 300u);
    EXPECT_STREQ(ok->useless, "1");
    EXPECT_EQ(Received<CFLCUControlOutResponse>(Answer("cuControlOut", Xml("<clientname>x</clientname>"))), nullptr);

    CFLCUControlOutResponse out;
    OV_CopyString(out.clientname, "eve");
    // A value above 65535 shows that encoding does not narrow level either.
    out.level = 70000;
    ASSERT_EQ(out.Encode(), 0);
    EXPECT_NE(SentBody(out).find("<clientname>eve</clientname>\n    <level>70000</level>\n    <useless></useless>"),
              std::string::npos);
}

}  // namespace
