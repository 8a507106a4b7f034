// qel-cli's talk commands: "talk CAMERA [tone|FILE]" talks with a device (or one of its channels)
// in the device's own format, "broadcast GROUP" speaks to a broadcast group of the user's audio
// groups, "stoptalk" ends either. The microphone is a 1 kHz tone (the default) or a wave or raw
// 16-bit PCM file, looped.
#pragma once

#include "tools/qelcli/clicommands.h"

CliOutcome TalkStart(CliContext& context, const CliArgs& args);
CliOutcome TalkBroadcast(CliContext& context, const CliArgs& args);
CliOutcome TalkStop(CliContext& context, const CliArgs& args);

// Every message the module reports (the driver's observer calls it): the end of the talk or
// broadcast that runs (notification 10: the media server gone, the device removed, the talk ended
// by the server, a broadcast without members) is said and what ended forgotten, so that a later
// stoptalk finds nothing to stop.
void ObserveTalk(const LOGIC_MESSAGE& msg);
