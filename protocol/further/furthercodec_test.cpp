// Walks every table-driven class of the operation table (the further operations and the client's
// own) through Encode and the real packet factory, and checks the shared shapes on their edge
// inputs.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>

#include "base/ov_api/ov_string.h"
#include "base/test/captured_log.h"
#include "protocol/further/furtherclientops.h"
#include "protocol/further/furthermediaops.h"
#include "protocol/further/furtherreportops.h"
#include "protocol/rud/rudcatalogue.h"
#include "protocol/test/wiretest.h"

namespace {

using namespace wiretest;

using MessagePtr = std::unique_ptr<RUDMessage>;

// Fills every bound field with a value that survives its width: numbers from the index (signed
// narrow fields negative), short texts, two list items.
void Fill(FxFields& fields)
{
    // Each field carries a pointer into the message that bound it, so writing through f.ptr
    // changes the message itself. The index goes into the numbers and most of the texts, so two
    // fields swapped by a codec would show up in the comparison.
    for (int i = 0; i < fields.Count(); ++i) {
        const FxFieldRef& f = fields[i];
        const uint32_t n = 1000 + static_cast<uint32_t>(i);
        switch (f.kind) {
            // Above 2147483647, so a U32 field read through a signed, saturating conversion would
            // not come back equal.
            case FxKind::U32:
                *static_cast<uint32_t*>(f.ptr) = 4000000000u + n;
                break;
            case FxKind::I32:
                *static_cast<int32_t*>(f.ptr) = -static_cast<int32_t>(n);
                break;
            case FxKind::U16:
                *static_cast<uint16_t*>(f.ptr) = static_cast<uint16_t>(60000 + i);
                break;
            case FxKind::I16:
                *static_cast<int16_t*>(f.ptr) = static_cast<int16_t>(-1 - i);
                break;
            // Stays within 8 bits up to index 55 (200 + 55 = 255); a later field would wrap round
            // to 0 and small values.
            case FxKind::U8:
                *static_cast<uint8_t*>(f.ptr) = static_cast<uint8_t>(200 + i);
                break;
            case FxKind::I8:
                *static_cast<int8_t*>(f.ptr) = static_cast<int8_t>(-1 - i);
                break;
            // A kFxLow32 field loses its upper half on the wire, so it gets a value that fits 32
            // bits. The others get more than 4294967295, which a 32-bit read could not restore.
            case FxKind::U64:
                *static_cast<uint64_t*>(f.ptr) = (f.flags & kFxLow32) ? n : 5000000000ull + n;
                break;
            // The low-32 case is positive here: the decimal of a negative time's low 32 bits no
            // longer carries the sign.
            case FxKind::I64:
                *static_cast<int64_t*>(f.ptr) = (f.flags & kFxLow32) ? n : -5000000000ll - n;
                break;
            // Sets the two ends of the number, bit 0 and bit 31: 1 + 2147483648 = 2147483649,
            // which also needs an unsigned read.
            case FxKind::Bits32:
                static_cast<uint8_t*>(f.ptr)[0] = 1;
                static_cast<uint8_t*>(f.ptr)[31] = 1;
                break;
            // For field 0 this sets flags 0 and 3, which travel as "1001". The 7 stands for any
            // nonzero flag; the comparison is made on FxFormat's text, so sent and received bytes
            // need not be equal. The index stays inside the 256 flags while i is at most 252.
            case FxKind::Mask:
                static_cast<uint8_t*>(f.ptr)[0] = 1;
                static_cast<uint8_t*>(f.ptr)[3 + i] = 7;
                break;
            case FxKind::Text: {
                const std::string v = "v" + std::to_string(i) + "xyz";
                // Neither length lets strncpy write a terminator: "v0xyz" copies five characters,
                // and a keep of 3 copies "v0x". The text ends properly because the array is still
                // zeroed, so Fill needs a freshly created message.
                std::strncpy(static_cast<char*>(f.ptr), v.c_str(), f.keep < v.size() ? f.keep : v.size());
                break;
            }
            case FxKind::String:
                *static_cast<std::string*>(f.ptr) = "s" + std::to_string(i);
                break;
            case FxKind::TextList:
                *static_cast<std::vector<std::string>*>(f.ptr) = {"a" + std::to_string(i), "b"};
                break;
        }
    }
}

// Compares two messages of one class field by field. The ASSERT leaves just this helper on a count
// mismatch, which keeps b[i] in range; the caller runs on.
void ExpectSameFields(FxFields& a, FxFields& b, const char* name)
{
    ASSERT_EQ(a.Count(), b.Count()) << name;
    for (int i = 0; i < a.Count(); ++i) {
        // A field that travels one way cannot match after a round trip: either it was not written,
        // or its key was ignored on reading.
        if ((a[i].flags & (kFxNoEncode | kFxNoDecode)) != 0)
            continue;
        // FxFormat gives "" for a list, so comparing formatted lists would pass whatever they
        // held; the items are compared directly.
        if (a[i].kind == FxKind::TextList) {
            EXPECT_EQ(*static_cast<std::vector<std::string>*>(a[i].ptr),
                      *static_cast<std::vector<std::string>*>(b[i].ptr))
                << name << " " << a[i].key;
        } else {
            EXPECT_EQ(FxFormat(a[i]), FxFormat(b[i])) << name << " " << a[i].key;
        }
    }
}

// The forms whose bound fields reach the other side. For the rest, comparing fields would fail on
// filled messages, since their values are not on the wire.
bool FieldsTravel(const FxDesc& d)
{
    return d.form == FxForm::Pairs || d.form == FxForm::Query || d.form == FxForm::Elements || d.form == FxForm::Custom;
}

// In these two forms the filler text is the sole content, so RoundTrip checks it apart from the
// bound fields.
bool FillerTravels(const FxDesc& d)
{
    return d.form == FxForm::Filler || d.form == FxForm::FillerOnly;
}

// Encodes the message, feeds the text to the factory and compares what comes back.
void RoundTrip(RUDMessage* sent, const char* name)
{
    // A cross cast between the two bases of FxRequest or FxResponse: RUDMessage and FxMessage are
    // unrelated, so a static_cast would not do.
    FxMessage* fx = dynamic_cast<FxMessage*>(sent);
    ASSERT_NE(fx, nullptr) << name;
    ASSERT_EQ(sent->Encode(), 0) << name;
    const HTTPCommon& http = sent->Http();
    // Copied by length, because a message with a data tail can hold zero bytes and a plain
    // C-string copy would stop at the first one.
    const std::string text(http.text, static_cast<size_t>(http.textLength));
    int used = 0;
    // The factory picks the class from the text alone and hands over ownership; used receives the
    // number of bytes it consumed, which must be the whole packet.
    MessagePtr received(RUDMessage::CreateFromPacket(text.c_str(), static_cast<int>(text.size()), &used));
    ASSERT_NE(received, nullptr) << name << "\n" << text;
    EXPECT_EQ(used, static_cast<int>(text.size())) << name;
    const RUDMessage& receivedRef = *received;
    const RUDMessage& sentRef = *sent;
    // typeid on a reference to a polymorphic class gives the run-time class, so a factory that
    // built a sibling class with the same fields is still caught.
    EXPECT_EQ(typeid(receivedRef), typeid(sentRef)) << name;
    EXPECT_EQ(received->header.operation, sent->header.operation) << name;
    FxMessage* back = dynamic_cast<FxMessage*>(received.get());
    ASSERT_NE(back, nullptr) << name;
    if (FieldsTravel(fx->Desc())) {
        // Both lists point into their messages, so sent and received must outlive them.
        FxFields a = fx->Fields();
        FxFields b = back->Fields();
        ExpectSameFields(a, b, name);
    }
    if (FillerTravels(fx->Desc())) {
        EXPECT_STREQ(received->useless, sent->useless) << name;
    }
}

// Takes both creators of each table row from row 1 on and sends every table-driven message round
// twice, once as constructed and once filled. A failed ASSERT inside RoundTrip ends that call
// alone, so the walk goes on to the next class.
TEST(FurtherOperations, EveryClassRoundTripsThroughTheFactory)
{
    const int liveBefore = FxMessage::LiveCount();
    const RUD_OPERATION_ENTRY* t = RUDOperationTable();
    int classes = 0;
    for (int row = 1; row < kRUDOperationRows; ++row) {
        // Both creators are called without a null check, so each row from 1 on must supply a
        // request and a response creator.
        for (const RUDCreator create : {t[row].createRequest, t[row].createResponse}) {
            MessagePtr probe(create());
            ASSERT_NE(probe, nullptr);
            if (dynamic_cast<FxMessage*>(probe.get()) == nullptr)
                continue;
            // Counted ahead of the kFxNoText exit below, so answers without text are part of the
            // total too. A class added to the table changes the expected number.
            ++classes;
            const std::string name = std::string(t[row].name) + (probe->Kind() == 1 ? " request" : " response");
            // prePoint answers with the client's preset-point class and cuCloseMatrix with
            // cuStopMatrix's: those classes keep their own operation.
            if (name != "prePoint response" && name != "cuCloseMatrix response") {
                EXPECT_EQ(probe->header.operation, t[row].id) << name;
            }
            // The answers the client never writes have no text to read back.
            if ((dynamic_cast<FxMessage*>(probe.get())->Desc().flags & kFxNoText) != 0) {
                EXPECT_EQ(probe->Encode(), 0) << name;
                EXPECT_EQ(probe->Http().getTextLength(), 0) << name;
                continue;
            }
            RoundTrip(probe.get(), (name + " (default)").c_str());

            // A second, untouched message: the probe has already been encoded, and Fill relies on
            // zeroed text arrays.
            MessagePtr filled(create());
            FxMessage* fx = dynamic_cast<FxMessage*>(filled.get());
            FxFields fields = fx->Fields();
            Fill(fields);
            // size must count all five bytes, as the embedded zero would end a C string after
            // "ab". The '&' behind it must be taken as data, not as a pair separator.
            if (auto* notify = dynamic_cast<RUDMessageNotifyRequest*>(filled.get())) {
                notify->size = 5;  // the data tail: a zero byte ahead of an '&'
                std::memcpy(notify->data, "ab\0&c", 5);
            }
            // Two characters fit the filler, which keeps three on decoding. This comes after Fill
            // so that a filler bound as a field ends up with the short text as well.
            OV_CopyString(filled->useless, "ab");
            if (auto* request = dynamic_cast<RUDMessageRequest*>(filled.get())) {
                OV_CopyString(request->serverAddress, "127.0.0.1");
                request->serverPort = 9000;
            }
            RoundTrip(filled.get(), (name + " (filled)").c_str());
        }
    }
    // 235 further classes of 118 operations, and the client's own table-driven classes (every
    // client operation row but two answers with bodies of their own; prePoint's answer and
    // cuCloseMatrix's among them).
    EXPECT_EQ(classes, 324);
    // The messages of the loop are held by unique_ptr and are gone by now, so a difference means
    // that the codec or the factory leaked one.
    EXPECT_EQ(FxMessage::LiveCount(), liveBefore);
}

// --- Shapes on their edge inputs (cuEnvQuery and neighbours) --------------------------------

TEST(FurtherShapes, NewEnvQueryRequestEncodesSixZeroPairs)
{
    CFLCUEnvQueryRequest r;
    OV_CopyString(r.serverAddress, "10.0.0.1");
    r.serverPort = 80;
    ASSERT_EQ(r.Encode(), 0);
    const std::string body = "userId=0&id=&devtype=0&subType=0&startTime=0&endtime=0";
    // Ties the literal Content-Length in the expected text below to the body, so that editing one
    // without the other is noticed.
    EXPECT_EQ(body.size(), 54u);
    EXPECT_EQ(std::string(r.text, r.textLength),
              "POST http://10.0.0.1:80/cuEnvQuery HTTP/1.1\r\n"
              "Content-Length: 54\r\n"
              "Content-Type: application/octet-stream\r\n"
              "RUD_Asynch:version=1.0.0.0&operation=cuEnvQuery&session=0&sequence=0&unit=UnKnown&id=0\r\n"
              "\r\n" +
                  body);
}

TEST(FurtherShapes, PairScanRules)
{
    // Further rules in the table: blanks around a value are dropped, keys are matched with their
    // case, a 40-digit id keeps 31 characters, a number ends at its first non-digit ("12a" gives
    // 12), an empty number gives 0, and the last of two equal keys wins.
    struct Case {
        const char* body;
        uint32_t userId;
        const char* id;
        uint32_t devtype;
        uint32_t startTime;
    } cases[] = {
        // "&&": the rest is one last pair whose name begins with '&'.
        {"userId=5&&devtype=7", 5, "", 0, 0},
        {"id=  dev1 \t&devtype=7", 0, "dev1", 7, 0},
        {"ID=dev1&devtype=7", 0, "", 7, 0},
        {"id=0123456789012345678901234567890123456789", 0, "0123456789012345678901234567890", 0, 0},
        {"startTime=12a", 0, "", 0, 12},
        {"startTime=&userId=9", 9, "", 0, 0},
        {"userId&devtype=3", 0, "", 3, 0},  // a pair without '=' is skipped
        {"userId=1&userId=2", 2, "", 0, 0},
        {"userId=-1", 4294967295u, "", 0, 0},
    };
    for (const Case& c : cases) {
        // A new message per case: a key that is missing from the body leaves the field as held, so
        // the expected zeros come from the constructor.
        CFLCUEnvQueryRequest r;
        const std::string text = Request("cuEnvQuery", c.body);
        // The result is the length of the whole packet, not of the body. Odd or skipped pairs do
        // not make Decode fail.
        EXPECT_EQ(DecodeWire(r, text), static_cast<int>(text.size())) << c.body;
        EXPECT_EQ(r.userId, c.userId) << c.body;
        EXPECT_STREQ(r.id, c.id) << c.body;
        EXPECT_EQ(r.devtype, c.devtype) << c.body;
        EXPECT_EQ(r.startTime, c.startTime) << c.body;
    }
}

TEST(FurtherShapes, PairBufferZeroFirstAndUnsignedReads)
{
    uint32_t command = 7;
    int32_t point = 0;
    char id[32] = {};
    FxFields fields;
    // Flags applies to the field added last, so kFxZeroFirst belongs to command and
    // kFxParseUnsigned to point.
    fields("command", command).Flags(kFxZeroFirst)("point", point).Flags(kFxParseUnsigned)("id", id);
    // The wrapped numbers: 4294967196 - 4294967296 = -100 and 3000000000 - 4294967296 =
    // -1294967296. With pairSize 16, "id=" takes 3 of the 15 characters and leaves 12 for the
    // value; the scan still resumes at the next '&', so command=5 is found. In the blanks case the
    // 15 characters run out before the '='.
    struct Case {
        const char* text;
        int32_t pairSize;
        uint32_t command;
        int32_t point;
        const char* id;
    } cases[] = {
        {"id=a", 0, 0, 0, "a"},                                    // no command pair: 0
        {"command=1&command=2&point=4294967196", 0, 2, -100, ""},  // the last pair; unsigned wrap
        {"point=3000000000", 0, 0, -1294967296, ""},               // no saturation
        // A 16-byte buffer keeps 15 characters of a pair: the rest of a long value is cut, and a
        // key beyond the cut is not seen.
        {"id=0123456789abcdefgh&command=5", 16, 5, 0, "0123456789ab"},
        {"            command=5", 16, 0, 0, ""},
        {"            command=5", 0, 5, 0, ""},
    };
    for (const Case& c : cases) {
        // Starts at 9 so that a result of 0 can come from kFxZeroFirst alone. The other two have
        // no such flag and would keep the previous case's value without the reset.
        command = 9;
        point = 0;
        id[0] = '\0';
        FxDecodePairs(fields, c.text, c.pairSize);
        EXPECT_EQ(command, c.command) << c.text;
        EXPECT_EQ(point, c.point) << c.text;
        EXPECT_STREQ(id, c.id) << c.text;
    }
}

TEST(FurtherShapes, ShortBodyGivesMinusOneOrMinusTwo)
{
    // 50 bytes of body are supplied where 100 are announced. Which negative result comes back
    // depends on the class: -2 from the patient ones, -1 from the others.
    const std::string half(50, 'x');
    CFLCUQueryDoorCameraResponse patient;
    EXPECT_EQ(DecodeWire(patient, Answer("cuQueryDoorCamera", half, "text/xml", 100)), -2);
    CFLCUSetDoorAuthResponse strict;
    EXPECT_EQ(DecodeWire(strict, Answer("cuSetDoorAuth", half, "text/xml", 100)), -1);
    CFLCUEnvQueryRequest request;
    // Cuts the packet itself at 150 bytes instead of announcing a larger length.
    EXPECT_EQ(DecodeWire(request, Request("cuEnvQuery", "userId=1").substr(0, 150)), -1);
    CFLCUQueryDiagnosisIdResponse bare;
    EXPECT_EQ(DecodeWire(bare, Answer("cuQueryDiagId", half, "text/xml", 100)), -2);
    // The same object is used again after its -2, and the bare form accepts a body that is not
    // even XML because it reads nothing from it.
    const std::string whole = Answer("cuQueryDiagId", "anything at all");
    EXPECT_EQ(DecodeWire(bare, whole), static_cast<int>(whole.size()));
}

TEST(FurtherShapes, FillerResponse)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>";
    CFLCUSetDoorAuthResponse empty;
    // A marker: an empty useless element counts as present but leaves the held text alone instead
    // of clearing it.
    OV_CopyString(empty.useless, "zz");
    const std::string a = Answer("cuSetDoorAuth", head + "<body><useless /></body>");
    EXPECT_EQ(DecodeWire(empty, a), static_cast<int>(a.size()));
    EXPECT_STREQ(empty.useless, "zz");
    CFLCUSetDoorAuthResponse missing;
    // The element itself is required, so well-formed XML without it is still refused.
    EXPECT_EQ(DecodeWire(missing, Answer("cuSetDoorAuth", head + "<body><x>1</x></body>")), -1);
    CFLCUSetDoorAuthResponse longer;
    const std::string c = Answer("cuSetDoorAuth", head + "<body><useless>abcdef</useless></body>");
    EXPECT_EQ(DecodeWire(longer, c), static_cast<int>(c.size()));
    EXPECT_STREQ(longer.useless, "abc");
}

// Element decoding is not all-or-nothing: on -1 the fields read before the missing element have
// already been overwritten, so a caller cannot take the message as unchanged.
TEST(FurtherShapes, ElementResponseStopsAtFirstMissingRequiredElement)
{
    CFLCUCarInfoResponse car;
    // Every element but "password": -1, the others already read (ip keeps 15 characters).
    const std::string body =
        "<body><ip>192.168.100.200xx</ip><port>554</port><rate>4294967295</rate><type>2</type><stum>255</stum>"
        "<protocol>1</protocol><stumport>70000</stumport><model>3</model><manufacturer>4</manufacturer>"
        "<session>5</session><token>6</token><url>rtsp://a</url><username>u</username></body>";
    EXPECT_EQ(DecodeWire(car, Answer("cuStartCarInfo", body)), -1);
    EXPECT_STREQ(car.ip, "192.168.100.200");
    EXPECT_EQ(car.port, 554u);
    EXPECT_EQ(car.rate, -1);
    // Narrow fields keep the low bits: 255 is 0xFF, which is -1 in a signed 8-bit field, and 70000
    // - 65536 = 4464 in the 16-bit one.
    EXPECT_EQ(car.stum, -1);
    EXPECT_EQ(car.stumport, static_cast<int16_t>(4464));
    EXPECT_STREQ(car.username, "u");

    CFLCUStartQueryPersonCountResponse count;
    EXPECT_EQ(DecodeWire(count, Answer("cuStartQPersonCount", "<body><count>7</count></body>")), -1);
    EXPECT_EQ(count.count, 7u);

    // In this class the filler is required and the other elements are optional, so a body with the
    // filler alone succeeds and leaves the defaults, while one with just level fails.
    CFLCUDeviceSetResponse optional;
    const std::string onlyFiller = Answer("cuDevSet", "<body><useless>ab</useless></body>");
    EXPECT_EQ(DecodeWire(optional, onlyFiller), static_cast<int>(onlyFiller.size()));
    EXPECT_STREQ(optional.clientname, "");
    EXPECT_EQ(optional.level, 0u);
    CFLCUDeviceSetResponse noFiller;
    EXPECT_EQ(DecodeWire(noFiller, Answer("cuDevSet", "<body><level>3</level></body>")), -1);

    CFLCUQueryDeviceSettingResponse setting;
    EXPECT_EQ(DecodeWire(setting, Answer("cuQueryDevSetting",
                                         "<body><rate>300</rate><quality>2</quality>"
                                         "<stream>1</stream></body>")),
              -1);
    // 300 - 256 = 44: the field keeps the low 8 bits, and no range error is raised for it.
    EXPECT_EQ(setting.rate, 44);
    EXPECT_EQ(setting.quality, 2);
}

TEST(FurtherShapes, BadXmlLogsTheParserError)
{
    // Must exist before the decode, or the parser's message would not be captured. The status
    // element below is closed by the wrong tag, which makes the XML malformed.
    CapturedLog log;
    CFLCUCheckUdiskIdResponse r;
    EXPECT_EQ(DecodeWire(r, Answer("cuCheckUdisk", "<body><status>1</body>")), -1);
    // rfind with position 0 can match just at the start, so this tests the prefix; the rest of the
    // log text is left open.
    EXPECT_EQ(log.take().rfind("Error in ", 0), 0u);
}

TEST(FurtherShapes, OptionalLastPair)
{
    // With msg1 empty, the pair and the '&' ahead of it are both left out, so the body ends right
    // after streamtype.
    CFLCUCarInfoRequest r;
    ASSERT_EQ(r.Encode(), 0);
    EXPECT_STREQ(r.body, "cameraid=&type=0&streamtype=0");
    CFLCUCarInfoRequest withMessage;
    OV_CopyString(withMessage.msg1, "hello");
    ASSERT_EQ(withMessage.Encode(), 0);
    EXPECT_STREQ(withMessage.body, "cameraid=&type=0&streamtype=0&msg1=hello");
}

TEST(FurtherShapes, UrlQueryForm)
{
    CFLCUGetGroupRequest r;
    OV_CopyString(r.serverAddress, "10.0.0.1");
    r.serverPort = 80;
    // Shows that a negative number goes into the URI with its sign rather than as 4294967295.
    r.subType = -1;
    ASSERT_EQ(r.Encode(), 0);
    EXPECT_STREQ(r.uri, "http://10.0.0.1:80/cuGetGroup?id=0&type=0&subType=-1&code=&reserved=0");
    EXPECT_EQ(std::string(r.text, 4), "GET ");
    EXPECT_EQ(r.bodyLength, 0);

    CFLCUGetDevDmsRequest noQuestion;
    EXPECT_EQ(DecodeWire(noQuestion, RequestWithLine("POST http://a:1/cuGetDevDms HTTP/1.1", "cuGetDevDms", "id=4")),
              -1);
    // The '?' is what makes the query valid; nothing needs to follow it. id stays 0 although
    // "id=4" is supplied, because this form takes its pairs from the URI and not from the body.
    CFLCUGetDevDmsRequest emptyQuery;
    const std::string text = RequestWithLine("POST http://a:1/cuGetDevDms? HTTP/1.1", "cuGetDevDms", "id=4");
    EXPECT_EQ(DecodeWire(emptyQuery, text), static_cast<int>(text.size()));
    EXPECT_EQ(emptyQuery.id, 0u);

    // A code that does not fit the URI is cut at the URI's end.
    CFLCUGetGroupRequest longCode;
    // Fills all but the last byte, which stays zero as the terminator.
    std::memset(longCode.code, 'c', sizeof(longCode.code) - 1);
    ASSERT_EQ(longCode.Encode(), 0);
    // Encode still returned 0 above: a cut URI is not reported, and the pairs behind the cut are
    // lost silently.
    EXPECT_EQ(std::strlen(longCode.uri), sizeof(longCode.uri) - 1);
}

TEST(FurtherShapes, ListOfTextsOnePairPerItem)
{
    // An empty list writes no pair at all, so endtime is followed directly by channelno.
    CFLCUQueryDiagnosisCountRequest fresh;
    ASSERT_EQ(fresh.Encode(), 0);
    EXPECT_STREQ(fresh.body, "id=&diagnosisId=0&diagDeviceId=&startTime=0&endtime=0&channelno=4294967295");

    CFLCUQueryDiagnosisCountRequest r;
    const std::string text = Request("cuQueryDiagCount", "id=d&diagType=1&endtime=5&diagType=x y&diagType=3");
    EXPECT_EQ(DecodeWire(r, text), static_cast<int>(text.size()));
    // The three items are collected in order even though endtime stands between them. On encoding
    // they are written together at the list's place in the Bind order.
    ASSERT_EQ(r.diagType.size(), 3u);
    EXPECT_EQ(r.diagType[1], "x y");
    CFLCUQueryDiagnosisCountRequest again;
    again.diagType = r.diagType;
    again.endtime = 5;
    ASSERT_EQ(again.Encode(), 0);
    EXPECT_STREQ(again.body,
                 "id=&diagnosisId=0&diagDeviceId=&startTime=0&endtime=5&diagType=1&diagType=x y&diagType=3&"
                 "channelno=4294967295");
}

TEST(FurtherShapes, ClearedBodyAndDecodeOnlyKeys)
{
    CFLCUWantedAlarmRequest r;
    // Leftover bytes in the body: pairs are appended to the text already there, so without the
    // clearing step the body would start with the z's.
    std::memset(r.bodyRoom(), 'z', 100);
    ASSERT_EQ(r.Encode(), 0);
    // A copy, because the second Encode below rewrites the buffer. That run must give the same
    // text, not a second set of pairs behind the first.
    const std::string body = r.body.data();
    EXPECT_EQ(body.rfind("type=0&status=0&channelno=0&", 0), 0u);
    EXPECT_NE(body.find("&isNeedStore=1&"), std::string::npos);
    // beginDate is understood on decoding but not written; the decode below reads it with more
    // than 32 bits.
    EXPECT_EQ(body.find("beginDate"), std::string::npos);
    ASSERT_EQ(r.Encode(), 0);
    EXPECT_EQ(body, r.body.data());

    CFLCUWantedAlarmRequest d;
    const std::string text = Request("cuWantedAlarm", "beginDate=6000000000&img3Path=" + std::string(300, 'p'));
    EXPECT_EQ(DecodeWire(d, text), static_cast<int>(text.size()));
    EXPECT_EQ(d.beginDate, 6000000000ull);
    // img3Path lands in imgPath[3], where 300 characters are cut to 255 plus the terminator.
    EXPECT_EQ(std::strlen(d.imgPath[3]), 255u);

    CFLCUMfAlarmRequest mf;
    EXPECT_GT(DecodeWire(mf, Request("cuMfAlarm", "channelno=300")), 0);
    EXPECT_EQ(mf.channelno, 44);
}

// Fills each text to its width less the terminator, which makes the pairs longer than the body.
// Encode still reports success, and both the text and the content length stop at 8192 - 1 = 8191.
TEST(FurtherShapes, FullWidthTextsAreCutAtTheBodyEnd)
{
    CFLCUWantedAlarmRequest r;
    FxFields fields = r.Fields();
    for (int i = 0; i < fields.Count(); ++i)
        if (fields[i].kind == FxKind::Text)
            std::memset(fields[i].ptr, 'w', fields[i].width - 1);
    ASSERT_EQ(r.Encode(), 0);
    EXPECT_EQ(std::strlen(r.body), static_cast<size_t>(HTTPCommon::kBodySize - 1));
    EXPECT_EQ(r.contentLength, HTTPCommon::kBodySize - 1);
}

// This form does not look for the key: it takes what follows the first '=', here
// "1&useless=abcdef", and keeps three characters of it, "1&u".
TEST(FurtherShapes, FillerOnlyRequestTakesTheTextAfterTheFirstEquals)
{
    CFLCUAlarmTypeQueryRequest r;
    const std::string text = Request("alarmTypeQuery", "x=1&useless=abcdef");
    EXPECT_EQ(DecodeWire(r, text), static_cast<int>(text.size()));
    EXPECT_STREQ(r.useless, "1&u");
    CFLCUAlarmTypeQueryRequest encoded;
    OV_CopyString(encoded.useless, "ab");
    ASSERT_EQ(encoded.Encode(), 0);
    EXPECT_STREQ(encoded.body, "useless=ab");
}

}  // namespace
