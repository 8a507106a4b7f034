/*
 * Checks the exact bytes and failure codes of the file, settings and monitor scheme messages. A
 * typical test fills a message's public fields, encodes it, compares the text, and decodes that
 * text into a fresh object to show that both directions agree. Messages with long bodies take
 * another path: SetData copies the bytes, BuildBody joins them with the other fields, and
 * ParseBody splits such an answer again. Decode returns the number of bytes used, -1 for a refused
 * message and -2 while more bytes are needed.
 */
#include "protocol/clientops2/fileops.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "protocol/test/wiretest.h"

namespace {

using namespace wiretest;

TEST(CFLCUGetFileRequest, OrganisationOfGroup12IsAGetWithTheQuery)
{
    auto r = Sent(new CFLCUGetFileRequest());
    r->id = 42;
    r->type = 1;
    OV_CopyString(r->filename, "12");
    ASSERT_EQ(r->Encode(), 0);
    // The fields travel in the query, so the body is only a filler pair, and Content-Length 8
    // counts "useless=".
    EXPECT_EQ(Text(*r),
              "GET http://10.0.0.5:9000/cuGetFile?id=42&type=1&filename=12 HTTP/1.1\r\n"
              "Content-Length: 8\r\n"
              "Content-Type: application/octet-stream\r\n"
              "RUD_Asynch:version=1.0.0.0&operation=cuGetFile&session=11&sequence=21&unit=OP_CLIENT&id=3\r\n"
              "\r\n"
              "useless=");

    auto back = Received<CFLCUGetFileRequest>(Text(*r));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->id, 42u);
    EXPECT_EQ(back->type, 1u);
    EXPECT_STREQ(back->filename, "12");
}

// The limit covers the whole target, not just the filename. head has 53 characters, so a filename
// of 202 fits exactly, while one of 203 makes 256 and fails, leaving no text to send. A cut name
// would ask for a different file.
TEST(CFLCUGetFileRequest, TargetOver255CharactersIsRefusedNotCut)
{
    const std::string head = "http://10.0.0.5:9000/cuGetFile?id=42&type=5&filename=";
    auto r = Sent(new CFLCUGetFileRequest());
    r->id = 42;
    r->type = 5;
    const std::string fits(255 - head.size(), 'f');
    OV_CopyString(r->filename, fits.c_str());
    ASSERT_EQ(r->Encode(), 0);
    EXPECT_EQ(StartLine(*r), "GET " + head + fits + " HTTP/1.1");

    auto longer = Sent(new CFLCUGetFileRequest());
    longer->id = 42;
    longer->type = 5;
    // The filename field must hold all 203 characters here: if the copy cut them to 202, Encode
    // would succeed and the limit would go untested.
    OV_CopyString(longer->filename, (fits + "g").c_str());
    EXPECT_EQ(longer->Encode(), -1);
    EXPECT_EQ(longer->getTextLength(), 0);
}

TEST(CFLCUGetFileRequest, DecodeWithoutQuestionMarkFails)
{
    const std::string wire =
        "GET http://10.0.0.5:9000/cuGetFile HTTP/1.1\r\nContent-Length: 8\r\n"
        "RUD_Asynch:operation=cuGetFile&sequence=2\r\n\r\nuseless=";
    CFLCUGetFileRequest r;
    EXPECT_EQ(r.Decode(wire.c_str(), static_cast<int>(wire.size())), -1);
}

TEST(CFLCUGetFileResponse, BodyIsTheFile)
{
    const std::string file = "<organization/>";
    const std::string wire = Answer("cuGetFile", file);
    int used = 0;
    auto r = Received<CFLCUGetFileResponse>(wire, &used);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(used, static_cast<int>(wire.size()));
    EXPECT_EQ(std::string(r->getBody(), r->getBodyLength()), file);

    // Patient: a short body below 8192 waits; from 8192 on the first 8192 bytes are taken.
    CFLCUGetFileResponse shortBody;
    const std::string partial = Answer("cuGetFile", file, "text/xml", 100);
    EXPECT_EQ(shortBody.Decode(partial.c_str(), static_cast<int>(partial.size())), -2);
    const std::string big(9000, 'x');
    const std::string large = Answer("cuGetFile", big);
    CFLCUGetFileResponse longBody;
    // The result stops 808 bytes short of the end of large: those are the 9000 - 8192 body bytes
    // left for the caller to collect.
    EXPECT_EQ(longBody.Decode(large.c_str(), static_cast<int>(large.size())),
              static_cast<int>(large.size()) - 9000 + 8192);
}

TEST(CFLCUQueryFileRequest, TargetEndsInQuestionMarkAndBodyHoldsId)
{
    auto r = Sent(new CFLCUQueryFileRequest());
    r->id = 42;
    ASSERT_EQ(r->Encode(), 0);
    EXPECT_EQ(StartLine(*r), "POST http://10.0.0.5:9000/cuQueryFile? HTTP/1.1");
    EXPECT_EQ(SentBody(*r), "id=42");
    auto back = Received<CFLCUQueryFileRequest>(Text(*r));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->id, 42u);
}

TEST(CFLCUQueryFileResponse, ReadsBothAddresses)
{
    const std::string longUrl(600, 'u');
    // wanUrl comes first here although Encode writes lanUrl first, so reading must not depend on
    // the order. Its 600 characters are cut to 511, which leaves room for the terminator, and the
    // decode still succeeds.
    const std::string wire =
        Answer("cuQueryFile", Xml("<wanUrl>" + longUrl + "</wanUrl><lanUrl>http://192.168.1.2:80</lanUrl>"));
    auto r = Received<CFLCUQueryFileResponse>(wire);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->lanUrl, "http://192.168.1.2:80");
    EXPECT_EQ(std::string(r->wanUrl), std::string(511, 'u'));

    CFLCUQueryFileResponse back;
    OV_CopyString(back.lanUrl, "L");
    OV_CopyString(back.wanUrl, "W");
    ASSERT_EQ(back.Encode(), 0);
    const std::string body(back.getBody(), back.getBodyLength());
    EXPECT_LT(body.find("<lanUrl>L</lanUrl>"), body.find("<wanUrl>W</wanUrl>")) << body;
}

TEST(CFLCUQueryFileResponse, MissingWanUrlFailsButKeepsLanUrl)
{
    const std::string wire = Answer("cuQueryFile", Xml("<lanUrl>L</lanUrl>"));
    CFLCUQueryFileResponse r;
    EXPECT_EQ(r.Decode(wire.c_str(), static_cast<int>(wire.size())), -1);
    EXPECT_STREQ(r.lanUrl, "L");

    // The same missing element gives -2 here: with 500 bytes declared the body is still
    // incomplete, so wanUrl could yet arrive.
    const std::string partial = Answer("cuQueryFile", Xml("<lanUrl>L</lanUrl>"), "text/xml", 500);
    CFLCUQueryFileResponse waiting;
    EXPECT_EQ(waiting.Decode(partial.c_str(), static_cast<int>(partial.size())), -2);  // patient
}

TEST(CFLCULoadDataRequest, BodyHoldsClientIdAndName)
{
    auto r = Sent(new CFLCULoadDataRequest());
    r->clientid = 42;
    OV_CopyString(r->filename, "favorite.xml");
    ASSERT_EQ(r->Encode(), 0);
    EXPECT_EQ(StartLine(*r), "POST http://10.0.0.5:9000/cuLoadData HTTP/1.1");
    EXPECT_EQ(SentBody(*r), "clientid=42&filename=favorite.xml");
    auto back = Received<CFLCULoadDataRequest>(Text(*r));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->clientid, 42u);
    EXPECT_STREQ(back->filename, "favorite.xml");
}

// ParseBody has two ways to find the end of xml. When a size above 0 came earlier and at least
// that many bytes follow, exactly that many are taken, so an ampersand inside the document
// survives. Otherwise the pair rule ends the value at the next ampersand. With the 12-character
// document, size=12 keeps it whole and drops a following pair, while size=99 gives only the part
// before its entity. The size field reports the number as sent in both cases.
TEST(CFLCULoadDataResponse, ParseBody)
{
    struct Case {
        const char* body;
        int length;  // -1: the whole body
        uint32_t size;
        const char* xml;
    };
    const Case cases[] = {
        {"size=11&xml=<a>b</a>&x", -1, 11, "<a>b</a>"},        // fewer than size bytes follow: pair rule
        {"xml=<a>&amp;</a>", -1, 0, "<a>"},                    // no size: cut at "&"
        {"size=12&xml=<a>&amp;</a>", -1, 12, "<a>&amp;</a>"},  // size first and covered: whole document
        {"size=12&xml=<a>&amp;</a>&rest=1", -1, 12, "<a>&amp;</a>"},
        {"xml=<a>&amp;</a>&size=12", -1, 12, "<a>"},  // size after the document: pair rule
        {"size=99&xml=<a>&amp;</a>", -1, 99, "<a>"},  // size larger than what follows
        {"size=0&xml=<a>&amp;</a>", -1, 0, "<a>"},
        {"size=5", -1, 5, ""},                     // no xml pair: empty
        {"xml=<doc/>", -1, 0, "<doc/>"},           // a lone pair keeps its last byte
        {"size=3&xml=abcdef", 12, 3, "a"},         // only length bytes are read
        {" size = 9 & xml = ab&cd", -1, 9, "ab"},  // trimmed names and value, pair rule
        {"size=4&&xml=abcd", -1, 4, ""},           // an empty pair ends the scan
        {"", 0, 0, ""},
    };
    for (const Case& c : cases) {
        CFLCULoadDataResponse r;
        const int length = c.length < 0 ? static_cast<int>(std::strlen(c.body)) : c.length;
        ASSERT_EQ(r.ParseBody(c.body, length), 0) << c.body;
        EXPECT_EQ(r.size, c.size) << c.body;
        // xml is set even for an empty body; in a fresh object, null means that no body was
        // parsed.
        ASSERT_NE(r.xml, nullptr);
        EXPECT_STREQ(r.xml.get(), c.xml) << c.body;
    }
    CFLCULoadDataResponse none;
    EXPECT_EQ(none.ParseBody(nullptr, 10), -1);
    EXPECT_EQ(none.xml, nullptr);
}

TEST(CFLCULoadDataResponse, ParseBodyOfAReceivedAnswer)
{
    const std::string doc = "<scheme name=\"a&amp;b\"/>";
    // doc has 24 characters, one of them an ampersand. size must stand before xml, or the document
    // would end at that ampersand.
    const std::string body = "size=" + std::to_string(doc.size()) + "&xml=" + doc;
    auto r = Received<CFLCULoadDataResponse>(Answer("cuLoadData", body, "application/octet-stream"));
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->ParseBody(r->getBody(), r->contentLength), 0);
    EXPECT_EQ(r->xml.get(), doc);
    EXPECT_EQ(r->size, doc.size());
}

TEST(CFLCUSaveDataRequest, EmptyDataGivesTheBareBody)
{
    CFLCUSaveDataRequest r;
    r.clientid = 42;
    OV_CopyString(r.filename, "audio.xml");
    r.SetData(0, "ignored");
    EXPECT_EQ(r.data, nullptr);
    EXPECT_EQ(r.count, 0);
    ASSERT_EQ(r.BuildBody(), 0);
    EXPECT_STREQ(r.bodyText.get(), "clientid=42&filename=audio.xml&count=0&data=");
    // 11 characters for clientid, 19 for filename, 8 for count and 6 for data, separators
    // included, make 44.
    EXPECT_EQ(r.bodyTextLength, 44);
}

TEST(CFLCUSaveDataRequest, DataWithAZeroByteIsSentUpToIt)
{
    CFLCUSaveDataRequest r;
    r.clientid = 1;
    OV_CopyString(r.filename, "7-link.xml");
    // The array has no terminator, so SetData must go by the length it is given. count stays 6,
    // but the body gets only the 4 bytes before the zero. bodyTextLength follows the text really
    // built, so a Content-Length taken from it matches what is sent.
    const char doc[] = {'<', 'a', '/', '>', '\0', 'z'};
    r.SetData(sizeof(doc), doc);
    EXPECT_EQ(r.count, 6);
    ASSERT_EQ(r.BuildBody(), 0);
    EXPECT_STREQ(r.bodyText.get(), "clientid=1&filename=7-link.xml&count=6&data=<a/>");
    EXPECT_EQ(r.bodyTextLength, static_cast<int32_t>(std::strlen(r.bodyText.get())));

    // A count without bytes is refused and the body built before stays.
    r.data.reset();
    EXPECT_EQ(r.BuildBody(), -1);
    EXPECT_STREQ(r.bodyText.get(), "clientid=1&filename=7-link.xml&count=6&data=<a/>");
}

// The CMS session sends a body of 8192 bytes or more after the header block; the receiver takes
// the first 8192 bytes with the message and collects the rest.
TEST(CFLCUSaveDataRequest, LongBodyFollowsTheHeaderBlock)
{
    auto r = Sent(new CFLCUSaveDataRequest());
    r->clientid = 42;
    OV_CopyString(r->filename, "alarmScheme.xml");
    // head serves only for its length of 53, which leaves 8947 bytes for doc. The body then says
    // count=8947 rather than 8950, but that also has four digits, so the total is still 9000.
    const std::string head = "clientid=42&filename=alarmScheme.xml&count=8950&data=";
    const std::string doc(9000 - head.size(), 'd');
    r->SetData(static_cast<int>(doc.size()), doc.data());
    ASSERT_EQ(r->BuildBody(), 0);
    ASSERT_EQ(r->bodyTextLength, 9000);
    // BuildBody only prepares the text; the caller sets type and length on the message before
    // Encode writes the headers.
    r->contentType = kContentOctetStream;
    r->contentLength = r->bodyTextLength;
    ASSERT_EQ(r->Encode(), 0);
    // getTextLength counts the body as well, so taking off its 9000 bytes leaves the headers and
    // the blank line.
    const std::string headerBlock(r->getText(), r->getTextLength() - r->bodyTextLength);
    EXPECT_NE(headerBlock.find("\r\nContent-Length: 9000\r\n"), std::string::npos);
    EXPECT_EQ(headerBlock.substr(headerBlock.size() - 4), "\r\n\r\n");

    int used = 0;
    auto back = Received<CFLCUSaveDataRequest>(headerBlock + r->bodyText.get(), &used);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(used, static_cast<int>(headerBlock.size()) + 8192);
    EXPECT_EQ(std::string(back->getBody(), back->getBodyLength()), std::string(r->bodyText.get(), 8192));
}

TEST(CFLCUUploadMonitorRequest, BodyIsIdAndScheme)
{
    CFLCUUploadMonitorRequest r;
    r.id = 42;
    const std::string scheme = "<monitor><tv id=\"1\"/></monitor>";
    r.SetData(static_cast<int>(scheme.size()), scheme.data());
    EXPECT_EQ(r.xmlLength, static_cast<int32_t>(scheme.size()));
    ASSERT_EQ(r.BuildBody(), 0);
    EXPECT_EQ(std::string(r.bodyText.get()), "id=42&xml=" + scheme);
    EXPECT_EQ(r.bodyTextLength, static_cast<int32_t>(scheme.size()) + 10);

    r.SetData(5, nullptr);  // no bytes: the copy is dropped
    EXPECT_EQ(r.xml, nullptr);
    EXPECT_EQ(r.xmlLength, 0);
    // SetData cleared the length together with the copy, so BuildBody accepts the empty scheme,
    // unlike a CFLCUSaveDataRequest whose count is left without bytes.
    ASSERT_EQ(r.BuildBody(), 0);
    EXPECT_STREQ(r.bodyText.get(), "id=42&xml=");
}

TEST(FileOperations, ResultAnswersReadUseless)
{
    const std::string body = Xml("<useless>ok</useless>");
    auto save = Received<CFLCUSaveDataResponse>(Answer("cuSaveData", body));
    ASSERT_NE(save, nullptr);
    EXPECT_STREQ(save->useless, "ok");
    auto upload = Received<CFLCUUploadMonitorResponse>(Answer("cuUploadMonitorPlay", body));
    ASSERT_NE(upload, nullptr);
    EXPECT_STREQ(upload->useless, "ok");
    // The useless element is required: without it the decode fails and Received returns null.
    EXPECT_EQ(Received<CFLCUSaveDataResponse>(Answer("cuSaveData", Xml(""))), nullptr);
}

}  // namespace
