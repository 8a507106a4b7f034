/*
 * Checks the operation table, its lookups and the factory that turns received bytes into message
 * objects. The table tests walk the rows and create both sides of an operation, then compare ids,
 * methods and classes with fixed lists. The factory tests pass a text through Create and look at
 * the class it got, its header fields and the byte count or error code left in used. Some go on to
 * CreateResponseForRequest to see what an answer takes over from its request. Ids, names and
 * counts are literal here, so a changed table row needs a matching change in these expectations.
 */
#include "protocol/rud/rudcatalogue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>

#include "protocol/rud/rudcodec.h"
#include "protocol/rud/rudgeneric.h"
#include "protocol/rud/rudlargemessage.h"
#include "protocol/rud/rudoperationid.h"
#include "protocol/rud/rudunknownpacket.h"

namespace {

using MessagePtr = std::unique_ptr<RUDMessage>;

TEST(RUDCatalogue, OperationTableShape)
{
    const RUD_OPERATION_ENTRY* t = RUDOperationTable();
    EXPECT_EQ(t[0].id, 0);
    EXPECT_STREQ(t[0].name, "invalidOperation");
    // Spot checks of the fixed order, ids are not sorted.
    EXPECT_EQ(t[1].id, 1);
    EXPECT_STREQ(t[1].name, "loginSvr");
    EXPECT_EQ(t[17].id, 41);
    EXPECT_STREQ(t[17].name, "cuLogin");
    EXPECT_EQ(t[85].id, 200);
    EXPECT_STREQ(t[85].name, "cuStartCarInfo");
    EXPECT_EQ(t[170].id, 331);
    EXPECT_STREQ(t[170].name, "cuStopQPersonCount");

    // Row 0 is left out, so the sets hold just the real operations. Sets drop duplicates, which
    // means that a repeated id or name would leave fewer than 170 entries.
    std::set<int32_t> ids;
    std::set<std::string> names;
    for (int i = 1; i < kRUDOperationRows; ++i) {
        ids.insert(t[i].id);
        names.insert(t[i].name);
        EXPECT_LE(std::strlen(t[i].name), 23u);
    }
    EXPECT_EQ(ids.size(), 170u);
    EXPECT_EQ(names.size(), 170u);
    // Id 0 belongs to invalidOperation in row 0 and doubles as the result for an unknown name, so
    // no real operation may use it.
    EXPECT_EQ(ids.count(0), 0u);
}

// The named ids come from the same rows: each name finds its row and the row's id.
TEST(RUDCatalogue, NamedIdsMatchTheirRows)
{
    const struct {
        RUDOperationId id;
        const char* name;
    } kCases[] = {
        {RUDOP_loginSvr, "loginSvr"},
        {RUDOP_cuLogin, "cuLogin"},
        {RUDOP_register, "register"},
        {RUDOP_cuStartCarInfo, "cuStartCarInfo"},
        {RUDOP_cuQueryRersons, "cuQueryRersons"},
        {RUDOP_cuStopQPersonCount, "cuStopQPersonCount"},
    };
    for (const auto& c : kCases) {
        const RUD_OPERATION_ENTRY* row = RUDFindOperation(c.name, std::strlen(c.name));
        ASSERT_NE(row, nullptr) << c.name;
        EXPECT_EQ(row->id, c.id) << c.name;
        // The lookup by id must return the same row object as the lookup by name; the pointers are
        // compared, not the contents.
        EXPECT_EQ(RUDFindOperation(c.id), row) << c.name;
    }
    EXPECT_EQ(RUDOP_cuLogin, 41);
    EXPECT_EQ(RUDOP_cuStopQPersonCount, 331);
}

// Every row builds a default object of each side with the row's id and method.
TEST(RUDCatalogue, EveryRowCreatesBothSides)
{
    // These lists are the exceptions, by operation id. A row missing from gets must use POST, and
    // a row missing from the two large lists must not create a large message class.
    const std::set<int32_t> gets = {44, 48, 173, 174, 250, 251, 314, 316, 320};
    const std::set<int32_t> largeRequests = {126, 134, 135, 172};
    const std::set<int32_t> largeResponses = {133, 165, 168, 169};
    // Rows whose response class is shared with another row keep that row's id.
    const std::map<int32_t, int32_t> sharedResponse = {{79, 78}, {95, 89}};
    const RUD_OPERATION_ENTRY* t = RUDOperationTable();
    for (int i = 0; i < kRUDOperationRows; ++i) {
        MessagePtr req(t[i].createRequest());
        MessagePtr resp(t[i].createResponse());
        ASSERT_NE(req, nullptr);
        ASSERT_NE(resp, nullptr);
        EXPECT_EQ(req->Kind(), 1) << t[i].name;
        EXPECT_EQ(resp->Kind(), 2) << t[i].name;
        // A new object starts without references, and the unique_ptr is its sole owner in this
        // loop.
        EXPECT_EQ(req->refCount(), 0);
        EXPECT_EQ(req->header.operation, t[i].id) << t[i].name;
        const auto shared = sharedResponse.find(t[i].id);
        // The exception applies when the row has its own response class that another row also
        // uses. For row 79 such a class reports 78, while a generic response would have to report
        // 79.
        if (dynamic_cast<RUDGenericResponse*>(resp.get()) == nullptr && shared != sharedResponse.end())
            EXPECT_EQ(resp->header.operation, shared->second) << t[i].name;
        else
            EXPECT_EQ(resp->header.operation, t[i].id) << t[i].name;
        EXPECT_EQ(req->Http().method, gets.count(t[i].id) ? kMethodGet : kMethodPost) << t[i].name;
        // Every request gets its answer object, carrying the request's operation.
        std::unique_ptr<RUDMessageResponse> answer(CreateResponseForRequest(req.get()));
        ASSERT_NE(answer, nullptr);
        // Here the id comes from the request, so the exception above does not apply: row 79 must
        // give 79 even if its createResponse object says 78.
        EXPECT_EQ(answer->header.operation, t[i].id) << t[i].name;
        const RUDMessageResponse& made = *answer;
        // typeid on a reference to a polymorphic object gives the dynamic type and matches it
        // exactly, where dynamic_cast would also accept derived classes. The unknown-packet answer
        // must appear for row 0 and for no other row.
        EXPECT_EQ(typeid(made) == typeid(RUDUnknownPacketResponse), t[i].id == 0) << t[i].name;
        EXPECT_EQ(dynamic_cast<RUDLargeMessageRequest*>(req.get()) != nullptr, largeRequests.count(t[i].id) == 1)
            << t[i].name;
        EXPECT_EQ(dynamic_cast<RUDLargeMessageResponse*>(resp.get()) != nullptr, largeResponses.count(t[i].id) == 1)
            << t[i].name;
    }
}

TEST(RUDCatalogue, Units)
{
    EXPECT_STREQ(RUDUnitName(0), "UnKnown");
    EXPECT_STREQ(RUDUnitName(7), "OP_CLIENT");
    EXPECT_STREQ(RUDUnitName(17), "APP_MAIL");
    EXPECT_STREQ(RUDUnitName(21), "ADP");
    // Index 21 is the last named unit. Values on either side of the range fall back to the name of
    // index 0 instead of reading outside the names.
    EXPECT_STREQ(RUDUnitName(22), "UnKnown");
    EXPECT_STREQ(RUDUnitName(-1), "UnKnown");
    EXPECT_EQ(RUDUnitIndex("MMTS"), 20);
    // An unknown name maps to 0, the same index that reads back as "UnKnown".
    EXPECT_EQ(RUDUnitIndex("nope"), 0);
}

// Builds a complete message whose Content-Length matches body. The asynch line is the last header
// line and directly follows extra, so a non-empty extra has to end with its own CRLF.
std::string Message(const std::string& startLine, const std::string& asynch, const std::string& body = "",
                    const std::string& extra = "")
{
    return startLine + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra + asynch + "\r\n\r\n" +
           body;
}

// Takes ownership of the object the factory returns, which is null when none was made. The length
// is passed without the string's terminator, and used is handed through untouched so that tests
// can see whether the factory wrote it.
MessagePtr Create(const std::string& s, int* used)
{
    return MessagePtr(RUDMessage::CreateFromPacket(s.c_str(), static_cast<int>(s.size()), used));
}

// The four inputs fail before any decoding: the first lacks the blank line, the second has nothing
// in front of it, and the last two begin with neither a supported request method nor an HTTP
// status line. The preset 77 must survive, which tells this outcome apart from a failed decode,
// where used receives a negative code.
TEST(RUDFactory, NoHeaderBlockOrForeignStartLine)
{
    int used = 77;
    EXPECT_EQ(Create("POST http://a:1/x HTTP/1.1\r\nContent-Length: 0\r\n", &used), nullptr);
    EXPECT_EQ(Create("\r\n\r\nPOST", &used), nullptr);
    EXPECT_EQ(Create(Message("PUT http://a:1/x HTTP/1.1", "RUD_Asynch:operation=cuLogin&id=1"), &used), nullptr);
    EXPECT_EQ(Create(Message("RTSP/1.0 200 OK", "RUD_Asynch:operation=cuLogin&id=1"), &used), nullptr);
    EXPECT_EQ(used, 77);
}

TEST(RUDFactory, KnownOperationGetsItsRowClass)
{
    const std::string s =
        Message("POST http://a:1/loginSvr HTTP/1.1", "RUD_Asynch:operation=loginSvr&sequence=9", "x=1") + "NEXT";
    int used = 0;
    MessagePtr m = Create(s, &used);
    ASSERT_NE(m, nullptr);
    // The four characters of "NEXT" belong to the following message. A caller continues at used,
    // so counting them would swallow the start of that message.
    EXPECT_EQ(used, static_cast<int>(s.size()) - 4);
    EXPECT_EQ(m->Kind(), 1);
    EXPECT_EQ(m->header.operation, 1);
    EXPECT_EQ(m->header.sequence, 9u);
    EXPECT_EQ(dynamic_cast<RUDUnknownPacketRequest*>(m.get()), nullptr);
    // The body ends after the 3 bytes that Content-Length declares, although more text follows in
    // the input.
    EXPECT_STREQ(m->Http().body, "x=1");

    MessagePtr r = Create(Message("HTTP/1.1 404 Not Found", "RUD_Asynch:operation=cuEnvQuery&id=2"), &used);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Kind(), 2);
    // An error status does not change the class: the 404 answer still gets the large response
    // class of its operation.
    EXPECT_NE(dynamic_cast<RUDLargeMessageResponse*>(r.get()), nullptr);
    EXPECT_EQ(dynamic_cast<RUDMessageResponse*>(r.get())->statusCode, 404);
}

// The method word need not be exactly GET: GETX still makes a request object, whereas PUT in the
// test above gives null.
TEST(RUDFactory, GetxCountsAsRequest)
{
    int used = 0;
    MessagePtr m = Create(Message("GETX http://a:1/x HTTP/1.1", "RUD_Asynch:operation=GetResource&id=1"), &used);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Kind(), 1);
    EXPECT_EQ(m->header.operation, RUDOP_GetResource);
}

// Choosing the class and filling the header are two separate readings of the operation. The first
// one needs an "&" behind the value, so a pair at the end of the line yields the unknown-packet
// class, while the header still receives 41.
TEST(RUDFactory, OperationPairWithoutAmpersandBuildsUnknownPacket)
{
    int used = 0;
    MessagePtr m = Create(Message("POST http://a:1/x HTTP/1.1", "RUD_Asynch:id=4&operation=cuLogin"), &used);
    ASSERT_NE(m, nullptr);
    EXPECT_NE(dynamic_cast<RUDUnknownPacketRequest*>(m.get()), nullptr);
    EXPECT_EQ(m->header.operation, RUDOP_cuLogin);  // the header reading still names it
    EXPECT_EQ(m->header.id, 4u);
}

TEST(RUDFactory, FirstOperationKeyDecides)
{
    int used = 0;
    MessagePtr m = Create(
        Message("POST http://a:1/x?operation=heartbeat&b=1 HTTP/1.1", "RUD_Asynch:operation=loginSvr&id=1"), &used);
    ASSERT_NE(m, nullptr);
    // The class is a known one, so it does not reveal by itself which key chose it; the header
    // field below shows the value from the RUD_Asynch line.
    EXPECT_EQ(dynamic_cast<RUDUnknownPacketRequest*>(m.get()), nullptr);
    EXPECT_EQ(m->header.operation, 1);  // the header line wins for the field, the class came from heartbeat
}

TEST(RUDFactory, HeaderLineBeyond1023CharactersIsNotSeen)
{
    // One filler line is 127 characters, and nine make 1143. With the 47 characters of the start
    // line and Content-Length before them, the RUD_Asynch line begins at offset 1190, past the
    // 1023 that the class choice looks at.
    const std::string filler = "Via: " + std::string(120, 'v') + "\r\n";
    std::string extra;
    for (int i = 0; i < 9; ++i)
        extra += filler;
    int used = 0;
    MessagePtr m =
        Create(Message("POST http://a:1/x HTTP/1.1", "RUD_Asynch:operation=loginSvr&id=1", "", extra), &used);
    ASSERT_NE(m, nullptr);
    EXPECT_NE(dynamic_cast<RUDUnknownPacketRequest*>(m.get()), nullptr);
}

TEST(RUDFactory, UnknownOperationNameAndReencoding)
{
    int used = 0;
    MessagePtr m = Create(Message("POST http://a:1/fooBar HTTP/1.1", "RUD_Asynch:operation=fooBar&sequence=3"), &used);
    ASSERT_NE(m, nullptr);
    EXPECT_NE(dynamic_cast<RUDUnknownPacketRequest*>(m.get()), nullptr);
    EXPECT_EQ(m->header.operation, 0);
    auto* req = dynamic_cast<RUDMessageRequest*>(m.get());
    // Encoding builds an absolute address in the start line from these two fields, so both are set
    // before Encode.
    std::strcpy(req->serverAddress, "1.2.3.4");
    req->serverPort = 80;
    ASSERT_EQ(m->Encode(), 0);
    const std::string text(m->Http().getText(), m->Http().getTextLength());
    // rfind with position 0 can match at the start only, which makes this a prefix check. The path
    // is now the name of row 0, not the received fooBar, because the header kept just the id 0.
    EXPECT_EQ(text.rfind("POST http://1.2.3.4:80/invalidOperation HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(text.find("RUD_Asynch:version=1.0.0.0&operation=invalidOperation&session=0&sequence=3&"),
              std::string::npos);

    std::unique_ptr<RUDMessageResponse> answer(CreateResponseForRequest(m.get()));
    ASSERT_NE(answer, nullptr);
    EXPECT_NE(dynamic_cast<RUDUnknownPacketResponse*>(answer.get()), nullptr);
    // Unit 7 is written by its name, OP_CLIENT. Sequence 3 in the expected text was copied from
    // the request.
    answer->header.unit = 7;
    answer->Encode();
    EXPECT_EQ(std::string(answer->getText(), answer->getTextLength()),
              "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n"
              "RUD_Asynch:version=1.0.0.0&operation=invalidOperation&session=0&sequence=3&unit=OP_CLIENT&id=0\r\n"
              "\r\n");
}

TEST(RUDFactory, FailedDecodeReportsAndDestroys)
{
    int used = 0;
    const std::string partial =
        Message("POST http://a:1/x HTTP/1.1", "RUD_Asynch:operation=startMatrix&id=1", std::string(50, 'b'));
    // Cutting 10 bytes leaves 40 of the 50 declared body bytes. The object is destroyed and used
    // carries the decoder's negative code, so callers must check its sign before treating it as a
    // byte count.
    EXPECT_EQ(Create(partial.substr(0, partial.size() - 10), &used), nullptr);
    EXPECT_EQ(used, -2);
}

TEST(RUDFactory, LongBodyOfUnknownPacketTakesWhatArrived)
{
    const std::string head =
        "POST http://a:1/x HTTP/1.1\r\nContent-Length: 20000\r\nRUD_Asynch:operation=nothing&id=1\r\n\r\n";
    const std::string s = head + std::string(100, 'z');
    int used = 0;
    MessagePtr m = Create(s, &used);
    ASSERT_NE(m, nullptr);
    // The declared 20000 is not below the 8192 limit, so the decoder accepts a partial body. used
    // counts the 100 bytes that arrived, while contentLength keeps the declared total.
    EXPECT_EQ(used, static_cast<int>(head.size()) + 100);
    EXPECT_EQ(m->Http().contentLength, 20000);
}

TEST(RUDFactory, ResponseForRequestCopiesTheHeader)
{
    int used = 0;
    MessagePtr req = Create(Message("POST http://a:1/checkGrant?id=1 HTTP/1.1",
                                    "RUD_Asynch:version=2.1&operation=checkGrant&session=6&sequence=8&unit=DMS&id=12"),
                            &used);
    ASSERT_NE(req, nullptr);
    std::unique_ptr<RUDMessageResponse> answer(CreateResponseForRequest(req.get()));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(dynamic_cast<RUDUnknownPacketResponse*>(answer.get()), nullptr);
    EXPECT_STREQ(answer->header.version, "2.1");
    EXPECT_EQ(answer->header.operation, RUDOP_checkGrant);
    EXPECT_EQ(answer->header.session, 6u);
    EXPECT_EQ(answer->header.sequence, 8u);
    // DMS is unit 4; the name is turned into an index on decoding and the index is copied.
    EXPECT_EQ(answer->header.unit, 4);
    EXPECT_EQ(answer->header.id, 12u);
    EXPECT_EQ(answer->statusCode, 200);
    EXPECT_STREQ(answer->reason, "OK");
    EXPECT_EQ(answer->refCount(), 0);
}

TEST(RUDLargeMessage, RequestEncodesHeaderBlockOnly)
{
    RUDGenericLargeRequest r(135, kMethodPost);
    std::strcpy(r.serverAddress, "h");
    r.serverPort = 5;
    r.bodyBlockSize = 8192;
    ASSERT_EQ(r.Encode(), 0);
    const std::string head =
        "POST http://h:5/cuDoorProgram? HTTP/1.1\r\nContent-Length: 8192\r\nContent-Type: application/octet-stream\r\n"
        "RUD_Asynch:version=1.0.0.0&operation=cuDoorProgram&session=0&sequence=0&unit=UnKnown&id=0\r\n\r\n";
    // Building the string from the bare pointer stops at the first zero byte, which comes right
    // after the header block. The reported length still counts the 8192 body bytes behind it, so
    // the two must not be mixed up when sending.
    EXPECT_EQ(std::string(r.getText()), head);
    EXPECT_EQ(r.getTextLength(), static_cast<int>(head.size()) + 8192);
}

}  // namespace

// An error status takes precedence over a missing body: the caller gets the object with status and
// sequence, and can match the failure to its request. With status 200 the same empty body gives
// null and -1.
TEST(RUDFactory, ErrorAnswerWithoutBodyIsDeliveredWithItsStatus)
{
    // cuLogin's decoder needs the XML body; a 401 from a server carries none.
    const std::string refused =
        Message("HTTP/1.1 401 Unauthorized", "RUD_Asynch:operation=cuLogin&sequence=3&session=0") + "NEXT";
    int used = 0;
    MessagePtr m = Create(refused, &used);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(used, static_cast<int>(refused.size()) - 4);
    EXPECT_EQ(m->Kind(), 2);
    EXPECT_EQ(m->header.operation, RUDOP_cuLogin);
    EXPECT_EQ(m->header.sequence, 3u);
    auto* answer = dynamic_cast<RUDMessageResponse*>(m.get());
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->statusCode, 401);

    // A success answer without the body it needs is still malformed.
    used = 0;
    // used was reset so that the -1 checked below can only come from this call.
    EXPECT_EQ(Create(Message("HTTP/1.1 200 OK", "RUD_Asynch:operation=cuLogin&sequence=4"), &used), nullptr);
    EXPECT_EQ(used, -1);
}
