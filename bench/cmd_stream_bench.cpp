// The stream reader of a server connection against nodejs http-parser on the same bytes: a stream
// of 18 messages as a CMS sends them (notifications as requests with form bodies, answers with XML
// bodies), fed in the connection's 48 KB reads. Each pair runs
// interleaved in one program and prints the ratio (http-parser's time / ours) with its spread:
// - framing: finding where each message ends (header end, Content-Length), which is all
//   http-parser does with empty callbacks;
// - typed decode: the whole reader, every message built and decoded by the packet factory.
// The plain benchmarks below profile the parts on their own.
#include <benchmark/benchmark.h>
#include <http_parser.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/net/httpcommon.h"
#include "bench/interleave.h"
#include "protocol/rud/rudmessage.h"
#include "protocol/stream/ccmdstreamparser.h"

namespace {

class CountingListener : public ICmdListener {
public:
    int onMessage(int32_t, int32_t, RUDMessage* m) override
    {
        ++messages;
        if (m->header.operation == 0)
            ++unknown;
        return 0;
    }
    int onLargeMessage(int32_t, int32_t, RUDMessage*, char*) override
    {
        ++messages;
        return 0;
    }
    int onParseError(int32_t, int32_t, int32_t code) override
    {
        if (code == 2)  // 1 and 3: a read ended inside a message
            ++errors;
        return 0;
    }
    int64_t messages = 0;
    int64_t unknown = 0;
    int64_t errors = 0;
};

std::string Message(const std::string& startLine, const char* operation, uint32_t sequence, const char* unit,
                    const char* contentType, const std::string& body)
{
    std::string m = startLine + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    if (contentType != nullptr)
        m += std::string("Content-Type: ") + contentType + "\r\n";
    m += std::string("RUD_Asynch:version=1.0.0.0&operation=") + operation +
         "&session=3141&sequence=" + std::to_string(sequence) + "&unit=" + unit + "&id=27\r\n\r\n" + body;
    return m;
}

std::string Notify(const char* operation, uint32_t sequence, const std::string& form)
{
    return Message(std::string("POST http://10.20.0.5:9000/") + operation + " HTTP/1.1", operation, sequence, "SS",
                   "application/octet-stream", form);
}

std::string Answer(const char* operation, uint32_t sequence, const std::string& xml)
{
    return Message("HTTP/1.1 200 OK", operation, sequence, "SS", "text/xml",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><body>" + xml + "</body>");
}

// 18 messages, requests and answers mixed, as a CMS sends them to a client in operation.
const std::string& EighteenMessages()
{
    static const std::string stream = [] {
        std::string s;
        uint32_t seq = 100;
        for (int round = 0; round < 3; ++round) {
            const std::string n = std::to_string(round);
            s += Answer("cuHeartbeat", seq++, "<unit>1</unit><time>17" + n + "6000000</time><expires>60</expires>");
            s += Notify("cuDeviceStatus", seq++, "status=1&id=100200300" + n);
            s += Notify("cuAlarm", seq++,
                        "channelno=3&id=10020030" + n + "&type=2&status=1&alarmLevel=3&alarmTime=17" + n +
                            "6000123&devtype=1&message=motion detected at north gate");
            s +=
                Notify("cuFunMessage", seq++, "code=191&fromtype=1&totype=7&param1=4&param2=0&msg1=ops&msg2=plan " + n);
            s += Answer("cuRequestVideo", seq++,
                        "<port>9010</port><type>1</type><rate>0</rate><stum>0</stum><protocol>1</protocol>"
                        "<stumport>0</stumport><session>77" +
                            n +
                            "</session><token>4242</token><ip>10.20.0.9</ip><url>rtsp://10.20.0.9/ch3</url>"
                            "<model>2</model><manufacturer>1</manufacturer><username>u</username>"
                            "<password>p</password>");
            if (round == 0)
                s += Answer("cuLogin", seq++,
                            "<sessionkey>8d1f0c2e</sessionkey><time>1760000000</time><id>27</id>"
                            "<expires>60</expires><addr>10.20.0.5</addr><alias>central</alias>");
            else if (round == 1)
                s += Answer("cuLogout", seq++, "<useless>ok</useless>");
            else
                s += Answer("cuGetDeviceStatus", seq++, "<status>1</status>");
        }
        return s;
    }();
    return stream;
}

constexpr int kMessagesPerStream = 18;
constexpr int kRepeats = 40;  // 720 messages, about 240 KB, per pass

const std::string& Stream()
{
    static const std::string stream = [] {
        std::string s;
        for (int i = 0; i < kRepeats; ++i)
            s += EighteenMessages();
        return s;
    }();
    return stream;
}

// --- the anchor: http-parser with empty callbacks --------------------------------------------

struct HttpParserRun {
    http_parser parser;
    http_parser_settings settings;
    int64_t messages = 0;
    HttpParserRun()
    {
        http_parser_settings_init(&settings);
        settings.on_message_complete = [](http_parser* p) {
            ++static_cast<HttpParserRun*>(p->data)->messages;
            http_parser_pause(p, 1);  // requests and answers mixed: each message starts afresh
            return 0;
        };
    }
    // Parses the stream in reads of `piece`; false on a parse error.
    bool Run(const std::string& stream, size_t piece)
    {
        http_parser_init(&parser, HTTP_BOTH);
        parser.data = this;
        for (size_t off = 0; off < stream.size(); off += piece) {
            const char* at = stream.data() + off;
            size_t n = std::min(piece, stream.size() - off);
            while (n > 0) {
                const size_t used = http_parser_execute(&parser, &settings, at, n);
                if (HTTP_PARSER_ERRNO(&parser) == HPE_PAUSED) {
                    http_parser_init(&parser, HTTP_BOTH);
                    parser.data = this;
                } else if (HTTP_PARSER_ERRNO(&parser) != HPE_OK) {
                    return false;
                } else if (used == n) {
                    break;
                }
                at += used;
                n -= used;
            }
        }
        return true;
    }
};

// --- ours -------------------------------------------------------------------------------------

// What the reader does to cut the stream: the header end and the Content-Length read in place.
int64_t FrameInPlace(const std::string& stream)
{
    int64_t messages = 0;
    const char* at = stream.data();
    int left = static_cast<int>(stream.size());
    while (left > 0) {
        const int end = HTTPFindHeaderEnd(at, left);
        if (end <= 0)
            break;
        const int length = end + 4 + HTTPHeaderContentLength(at, end + 4);
        at += length;
        left -= length;
        ++messages;
    }
    return messages;
}

void FeedInReads(CCmdStreamParser& parser, const std::string& stream, size_t piece)
{
    for (size_t off = 0; off < stream.size(); off += piece) {
        const size_t n = std::min(piece, stream.size() - off);
        parser.Feed(stream.data() + off, static_cast<int>(n));
    }
}

constexpr size_t kRead = 49152;
constexpr int kRounds = 15;

void BM_FramingVsHttpParser(benchmark::State& state)
{
    const std::string& stream = Stream();
    HttpParserRun anchor;
    const int64_t expected = int64_t{kMessagesPerStream} * kRepeats;
    if (!anchor.Run(stream, kRead) || anchor.messages != expected || FrameInPlace(stream) != expected) {
        state.SkipWithError("the stream did not parse");
        return;
    }
    for (auto _ : state) {
        const InterleavedRatio r = Interleave(
            kRounds, 20, [&] { benchmark::DoNotOptimize(anchor.Run(stream, kRead)); },
            [&] { benchmark::DoNotOptimize(FrameInPlace(stream)); });
        ReportRatio(state, r, 3.0, static_cast<double>(expected));
    }
}
BENCHMARK(BM_FramingVsHttpParser)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TypedDecodeVsHttpParser(benchmark::State& state)
{
    const std::string& stream = Stream();
    HttpParserRun anchor;
    CountingListener listener;
    CCmdStreamParser parser(&listener);
    FeedInReads(parser, stream, kRead);
    const int64_t expected = int64_t{kMessagesPerStream} * kRepeats;
    if (listener.messages != expected || listener.unknown != 0 || listener.errors != 0) {
        state.SkipWithError(("the stream did not decode: " + std::to_string(listener.messages) + " messages, " +
                             std::to_string(listener.unknown) + " unknown, " + std::to_string(listener.errors) +
                             " errors")
                                .c_str());
        return;
    }
    for (auto _ : state) {
        const InterleavedRatio r = Interleave(
            kRounds, 5, [&] { benchmark::DoNotOptimize(anchor.Run(stream, kRead)); },
            [&] { FeedInReads(parser, stream, kRead); });
        ReportRatio(state, r, 1.0, static_cast<double>(expected));
    }
}
BENCHMARK(BM_TypedDecodeVsHttpParser)->Iterations(1)->Unit(benchmark::kMillisecond);

// The whole reader on the 18-message stream, for profiles.
void BM_StreamTypedDecode(benchmark::State& state)
{
    const std::string& stream = Stream();
    CountingListener listener;
    CCmdStreamParser parser(&listener);
    for (auto _ : state)
        FeedInReads(parser, stream, kRead);
    state.SetItemsProcessed(listener.messages);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
}
BENCHMARK(BM_StreamTypedDecode);

// The factory alone on one small form message.
void BM_CreateFromPacketSmallForm(benchmark::State& state)
{
    const std::string message = Notify("cuFunMessage", 17, "code=191&fromtype=1&totype=7&param1=4&msg1=a");
    for (auto _ : state) {
        int used = 0;
        std::unique_ptr<RUDMessage> m(
            RUDMessage::CreateFromPacket(message.c_str(), static_cast<int>(message.size()), &used));
        benchmark::DoNotOptimize(m.get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CreateFromPacketSmallForm);

// A peer that trickles a 130 KB header block one byte at a time (it never completes): each byte
// must cost the same, however much is already buffered.
void BM_TrickledHeaderOneByteAtATime(benchmark::State& state)
{
    const int total = static_cast<int>(state.range(0));
    std::string trickle = "POST http://h:1/x HTTP/1.1\r\n";
    while (static_cast<int>(trickle.size()) < total)
        trickle += "X-Filler: 0123456789abcdef\r\n";
    trickle.resize(static_cast<size_t>(total));
    CountingListener listener;
    for (auto _ : state) {
        CCmdStreamParser parser(&listener);
        for (char c : trickle)
            parser.Feed(&c, 1);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * total);
}
BENCHMARK(BM_TrickledHeaderOneByteAtATime)->Arg(16 * 1024)->Arg(130 * 1024)->Unit(benchmark::kMillisecond);

// A 100 KB body arriving in 1 KB pieces.
void BM_Stream100KBodyIn1KPieces(benchmark::State& state)
{
    const std::string message =
        Message("HTTP/1.1 200 OK", "cuEnvQuery", 1, "DMS", nullptr, std::string(100 * 1024, 'b'));
    CountingListener listener;
    CCmdStreamParser parser(&listener);
    for (auto _ : state)
        FeedInReads(parser, message, 1024);
    state.SetItemsProcessed(listener.messages);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(message.size()));
}
BENCHMARK(BM_Stream100KBodyIn1KPieces);

}  // namespace
