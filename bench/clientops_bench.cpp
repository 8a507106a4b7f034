// Encoding and decoding of the client's operations as the sessions use them: a PTZ step (a short
// form body), a device grant (a form body with four channel lists) and a live video answer (an
// XML body of fourteen elements). Each benchmark works on one message object, as a session does
// with the message it builds or receives.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <type_traits>

#include "base/ov_api/ov_string.h"
#include "protocol/clientops/grantops.h"
#include "protocol/clientops/ptzops.h"
#include "protocol/clientops2/liveops.h"

namespace {

template <class T>
void Address(T& m)
{
    OV_CopyString(m.serverAddress, "127.0.0.1");
    m.serverPort = 9000;
    m.header.sequence = 21;
}

std::string TextOf(RUDMessage& m)
{
    return std::string(m.Http().getText(), m.Http().getTextLength());
}

void FillPtz(CFLCUPtzRequest& r)
{
    Address(r);
    OV_CopyString(r.id, "dev0001");
    r.direct = 3;
    r.stepX = 5;
    r.stepY = 5;
    r.channelno = 2;
    r.clientid = 77;
}

void FillGrant(CFLCUDeviceGrantRequest& r)
{
    Address(r);
    OV_CopyString(r.id, "dev0001");
    r.clientid = 77;
    r.level = 3;
    for (int i = 0; i < CFLCUDeviceGrantRequest::kChannels; i += 3) {
        r.ptzChannel[i] = 1;
        r.alarmChannel[i] = 1;
        r.videoChannel[i] = 1;
    }
}

void FillVideo(CFLCUVideoResponse& r)
{
    OV_CopyString(r.ip, "10.1.2.3");
    r.port = 554;
    r.rate = 25;
    r.session = 123456;
    r.token = 987654;
    OV_CopyString(r.url, "rtsp://10.1.2.3:554/live/dev0001$2|rtsp://10.1.2.4:554/live/dev0001$2");
    OV_CopyString(r.username, "viewer");
}

// Encodes a filled message again and again; a request's form body is emptied first, as a fresh
// request has it.
template <class T, void (*Fill)(T&)>
void EncodeLoop(benchmark::State& state)
{
    T m;
    Fill(m);
    for (auto _ : state) {
        if constexpr (std::is_base_of_v<RUDMessageRequest, T>)
            m.body.clear();
        benchmark::DoNotOptimize(m.Encode());
    }
}

// Decodes the text of a filled message into one object again and again.
template <class T, void (*Fill)(T&)>
void DecodeLoop(benchmark::State& state)
{
    T out;
    Fill(out);
    out.Encode();
    const std::string text = TextOf(out);
    T in;
    for (auto _ : state)
        benchmark::DoNotOptimize(in.Decode(text.c_str(), static_cast<int>(text.size())));
}

BENCHMARK(EncodeLoop<CFLCUPtzRequest, FillPtz>)->Name("PtzRequestEncode");
BENCHMARK(DecodeLoop<CFLCUPtzRequest, FillPtz>)->Name("PtzRequestDecode");
BENCHMARK(EncodeLoop<CFLCUDeviceGrantRequest, FillGrant>)->Name("GrantRequestEncode");
BENCHMARK(DecodeLoop<CFLCUDeviceGrantRequest, FillGrant>)->Name("GrantRequestDecode");
BENCHMARK(EncodeLoop<CFLCUVideoResponse, FillVideo>)->Name("VideoAnswerEncode");
BENCHMARK(DecodeLoop<CFLCUVideoResponse, FillVideo>)->Name("VideoAnswerDecode");

}  // namespace
