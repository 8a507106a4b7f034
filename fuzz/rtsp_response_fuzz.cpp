// Bytes from a media server reach the RTSP transport in pieces; it cuts them into messages and
// hands each to its listener. The first input byte sets the piece size.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/rtsp/rtspclient.h"

namespace {

class CountingListener : public IRTSPListener {
public:
    int32_t onConnect(int32_t, int32_t, const char*, int32_t) override { return 0; }
    int32_t onClose(int32_t, int32_t) override { return 0; }
    int32_t onSetup(int32_t, int32_t, CRTSPPdu* pdu) override { return look(pdu); }
    int32_t onAnnounce(int32_t, int32_t, CRTSPPdu* pdu) override { return look(pdu); }
    int32_t onTeardown(int32_t, int32_t, CRTSPPdu* pdu) override { return look(pdu); }
    int32_t onOptions(int32_t, int32_t, CRTSPPdu* pdu) override { return look(pdu); }
    int32_t onDescribe(int32_t, int32_t, CRTSPPdu* pdu) override { return look(pdu); }
    int32_t onPlay(int32_t, int32_t, CRTSPPdu* pdu) override { return look(pdu); }
    int32_t onPause(int32_t, int32_t, CRTSPPdu* pdu) override { return look(pdu); }
    int32_t onRecord(int32_t, int32_t, CRTSPPdu* pdu) override { return look(pdu); }
    int32_t onGetParameter(int32_t, int32_t, CRTSPPdu* pdu) override { return look(pdu); }
    int32_t onSetParameter(int32_t, int32_t, CRTSPPdu* pdu) override { return look(pdu); }
    int32_t onResponse(int32_t, int32_t, CRTSPPdu* pdu) override { return look(pdu); }

    size_t seen = 0;

private:
    int32_t look(CRTSPPdu* pdu)
    {
        HTTPCommon* m = pdu->getMessage();
        seen += std::strlen(m->cseq) + static_cast<size_t>(m->getBodyLength());
        return 0;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static CountingListener listener;
    static CRTSPClient* client = new CRTSPClient(&listener, 0);
    // A fresh client per input would cost 512 KB each; one client sees every input as a stream,
    // which is what a long-lived connection gets.
    const size_t piece = 1 + data[0] * 8u;
    for (size_t at = 1; at < size; at += piece) {
        const size_t n = size - at < piece ? size - at : piece;
        client->onData(0, 7, reinterpret_cast<const char*>(data + at), static_cast<int32_t>(n));
    }
    return 0;
}
