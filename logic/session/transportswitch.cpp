/*
 * Turns one probe measure into an Outcome, using the count of bad measures kept between calls. The
 * caller owns the TCP flag: it must store newTcpFlag and pass it back.
 */
#include "logic/session/transportswitch.h"

#include "logic/text/logictext.h"

CTransportSwitch::Outcome CTransportSwitch::OnProbe(int32_t probe, int64_t milliseconds, int32_t setting,
                                                    int32_t tcpFlag)
{
    Outcome out;
    out.level = GetDelayLevel(milliseconds < 0 ? 0 : static_cast<uint64_t>(milliseconds));
    if (probe == kTcpProbe) {
        out.storeLevel = setting == kTcp || (setting == kAutomatic && tcpFlag != 0);
        return out;
    }
    if (probe != kUdpProbe || (setting != kUdp && setting != kAutomatic)) {
        return out;
    }
    out.storeLevel = true;
    if (setting != kAutomatic) {
        return out;
    }
    if (tcpFlag == 0) {
        if (out.level < kBadLevel) {
            badCount_ = 0;
        } else if (++badCount_ == 2) {
            // Levels 9 and 9 count 1, then 2, and land here; a good measure between them restarts
            // at 0.
            out.newTcpFlag = 1;
        }
    } else if (out.level < kBadLevel) {
        badCount_ = 0;
        out.newTcpFlag = 0;
    }
    return out;
}
