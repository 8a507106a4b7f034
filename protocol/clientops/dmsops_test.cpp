/*
 * Checks the connect request and answer as exact wire text and through the decoding path,
 * including malformed and short bodies. It also pins the heartbeat that is sent on the same kind
 * of connection.
 */
#include "protocol/clientops/dmsops.h"

#include <gtest/gtest.h>

#include "protocol/session/sessionoperations.h"
#include "protocol/test/wiretest.h"

namespace {

using namespace wiretest;

TEST(CFLCUConnectToDMSRequest, EncodesClientExtendToken)
{
    auto r = Sent(new CFLCUConnectToDMSRequest());
    r->clientid = 12;
    r->token = 4711;
    ASSERT_EQ(r->Encode(), 0);
    // The order of the pairs comes from Bind, not from the order of the members. Content-Length 31
    // is 11 + 8 + 10 characters for the three pairs plus two separators.
    EXPECT_EQ(Text(*r),
              "POST http://10.0.0.5:9000/cuConnectToDMS HTTP/1.1\r\n"
              "Content-Length: 31\r\n"
              "Content-Type: application/octet-stream\r\n"
              "RUD_Asynch:version=1.0.0.0&operation=cuConnectToDMS&session=11&sequence=21&unit=OP_CLIENT&id=3\r\n"
              "\r\n"
              "clientid=12&extend=0&token=4711");

    auto back = Received<CFLCUConnectToDMSRequest>(Text(*r));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->clientid, 12u);
    EXPECT_EQ(back->token, 4711u);
    EXPECT_EQ(back->extend, 0u);
}

TEST(CFLCUConnectToDMSRequest, DecodeIgnoresBadPairsAndRefusesShortBody)
{
    CFLCUConnectToDMSRequest r;
    // "junk" has no value and "other" matches no field, yet the scan goes on and still reads
    // token.
    EXPECT_GT(DecodeWire(r, Request("cuConnectToDMS", "clientid=x&junk&other=1&token=9")), 0);
    EXPECT_EQ(r.clientid, 0u);
    EXPECT_EQ(r.token, 9u);
    // "clientid=1" is 10 bytes while the header announces 40.
    EXPECT_EQ(DecodeWire(r, Request("cuConnectToDMS", "clientid=1", 40)), -1);
}

TEST(CFLCUConnectToDMSResponse, ReadsTheAssignedSession)
{
    int used = 0;
    const std::string wire = Answer("cuConnectToDMS", Xml("<session>77</session>"));
    auto r = Received<CFLCUConnectToDMSResponse>(wire, &used);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(used, static_cast<int>(wire.size()));
    EXPECT_EQ(r->session, 77u);

    // An answer without session yields no object, and used reports -1.
    EXPECT_EQ(Received<CFLCUConnectToDMSResponse>(Answer("cuConnectToDMS", Xml("<useless/>")), &used), nullptr);
    EXPECT_EQ(used, -1);
}

// On a DMS connection the heartbeat carries the seconds since the connect answer.
TEST(DmsHeartbeat, CarriesSecondsSinceConnect)
{
    auto r = Sent(new CFLCUHeartBeatRequest());
    r->id = 12;
    r->expires = 95;
    ASSERT_EQ(r->Encode(), 0);
    EXPECT_EQ(StartLine(*r), "POST http://10.0.0.5:9000/cuHeartbeat HTTP/1.1");
    // The body holds id and expires only, in that order.
    EXPECT_EQ(SentBody(*r), "id=12&expires=95");
}

}  // namespace
